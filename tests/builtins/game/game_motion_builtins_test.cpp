// The Game family's motion and placement built-ins called through the table
// on the calling instance: place tests, snapping, contact and outside
// movements, bounces, wrapping, random places, motion, distances and paths.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/data/path.h"
#include "engine/room/run_rooms.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/random.h"
#include "tests/common/builtin_call.h"
#include "tests/common/game_builtins_fixture.h"

namespace {

// Checks Game built-ins by placing box-shaped instances in a room, calling a function by name,
// then reading back the caller's position, speeds or returned text. Each test starts from a fresh
// fixture with one mover at 0,0, and adds walls whose solid flag decides which functions they
// block. The constants are object indexes, so they must match the order in which SetUp registers
// the objects. Boxes are 16 pixels wide and cover x to x + 15; many expected numbers follow from
// that. Cases within a test share the mover, so its state carries over unless a case resets it.
enum : int {
    kMoveMover = 0,
    kMoveWall = 1,
};

class GameMotionBuiltins : public GameBuiltinsTest {
protected:
    // The order matters: the base fixture comes first, both objects are registered before
    // LoadGame, and the mover is made last because Make needs its object to exist.
    void SetUp() override {
        GameBuiltinsTest::SetUp();
        game.AddObject("obj_mover");
        game.AddObject("obj_wall");
        LoadGame();
        mover = Make(kMoveMover, 0, 0);
    }
    // The mover is the calling instance in each call; other is null unless a test passes an
    // instance for the target -2 to resolve to.
    RValue Call(const char* name, std::vector<RValue> args, CInstance* other = nullptr) {
        return CallBuiltinAs(mover, other, name, std::move(args));
    }
    std::string Where() const { return PositionText(mover); }

    CInstance* mover = nullptr;
};

// The solid wall covers x 20 to 35. At x 3 the mover ends at 18 and is free; at x 5 it ends at 20
// and touches. The second wall starts at y 40 and is not solid, so at y 30, where the mover
// reaches 45, place_free answers 1 but place_empty answers 0.
TEST_F(GameMotionBuiltins, PlaceTestsAskWhatWouldMeetTheCaller) {
    CInstance* wall = Make(kMoveWall, 20, 0, true);
    Make(kMoveWall, 0, 40, false);
    struct Case {
        const char* name;
        std::vector<RValue> args;
        const char* answer;
    };
    const Case cases[] = {
        {"place_free", {N(3), N(0)}, "1"},
        {"place_free", {N(5), N(0)}, "0"},
        {"place_free", {N(0), N(30)}, "1"},
        {"place_empty", {N(0), N(30)}, "0"},
        {"place_empty", {N(0), N(0)}, "1"},
        {"place_meeting", {N(10), N(0), N(kMoveWall)}, "1"},
        {"place_meeting", {N(10), N(0), N(-3)}, "1"},
        {"place_meeting", {N(10), N(0), N(wall->i_id)}, "1"},
        {"place_meeting", {N(10), N(0), N(-2)}, "1"},  // other: the wall
        {"place_meeting", {N(10), N(0), N(-4)}, "0"},
        {"place_meeting", {N(0), N(0), N(-1)}, "0"},
        {"place_meeting", {N(10), N(0), N(kMoveMover)}, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.name << " " << ResultText(c.args[0]) << "," << ResultText(c.args[1]));
        EXPECT_EQ(ResultText(Call(c.name, c.args, wall)), c.answer);
        // The tests try out a place without leaving the caller there, so its position must be
        // unchanged after each call.
        EXPECT_EQ(Where(), "0,0");
    }
}

// The distance to the nearest multiple counts, from either side: 31.9995 is 0.0005 below 32 and
// passes, while 32.002 is 0.002 above and fails. A snap of 0 or less leaves that axis out of the
// test.
TEST_F(GameMotionBuiltins, SnappedIsWithinAThousandthOfTheGrid) {
    struct Case {
        float x, y;
        double hsnap, vsnap;
        const char* answer;
    };
    for (const Case c :
         {Case{32.0005f, 7, 16, 0, "1"}, Case{32.002f, 7, 16, 0, "0"},
          Case{31.9995f, 7, 16, -1, "1"}, Case{40, 7, 16, 0, "0"}, Case{48, 7.5, 16, 0.5, "1"},
          Case{48, 7.5, 16, 2, "0"}, Case{5, 5, 0, 0, "1"}}) {
        SCOPED_TRACE(testing::Message()
                     << c.x << "," << c.y << " on " << c.hsnap << "," << c.vsnap);
        mover->SetPosition(c.x, c.y);
        EXPECT_EQ(ResultText(Call("place_snapped", {N(c.hsnap), N(c.vsnap)})), c.answer);
    }
    mover->SetPosition(23.9f, 8.1f);
    // 23.9 / 16 is 1.49 and rounds down to 1 step, while 8.1 / 16 is 0.51 and rounds up to 1, so
    // both land on 16.
    Call("move_snap", {N(16), N(16)});
    EXPECT_EQ(Where(), "16,16");
    mover->SetPosition(23.9f, 8.1f);
    // A horizontal snap of 0 leaves x at 23.9; only y is rounded, from 8.1 to 10.
    Call("move_snap", {N(0), N(10)});
    EXPECT_EQ(Where(), "23.9,10");
    // Halves go to the even multiple: 1.5 steps to 2, 0.5 to 0.
    mover->SetPosition(24, 8);
    Call("move_snap", {N(16), N(16)});
    EXPECT_EQ(Where(), "32,0");
}

// A solid wall covers x 20 to 35 and a non-solid one y 40 to 55. Moving right, the mover stops at
// x 4, its last pixel on 19. Started inside the wall at 22, move_contact_solid stays put, but
// move_contact goes on to 36, the first free x. The outside moves also step until free: 22 going
// left ends at 4, or at 17 when limited to 5 steps, still inside.
TEST_F(GameMotionBuiltins, ContactAndOutsideMovesStopWithinTheirBounds) {
    Make(kMoveWall, 20, 0, true);
    Make(kMoveWall, 0, 40, false);
    struct Case {
        const char* what;
        float x, y;
        const char* name;
        std::vector<RValue> args;
        const char* after;
    };
    const Case cases[] = {
        {"up to the wall", 0, 0, "move_contact_solid", {N(0), N(-1)}, "4,0"},
        {"at most the distance", 0, 0, "move_contact_solid", {N(0), N(2.6)}, "3,0"},
        {"the distance's nearest step, halves to even",
         0,
         0,
         "move_contact_solid",
         {N(0), N(2.5)},
         "2,0"},
        {"from inside a solid: nowhere", 22, 0, "move_contact_solid", {N(0), N(-1)}, "22,0"},
        {"from the edge inside a solid, free one step on: nowhere",
         35,
         0,
         "move_contact_solid",
         {N(0), N(-1)},
         "35,0"},
        {"all instances block", 0, 0, "move_contact_all", {N(270), N(-1)}, "0,24"},
        {"only solid ones", 0, 0, "move_contact_solid", {N(270), N(100)}, "0,100"},
        {"nothing in the way: 1000 steps", 0, 0, "move_contact", {N(180), N(0)}, "-1000,0"},
        {"move_contact to the wall", 0, 0, "move_contact", {N(0)}, "4,0"},
        {"move_contact out of the wall", 22, 0, "move_contact", {N(0)}, "36,0"},
        {"out of the solid by the shortest way",
         22,
         0,
         "move_outside_solid",
         {N(180), N(-1)},
         "4,0"},
        {"out, at most the distance", 22, 0, "move_outside_solid", {N(180), N(5)}, "17,0"},
        {"outside all", 0, 30, "move_outside_all", {N(90), N(-1)}, "0,24"},
        {"already outside", 0, 30, "move_outside_solid", {N(90), N(-1)}, "0,30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mover->SetPosition(c.x, c.y);
        Call(c.name, c.args);
        // Rounded to thousandths (and -0 to 0).
        const float x = std::nearbyint(mover->i_x * 1000) / 1000 + 0.0f;
        // Adding 0.0f matters because %g prints a negative zero as -0, which would not match the
        // expected text.
        const float y = std::nearbyint(mover->i_y * 1000) / 1000 + 0.0f;
        char text[64];
        std::snprintf(text, sizeof text, "%g,%g", x, y);
        EXPECT_EQ(std::string(text), c.after);
    }
}

// Each speed is tried from 0,0. With hspeed 6 the box reaches x 21 and meets the solid wall at 20;
// with vspeed 6 it reaches y 21 and meets the non-solid one, which only move_bounce_all counts.
TEST_F(GameMotionBuiltins, BouncesTurnTheBlockedSpeeds) {
    Make(kMoveWall, 20, 0, true);
    Make(kMoveWall, 0, 20, false);
    struct Case {
        const char* name;
        float hspeed, vspeed;
        float hafter, vafter;
    };
    const Case cases[] = {
        {"move_bounce", 6, 0, -6, 0},     {"move_bounce_solid", 6, 0, -6, 0},
        {"move_bounce", 0, 6, 0, 6},  // the wall below is not solid
        {"move_bounce_all", 0, 6, 0, -6}, {"move_bounce_all", 6, 6, -6, -6},
        {"move_bounce", -3, -3, -3, -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.hspeed << "," << c.vspeed);
        mover->SetPosition(0, 0);
        mover->SetHSpeed(0);
        mover->SetVSpeed(0);
        mover->SetHSpeed(c.hspeed);
        mover->SetVSpeed(c.vspeed);
        Call(c.name, {N(0)});
        EXPECT_NEAR(mover->i_hspeed, c.hafter, 1e-4);
        EXPECT_NEAR(mover->i_vspeed, c.vafter, 1e-4);
    }
    // Free one step across and one step down, blocked only at the corner
    // between: both speeds turn.
    mover->SetPosition(0, -20);
    // Across alone, the box covers x 5 to 20 but stays above the wall, at y -20 to -5. Down alone,
    // it covers x 0 to 15 and misses it. Together it covers x 5 to 20 and y 0 to 15, touching the
    // wall's first column.
    mover->SetHSpeed(5);
    mover->SetVSpeed(20);
    Call("move_bounce", {N(0)});
    EXPECT_NEAR(mover->i_hspeed, -5, 1e-4);
    EXPECT_NEAR(mover->i_vspeed, -20, 1e-4);
}

// Only positions strictly past the margin wrap, so 640 stays in a room 640 wide. The shift is the
// room size plus twice the margin: with margin 10, -11 becomes -11 + 660 = 649 and 652 becomes -8.
// An axis whose flag is false is left alone, even when outside.
TEST_F(GameMotionBuiltins, WrapMovesInFromBeyondTheMargin) {
    RunRooms.current->m_width = 640;
    RunRooms.current->m_height = 480;
    struct Case {
        float x, y;
        bool horizontal, vertical;
        double margin;
        const char* after;
    };
    const Case cases[] = {
        {-1, 10, true, false, 0, "639,10"},  {641, 10, true, false, 0, "1,10"},
        {640, 10, true, false, 0, "640,10"}, {0, 10, true, false, 0, "0,10"},
        {-1, -5, false, true, 0, "-1,475"},  {10, 481, true, true, 0, "10,1"},
        {-5, 10, true, true, 10, "-5,10"},   {-11, 10, true, false, 10, "649,10"},
        {652, 10, true, false, 10, "-8,10"}, {-1, -1, false, false, 0, "-1,-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " margin " << c.margin);
        mover->SetPosition(c.x, c.y);
        Call("move_wrap", {N(c.horizontal), N(c.vertical), N(c.margin)});
        EXPECT_EQ(Where(), c.after);
    }
}

TEST_F(GameMotionBuiltins, RandomPlacesAreFreeSnappedAndInsideTheRoom) {
    RunRooms.current->m_width = 160;
    RunRooms.current->m_height = 64;
    Make(kMoveWall, 0, 0, true);  // where the mover stands
    for (int k = 0; k < 200; ++k) {
        Call("move_random", {N(32), N(8)});
        EXPECT_EQ(std::fmod(mover->i_x, 32.0f), 0.0f) << Where();
        EXPECT_EQ(std::fmod(mover->i_y, 8.0f), 0.0f) << Where();
        EXPECT_GE(mover->i_x, 0.0f);
        EXPECT_LE(mover->i_x + 15, 159.0f);
        EXPECT_LE(mover->i_y + 15, 63.0f);
        // The wall covers 0 to 15 on both axes, so the box overlaps it exactly when both
        // coordinates are below 16.
        EXPECT_FALSE(mover->i_x < 16 && mover->i_y < 16) << Where();
    }
    // A room no wider than the box leaves one column: x stays 0.
    RunRooms.current->m_width = 15;
    for (int k = 0; k < 20; ++k) {
        // A snap of 0 means no grid. The first wall still blocks column 0 down to y 15, so a free
        // place needs y 16 or more.
        Call("move_random", {N(0), N(0)});
        EXPECT_EQ(mover->i_x, 0.0f);
    }
    // Every offset of the range is drawn: a box 16 high in a room 17 high
    // lands at y 0 and at y 1.
    SeedRandom(7);
    RunRooms.current->m_width = 160;
    RunRooms.current->m_height = 17;
    bool seen[2] = {false, false};
    for (int k = 0; k < 40; ++k) {
        Call("move_random", {N(0), N(0)});
        // This has to be an assertion that ends the test: the next line uses y as an index into a
        // two-element array.
        ASSERT_TRUE(mover->i_y == 0.0f || mover->i_y == 1.0f) << Where();
        seen[static_cast<int>(mover->i_y)] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1]);
    // A free place that few tries hit is still found within the 100: the
    // wall fills x 0 to 127 and the mover fits only from x 128 to 144.
    RunRooms.current->m_height = 64;
    // Scaled by 8 and 4, the wall is 128 by 64 and fills the room's whole height. About 17 of 145
    // x offsets remain free, so missing all 100 tries is a chance of a few in a million.
    CInstance* most = Make(kMoveWall, 0, 0, true);
    most->SetImageXScale(8);
    most->SetImageYScale(4);
    for (int k = 0; k < 20; ++k) {
        // Starting outside the room makes a failed search visible: the mover would stay at 500,
        // beyond the upper bound checked below.
        mover->SetPosition(500, 500);
        Call("move_random", {N(0), N(0)});
        EXPECT_GE(mover->i_x, 128.0f) << Where();
        EXPECT_LE(mover->i_x, 144.0f) << Where();
    }
    // No free place in 100 tries: the mover stays.
    RunRooms.current->m_width = 160;
    CInstance* cover = Make(kMoveWall, 0, 0, true);
    // 20 times 16 is 320 pixels each way, more than the 160 by 64 room, so no offset is free.
    cover->SetImageXScale(20);
    cover->SetImageYScale(20);
    mover->SetPosition(500, 500);
    Call("move_random", {N(0), N(0)});
    EXPECT_EQ(Where(), "500,500");
}

// Directions are brought into 0 to 360 and y grows downward: -90 becomes 270 with vspeed +4, and
// 450 becomes 90 with vspeed -2.
TEST_F(GameMotionBuiltins, MotionSetAndAddKeepBothDescriptions) {
    Call("motion_set", {N(-90), N(4)});
    EXPECT_EQ(mover->i_direction, 270.0f);
    EXPECT_EQ(mover->i_hspeed, 0.0f);
    EXPECT_EQ(mover->i_vspeed, 4.0f);
    EXPECT_EQ(mover->i_speed, 4.0f);
    // Builds on the motion set above: hspeed 3 joined with vspeed 4 gives speed 5.
    Call("motion_add", {N(0), N(3)});
    EXPECT_FLOAT_EQ(mover->i_hspeed, 3.0f);
    EXPECT_FLOAT_EQ(mover->i_speed, 5.0f);
    Call("motion_set", {N(450), N(2)});
    EXPECT_EQ(mover->i_direction, 90.0f);
    EXPECT_EQ(mover->i_vspeed, -2.0f);
    // The mover is still at 0,0, as setting motion does not move it. The point is 5 away, so speed
    // 10 doubles the offset 3,-4 to 6,-8.
    Call("move_towards_point", {N(3), N(-4), N(10)});
    EXPECT_FLOAT_EQ(mover->i_hspeed, 6.0f);
    EXPECT_FLOAT_EQ(mover->i_vspeed, -8.0f);
    EXPECT_FLOAT_EQ(mover->i_speed, 10.0f);
}

// The box's edges are at 0 and 15, not 16, so x 15.5 is 0.5 away. The point 18,19 is 3 across and
// 4 down from the corner, which gives 5.
TEST_F(GameMotionBuiltins, DistancesAreMeasuredFromTheBoundingBox) {
    struct Case {
        double x, y;
        double distance;
    };
    for (const Case c : {Case{5, 5, 0}, Case{15, 15, 0}, Case{15.5, 0, 0.5}, Case{18, 19, 5},
                         Case{-3, -4, 5}, Case{7, -2.5, 2.5}}) {
        EXPECT_DOUBLE_EQ(Call("distance_to_point", {N(c.x), N(c.y)}).val, c.distance)
            << c.x << "," << c.y;
    }
    // With no instance to measure, the answer is 1000000. The next line gets the same for the
    // mover's own object, since the caller does not count itself.
    EXPECT_EQ(ResultText(Call("distance_to_object", {N(kMoveWall)})), "1000000");
    EXPECT_EQ(ResultText(Call("distance_to_object", {N(kMoveMover)})), "1000000");
    Make(kMoveWall, 100, 0, false);
    Make(kMoveWall, 18, 19, false);
    // This one overlaps the mover and would give 0, so the answer 5 from the wall at 18,19 shows
    // that marked instances are skipped.
    Make(kMoveWall, 10, 10, false)->i_marked = true;
    EXPECT_EQ(ResultText(Call("distance_to_object", {N(kMoveWall)})), "5");
    // Covers y -15 to 0 and starts at x 15, so it shares just the pixel 15,0 with the mover:
    // distance 0.
    Make(kMoveWall, 15, -15, false);
    EXPECT_EQ(ResultText(Call("distance_to_object", {N(-3)})), "0");
}

TEST_F(GameMotionBuiltins, PathStartFollowsRelativeOrFromThePathsStart) {
    const int32_t path = Path_Add();
    Path_Data(path)->AddPoint(100, 50, 100);
    Path_Data(path)->AddPoint(200, 50, 100);
    // An open path ends at its last point, which is why the backward start below begins at 200,50.
    Path_Data(path)->SetClosed(false);
    mover->SetPosition(10, 20);
    // The last argument 0 keeps the mover where it is and records that place as the path's start;
    // 1 moves it onto the path instead.
    Call("path_start", {N(path), N(4), N(0), N(0)});
    EXPECT_EQ(mover->i_pathindex, path);
    EXPECT_EQ(mover->i_pathspeed, 4.0f);
    EXPECT_EQ(mover->i_pathxstart, 10.0f);
    EXPECT_EQ(Where(), "10,20");
    // A negative speed runs the path backward, so the mover is placed at the far end, not at
    // 100,50.
    Call("path_start", {N(path), N(-4), N(1), N(1)});
    EXPECT_EQ(mover->i_pathend, 1);
    EXPECT_EQ(Where(), "200,50");
    // Clears the index first, so the -1 after the next call shows that a missing path starts
    // nothing.
    Call("path_end", {});
    EXPECT_EQ(mover->i_pathindex, -1);
    Call("path_start", {N(path + 1), N(4), N(0), N(1)});
    EXPECT_EQ(mover->i_pathindex, -1);
}

}  // namespace
