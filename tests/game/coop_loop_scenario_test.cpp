// The co-op road through the runner: from the title with a save in slot 1,
// the main menu's Onslaught Co-op, the two-player setup claimed by two
// scripted pads, the map select and the facility arena, which shows its two
// players in two views side by side.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/common/build_paths.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_dir.h"
#include "tests/game/save_area_files.h"
#include "tests/game/scenario_shots.h"
#include "tests/game/scenario_sounds.h"

namespace {

using scenario::ReadShot;
using scenario::Shot;

// Pixels of the player's disc colour, (50, 110, 220), round a point.
int DiscPixels(const Shot& shot, int cx, int cy) {
    int blue = 0;
    for (int y = cy - 8; y < cy + 8; ++y)
        for (int x = cx - 12; x < cx + 12; ++x) {
            const uint8_t* p = shot.At(x, y);
            blue += std::abs(p[0] - 50) < 8 && std::abs(p[1] - 110) < 8 && std::abs(p[2] - 220) < 8;
        }
    return blue;
}

// Pixels that differ between two shots inside a rectangle.
int Changed(const Shot& a, const Shot& b, int x0, int y0, int x1, int y1) {
    int changed = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            changed += !std::equal(a.At(x, y), a.At(x, y) + 3, b.At(x, y));
    return changed;
}

TEST(CoopLoopScenario, TwoPadsClaimThePlayersAndTheArenaIsSplit) {
    ScopedRunnerSaveArea saves;
    WriteSaveText(saves.File("Valmorth_Tessrift_Temp"),
                  "[Other]\r\nLang=\"0\"\r\nLastSave=\"1\"\r\n");
    WriteSaveText(saves.File("Valmorth_Tessrift_Save_1"),
                  "[Other]\r\ncom.valmorth.tessrift=\"1\"\r\nName=\"AB\"\r\n");
    TempDir dir;
    std::string out;
    const std::string script =
        std::string(vttest::SourceDir()) + "/tests/game/scenarios/12-coop.txt";
    ASSERT_EQ(RunProgram(vttest::RunnerProgram(),
                         scenario::Offscreen(
                             {"--audio=wav:" + dir.File("coop.wav"), "--max-steps=540",
                              "--screenshot=345:" + dir.File("setup.png"),
                              "--screenshot=370:" + dir.File("ready.png"),
                              "--screenshot=520:" + dir.File("arena.png"), "--input=" + script}),
                         &out),
              0)
        << out;
    EXPECT_EQ(out.find("FATAL"), std::string::npos) << out;
    EXPECT_NE(out.find("Stopped after 540 steps in room rm_onslaught_facility"), std::string::npos)
        << out;
    EXPECT_NE(out.find("Player 2: "), std::string::npos) << out;

    // The claims rewrite the players' text block: headings, prompts and
    // glyphs, left of the screen's centre.
    Shot setup, ready;
    ASSERT_TRUE(ReadShot(dir.File("setup.png"), &setup));
    ASSERT_TRUE(ReadShot(dir.File("ready.png"), &ready));
    ASSERT_EQ(setup.w, 1280);
    EXPECT_GT(Changed(setup, ready, 440, 110, 760, 260), 200);

    // Two 640 x 720 ports: player 1's view on the left, player 2's on the
    // right, each with its player's disc at its centre.
    Shot arena;
    ASSERT_TRUE(ReadShot(dir.File("arena.png"), &arena));
    ASSERT_EQ(arena.w, 1280);
    ASSERT_EQ(arena.h, 720);
    EXPECT_GT(DiscPixels(arena, 320, 360), 150);
    EXPECT_GT(DiscPixels(arena, 960, 360), 150);
    EXPECT_EQ(DiscPixels(arena, 640, 360), 0);

    // Entering the setup room from the main menu greets the players with
    // the co-op line.
    int rate = 0;
    const std::vector<float> mix = scenario::ReadMix(dir.File("coop.wav"), &rate);
    ASSERT_GT(rate, 0);
    double best = 0;
    for (double m :
         scenario::MatchPerStep(mix, scenario::PlaceholderSound("snd_en_co_op", rate), rate))
        best = std::max(best, m);
    EXPECT_GT(best, 0.3);
}

}  // namespace
