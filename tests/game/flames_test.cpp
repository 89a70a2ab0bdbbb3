// Flames and the burning hay on the harness: a flame's roll, its life of one
// step per sub-image (held while paused), its unlit draw above the ground;
// the hay's roll, matrix, model and its rate of flames inside its square.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/data/sprite.h"
#include "engine/data/sprite_table.h"
#include "engine/runtime/instance.h"
#include "engine/script/compiled_calls.h"
#include "game/game_names.h"
#include "tests/common/build_paths.h"
#include "tests/game/game_harness.h"
#include "tests/game/harness_answers.h"

namespace {

class FlamesTest : public GameHarness {
public:
    // Played on the sample board: every floor kind and prop round a player at
    // (640, 360) in rm_onslaught_facility of the test game.
    FlamesTest() { gameFile = vttest::BoardGameFile(); }
protected:
    void SetUp() override {
        GameHarness::SetUp();
        SetGlobal("game_mode", 1);  // an arena: never won for want of zombies
        GotoRoom("rm_onslaught_facility");
        StartPlay();
        // Only the flames under test burn.
        for (const char* burning : {"obj_car", "obj_hay_on_fire", "obj_fire"})
            for (CInstance* i : Instances(burning)) {
                RValue r;
                CallBuiltin(bf::instance_destroy, i, i, r);
            }
        Step(1);
    }
    int FlameFrames() {
        CInstance* flame = Create("obj_fire", 0, 0);
        const int32_t sprite = static_cast<int32_t>(Real(flame, "sprite_index"));
        RValue r;
        CallBuiltin(bf::instance_destroy, flame, flame, r);
        Step(1);
        return Sprite_Exists(sprite) ? Sprite_Data(sprite)->GetCount() : 0;
    }
};

TEST_F(FlamesTest, AFlameRollsItsTurnThenOneSizeForBothAxes) {
    HarnessAnswers.forcedRandom = {359.5, 0.3999};
    CInstance* first = Create("obj_fire", 10, 20);
    EXPECT_EQ(Real(first, "image_angle"), 359.5);
    EXPECT_NEAR(Real(first, "image_xscale"), 0.8999, 1e-6);  // kept in single precision
    EXPECT_EQ(Real(first, "image_yscale"), Real(first, "image_xscale"));
    for (int k = 0; k < 50; ++k) {
        CInstance* f = Create("obj_fire", 10, 20);
        EXPECT_GE(Real(f, "image_angle"), 0);
        EXPECT_LT(Real(f, "image_angle"), 360);
        EXPECT_GE(Real(f, "image_xscale"), 0.5);
        EXPECT_LT(Real(f, "image_xscale"), 0.9);
    }
}

// One sub-image a step: the flame is gone after as many steps as its sprite
// has sub-images. A pause holds it at its sub-image.
TEST_F(FlamesTest, AFlameLivesOneStepPerSubImageAndWaitsOutAPause) {
    const int frames = FlameFrames();
    ASSERT_GE(frames, 2);
    Create("obj_fire", 300, 300);
    int lived = 0;
    while (!Instances("obj_fire").empty() && lived < 100) {
        Step(1);
        ++lived;
    }
    EXPECT_EQ(lived, frames);

    CInstance* held = Create("obj_fire", 300, 300);
    SetGlobal("pause", 1);
    Step(3 * frames);
    ASSERT_EQ(Instances("obj_fire").size(), 1u);
    EXPECT_EQ(Real(held, "image_speed"), 0);
    SetGlobal("pause", 0);
    Step(frames);
    EXPECT_TRUE(Instances("obj_fire").empty());
}

TEST_F(FlamesTest, AFlameDrawsUnlitLyingTwentyEightLessItsDepthUp) {
    HarnessAnswers_RecordRendering();
    CInstance* f = Create("obj_fire", 120, 140);
    SetVar(f, "depth", RValue::Real(-2));
    SetVar(f, "image_index", RValue::Real(3));
    SetVar(f, "image_angle", RValue::Real(45));
    SetVar(f, "image_xscale", RValue::Real(0.75));
    SetVar(f, "image_yscale", RValue::Real(0.75));
    HarnessAnswers.calls.clear();
    vtl_Object_obj_fire_Draw_0(f, f);
    const std::string sprite = std::to_string(int(Real(f, "sprite_index")));
    const std::vector<std::string> expected = {
        "d3d_set_lighting 0", "d3d_transform_set_translation 120 140 30",
        "draw_sprite_ext " + sprite + " 3 0 0 0.75 0.75 45 16777215 1", "d3d_set_lighting 1"};
    EXPECT_EQ(HarnessAnswers.calls, expected);
}

TEST_F(FlamesTest, TheHayRollsItsTurnAndSizeAndIsDrawnWideAndLow) {
    HarnessAnswers.forcedRandom = {90, 0.2};
    CInstance* hay = Create("obj_hay_on_fire", 200, 300);
    EXPECT_EQ(Real(hay, "direction"), 90);
    EXPECT_NEAR(Real(hay, "image_xscale"), 1.2, 1e-6);
    EXPECT_EQ(Real(hay, "image_yscale"), Real(hay, "image_xscale"));
    vtl_Object_obj_hay_on_fire_Other_4(hay, hay);
    // A quarter turn: x maps to -y (row vectors), scaled 2.25 s; z 1.5 s.
    EXPECT_NEAR(Real(hay, "my_matrix", 0), 0, 1e-6);
    EXPECT_NEAR(Real(hay, "my_matrix", 1), -2.25 * 1.2, 1e-5);
    EXPECT_NEAR(Real(hay, "my_matrix", 4), 2.25 * 1.2, 1e-5);
    EXPECT_NEAR(Real(hay, "my_matrix", 10), 1.5 * 1.2, 1e-5);
    EXPECT_EQ(Real(hay, "my_matrix", 12), 200);
    EXPECT_EQ(Real(hay, "my_matrix", 13), 300);
    EXPECT_EQ(Real(hay, "my_matrix", 14), 0);
    for (int k = 0; k < 50; ++k) {
        CInstance* h = Create("obj_hay_on_fire", 0, 0);
        EXPECT_GE(Real(h, "image_xscale"), 1);
        EXPECT_LT(Real(h, "image_xscale"), 1.3);
    }
    HarnessAnswers_RecordRendering();
    HarnessAnswers.calls.clear();
    vtl_Object_obj_hay_on_fire_Draw_0(hay, hay);
    const std::vector<std::string> submits = HarnessAnswers_Calls("vertex_submit");
    ASSERT_EQ(submits.size(), 1u);
    EXPECT_EQ(submits[0], "vertex_submit " + std::to_string(int(GlobalReal("mod_hay_pile"))) +
                              " 4 " + std::to_string(int(GlobalReal("txt_hay_pile"))));
}

// The chance is drawn first (below 6 of 10 makes a flame), then x, then y;
// the new flame's own turn and size follow.
TEST_F(FlamesTest, TheHayMakesAFlameInSixOfTenStepsInsideItsSquare) {
    CInstance* hay = Create("obj_hay_on_fire", 500, 600);
    HarnessAnswers.forcedRandom = {5.999, 0, 25.999, 10, 0.1, 6};
    vtl_Object_obj_hay_on_fire_Step_0(hay, hay);
    vtl_Object_obj_hay_on_fire_Step_0(hay, hay);
    std::vector<CInstance*> flames = Instances("obj_fire");
    ASSERT_EQ(flames.size(), 1u);
    EXPECT_EQ(Real(flames[0], "x"), 487);
    EXPECT_NEAR(Real(flames[0], "y"), 612.999, 1e-3);
    EXPECT_EQ(Real(flames[0], "image_angle"), 10);
    ASSERT_TRUE(HarnessAnswers.forcedRandom.empty());
    HarnessAnswers.forcedRandom.clear();
    const int kSteps = 2000;
    for (int k = 0; k < kSteps; ++k) vtl_Object_obj_hay_on_fire_Step_0(hay, hay);
    flames = Instances("obj_fire");
    const double rate = double(flames.size() - 1) / kSteps;
    EXPECT_NEAR(rate, 0.6, 0.05);
    // Positions are kept in single precision: a draw just short of 26 can
    // land on the square's far edge.
    for (CInstance* f : flames) {
        EXPECT_GE(Real(f, "x"), 487);
        EXPECT_LE(Real(f, "x"), 513);
        EXPECT_GE(Real(f, "y"), 587);
        EXPECT_LE(Real(f, "y"), 613);
    }
    const size_t before = flames.size();
    SetGlobal("pause", 1);
    for (int k = 0; k < 50; ++k) vtl_Object_obj_hay_on_fire_Step_0(hay, hay);
    EXPECT_EQ(Instances("obj_fire").size(), before);
}

// Culled (far from the player, not drawn), the hay still burns.
TEST_F(FlamesTest, ACulledHayPileStillMakesFlames) {
    CInstance* player = First("obj_player");
    ASSERT_NE(player, nullptr);
    SetVar(player, "alarm", RValue::Real(-1), 2);  // the player's music stays off
    SetGlobal("player1", Real(player, "id"));
    CInstance* hay = Create("obj_hay_on_fire", float(Real(player, "x") + 5000), 100);
    // Flames live ten steps, so they are counted as they appear: twelve are
    // expected over twenty steps, and fewer than three would mean none burn.
    std::set<double> flames;
    for (int k = 0; k < 20; ++k) {
        Step(1);
        for (CInstance* f : Instances("obj_fire")) flames.insert(Real(f, "id"));
    }
    EXPECT_LT(Real(hay, "visible"), 0.5);
    EXPECT_GE(flames.size(), 3u);
}

}  // namespace
