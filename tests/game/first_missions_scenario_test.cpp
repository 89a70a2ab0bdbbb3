// The eight first missions run by the runner program with two layout numbers
// each: every run ends normally in its room without a runtime error, a run
// is repeatable to the pixel, and the two layouts' frames differ round a prop
// that stands in one of them only (the props a layout keeps or removes stand
// round the player's start).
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
#include "game/camera/camera_lens.h"
#include "tests/common/build_paths.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_dir.h"

namespace {

struct MissionPair {
    const char* room;
    const char* design;  // the room's file in the rooms the build wrote
    int first, second;   // two layouts whose props near the start differ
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

struct Spot {
    double x = 0, y = 0;
    bool found = false;
};

// Where the design places an instance: the record of that id, or with id 0
// the first record of that object.
Spot PlacedAt(const MissionPair& m, int id, const std::string& object) {
    const std::filesystem::path game = vttest::GameDataFile();
    std::ifstream in(game.parent_path().parent_path().parent_path() / "generated" /
                     "description" / "rooms" / m.design);
    std::stringstream text;
    text << in.rdbuf();
    const std::string which = id ? std::to_string(id) + ", \"object\": \"[a-z_]+\""
                                 : "\\d+, \"object\": \"" + object + "\"";
    const std::regex record("\\{\"id\": " + which + ", \"x\": (\\d+), \"y\": (\\d+)");
    const std::string all = text.str();
    std::smatch match;
    if (!std::regex_search(all, match, record)) return {};
    return {std::stod(match[1].str()), std::stod(match[2].str()), true};
}

// Ground units to pixels as the level camera shows them round player 1:
// view 0 is r * 480 units wide over the room's 480-high view, seen from 600
// above.
void ScreenOf(const Spot& player, const Spot& at, int* sx, int* sy) {
    const double aspect = 1280.0 / 720.0;
    const CameraLens lens = CameraLens_ForAspect(aspect);
    const double scaleY = 360.0 / (600.0 * std::tan(lens.verticalFov / 2 * M_PI / 180));
    const double scaleX = scaleY * (1280.0 / 720.0) / aspect;
    *sx = static_cast<int>(640 + (at.x - player.x) * scaleX);
    *sy = static_cast<int>(360 + (at.y - player.y) * scaleY);
}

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
// the ground; the 1280 x 720 frame of step 60.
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

TEST(FirstMissionsScenario, TwoLayoutsOfEachMissionRunAndDifferRoundTheirProp) {
    TempDir dir;
    for (const MissionPair& m : kPairs) {
        SCOPED_TRACE(m.room);
        const std::string base = m.room;
        const auto first = RunMission(dir, m, m.first, base + "-a.png");
        const auto second = RunMission(dir, m, m.second, base + "-b.png");
        ASSERT_FALSE(first.empty());
        ASSERT_FALSE(second.empty());
        const Spot player = PlacedAt(m, 0, "obj_player"), prop = PlacedAt(m, m.prop, "");
        ASSERT_TRUE(player.found && prop.found) << m.prop;
        int sx = 0, sy = 0;
        ScreenOf(player, prop, &sx, &sy);
        ASSERT_TRUE(sx >= 0 && sx < 1280 && sy >= 0 && sy < 720) << sx << "," << sy;
        EXPECT_GT(DifferentPixels(first, second, sx, sy, 24), 300u) << sx << "," << sy;
    }
}

// The difference is the layout's: the same layout gives the same frame.
TEST(FirstMissionsScenario, ALayoutRunsTheSameTwice) {
    TempDir dir;
    const MissionPair& m = kPairs[1];
    const auto once = RunMission(dir, m, m.first, "once.png");
    const auto again = RunMission(dir, m, m.first, "again.png");
    ASSERT_FALSE(once.empty());
    ASSERT_FALSE(again.empty());
    EXPECT_EQ(DifferentPixels(once, again), 0u);
}

}  // namespace
