// The Action family's motion actions called through the table on a caller:
// the direction grids of action_move, the relative flag on positions, speeds
// and stored values, wrapping, and the planner steps against the Game
// family's own.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/data/path.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/random.h"
#include "tests/builtins/action/action_builtins_fixture.h"

namespace {

enum : int {
    kMover = 0,
    kWall = 1,
};

class ActionMotion : public ActionBuiltinsTest {
protected:
    void SetUp() override {
        ActionBuiltinsTest::SetUp();
        game.AddObject("obj_mover");
        game.AddObject("obj_wall");
        LoadActions();
        mover = Make(kMover, 100, 50);
    }
    std::string Motion() const {
        return std::to_string(static_cast<int>(mover->i_direction)) + "/" +
               std::to_string(static_cast<int>(mover->i_speed));
    }

    CInstance* mover = nullptr;
};

TEST_F(ActionMotion, MoveReadsTheGridFromTheBottomRowUp) {
    struct Case {
        const char* grid;
        const char* motion;  // direction/speed after a start at 90/3
        bool error;
    };
    const Case cases[] = {
        {"000001000", "0/4", false},   {"010000000", "270/4", false}, {"000000010", "90/4", false},
        {"100000000", "225/4", false}, {"000000001", "45/4", false},  {"000100000", "180/4", false},
        {"000010000", "0/0", false},   {"000000000", "90/3", false},  {"00000100", "90/3", true},
        {"0000010000", "90/3", true},  {"00002x000", "90/3", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.grid);
        mover->SetDirection(90);
        mover->SetSpeed(3);
        Act(mover, "action_move", {S(c.grid), N(4)});
        EXPECT_EQ(Motion(), c.motion);
        EXPECT_EQ(Raised("Wrong argument to action_move()."), c.error);
    }
}

TEST_F(ActionMotion, MovePicksOnlyMarkedCellsAndAddsTheSpeedWhenRelative) {
    SeedRandom(7);
    for (int i = 0; i < 40; ++i) {
        Act(mover, "action_move", {S("100000001"), N(2)});
        const int d = static_cast<int>(mover->i_direction);
        EXPECT_TRUE(d == 225 || d == 45) << d;
    }
    Relative(true);
    mover->SetSpeed(3);
    Act(mover, "action_move", {S("000001000"), N(2)});
    EXPECT_EQ(Motion(), "0/5");
}

TEST_F(ActionMotion, TheRelativeFlagAddsTheCallersOwnValue) {
    struct Case {
        const char* name;
        std::vector<RValue> args;
        bool relative;
        const char* read;
        float expected;
    };
    const Case cases[] = {
        {"action_move_to", {N(5), N(0)}, false, "x", 5},
        {"action_move_to", {N(5), N(0)}, true, "x", 105},
        {"action_move_to", {N(5), N(-20)}, true, "y", 30},
        {"action_set_hspeed", {N(2)}, true, "hspeed", 3},
        {"action_set_vspeed", {N(-2)}, true, "vspeed", -1},
        {"action_set_gravity", {N(400), N(0.5)}, false, "gravity_direction", 400},
        {"action_set_gravity", {N(400), N(0.5)}, true, "gravity_direction", 670},
        {"action_set_gravity", {N(400), N(0.5)}, true, "gravity", 0.75},
        {"action_set_friction", {N(0.25)}, true, "friction", 0.75},
        {"action_path_speed", {N(2)}, true, "path_speed", 6},
        {"action_path_position", {N(0.75)}, true, "path_position", 1},
        {"action_path_position", {N(-0.25)}, true, "path_position", 0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << (c.relative ? " relative" : ""));
        mover->SetPosition(100, 50);
        mover->SetHSpeed(1);
        mover->SetVSpeed(1);
        mover->i_gravitydir = 270;
        mover->i_gravity = 0.25;
        mover->i_friction = 0.5;
        mover->i_pathspeed = 4;
        mover->SetPathPosition(0.5);
        Relative(c.relative);
        Act(mover, c.name, c.args);
        Relative(false);
        const std::string read = c.read;
        const float value = read == "x"                   ? mover->i_x
                            : read == "y"                 ? mover->i_y
                            : read == "hspeed"            ? mover->i_hspeed
                            : read == "vspeed"            ? mover->i_vspeed
                            : read == "gravity_direction" ? mover->i_gravitydir
                            : read == "gravity"           ? mover->i_gravity
                            : read == "friction"          ? mover->i_friction
                            : read == "path_speed"        ? mover->i_pathspeed
                                                          : mover->i_pathposition;
        EXPECT_FLOAT_EQ(value, c.expected);
    }
}

TEST_F(ActionMotion, RelativeSetMotionAddsTheMotion) {
    mover->SetDirection(0);
    mover->SetSpeed(3);
    Relative(true);
    Act(mover, "action_set_motion", {N(90), N(4)});
    EXPECT_NEAR(mover->i_hspeed, 3, 1e-5);
    EXPECT_NEAR(mover->i_vspeed, -4, 1e-5);
    EXPECT_NEAR(mover->i_speed, 5, 1e-5);
    Relative(false);
    Act(mover, "action_set_motion", {N(180), N(2)});
    EXPECT_EQ(Motion(), "180/2");
}

// The 16-pixel sprite in a 640 x 480 room.
TEST_F(ActionMotion, WrapMovesOnlyInstancesLeavingTowardsTheSideTheyMoveTo) {
    struct Case {
        int mode;
        float x, y, hspeed, vspeed;
        const char* where;
    };
    const Case cases[] = {
        {0, -50, 10, 0, 0, "-50,10"},  // standing still: never wrapped
        {0, -1, 10, -2, 0, "655,10"},  // x + 16 + 640
        {0, -1, 10, 2, 0, "-1,10"},    // left on the side it is not moving to
        {0, 640, 10, 2, 0, "-16,10"},  // x - 16 - 640
        {1, 5, -3, 0, -1, "5,493"},    // y + 16 + 480
        {0, 5, -3, 0, -1, "5,-3"},     // horizontal only
        {2, 700, 500, 1, 1, "44,4"},   // both
        {3, -1, -1, -1, -1, "-1,-1"},  // no such mode
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " at " << c.x << "," << c.y);
        mover->SetPosition(c.x, c.y);
        mover->SetHSpeed(c.hspeed);
        mover->SetVSpeed(c.vspeed);
        Act(mover, "action_wrap", {N(c.mode)});
        EXPECT_EQ(PositionText(mover), c.where);
    }
}

TEST_F(ActionMotion, ReversingStartAndPathsActOnTheCaller) {
    mover->i_xstart = 7;
    mover->i_ystart = 9;
    Act(mover, "action_move_start");
    EXPECT_EQ(PositionText(mover), "7,9");
    mover->SetHSpeed(2);
    mover->SetVSpeed(-3);
    Act(mover, "action_reverse_xdir");
    Act(mover, "action_reverse_ydir");
    EXPECT_FLOAT_EQ(mover->i_hspeed, -2);
    EXPECT_FLOAT_EQ(mover->i_vspeed, 3);
    Act(mover, "action_snap", {N(8), N(8)});
    EXPECT_EQ(PositionText(mover), "8,8");
}

// action_potential_step is one step of mp_potential_step on every instance:
// a twin stepped by the Game family's built-in walks the same way round a
// solid wall, step by step, and the answer is not written.
TEST_F(ActionMotion, PotentialStepWalksAsTheGameFamilysStep) {
    CInstance* twin = Make(kMover, 100, 50);
    Make(kWall, 140, 40, true);
    mover->SetPosition(100, 50);
    for (int step = 0; step < 40; ++step) {
        SCOPED_TRACE(step);
        const RValue answer = Act(mover, "action_potential_step", {N(200), N(50), N(3), N(0)});
        EXPECT_EQ(answer.Kind(), VALUE_UNDEFINED);
        CallBuiltinAs(twin, twin, "mp_potential_step", {N(200), N(50), N(3), N(0)});
        ASSERT_EQ(PositionText(mover), PositionText(twin));
    }
    EXPECT_GT(mover->i_x, 110);
    mover->SetPosition(300, 300);
    Relative(true);
    const float x = mover->i_x;
    Act(mover, "action_linear_step", {N(10), N(0), N(2), N(0)});
    EXPECT_FLOAT_EQ(mover->i_x, x + 2);
}

// Contact and bounce count every instance or only solid ones by their flag,
// as the Game family's built-ins do: the caller beside a wall and a twin
// beside a wall of its own, each moved by one of them, end alike.
TEST_F(ActionMotion, ContactAndBounceCountWhatTheirFlagsSay) {
    CInstance* twin = Make(kMover, 100, 250);
    // Place (the twin's raised by dy) and motion.
    const auto Outcome = [](const CInstance* i, float dy) {
        char text[96];
        std::snprintf(text, sizeof text, "%g,%g %g/%g", i->i_x, i->i_y - dy, i->i_direction,
                      i->i_speed);
        return std::string(text);
    };
    struct Case {
        bool solidWalls;
        const char* action;
        std::vector<RValue> args;
        const char* builtin;
        std::vector<RValue> builtinArgs;
    };
    const Case cases[] = {
        {false, "action_move_contact", {N(0), N(100), N(1)}, "move_contact_all", {N(0), N(100)}},
        {false, "action_move_contact", {N(0), N(100), N(0)}, "move_contact_solid", {N(0), N(100)}},
        {false, "action_bounce", {N(0), N(1)}, "move_bounce_all", {N(0)}},
        {false, "action_bounce", {N(1), N(1)}, "move_bounce_all", {N(1)}},
        {false, "action_bounce", {N(0), N(0)}, "move_bounce_solid", {N(0)}},
        {true, "action_bounce", {N(1), N(0)}, "move_bounce_solid", {N(1)}},
    };
    std::vector<std::string> outcomes;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.action << " " << ResultText(c.args[0]) << "," << ResultText(c.args[1]));
        const std::vector<CInstance*> walls = {Make(kWall, 118, 46, c.solidWalls),
                                               Make(kWall, 118, 246, c.solidWalls)};
        for (CInstance* i : {mover, twin}) {
            i->SetPosition(100, i == mover ? 50 : 250);
            i->SetHSpeed(3);
            i->SetVSpeed(-3);
        }
        Act(mover, c.action, c.args);
        CallBuiltinAs(twin, twin, c.builtin, c.builtinArgs);
        const std::string outcome = Outcome(mover, 0);
        EXPECT_EQ(Outcome(twin, 200), outcome);
        outcomes.push_back(outcome);
        for (CInstance* w : walls) w->i_marked = true;
    }
    // The flags change the outcome: contact with all stops short, the plain
    // bounce differs from the advanced one, and solid-only passes a wall
    // that is not solid.
    EXPECT_NE(outcomes[0], outcomes[1]);
    EXPECT_NE(outcomes[2], outcomes[3]);
    EXPECT_NE(outcomes[2], outcomes[4]);
}

TEST_F(ActionMotion, RandomMovesSnapToTheirOwnAxes) {
    SeedRandom(4);
    for (int k = 0; k < 20; ++k) {
        Act(mover, "action_move_random", {N(32), N(7)});
        EXPECT_EQ(static_cast<int>(mover->i_x) % 32, 0) << PositionText(mover);
        EXPECT_EQ(static_cast<int>(mover->i_y) % 7, 0) << PositionText(mover);
    }
}

// action_path starts the path with its speed and end action, relative to
// where the caller stands unless absolute; action_path_end stops it.
TEST_F(ActionMotion, PathsStartWithTheirArgumentsAndEnd) {
    const int32_t path = Path_Add();
    Path_Data(path)->AddPoint(200, 100, 100);
    Path_Data(path)->AddPoint(300, 100, 100);
    Path_Data(path)->SetClosed(false);
    mover->SetPosition(10, 20);
    Act(mover, "action_path", {N(path), N(3), N(2), N(0)});
    EXPECT_EQ(mover->i_pathindex, path);
    EXPECT_FLOAT_EQ(mover->i_pathspeed, 3);
    EXPECT_EQ(mover->i_pathend, 2);
    EXPECT_EQ(PositionText(mover), "10,20");
    Act(mover, "action_path", {N(path), N(3), N(1), N(1)});
    EXPECT_EQ(mover->i_pathend, 1);
    EXPECT_EQ(PositionText(mover), "200,100");
    Act(mover, "action_path_end");
    EXPECT_EQ(mover->i_pathindex, -1);
}

}  // namespace
