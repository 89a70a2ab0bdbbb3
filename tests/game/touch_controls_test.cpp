// The touch control script on the packed game: fingers are pointer devices,
// read in room coordinates (the menu room has no views: view 0 is 640 wide,
// so the right half starts at 320, and a window pixel is 1.25 room units
// across). Floating sticks: a stick's centre is where its finger came down.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>

#include "engine/runtime/instance.h"
#include "engine/runtime/value_conversions.h"
#include "engine/script/compiled_calls.h"
#include "game/game_names.h"
#include "game/stub_support.h"
#include "tests/game/game_harness.h"
#include "tests/game/harness_answers.h"

namespace {

class TouchControlsTest : public GameHarness {
protected:
    void SetUp() override {
        GameHarness::SetUp();
        GotoRoom(kBlankRoom);
        player = Create("obj_player", 640, 360);
        ASSERT_NE(player, nullptr);
        SetGlobal("player1", Real(player, "id"));
        SetGlobal("coop", 0);
        SetGlobal("input_mode", 2);
        SetGlobal("option_floating_joys", 1);
        SetVar(player, "_speed", RValue::Real(5));
        SetVar(player, "control_start", RValue::Real(0));
        SetVar(player, "fire", RValue::Real(0));
        SetVar(player, "direction_aim", RValue::Real(90));
        SetVar(player, "_hspeed", RValue::Real(0));
        SetVar(player, "_vspeed", RValue::Real(0));
        // The rifle, made ready before each step: one bullet per call of
        // the shooting script.
        SetVar(player, "pistol", RValue::Real(3), 0);
    }
    void TearDown() override {
        EXPECT_EQ(Errors(), "");
        GameHarness::TearDown();
    }
    // One step (the player's begin step runs the touch script while the
    // input mode is touch), from a standing start.
    void Touch(const std::string& input = "") {
        SetVar(player, "_hspeed", RValue::Real(0));
        SetVar(player, "_vspeed", RValue::Real(0));
        SetVar(player, "shoot", RValue::Real(1));
        if (!input.empty()) Input(input);
        Step(1);
    }
    // A finger comes down at window (x, y), then moves to (x + dx, y).
    void PutDownAndDrag(int x, int y, int dx) {
        Touch("1 mouse move " + std::to_string(x) + " " + std::to_string(y) +
              "\n1 mouse down left\n");
        Touch("1 mouse move " + std::to_string(x + dx) + " " + std::to_string(y) + "\n");
    }
    // Where a finger put down at window (x, y) is, read from the floating
    // movement stick's centre (x on the left half), then lifted.
    std::pair<double, double> FingerAt(int x, int y) {
        Touch("1 mouse move " + std::to_string(x) + " " + std::to_string(y) +
              "\n1 mouse down left\n");
        const std::pair<double, double> at = {Real(player, "mx"), Real(player, "my")};
        Touch("1 mouse up left\n");
        return at;
    }
    size_t Shots() const { return Instances("obj_bullet").size(); }
    double Speed() const { return std::hypot(Real(player, "_hspeed"), Real(player, "_vspeed")); }
    CInstance* player = nullptr;
};

// 30 room units from the centre: speed 30 / 40 * 5 = 3.75 for user event 0,
// back to 5 after it; 15 units is inside the dead zone but draws the stick.
// (Finger 1, lifted, is looked at after finger 0 and clears ms.)
TEST_F(TouchControlsTest, TheMovementStickWalksBeyondTwentyPixels) {
    PutDownAndDrag(40, 500, 24);
    EXPECT_EQ(Real(player, "_ms"), 30);
    EXPECT_EQ(Real(player, "direction"), 0);
    EXPECT_NEAR(Speed(), 3.75 * 0.6, 1e-6);  // after the move, slowed by the friction
    EXPECT_EQ(Real(player, "_speed"), 5);
    EXPECT_EQ(Real(player, "control_start"), 1);
    EXPECT_EQ(Real(player, "draw_touch_joy", 0), 1);
    Touch("1 mouse move 52 500\n");
    EXPECT_EQ(Real(player, "_ms"), 15);
    EXPECT_EQ(Speed(), 0);
    EXPECT_EQ(Shots(), 0u);
}

TEST_F(TouchControlsTest, NothingInCoop) {
    SetGlobal("coop", 1);
    SetVar(player, "draw_touch_joy", RValue::Real(7), 0);
    PutDownAndDrag(40, 500, 24);
    EXPECT_EQ(Real(player, "draw_touch_joy", 0), 7);
    EXPECT_EQ(Speed(), 0);
}

// Dragging the aim finger more than 8 units fires every step; with no enemy
// the aim snaps to the stick.
TEST_F(TouchControlsTest, TheAimStickFiresAndAims) {
    PutDownAndDrag(800, 300, 8);  // 10 units right
    EXPECT_EQ(Real(player, "ss"), 10);
    EXPECT_EQ(Real(player, "fire"), 1);
    EXPECT_EQ(Real(player, "direction_aim"), 0);
    EXPECT_EQ(GlobalReal("input_mode"), 2);
    EXPECT_EQ(Real(player, "mouse_press"), 1);
    EXPECT_EQ(Shots(), 1u);
    Touch();
    EXPECT_EQ(Shots(), 2u);  // held: every step
    Touch("1 mouse up left\n");
    EXPECT_EQ(Real(player, "fire"), 0);
    EXPECT_EQ(Real(player, "mouse_press"), 0);
    EXPECT_EQ(Shots(), 2u);
}

// A finger put down on its stick's centre keeps the stick's last direction,
// and the aim follows it.
TEST_F(TouchControlsTest, AFingerOnTheCentreKeepsTheLastDirection) {
    SetVar(player, "sd", RValue::Real(45));
    Touch("1 mouse move 800 300\n1 mouse down left\n");
    EXPECT_EQ(Real(player, "ss"), 0);
    EXPECT_EQ(Real(player, "sd"), 45);
    EXPECT_NEAR(Real(player, "direction_aim"), 45, 1e-9);
}

// The middle of view 0 splits the sticks: a finger just right of it works
// the aim stick, one just left of it the movement stick.
TEST_F(TouchControlsTest, TheMiddleOfTheViewSplitsTheSticks) {
    const double half = Real(player, "view_wview", 0) / 2;
    const double x0 = FingerAt(0, 300).first, scale = (FingerAt(40, 300).first - x0) / 40;
    for (const double room : {half - 8, half + 8}) {
        SCOPED_TRACE(room);
        SetVar(player, "control_start", RValue::Real(0));
        const int x = static_cast<int>(std::lround((room - x0) / scale));
        Touch("1 mouse move " + std::to_string(x) + " 300\n1 mouse down left\n");
        ASSERT_NEAR(Real(player, room <= half ? "mx" : "sx"), room, 2);
        EXPECT_EQ(Real(player, "draw_touch_joy", 0), room <= half ? 1 : 0);
        EXPECT_EQ(Real(player, "draw_touch_joy", 1), room > half ? 1 : 0);
        EXPECT_EQ(Real(player, "mouse_press"), room > half ? 1 : 0);
        Touch("1 mouse up left\n");
    }
}

// Fixed sticks sit 85 units in from the bottom corners of view 0, whatever
// finger came down where.
TEST_F(TouchControlsTest, FixedSticksSitAtTheBottomCorners) {
    const auto [fx, fy] = FingerAt(40, 300);
    SetGlobal("option_floating_joys", 0);
    const double w = Real(player, "view_wview", 0), h = Real(player, "view_hview", 0);
    Touch("1 mouse down left\n");
    EXPECT_EQ(Real(player, "mx"), 85);
    EXPECT_EQ(Real(player, "my"), h - 85);
    EXPECT_EQ(Real(player, "sx"), w - 85);
    EXPECT_EQ(Real(player, "sy"), h - 85);
    EXPECT_NEAR(Real(player, "_ms"), std::hypot(fx - 85, fy - (h - 85)), 1e-3);
    EXPECT_EQ(Real(player, "control_start"), 1);
    // Lifted: the drawn sticks rest at their centres.
    SetVar(player, "ss", RValue::Real(12));
    SetVar(player, "sd", RValue::Real(12));
    Touch("1 mouse up left\n");
    EXPECT_EQ(Real(player, "_ms"), 0);
    EXPECT_EQ(Real(player, "_md"), 0);
    EXPECT_EQ(Real(player, "ss"), 0);
    EXPECT_EQ(Real(player, "sd"), 0);
}

// An enemy is auto-aimed only within 400 (box distance) and 25 degrees of
// the stick.
TEST_F(TouchControlsTest, AutoAimReachAndCone) {
    CInstance* zombie = Create("obj_zombie", 0, 0);
    ASSERT_NE(zombie, nullptr);
    const struct {
        double dx, dy;
        bool aimed;
    } cases[] = {{300, 30, true}, {600, 30, false}, {200, -110, false}, {200, -80, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + " " + std::to_string(c.dy));
        SetVar(zombie, "x", RValue::Real(Real(player, "x") + c.dx));
        SetVar(zombie, "y", RValue::Real(Real(player, "y") + c.dy));
        SetVar(player, "direction_aim", RValue::Real(90));
        PutDownAndDrag(800, 300, 4);  // the stick points at 0, no fire
        const double towards = std::atan2(-c.dy, c.dx) * 180 / M_PI;
        EXPECT_NEAR(Real(player, "direction_aim"), c.aimed ? std::fmod(towards + 360, 360) : 0,
                    0.5);
        Touch("1 mouse up left\n");
    }
}

// The nearest enemy within 25 degrees of the stick is aimed at, unless a
// solid stands between or, with the saw out, it is 100 or more away.
TEST_F(TouchControlsTest, AutoAimSkipsHiddenAndFarEnemies) {
    CInstance* zombie = Create("obj_zombie", 840, 400);  // 200 right, 40 down
    ASSERT_NE(zombie, nullptr);
    const double towards = std::atan2(-40.0, 200.0) * 180 / M_PI + 360;  // 348.69
    PutDownAndDrag(800, 300, 4);                                         // 5 units: aim only
    EXPECT_NEAR(Real(player, "direction_aim"), towards, 1e-3);
    EXPECT_EQ(Shots(), 0u);

    CInstance* wall = Create("obj_block", 740, 380);
    SetVar(wall, "sprite_index", RValue::Real(res::spr_2));
    SetVar(player, "direction_aim", RValue::Real(90));
    Touch();
    EXPECT_NEAR(Real(player, "direction_aim"), 0, 1e-3);

    SetVar(wall, "x", RValue::Real(740));
    SetVar(wall, "y", RValue::Real(100));  // out of the line
    Create("obj_blade", 0, 0);
    SetVar(player, "direction_aim", RValue::Real(90));
    Touch();
    EXPECT_NEAR(Real(player, "direction_aim"), 0, 1e-3);  // the saw reaches 100
    CInstance* near = Create("obj_zombie", 700, 370);
    ASSERT_NE(near, nullptr);
    SetVar(player, "direction_aim", RValue::Real(90));
    Touch();
    EXPECT_NEAR(Real(player, "direction_aim"), std::atan2(-10.0, 60.0) * 180 / M_PI + 360, 1e-3);
}

// With fire held, an aim gap of 9 to 110 degrees turns by a third of it,
// at least 8 degrees, towards the stick; a smaller or larger gap snaps.
TEST_F(TouchControlsTest, TheHeldAimTurnsByAThirdOfTheGapAtLeastEight) {
    PutDownAndDrag(800, 300, 8);  // the stick points at 0, fire held
    ASSERT_EQ(Real(player, "fire"), 1);
    const struct {
        double before, after;
    } cases[] = {{30, 20}, {15, 7}, {330, 340}, {345, 353}, {5, 0}, {120, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        SetVar(player, "direction_aim", RValue::Real(c.before));
        Touch();
        EXPECT_NEAR(Real(player, "direction_aim"), c.after, 1e-9);
    }
}

// A finger holding one of the HUD's touch buttons steers and aims nothing.
TEST_F(TouchControlsTest, AFingerOnAHudButtonWorksNoStick) {
    CInstance* hud = Create("obj_hud", 0, 0);
    ASSERT_NE(hud, nullptr);
    for (const int x : {40, 800}) {
        SCOPED_TRACE(x);
        SetVar(hud, "touch_button_down", RValue::Real(1), 0);
        SetVar(player, "control_start", RValue::Real(0));
        PutDownAndDrag(x, 300, 24);
        EXPECT_EQ(Real(player, "control_start"), 0);
        EXPECT_EQ(Speed(), 0);
        EXPECT_EQ(Real(player, "direction_aim"), 90);
        EXPECT_EQ(Real(player, "mouse_press"), 0);
        EXPECT_EQ(Shots(), 0u);
        Touch("1 mouse up left\n");
    }
}

// A finger is read by its button and its position alone: one held and
// dragged past the window's edge still works its stick.
TEST_F(TouchControlsTest, AFingerPastTheWindowEdgeStillWorksItsStick) {
    HarnessAnswers.windowWidth = 30;
    PutDownAndDrag(40, 500, 24);
    EXPECT_EQ(Real(player, "control_start"), 1);
    EXPECT_EQ(Real(player, "_ms"), 30);
    EXPECT_NEAR(Speed(), 3.75 * 0.6, 1e-6);
}

}  // namespace
