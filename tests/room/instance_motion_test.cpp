// Instance motion: the polar and Cartesian velocity kept in step, friction
// and gravity, motion_add, and following a path with its end actions.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/data/path.h"
#include "engine/runtime/instance.h"
#include "tests/common/error_recording.h"
#include "tests/common/fixture_game.h"

namespace {

class InstanceMotionTest : public RecordErrorsTest {
protected:
    void SetUp() override {
        RecordErrorsTest::SetUp();
        obj = game.AddObject("obj_mover");
        ASSERT_TRUE(game.Load());
    }
    void TearDown() override {
        Path_FreeAll();
        RecordErrorsTest::TearDown();
    }
    // An open straight path along x from (0, 0) to (length, 0).
    static int32_t LinePath(float length) {
        const int32_t p = Path_Add();
        Path_Data(p)->SetClosed(false);
        Path_Data(p)->AddPoint(0, 0, 100);
        Path_Data(p)->AddPoint(length, 0, 100);
        return p;
    }

    FixtureGame game;
    int obj = 0;
};

TEST_F(InstanceMotionTest, PolarAndCartesianAgree) {
    CInstance inst(0, 0, 100001, obj, true);
    inst.SetHSpeed(3);
    inst.SetVSpeed(-4);
    EXPECT_NEAR(inst.i_direction, 53.130102f, 1e-4);
    EXPECT_EQ(inst.i_speed, 5.0f);

    const struct {
        float h, v, direction;
    } cartesian[] = {{0, 0, 0}, {0, 2, 270}, {0, -2, 90}, {-1, 0, 180},
                     // Within 0.0001 of a whole degree the direction is
                     // snapped, before it is taken modulo 360.
                     {1000, -0.001f, 0}, {1000, 0.001f, 0}};
    for (const auto& r : cartesian) {
        CInstance i(0, 0, 100002, obj, true);
        i.i_hspeed = r.h;
        i.i_vspeed = r.v;
        i.ComputeDirectionAndSpeed();
        EXPECT_FLOAT_EQ(i.i_direction, r.direction) << r.h << "," << r.v;
    }

    const struct { float set, stored; } directions[] = {{-90, 270}, {720, 0}, {360, 0}, {45, 45}};
    for (const auto& r : directions) {
        inst.SetDirection(r.set);
        EXPECT_FLOAT_EQ(inst.i_direction, r.stored) << r.set;
    }
    inst.SetDirection(90);
    inst.SetSpeed(2);
    EXPECT_EQ(inst.i_hspeed, 0.0f);  // the tiny cosine is snapped
    EXPECT_EQ(inst.i_vspeed, -2.0f);
    inst.SetDirection(180);
    EXPECT_EQ(inst.i_hspeed, -2.0f);
    EXPECT_EQ(inst.i_vspeed, 0.0f);  // and so is the tiny sine
    inst.SetDirection(90);
    // Setters that are given the value already held, or NaN, change nothing.
    inst.i_hspeed = 7;
    inst.SetSpeed(2);
    EXPECT_EQ(inst.i_hspeed, 7.0f);
    inst.SetHSpeed(std::nanf(""));
    inst.SetVSpeed(std::nanf(""));
    EXPECT_EQ(inst.i_hspeed, 7.0f);
    EXPECT_EQ(inst.i_vspeed, -2.0f);

    CInstance near(0, 0, 100004, obj, true);
    near.SetHSpeed(3);
    near.SetVSpeed(4.00001f);  // a speed within 0.0001 of 5 is snapped to it
    EXPECT_EQ(near.i_speed, 5.0f);

    CInstance added(0, 0, 100003, obj, true);
    added.AddMotion(0, 3);
    added.AddMotion(90, 4);
    EXPECT_NEAR(added.i_direction, 53.130102f, 1e-4);
    EXPECT_EQ(added.i_speed, 5.0f);
}

TEST_F(InstanceMotionTest, FrictionAndGravity) {
    const struct {
        const char* name;
        float direction, speed, friction, gravity, gravityDirection;
        float speedAfter, hAfter, vAfter;
    } rows[] = {
        {"friction stops a slow mover", 0, 0.5f, 1, 0, 270, 0, 0, 0},
        {"friction slows", 0, 3, 1, 0, 270, 2, 2, 0},
        {"friction never reverses", 0, -3, 1, 0, 270, -2, -2, 0},
        {"friction stops a slow mover going backwards", 0, -0.5f, 1, 0, 270, 0, 0, 0},
        {"friction leaves a rest at rest", 0, 0, 1, 0, 270, 0, 0, 0},
        {"gravity down adds to vspeed", 0, 0, 0, 1, 270, 1, 0, 1},
        {"gravity left", 0, 2, 0, 0.5f, 180, 1.5f, 1.5f, 0},
        {"friction then gravity", 90, 3, 1, 1, 270, 1, 0, -1},
    };
    for (const auto& r : rows) {
        CInstance i(0, 0, 100004, obj, true);
        i.SetDirection(r.direction);
        i.SetSpeed(r.speed);
        i.i_friction = r.friction;
        i.i_gravity = r.gravity;
        i.i_gravitydir = r.gravityDirection;
        i.ApplyFrictionAndGravity();
        // Gravity adds its components unsnapped: cos 270 leaves a trace.
        EXPECT_FLOAT_EQ(i.i_speed, r.speedAfter) << r.name;
        EXPECT_NEAR(i.i_hspeed, r.hAfter, 1e-6) << r.name;
        EXPECT_NEAR(i.i_vspeed, r.vAfter, 1e-6) << r.name;
    }
}

TEST_F(InstanceMotionTest, StartingAPath) {
    const int32_t line = LinePath(100);
    CInstance i(5, 5, 100005, obj, true);
    i.StartPath(line, -4, false, 0, 1, 0);
    EXPECT_EQ(i.i_pathindex, line);
    EXPECT_EQ(i.i_pathposition, 1.0f);
    EXPECT_EQ(i.i_x, 100.0f);  // moved to the path's end
    EXPECT_EQ(i.i_y, 0.0f);

    i.StartPath(line, 4, false, 0, -1, 0);
    EXPECT_EQ(i.i_pathindex, -1);  // negative scale
    i.StartPath(Path_Add(), 4, false, 0, 1, 0);
    EXPECT_EQ(i.i_pathindex, -1);  // no length
    i.StartPath(77, 4, false, 0, 1, 0);
    EXPECT_EQ(i.i_pathindex, -1);
    i.StartPath(-3, 4, false, 0, 1, 0);
    EXPECT_EQ(i.i_pathindex, -3);  // a negative index is kept as given
    EXPECT_FALSE(i.AdvancePath());

    CInstance r(30, 40, 100006, obj, true);
    r.StartPath(line, 10, true, 0, 1, 90);
    EXPECT_EQ(r.i_pathxstart, 30.0f);
    EXPECT_FALSE(r.AdvancePath());
    // Orientation 90 turns the path's +x into the screen's up.
    EXPECT_NEAR(r.i_x, 30, 1e-4);
    EXPECT_NEAR(r.i_y, 30, 1e-4);
    EXPECT_FLOAT_EQ(r.i_direction, 90);
    EXPECT_EQ(r.i_speed, 0.0f);

    // The speed of the path's points scales each step: at 50 it is halved.
    const int32_t slow = Path_Add();
    Path_Data(slow)->SetClosed(false);
    Path_Data(slow)->AddPoint(0, 0, 50);
    Path_Data(slow)->AddPoint(100, 0, 50);
    CInstance s(0, 0, 100010, obj, true);
    s.StartPath(slow, 10, false, 0, 1, 0);
    EXPECT_FALSE(s.AdvancePath());
    EXPECT_NEAR(s.i_pathposition, 0.05f, 1e-6);
    EXPECT_NEAR(s.i_x, 5, 1e-4);
}

TEST_F(InstanceMotionTest, EndActions) {
    const int32_t line = LinePath(100);
    const struct {
        const char* name;
        int32_t action;
        float speed, startPosition;
        int32_t indexAfter;
        float positionAfter, pathSpeedAfter, xAfter;
        // The direction of the step just taken (from the start's end).
        float directionAfter;
    } rows[] = {
        {"stop backwards at the start", 0, -4, 0.02f, line, 0, -4, 0, 180},
        {"stop forwards at the end", 0, 4, 0.98f, line, 1, 4, 100, 0},
        {"restart", 1, 10, 0.95f, line, 0.05f, 10, 5, 0},
        {"reverse past the end", 3, 10, 0.95f, line, 0.95f, -10, 95, 0},
        {"reverse past the start", 3, -10, 0.05f, line, 0.05f, 10, 5, 180},
        {"other values stop", 9, 10, 0.95f, line, 1, 10, 100, 0},
    };
    for (const auto& r : rows) {
        CInstance i(0, 0, 100007, obj, true);
        i.StartPath(line, r.speed, false, r.action, 1, 0);
        i.i_pathposition = r.startPosition;
        EXPECT_TRUE(i.AdvancePath()) << r.name;
        // Stopping ends the following; the others keep it.
        const int32_t index = (r.action == 0 || r.action == 9) ? -1 : r.indexAfter;
        EXPECT_EQ(i.i_pathindex, index) << r.name;
        EXPECT_NEAR(i.i_pathposition, r.positionAfter, 1e-5) << r.name;
        EXPECT_EQ(i.i_pathspeed, r.pathSpeedAfter) << r.name;
        EXPECT_NEAR(i.i_x, r.xAfter, 1e-3) << r.name;
        EXPECT_FLOAT_EQ(i.i_direction, r.directionAfter) << r.name;
        EXPECT_EQ(i.i_speed, 0.0f) << r.name;
    }
}

// At path speed 0 an instance resting on an end reaches it every step but
// never reports it; the stop action then does nothing, the others still act.
TEST_F(InstanceMotionTest, AtSpeedZeroAnEndIsNeverReported) {
    const int32_t line = LinePath(100);
    const struct {
        const char* name;
        int32_t action;
        float startPosition;
        bool following;
        float positionAfter, xAfter;
    } rows[] = {
        {"stop, at the end", 0, 1, true, 1, 100},
        {"stop, at the start", 0, 0, true, 0, 0},
        {"restart, at the end", 1, 1, true, 0, 0},
        {"other values, at the start", 9, 0, false, 1, 100},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        CInstance i(0, 0, 100009, obj, true);
        i.StartPath(line, 0, false, r.action, 1, 0);
        i.i_pathposition = r.startPosition;
        EXPECT_FALSE(i.AdvancePath());
        EXPECT_EQ(i.i_pathindex, r.following ? line : -1);
        EXPECT_EQ(i.i_pathposition, r.positionAfter);
        EXPECT_EQ(i.i_pathspeed, 0.0f);
        EXPECT_NEAR(i.i_x, r.xAfter, 1e-3);
    }
}

TEST_F(InstanceMotionTest, ContinuingShiftsTheOriginByTheRoute) {
    const int32_t line = LinePath(100);
    CInstance i(0, 0, 100008, obj, true);
    i.StartPath(line, 10, false, 2, 2, 0);
    i.i_pathposition = 0.98f;
    EXPECT_TRUE(i.AdvancePath());
    // Scale 2: the route spans 200 pixels, so the origin moves by 200.
    EXPECT_FLOAT_EQ(i.i_pathxstart, 200);
    EXPECT_NEAR(i.i_pathposition, 0.03f, 1e-5);
    EXPECT_NEAR(i.i_x, 206, 1e-3);

    // Backwards past the start the origin moves back by the route.
    CInstance b(0, 0, 100011, obj, true);
    b.StartPath(line, -10, false, 2, 2, 0);
    b.i_pathposition = 0.02f;
    EXPECT_TRUE(b.AdvancePath());
    EXPECT_FLOAT_EQ(b.i_pathxstart, -200);
    EXPECT_NEAR(b.i_pathposition, 0.97f, 1e-5);
    EXPECT_NEAR(b.i_x, -6, 1e-3);
}

}  // namespace
