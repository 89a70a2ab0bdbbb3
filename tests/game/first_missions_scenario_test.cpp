// The eight first missions run by the runner program with two layout numbers
// each: every run ends normally in its room without a runtime error and a run
// is repeatable to the pixel; entered in the game, the two layouts differ at a
// prop that stands in one of them only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/graphics/image_png.h"
#include "engine/runtime/instance.h"
#include "tests/common/build_paths.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_dir.h"
#include "tests/game/level_driver.h"
#include "tests/game/room_expectations.h"
#include "tests/game/save_area_files.h"
#include "tests/game/scenario_runs.h"

namespace {

class FirstMissionsScenario : public LevelDriver {};

struct MissionPair {
    const char* room;
    const char* design;  // the room's file in the rooms the build wrote
    int first, second;   // two layouts that differ at the prop
    int prop;            // a prop that stands in one of the two only
};

// Facility: 892 stands only in layout 2. Snow: tree 1000 only in 0. Jungle:
// 1036 everywhere but 3 and 8. Office: 1103 below the 4.5 threshold.
// Desert: 1193 outside 2..6. Farm: 1256 below 4. Labs: 1336 outside 4..8.
// Beach: 1439 in every layout but 0.
const MissionPair kPairs[] = {{"rm_mission_facility", "15_rm_mission_facility.json", 2, 5, 892},
                              {"rm_mission_snow", "16_rm_mission_snow.json", 0, 6, 1000},
                              {"rm_mission_jungle", "17_rm_mission_jungle.json", 0, 8, 1036},
                              {"rm_mission_office", "18_rm_mission_office.json", 0, 7, 1103},
                              {"rm_mission_desert", "19_rm_mission_desert.json", 0, 4, 1193},
                              {"rm_mission_farm", "20_rm_mission_farm.json", 0, 4, 1256},
                              {"rm_mission_labs", "21_rm_mission_labs.json", 0, 7, 1336},
                              {"rm_mission_beach", "22_rm_mission_beach.json", 0, 9, 1439}};

std::vector<uint8_t> Pixels(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> png((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
    int32_t w = 0, h = 0;
    const uint8_t* px = PNG_Decode(png.data(), png.size(), &w, &h, false);
    if (!px || w != 1280 || h != 720) {
        if (px) PNG_Free_Decoded();
        return {};
    }
    std::vector<uint8_t> out(px, px + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    PNG_Free_Decoded();
    return out;
}

// One run as the missions scenario gives it, at noon so that no fog hides
// the ground; the 1280 x 720 frame of step 60, drawn in a run that stops
// there, while the run played to step 90 without video ends well.
std::vector<uint8_t> RunMission(TempDir& dir, const MissionPair& m, int layout,
                                const std::string& name) {
    const std::string script =
        std::string(vttest::SourceDir()) + "/tests/game/scenarios/10-missions.txt";
    const std::string shot = dir.File(name);
    ScopedRunnerSaveArea saves;
    const scenario::DrawnAndPlayed runs = scenario::PlayDrawnAndPlayed(
        {"--input=" + script, std::string("--room=") + m.room,
         "--global=room_randomizer=" + std::to_string(layout), "--global=weather=0"},
        {{60, shot}}, {"--audio=null"}, 90, saves);
    const std::string& out = runs.played.out;
    EXPECT_TRUE(scenario::RanAsOneGame(runs));
    EXPECT_EQ(out.find("FATAL"), std::string::npos) << out;
    EXPECT_EQ(out.find("ERROR!!!"), std::string::npos) << out;
    EXPECT_NE(out.find(std::string("Stopped after 90 steps in room ") + m.room), std::string::npos)
        << out;
    return Pixels(shot);
}

// The same frame from a run that fills every frame up to it.
std::vector<uint8_t> RunMissionFilled(TempDir& dir, const MissionPair& m, int layout,
                                      const std::string& name) {
    const std::string script =
        std::string(vttest::SourceDir()) + "/tests/game/scenarios/10-missions.txt";
    const std::string shot = dir.File(name);
    ScopedRunnerSaveArea saves;
    std::string out;
    EXPECT_EQ(RunProgram(vttest::RunnerProgram(),
                         {"--video=egl", "--clock=virtual", "--no-splash", "--audio=null",
                          "--input=" + script, std::string("--room=") + m.room,
                          "--global=room_randomizer=" + std::to_string(layout),
                          "--global=weather=0", "--max-steps=60", "--screenshot=60:" + shot},
                         &out),
              0)
        << out;
    return Pixels(shot);
}

// Pixels of two 1280 x 720 frames that differ, within r of (cx, cy).
size_t DifferentPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int cx = 640,
                       int cy = 360, int r = 1280) {
    size_t n = 0;
    for (int y = std::max(0, cy - r); y < std::min(720, cy + r); ++y)
        for (int x = std::max(0, cx - r); x < std::min(1280, cx + r); ++x) {
            const size_t i = (static_cast<size_t>(y) * 1280 + static_cast<size_t>(x)) * 4;
            if (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2]) ++n;
        }
    return n;
}

TEST_F(FirstMissionsScenario, TwoLayoutsOfEachMissionRunAndDifferAtTheirProp) {
    TempDir dir;
    int map = 0;
    for (const MissionPair& m : kPairs) {
        SCOPED_TRACE(m.room);
        ++map;
        const std::string base = m.room;
        EXPECT_FALSE(RunMission(dir, m, m.first, base + "-a.png").empty());
        EXPECT_FALSE(RunMission(dir, m, m.second, base + "-b.png").empty());
        EnterLevel(m.room, 0, map, m.first);
        const bool inFirst = Instance_FindById(kPlacedIdBase + m.prop) != nullptr;
        EnterLevel(m.room, 0, map, m.second);
        const bool inSecond = Instance_FindById(kPlacedIdBase + m.prop) != nullptr;
        EXPECT_NE(inFirst, inSecond) << m.prop;
    }
}

// The difference is the layout's: the same layout gives the same frame,
// whether the frames before it were filled or not.
TEST_F(FirstMissionsScenario, ALayoutRunsTheSameTwice) {
    TempDir dir;
    const MissionPair& m = kPairs[1];
    const auto once = RunMission(dir, m, m.first, "once.png");
    const auto again = RunMissionFilled(dir, m, m.first, "again.png");
    ASSERT_FALSE(once.empty());
    ASSERT_FALSE(again.empty());
    EXPECT_EQ(DifferentPixels(once, again), 0u);
}

}  // namespace
