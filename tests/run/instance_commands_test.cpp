// The instance commands on a fixture room: queries through the lists and the
// collision index, motion against solid instances, creation, destruction and
// object changes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/data/options.h"
#include "engine/data/sprite.h"
#include "engine/data/sprite_table.h"
#include "engine/room/collision_index.h"
#include "engine/run/frame_loop.h"
#include "engine/run/instance_commands.h"
#include "engine/runtime/instance.h"
#include "engine/script/event_info.h"
#include "tests/common/error_recording.h"
#include "tests/common/fixture_game.h"

namespace {

// Fixture for the tests below. Objects and their events are registered on game first, then Load()
// starts it, and Make() places instances. The event log and the options are shared by the whole
// process, so both are cleared before and after each test.
class InstanceCommandsTest : public RecordErrorsTest {
protected:
    void SetUp() override {
        RecordErrorsTest::SetUp();
        Options_ResetAll();
        EventLog().clear();
    }
    void TearDown() override {
        EventLog().clear();
        // Drops the collision tree bit that the query test sets, so that it does not carry over
        // into the next test.
        Options_ResetAll();
        game.Reset();
        // The base goes last, the reverse of SetUp().
        RecordErrorsTest::TearDown();
    }

    // A 16 x 16 box sprite with its origin at the top left.
    static int32_t BoxSprite() {
        const int32_t index = Sprite_AddNew();
        CSprite* s = Sprite_Data(index);
        s->m_width = s->m_height = 16;
        // The box edges are inclusive: 0 to 15 is 16 pixels, so an instance at x covers x to x +
        // 15. The distances in the tests below rest on this.
        s->m_bbox = {0, 0, 15, 15};
        s->m_numb = 1;
        return index;
    }
    // Returns void because ASSERT_TRUE can only be used in a void function.
    void Load() {
        std::string error;
        ASSERT_TRUE(game.Load(&error)) << error;
        sprite = BoxSprite();
    }
    // Call after Load(): until then sprite is -1 and the instance would have no box to collide
    // with.
    CInstance* Make(int object, float x, float y, bool solid = false) {
        CInstance* i = game.Spawn(object, x, y);
        i->SetSpriteIndex(sprite);
        i->i_solid = solid;
        return i;
    }

    FixtureGame game;
    int32_t sprite = -1;
};

TEST_F(InstanceCommandsTest, NearestAndFurthestTakeTheFirstInListOnATie) {
    const int obj = game.AddObject("obj_a");
    Load();
    CInstance* a = Make(obj, 10, 0);
    CInstance* b = Make(obj, -10, 0);
    // Both are 10 away, so the order of creation decides.
    EXPECT_EQ(Command_InstanceNearest(obj, 0, 0), a);
    EXPECT_EQ(Command_InstanceFurthest(obj, 0, 0), a);
    CInstance* near = Make(obj, 3, 4);  // distance 5
    CInstance* far = Make(obj, 0, -10);
    EXPECT_EQ(Command_InstanceNearest(obj, 0, 0), near);
    // far is also 10 away, a third tie, and a still wins.
    EXPECT_EQ(Command_InstanceFurthest(obj, 0, 0), a);
    EXPECT_EQ(Command_InstanceFurthest(TARGET_ALL, 0, 0), a);
    a->i_marked = true;  // destroyed: not found
    EXPECT_EQ(Command_InstanceFurthest(obj, 0, 0), b);
    // An instance id finds nothing here, though Command_InstanceNumber takes one. An object index
    // that does not exist finds nothing either.
    EXPECT_EQ(Command_InstanceNearest(far->i_id, 0, 0), nullptr);
    EXPECT_EQ(Command_InstanceNearest(obj + 5, 0, 0), nullptr);
}

TEST_F(InstanceCommandsTest, MoveContactAndOutsideStopWithinTheirBound) {
    const int obj = game.AddObject("obj_a");
    Load();
    CInstance* self = Make(obj, 0, 0);
    // Nothing in the way: at most 1000 one-pixel steps to the right.
    Command_MoveContact(self, false, 0, -1);
    // The bound of -1 stands for the 1000 steps.
    EXPECT_FLOAT_EQ(self->i_x, 1000.0f);
    EXPECT_FLOAT_EQ(self->i_y, 0.0f);
    // A solid wall 40 pixels on: contact at 24 (boxes 24..39 and 40..55).
    self->SetPosition(0, 0);
    Make(obj, 40, 0, true);
    Command_MoveContact(self, false, 0, -1);
    EXPECT_FLOAT_EQ(self->i_x, 24.0f);
    // move_outside_all (90, 5) from inside the wall: up by at most 5.
    self->SetPosition(40, 0);
    Command_MoveOutside(self, true, 90, 5);
    // At y = -5 the box spans -5 to 10 and still overlaps the wall's 0 to 15, so it is the bound
    // that ends the move. The tolerance allows for rounding in the direction's sine and cosine.
    EXPECT_NEAR(self->i_y, -5.0f, 1e-4);
    // Not free where it stands: move_contact does nothing.
    self->SetPosition(40, 0);
    Command_MoveContact(self, false, 0, 10);
    EXPECT_FLOAT_EQ(self->i_x, 40.0f);
}

TEST_F(InstanceCommandsTest, BounceOffAWallReversesTheBlockedSpeed) {
    const int obj = game.AddObject("obj_a");
    Load();
    // The wall covers 18 to 33. At x = 4 the other box covers 4 to 19 and overlaps it; at the
    // previous x = 0 it covers 0 to 15 and is free.
    Make(obj, 18, 0, true);
    CInstance* self = Make(obj, 4, 0);
    self->i_xprevious = 0;
    self->i_yprevious = 0;
    self->SetHSpeed(4);
    Command_MoveBounce(self, false, false);
    // The bounce first puts the instance back at its previous position, then turns the speed
    // round.
    EXPECT_FLOAT_EQ(self->i_x, 0.0f);
    EXPECT_FLOAT_EQ(self->i_hspeed, -4.0f);
    EXPECT_FLOAT_EQ(self->i_vspeed, 0.0f);

    // Precise: heading right into the wall turns back to 180.
    self->SetPosition(4, 0);
    // The first bounce left it moving left, so heading and speed are set afresh.
    self->SetDirection(0);
    self->SetSpeed(4);
    Command_MoveBounce(self, true, false);
    EXPECT_NEAR(self->i_direction, 180.0f, 1e-3);
    // Free ahead: nothing changes.
    CInstance* loose = Make(obj, 100, 100);
    loose->SetHSpeed(3);
    Command_MoveBounce(loose, false, true);
    EXPECT_FLOAT_EQ(loose->i_hspeed, 3.0f);
}

TEST_F(InstanceCommandsTest, InstanceNumberCountsAChangeNotYetFiled) {
    const int a = game.AddObject("obj_a");
    const int b = game.AddObject("obj_b");
    Load();
    CInstance* i = Make(a, 0, 0);
    Make(a, 50, 0);
    EXPECT_EQ(Command_InstanceNumber(b), 0);
    Command_InstanceChange(i, b, false);
    // The count follows the instance's new object at once.
    EXPECT_EQ(Command_InstanceNumber(b), 1);
    EXPECT_EQ(Command_InstanceNumber(TARGET_ALL), 2);
    EXPECT_EQ(Command_InstanceNumber(i->i_id), 1);
    Command_InstanceDestroy(i);
    EXPECT_EQ(Command_InstanceNumber(b), 0);
    EXPECT_EQ(Command_InstanceNumber(i->i_id), 0);
    // The second obj_a instance is the one left.
    EXPECT_EQ(Command_InstanceNumber(TARGET_ALL), 1);
}

TEST_F(InstanceCommandsTest, DestroyRunsItsEventsOnceAndCreateRunsPreCreateFirst) {
    const int obj = game.AddObject("obj_a");
    game.On(obj, EVENT_DESTROY, 0, "destroy");
    game.On(obj, EVENT_CLEANUP, 0, "cleanup");
    game.On(obj, EVENT_PRECREATE, 0, "precreate");
    game.On(obj, EVENT_CREATE, 0, "create");
    Load();
    CInstance* made = Command_InstanceCreate(obj, 5, 6);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->i_x, 5.0f);
    Command_InstanceDestroy(made);
    // The second call must add nothing to the log.
    Command_InstanceDestroy(made);
    // A destroyed instance is only marked, so its id and flags can still be read here.
    const std::string id = std::to_string(made->i_id);
    EXPECT_EQ(EventLog(), (std::vector<std::string>{"precreate " + id, "create " + id,
                                                    "destroy " + id, "cleanup " + id}));
    EXPECT_TRUE(made->i_marked);
    EXPECT_EQ(Command_InstanceCreate(obj + 7, 0, 0), nullptr);
    EXPECT_EQ(Command_InstanceNumber(TARGET_ALL), 0);
}

TEST_F(InstanceCommandsTest, PlaceFreeIgnoresTheCallerAndDestroyedInstances) {
    const int obj = game.AddObject("obj_a");
    Load();
    CInstance* self = Make(obj, 0, 0, true);
    // It is solid itself and stands right there, yet does not block itself.
    EXPECT_TRUE(Command_PlaceFree(self, 0, 0));
    CInstance* wall = Make(obj, 10, 0, true);
    // The wall covers 10 to 25 and overlaps the caller's 0 to 15.
    EXPECT_FALSE(Command_PlaceFree(self, 0, 0));
    EXPECT_TRUE(Command_PlaceMeeting(self, obj, 0, 0));
    EXPECT_EQ(Command_InstancePlace(self, TARGET_ALL, nullptr, 0, 0), wall);
    // The caller went back to where it stood.
    EXPECT_FLOAT_EQ(self->i_x, 0.0f);
    wall->i_solid = false;
    // Place free looks at solid instances only, while place empty counts the wall even when it is
    // not solid.
    EXPECT_TRUE(Command_PlaceFree(self, 0, 0));
    EXPECT_FALSE(Command_PlaceEmpty(self, 0, 0));
    Command_InstanceDestroy(wall);
    EXPECT_TRUE(Command_PlaceEmpty(self, 0, 0));
}

// The same queries through the lists and through the collision index.
class InstanceQueryModes : public InstanceCommandsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(InstanceQueryModes, ShapeQueriesFindTheSameInstancesInBothModes) {
    const int obj = game.AddObject("obj_a");
    const int other = game.AddObject("obj_b");
    Load();
    std::vector<CInstance*> row;
    // Instance k covers 20k to 20k + 15, with a gap of 4 pixels before the next. Even k are obj,
    // odd k are other.
    for (int k = 0; k < 20; ++k) row.push_back(Make(k % 2 ? other : obj, 20.0f * k, 0));
    if (GetParam()) {
        Options_SetBit(kOptionCollisionTree, true);
        // Built once the whole row stands, so the index covers all 20 instances.
        Collision_BuildTree();
    }
    EXPECT_EQ(Command_CollisionStrategy(row[3]->i_id), 2);
    InstanceHits hits;
    Command_CollisionRectangle(nullptr, obj, false, false, &hits, 30, 5, 85, 6);
    // x from 30 to 85 touches rows 1 to 4 (20..35, 40..55, 60..75, 80..95); the object filter
    // leaves 2 and 4.
    EXPECT_EQ(hits, (std::vector<CInstance*>{row[2], row[4]}));
    hits.clear();
    Command_CollisionLine(nullptr, TARGET_ALL, false, false, &hits, 0, 8, 75, 8);
    // Sorted by x so that the check does not depend on the order in which a mode finds them.
    std::sort(hits.begin(), hits.end(), [](CInstance* a, CInstance* b) { return a->i_x < b->i_x; });
    EXPECT_EQ(hits, (std::vector<CInstance*>{row[0], row[1], row[2], row[3]}));
    EXPECT_EQ(Command_CollisionPoint(nullptr, other, false, false, nullptr, 25, 5), row[1]);
    // notme leaves the caller out.
    EXPECT_EQ(Command_CollisionRectangle(row[1], other, false, true, nullptr, 20, 0, 30, 5),
              nullptr);
    EXPECT_EQ(Command_CollisionEllipse(nullptr, TARGET_ALL, false, false, nullptr, 42, 2, 46, 6),
              row[2]);
    EXPECT_TRUE(Command_PositionEmpty(obj, 500, 500));
    Command_PositionDestroy(45, 5);
    EXPECT_TRUE(row[2]->i_marked);
    // No other box covers x = 45, and the marked one no longer counts.
    EXPECT_EQ(Command_CollisionPoint(nullptr, TARGET_ALL, false, false, nullptr, 45, 5), nullptr);
}

// false runs the queries through the lists, true through the tree. The TEST_F cases of the base
// fixture are not repeated.
INSTANTIATE_TEST_SUITE_P(ListsAndTree, InstanceQueryModes, ::testing::Values(false, true));

}  // namespace
