// The screens a new player meets, drawn off-screen and kept for review in
// <build>/art/screens: from an empty save area through the language, the
// title, the naming keyboard and the main menu to the facility's first
// mission (paused, then in play); an arena at night; and a co-op start from
// the two-player setup to the split arena. Each frame must show a picture
// (not one flat colour), the night arena far darker than at noon away from
// the player and about as bright round it.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/common/build_paths.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_dir.h"
#include "tests/game/save_area_files.h"
#include "tests/game/scenario_shots.h"

namespace {

using scenario::Offscreen;
using scenario::ReadShot;
using scenario::Shot;

std::string ScreenFile(const std::string& name) {
    std::filesystem::create_directories(vttest::ArtScreensDir());
    return std::string(vttest::ArtScreensDir()) + "/" + name + ".png";
}

std::string Script(const char* name) {
    return std::string(vttest::SourceDir()) + "/tests/game/scenarios/" + name;
}

// The standard deviation of the frame's brightness: a flat sheet is near 0.
double Spread(const Shot& s) {
    double sum = 0, squares = 0;
    const double n = static_cast<double>(s.w) * s.h;
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x) {
            const uint8_t* p = s.At(x, y);
            const double b = p[0] + p[1] + p[2];
            sum += b;
            squares += b * b;
        }
    return std::sqrt(std::max(0.0, squares / n - (sum / n) * (sum / n)));
}

double MeanBrightness(const Shot& s, int x0, int y0, int x1, int y1) {
    double sum = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) sum += s.At(x, y)[0] + s.At(x, y)[1] + s.At(x, y)[2];
    return sum / ((x1 - x0) * (y1 - y0));
}

void ExpectPictures(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        Shot shot;
        ASSERT_TRUE(ReadShot(ScreenFile(name), &shot));
        EXPECT_GT(Spread(shot), 20.0);
    }
}

TEST(ArtScreensScenario, FromAnEmptySaveAreaToTheFacilitysFirstMission) {
    ScopedRunnerSaveArea saves;
    std::string out;
    const std::vector<std::pair<int, std::string>> shots = {
        {25, "01-language"}, {250, "02-title"},    {505, "03-naming"},  {630, "04-main-menu"},
        {670, "05-mission-select"}, {760, "06-start-up"}, {860, "07-facility-mission"}};
    std::vector<std::string> args = {"--audio=null", "--max-steps=880",
                                     "--input=" + Script("13-art-screens.txt")};
    std::vector<std::string> names;
    for (const auto& [step, name] : shots) {
        args.push_back("--screenshot=" + std::to_string(step) + ":" + ScreenFile(name));
        names.push_back(name);
    }
    ASSERT_EQ(RunProgram(vttest::RunnerProgram(), Offscreen(args), &out), 0) << out;
    EXPECT_NE(out.find("Stopped after 880 steps in room rm_mission_facility"), std::string::npos)
        << out;
    ExpectPictures(names);
}

TEST(ArtScreensScenario, AnArenaAtNight) {
    // The same arena at noon and at night; the night frame is kept.
    Shot frames[2];
    const char* names[2] = {"08-arena-noon", "08-arena-night"};
    for (int k = 0; k < 2; ++k) {
        const std::string weather = k == 0 ? "0" : "2";
        std::string out;
        ASSERT_EQ(RunProgram(vttest::RunnerProgram(),
                             Offscreen({"--audio=null", "--room=rm_onslaught_facility",
                                        "--global=game_mode=1", "--global=coop=0",
                                        "--global=weatherSelected=" + weather,
                                        "--global=weather=" + weather,
                                        "--input=" + Script("13-arena-start.txt"),
                                        "--max-steps=60",
                                        "--screenshot=50:" + ScreenFile(names[k])}),
                             &out),
                  0)
            << out;
        ASSERT_TRUE(ReadShot(ScreenFile(names[k]), &frames[k]));
    }
    ExpectPictures({"08-arena-night"});
    // Round the player the night light keeps the ground near its noon
    // brightness; away from it (left and right of the middle, clear of the
    // HUD) the night is far darker.
    const Shot &noon = frames[0], &night = frames[1];
    const auto box = [](const Shot& s, int x, int y) { return MeanBrightness(s, x, y, x + 180, y + 120); };
    for (const int x : {60, 1000}) {
        SCOPED_TRACE(x);
        EXPECT_LT(box(night, x, 440), 0.7 * box(noon, x, 440));
    }
    EXPECT_GT(box(night, 550, 300), 0.6 * box(noon, 550, 300));
}

TEST(ArtScreensScenario, ACoopStartFromTheSetupToTheSplitArena) {
    ScopedRunnerSaveArea saves;
    WriteSaveText(saves.File("Valmorth_Tessrift_Temp"),
                  "[Other]\r\nLang=\"0\"\r\nLastSave=\"1\"\r\n");
    WriteSaveText(saves.File("Valmorth_Tessrift_Save_1"),
                  "[Other]\r\ncom.valmorth.tessrift=\"1\"\r\nName=\"AB\"\r\n");
    std::string out;
    ASSERT_EQ(RunProgram(vttest::RunnerProgram(),
                         Offscreen({"--audio=null", "--max-steps=540",
                                    "--screenshot=345:" + ScreenFile("09-coop-setup"),
                                    "--screenshot=436:" + ScreenFile("10-coop-start-up"),
                                    "--screenshot=520:" + ScreenFile("11-coop-arena"),
                                    "--input=" + Script("12-coop.txt")}),
                         &out),
              0)
        << out;
    EXPECT_NE(out.find("Stopped after 540 steps in room rm_onslaught_facility"), std::string::npos)
        << out;
    ExpectPictures({"09-coop-setup", "10-coop-start-up", "11-coop-arena"});
}

}  // namespace
