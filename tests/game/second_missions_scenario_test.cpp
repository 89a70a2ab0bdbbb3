// The second missions run by the runner as the missions scenario runs
// them: each entered with --room and a forced layout number, for two layouts,
// in midday weather so no fog hides the layout. Every run ends with status 0
// and no runtime error, and the two screenshots differ: the layouts 0 and 5
// differ in props next to the player's start (and in facility_2 and labs_2
// in the wall blocks of the gaps beside it).
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/graphics/image_png.h"
#include "tests/common/build_paths.h"
#include "tests/common/temp_dir.h"
#include "tests/game/save_area_files.h"
#include "tests/game/scenario_runs.h"

namespace {

std::vector<uint8_t> Pixels(const std::string& file, int32_t* w, int32_t* h) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> png((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
    const uint8_t* px = PNG_Decode(png.data(), png.size(), w, h, false);
    if (!px) return {};
    std::vector<uint8_t> out(px, px + static_cast<size_t>(*w) * static_cast<size_t>(*h) * 4);
    PNG_Free_Decoded();
    return out;
}

class SecondMissionsScenario : public testing::TestWithParam<const char*> {};

TEST_P(SecondMissionsScenario, TwoLayoutsRunCleanlyAndLookDifferent) {
    const std::string script =
        std::string(vttest::SourceDir()) + "/tests/game/scenarios/10-missions.txt";
    const std::string room = GetParam();
    TempDir dir;
    std::vector<uint8_t> shots[2];
    int32_t w[2] = {}, h[2] = {};
    const int layouts[2] = {0, 5};
    for (int k = 0; k < 2; ++k) {
        const std::string r = std::to_string(layouts[k]);
        const std::string shot = dir.File(room + "-" + r + ".png");
        // The frame drawn in a run that stops at it; the run played to step
        // 90 without video ends well.
        ScopedRunnerSaveArea saves;
        const scenario::DrawnAndPlayed runs = scenario::PlayDrawnAndPlayed(
            {"--input=" + script, "--room=" + room, "--global=room_randomizer=" + r,
             // Early, before the nearest zombies reach the player and the
             // HUD's red hit overlay covers the view.
             "--global=weather=0"},
            {{10, shot}}, {"--audio=null"}, 90, saves);
        const std::string& out = runs.played.out;
        ASSERT_TRUE(scenario::RanAsOneGame(runs)) << "layout " << r;
        EXPECT_EQ(out.find("ERROR"), std::string::npos) << r << "\n" << out;
        EXPECT_NE(out.find("Stopped after 90 steps in room " + room), std::string::npos) << out;
        shots[k] = Pixels(shot, &w[k], &h[k]);
        ASSERT_FALSE(shots[k].empty()) << shot;
    }
    ASSERT_EQ(w[0], w[1]);
    ASSERT_EQ(h[0], h[1]);
    int64_t differing = 0;
    for (size_t i = 0; i + 3 < shots[0].size(); i += 4)
        differing += shots[0][i] != shots[1][i] || shots[0][i + 1] != shots[1][i + 1] ||
                     shots[0][i + 2] != shots[1][i + 2];
    // A prop or block near the start covers some thousands of pixels.
    EXPECT_GT(differing, 2000);
}

INSTANTIATE_TEST_SUITE_P(Rooms, SecondMissionsScenario,
                         testing::Values("rm_mission_facility_2", "rm_mission_snow_2",
                                         "rm_mission_jungle_2", "rm_mission_office_2",
                                         "rm_mission_desert_2", "rm_mission_farm_2",
                                         "rm_mission_labs_2", "rm_mission_beach_2"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param).substr(3);
                         });

}  // namespace
