// The whole loop of the game by keys and the pointer, drawn off-screen with
// its sound mixed into a WAV file: from a save area holding slot 1, the
// title, the slot, the main menu, the mission select, the facility's first
// mission (paused on its start-up screen until Escape), standing among its
// zombies until the game is over, the results screen, Exit and Back to the
// main menu, and the statistics. The frames of the main menu, the mission
// select, the start-up screen, the results and the statistics are checked
// by simple pixel tests, the save afterwards holds the mission's play time
// (and no kills: the player never fires), and the mix holds the menu
// music, the missions voice line and one of the game-over lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "tests/common/build_paths.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_dir.h"
#include "tests/game/save_area_files.h"
#include "tests/game/scenario_shots.h"
#include "tests/game/scenario_sounds.h"

namespace {

using scenario::BestMatch;
using scenario::Offscreen;
using scenario::ReadShot;
using scenario::Shot;

// Steps of the script (tests/game/scenarios/12-full-loop.txt): the main
// menu from 362, the mission select from 462, the level from 562 (play
// from the Escape release at 622, the player down at about 813), the
// results from 876, the statistics from 1152; the run stops 80 steps after
// their shot.
constexpr int kMainMenuShot = 440, kMissionSelectShot = 540, kStartUpShot = 600,
              kResultsShot = 1000, kStatsShot = 1220;
constexpr int kMissionSelect = 462, kLevel = 562, kDown = 813, kResults = 876, kSteps = 1300;

// Where a step's sound lies in the mix: the menu rooms run 60 steps a
// second, the level 30. MixTick counts thirtieths of a second (the unit of
// BestMatch), MixFrame the mix's frames.
double MixSeconds(int step) {
    if (step <= kLevel) return step / 60.0;
    if (step <= kResults) return kLevel / 60.0 + (step - kLevel) / 30.0;
    return MixSeconds(kResults) + (step - kResults) / 60.0;
}
size_t MixTick(int step) {
    return static_cast<size_t>(MixSeconds(step) * 30);
}
size_t MixFrame(int step, int rate) {
    return static_cast<size_t>(MixSeconds(step) * rate);
}

int Sum(const Shot& s, int x, int y) {
    const uint8_t* p = s.At(x, y);
    return p[0] + p[1] + p[2];
}

// Black (text) pixels of the box from (x0, y0) to (x1, y1): the glyphs'
// cores and the edges they mostly cover, far darker than the mid-grey
// backdrop and the light plates they are drawn on.
int BlackPixels(const Shot& s, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (Sum(s, x, y) < 90) ++n;
    return n;
}

// The screen's heading of a 640 x 480 menu room: black letters at the
// top, centred.
int HeadingPixels(const Shot& s) {
    return BlackPixels(s, 160, 14, 480, 48);
}

// The play time the save's [Stats] section holds.
double StoredTime(const std::string& ini) {
    std::smatch m;
    const std::regex time("\\[Stats\\][^\\[]*Time=\"([0-9.]+)\"");
    return std::regex_search(ini, m, time) ? std::stod(m[1].str()) : -1;
}

TEST(FullLoopScenario, FromTheTitleThroughALostMissionToTheStatistics) {
    ScopedRunnerSaveArea saves;
    WriteSaveText(saves.File("Valmorth_Tessrift_Temp"),
                  "[Other]\r\nLang=\"0\"\r\nLastSave=\"1\"\r\n");
    WriteSaveText(saves.File("Valmorth_Tessrift_Save_1"),
                  "[Other]\r\nName=\"LOOP\"\r\ncom.valmorth.tessrift=\"1\"\r\n");
    TempDir dir;
    std::string out;
    const std::string script =
        std::string(vttest::SourceDir()) + "/tests/game/scenarios/12-full-loop.txt";
    const auto shot = [&dir](int step, const char* name) {
        return "--screenshot=" + std::to_string(step) + ":" + dir.File(name);
    };
    ASSERT_EQ(
        RunProgram(
            vttest::RunnerProgram(),
            Offscreen({"--audio=wav:" + dir.File("loop.wav"),
                       "--max-steps=" + std::to_string(kSteps), "--input=" + script,
                       shot(kMainMenuShot, "menu.png"), shot(kMissionSelectShot, "missions.png"),
                       shot(kStartUpShot, "startup.png"), shot(kResultsShot, "results.png"),
                       shot(kStatsShot, "stats.png")}),
            &out),
        0)
        << out;
    EXPECT_EQ(out.find("FATAL"), std::string::npos) << out;
    EXPECT_EQ(out.find("ERROR!!!"), std::string::npos) << out;
    EXPECT_NE(out.find("Player 1 down: game over"), std::string::npos) << out;
    EXPECT_NE(out.find("Stopped after 1300 steps in room rm_stats"), std::string::npos) << out;

    // The main menu: its heading, and the Missions button standing out from
    // the backdrop between it and the next button.
    Shot menu;
    ASSERT_TRUE(ReadShot(dir.File("menu.png"), &menu));
    ASSERT_EQ(menu.w, 640);
    EXPECT_GT(HeadingPixels(menu), 500);
    EXPECT_GT(Sum(menu, 320, 89), Sum(menu, 320, 108) + 40);
    // The mission select: its heading, and the locked second mission of
    // the snow shows its "?" (a fresh slot opens missions 1-4 only).
    Shot missions;
    ASSERT_TRUE(ReadShot(dir.File("missions.png"), &missions));
    EXPECT_GT(HeadingPixels(missions), 500);
    int question = 0;
    for (int x = 530; x < 560; ++x)
        if (Sum(missions, x, 162) < Sum(missions, 500, 162) - 8) ++question;
    EXPECT_GT(question, 2);
    // The start-up screen: its Start button selected (near white), View Help
    // below it in grey, the level dark between them (read left of the
    // labels); the buttons stand 40 units apart from 200 in the 480-unit-high
    // GUI, 1.5 pixels a unit.
    Shot startUp;
    ASSERT_TRUE(ReadShot(dir.File("startup.png"), &startUp));
    EXPECT_GT(Sum(startUp, 560, 300), 540);
    EXPECT_GT(Sum(startUp, 560, 360), 300);
    EXPECT_LT(Sum(startUp, 560, 360), 540);
    EXPECT_LT(Sum(startUp, 560, 330), 200);
    // The results: the heading, the level line and the two goal rows of a
    // failed mission (difficulty, golden skull), nothing below them.
    Shot results;
    ASSERT_TRUE(ReadShot(dir.File("results.png"), &results));
    EXPECT_GT(HeadingPixels(results), 500);
    EXPECT_GT(BlackPixels(results, 250, 92, 390, 112), 300);
    EXPECT_GT(BlackPixels(results, 230, 134, 410, 150), 100);
    EXPECT_GT(BlackPixels(results, 230, 159, 410, 175), 100);
    EXPECT_EQ(BlackPixels(results, 220, 185, 420, 260), 0);
    // The statistics: the heading and the rows from Missions to the total
    // play time.
    Shot stats;
    ASSERT_TRUE(ReadShot(dir.File("stats.png"), &stats));
    EXPECT_GT(HeadingPixels(stats), 300);
    EXPECT_GT(BlackPixels(stats, 200, 74, 440, 92), 200);
    EXPECT_GT(BlackPixels(stats, 200, 264, 440, 282), 200);

    // The play time went into slot 1 when the player went down; nothing
    // was killed, standing still.
    const std::string slot = ReadSaveText(saves.File("Valmorth_Tessrift_Save_1"));
    EXPECT_GT(StoredTime(slot), 5) << slot;
    EXPECT_LT(StoredTime(slot), 10) << slot;
    EXPECT_EQ(slot.find("Kills="), std::string::npos) << slot;

    int rate = 0;
    const std::vector<float> mix = scenario::ReadMix(dir.File("loop.wav"), &rate);
    ASSERT_GT(rate, 0);
    // The menu music under the main menu, before any voice.
    double energy = 0;
    const size_t from = MixFrame(380, rate), to = MixFrame(440, rate);
    for (size_t k = from; k < to && k < mix.size(); ++k) energy += mix[k] * mix[k];
    EXPECT_GT(energy / static_cast<double>(to - from), 1e-4);
    // The missions line as the mission select opens; a game-over line as
    // the player goes down.
    EXPECT_GT(BestMatch(mix, rate, {"snd_en_missions"}, MixTick(kMissionSelect - 2),
                        MixTick(kMissionSelect + 6)),
              0.3);
    EXPECT_GT(BestMatch(mix, rate, {"snd_en_gameover_1", "snd_en_gameover_2", "snd_en_gameover_3"},
                        MixTick(kDown - 10), MixTick(kDown + 10)),
              0.3);
}

}  // namespace
