// The props scenario: the props test game (the real game with a row of every
// prop, a burning car, burning hay and a sliding door in rm_onslaught_facility,
// tests/game/fixtures/props_game) run through the runner off-screen. Each
// prop shows its texture's colour where the camera puts it; the door opens
// as the player walks into it, its panels apart, and the mix holds the door
// sound at that opening only; the fog weather lays its colour over the room.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/common/build_paths.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_dir.h"
#include "tests/game/scenario_pixels.h"
#include "tests/game/scenario_shots.h"
#include "tests/game/scenario_sounds.h"

namespace {

std::string PropsGame() {
    return (std::filesystem::path(vttest::GameDataFile()).parent_path() / "props_game.ios")
        .string();
}

// Runs the props scenario with the weather; the screenshots and the mix go
// into dir.
void RunProps(const TempDir& dir, const std::string& weather) {
    std::string out;
    const std::string script =
        std::string(vttest::SourceDir()) + "/tests/game/scenarios/05-props.txt";
    const int status = RunProgram(
        vttest::RunnerProgram(),
        scenario::Offscreen({"--audio=wav:" + dir.File("props.wav"), "--input=" + script,
                             "--room=rm_onslaught_facility", "--global=game_mode=1",
                             "--global=weatherSelected=0",  // an arena keeps the weather given
                             "--global=weather=" + weather, "--max-steps=200", "--seed=1",
                             "--screenshot=20:" + dir.File("row.png"),
                             "--screenshot=150:" + dir.File("door.png"), "-game", PropsGame()}),
        &out);
    ASSERT_EQ(status, 0) << out;
    EXPECT_EQ(out.find("FATAL"), std::string::npos) << out;
}

using scenario::HueNear;
using scenario::SameHue;
using scenario::KeyColour;
using Projection = scenario::LevelView;

// The fixture's rows: object, ground position, texture. The tall grass and
// the paper are flat fans on the ground; the door's floor is looked for
// below, with the door.
struct PlacedProp {
    const char* object;
    double x, y;
    const char* texture;
};
const PlacedProp kRow[] = {
    {"obj_bales", 416, 180, "bg_hay.png"},
    {"obj_beach_umbrella", 480, 180, "bg_beach_umbrella.png"},
    {"obj_cactus", 544, 180, "bg_cactus.png"},
    {"obj_couch", 608, 180, "bg_couch.png"},
    {"obj_desk", 672, 180, "bg_desk.png"},
    {"obj_fire_hydrant", 736, 180, "bg_red_metal.png"},
    {"obj_light_pole", 800, 180, "bg_light_pole.png"},
    {"obj_metal_crate", 864, 180, "bg_metal_crate.png"},
    {"obj_potted_plant", 416, 260, "bg_plant_potted.png"},
    {"obj_road_block", 480, 260, "bg_cement_painted.png"},
    {"obj_round_bale", 544, 260, "bg_bales.png"},
    {"obj_terminal", 608, 260, "bg_terminal.png"},
    {"obj_tractor", 672, 260, "bg_tractor.png"},
    {"obj_cooler", 736, 260, "bg_cooler.png"},
    {"obj_paper_on_floor", 800, 260, "bg_paper_on_floor.png"},
    {"obj_water_raft", 864, 260, "bg_water_raft.png"},
    {"obj_crate", 416, 460, "bg_crate.png"},
    {"obj_hay_on_fire", 544, 460, "bg_hay_pile.png"},
    {"obj_big_leaves", 608, 460, "bg_big_leaves.png"},
    {"obj_bush", 672, 460, "bg_bush.png"},
    {"obj_bush_red_fruit", 736, 460, "bg_bush_red_fruit.png"},
    {"obj_bush_yellow_flower", 800, 460, "bg_yellow_flower.png"},
    {"obj_mushrooms", 864, 460, "bg_mushrooms.png"},
    {"obj_toll_grass", 416, 520, "bg_tall_grass.png"},
    {"obj_tree", 480, 520, "bg_tree.png"},
    {"obj_palm_tree", 608, 520, "bg_palm_tree.png"},
    {"obj_pine_tree", 736, 520, "bg_pine_tree.png"},
    {"obj_big_rock", 864, 520, "bg_brown_rock.png"},
};

TEST(PropsScenario, EachPropShowsItsTextureTheDoorOpensWithOneSoundAndFogLies) {
    TempDir dir;
    RunProps(dir, "0");
    scenario::Shot row, door;
    ASSERT_TRUE(scenario::ReadShot(dir.File("row.png"), &row));
    ASSERT_TRUE(scenario::ReadShot(dir.File("door.png"), &door));
    ASSERT_EQ(row.w, 1280);
    const Projection at;
    for (const PlacedProp& p : kRow) {
        SCOPED_TRACE(p.object);
        const std::vector<uint8_t> colour = KeyColour(p.texture);
        ASSERT_EQ(colour.size(), 3u);
        EXPECT_TRUE(HueNear(row, at.X(p.x), at.Y(p.y), 40, colour.data()));
    }

    // The door at (760, 360), in line with the player, over its floor
    // square (34 units): closed, the panels meet at its middle and cover
    // it; open, they stand 18 units further out each (their outer edges 34
    // from the middle), and the floor shows in the gap. The camera has
    // followed the player right by then, so the door is found along its
    // row of pixels, the panels' seams and rivets bridged.
    const std::vector<uint8_t> panel = KeyColour("spr_door.png");
    const std::vector<uint8_t> floor = KeyColour("spr_floor.png");
    ASSERT_EQ(panel.size(), 3u);
    ASSERT_EQ(floor.size(), 3u);
    const int y = at.Y(360) - 4;
    const auto runs = [&](const scenario::Shot& shot) {
        std::vector<std::pair<int, int>> found;
        for (int x = 0; x < shot.w; ++x) {
            if (!SameHue(shot.At(x, y), panel.data(), 0.03)) continue;
            if (!found.empty() && x - found.back().second <= 6)
                found.back().second = x;
            else
                found.push_back({x, x});
        }
        // Runs of a few pixels are stray texels of other things.
        std::vector<std::pair<int, int>> wide;
        for (const auto& r : found)
            if (r.second - r.first >= 4) wide.push_back(r);
        return wide;
    };
    const std::vector<std::pair<int, int>> closed = runs(row), open = runs(door);
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_NEAR(closed[0].first + closed[0].second, 2 * at.X(760), 24);
    EXPECT_NEAR((closed[0].second - closed[0].first) / at.scaleX, 34, 6);
    ASSERT_EQ(open.size(), 2u);
    EXPECT_NEAR((open[1].second - open[0].first) / at.scaleX, 68, 6);
    EXPECT_TRUE(HueNear(door, (open[0].second + open[1].first) / 2, y, 8, floor.data()));

    // The door sound starts in the two opening steps only.
    int rate = 0;
    const std::vector<float> mix = scenario::ReadMix(dir.File("props.wav"), &rate);
    ASSERT_GT(rate, 0);
    const std::vector<double> match =
        scenario::MatchPerStep(mix, scenario::PlaceholderSound("snd_door", rate), rate);
    std::vector<size_t> starts;
    for (size_t step = 0; step < match.size(); ++step)
        if (match[step] > 0.3) starts.push_back(step);
    ASSERT_FALSE(starts.empty());
    EXPECT_LE(starts.back() - starts.front(), 2u);
    EXPECT_GT(starts.front(), 40u);  // after the walk begins
    EXPECT_LT(starts.front(), 70u);
    for (size_t step = 0; step < match.size(); ++step)
        if (step + 3 < starts.front() || step > starts.back() + 3) {
            EXPECT_LT(match[step], 0.25) << step;
        }
}

TEST(PropsScenario, TheFogWeatherLaysItsColourOverTheRoom) {
    TempDir dir;
    RunProps(dir, "1");
    scenario::Shot row;
    ASSERT_TRUE(scenario::ReadShot(dir.File("row.png"), &row));
    const std::vector<uint8_t> fog = KeyColour("bg_fog.png");
    ASSERT_EQ(fog.size(), 3u);
    // Between the rows, black at noon: fog everywhere there.
    for (const int x : {100, 400, 900, 1200})
        EXPECT_TRUE(SameHue(row.At(x, 300), fog.data(), 0.03));
}

}  // namespace
