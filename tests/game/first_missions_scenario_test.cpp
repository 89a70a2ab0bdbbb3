// The eight first missions run by the runner program with two layout numbers
// each: every run ends normally in its room without a runtime error, a run
// is repeatable to the pixel, and the two layouts' frames differ, because the
// props a layout keeps or removes stand round the player's start.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/graphics/image_png.h"
#include "tests/common/build_paths.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_dir.h"

namespace {

struct MissionPair {
    const char* room;
    int first, second;  // two layouts whose props near the start differ
};

// Facility: 892 stands only in layout 2, 914 only in 5. Snow: the nine
// trees of layout 0. Jungle: 1036 everywhere but 3 and 8, 1037 only in 8.
// Office: the 4.5 threshold swaps 1102/1105 and 1103/1104. Desert: 1193
// and 1194 swap over 2..6. Farm: 1256 and 1270 swap at 4. Labs: 1335 and
// 1336 swap over 4..8. Beach: 1439-1445 are gone in layout 0 only.
const MissionPair kPairs[] = {{"rm_mission_facility", 2, 5}, {"rm_mission_snow", 0, 6},
                              {"rm_mission_jungle", 0, 8},   {"rm_mission_office", 0, 7},
                              {"rm_mission_desert", 0, 4},   {"rm_mission_farm", 0, 4},
                              {"rm_mission_labs", 0, 7},     {"rm_mission_beach", 0, 9}};

std::vector<uint8_t> Pixels(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> png((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
    int32_t w = 0, h = 0;
    const uint8_t* px = PNG_Decode(png.data(), png.size(), &w, &h, false);
    if (!px) return {};
    std::vector<uint8_t> out(px, px + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    PNG_Free_Decoded();
    return out;
}

// One run as the missions scenario gives it, at noon so that no fog hides
// the ground; the frame of step 60.
std::vector<uint8_t> RunMission(TempDir& dir, const MissionPair& m, int layout,
                                const std::string& name) {
    const std::string script =
        std::string(vttest::SourceDir()) + "/tests/game/scenarios/10-missions.txt";
    const std::string shot = dir.File(name);
    std::string out;
    const int status = RunProgram(
        vttest::RunnerProgram(),
        {"--video=egl", "--clock=virtual", "--no-splash", "--audio=null", "--input=" + script,
         std::string("--room=") + m.room, "--global=room_randomizer=" + std::to_string(layout),
         "--global=weather=0", "--max-steps=90", "--screenshot=60:" + shot},
        &out);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out.find("FATAL"), std::string::npos) << out;
    EXPECT_EQ(out.find("ERROR!!!"), std::string::npos) << out;
    EXPECT_NE(out.find(std::string("Stopped after 90 steps in room ") + m.room), std::string::npos)
        << out;
    return Pixels(shot);
}

size_t DifferentPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    size_t n = 0;
    for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
        if (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2]) ++n;
    return n;
}

TEST(FirstMissionsScenario, TwoLayoutsOfEachMissionRunAndLookDifferent) {
    TempDir dir;
    for (const MissionPair& m : kPairs) {
        SCOPED_TRACE(m.room);
        const std::string base = m.room;
        const auto first = RunMission(dir, m, m.first, base + "-a.png");
        const auto second = RunMission(dir, m, m.second, base + "-b.png");
        ASSERT_EQ(first.size(), 1280u * 720u * 4u);
        ASSERT_EQ(second.size(), first.size());
        // More than a few stray pixels: at least a prop's worth.
        EXPECT_GT(DifferentPixels(first, second), 2000u);
    }
}

// The difference is the layout's: the same layout gives the same frame.
TEST(FirstMissionsScenario, ALayoutRunsTheSameTwice) {
    TempDir dir;
    const MissionPair& m = kPairs[1];
    const auto once = RunMission(dir, m, m.first, "once.png");
    const auto again = RunMission(dir, m, m.first, "again.png");
    ASSERT_FALSE(once.empty());
    EXPECT_EQ(DifferentPixels(once, again), 0u);
}

}  // namespace
