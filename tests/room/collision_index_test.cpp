// The collision phase on instances filed in the fixture game's room, in
// tree mode and in pairwise mode, and the index's bookkeeping.
#include <algorithm>

#include "engine/room/collision_index.h"
#include "engine/room/room.h"
#include "engine/room/run_rooms.h"
#include "engine/script/event_info.h"
#include "tests/common/profiled_frame.h"
#include "tests/room/collision_fixture.h"

namespace {

class CollisionIndexTest : public CollisionTest {
protected:
    // Objects obj_a and obj_b with collision events with each other, and
    // obj_c with one with itself; events log "<a, b or c> <id>".
    void LoadGame(bool tree) {
        Options_SetBit(kOptionCollisionTree, tree);
        a = game.file.AddObject("obj_a");
        b = game.file.AddObject("obj_b");
        c = game.file.AddObject("obj_c");
        game.On(a, EVENT_COLLISION, b, "a", [this](CInstance* self) {
            if (onA) onA(self);
        });
        game.On(b, EVENT_COLLISION, a, "b");
        game.On(c, EVENT_COLLISION, c, "c");
        ASSERT_TRUE(game.Load());
        block = MakeSprite({});
        EventLog().clear();
    }
    // An instance of the object at (x, y) with a 16 x 16 box, filed in the
    // room and entered in the index.
    CInstance* Add(int object, float x, float y) {
        CInstance* i = game.Spawn(object, x, y);
        i->SetSpriteIndex(block);
        Collision_AddInstance(i);
        return i;
    }
    int64_t Count(const std::string& prefix) const {
        return std::count_if(EventLog().begin(), EventLog().end(),
                             [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    }
    void TearDown() override {
        EventLog().clear();
        CollisionTest::TearDown();
    }
    // A second game in the same test.
    void Restart() {
        onA = nullptr;
        game.Reset();
        Options_ResetAll();
        game.file = vtwriter::DataFile{};
        EventLog().clear();
    }

    int a = 0, b = 0, c = 0;
    int32_t block = -1;
    // What obj_a's collision event does after logging.
    FixtureGame::Action onA;
};

TEST_F(CollisionIndexTest, AnOverlapThatLastsRaisesItsEventsEveryStep) {
    LoadGame(true);
    Add(a, 0, 0);
    Add(b, 10, 10);
    for (int step = 1; step <= 3; ++step) {
        HandleCollision();
        EXPECT_EQ(Count("a "), step);
        EXPECT_EQ(Count("b "), step);
    }
    // Apart, nothing more.
    game.room.m_ActiveFirst->SetPosition(100, 100);
    HandleCollision();
    EXPECT_EQ(Count("a "), 3);
}

// The phase is one timed region in both modes, with the pair tests inside it.
TEST_F(CollisionIndexTest, TheProfilerTimesThePhaseAndItsPairTests) {
    for (bool tree : {true, false}) {
        SCOPED_TRACE(tree ? "tree" : "pairwise");
        Restart();
        LoadGame(tree);
        Add(a, 0, 0);
        Add(b, 10, 10);
        ProfiledFrame frame;
        HandleCollision();
        EXPECT_EQ(ProfiledFrame::Calls(PROFILE_HANDLE_COLLISION), 1);
        EXPECT_TRUE(ProfiledFrame::Inside(PROFILE_HANDLE_COLLISION, PROFILE_COLLISION_INSTANCE));
        EXPECT_TRUE(ProfiledFrame::Balanced());
    }
}

TEST_F(CollisionIndexTest, ASolidPairEndsTheStepAtItsPreviousPositions) {
    for (bool tree : {true, false}) {
        LoadGame(tree);
        CInstance* ia = Add(a, 0, 0);
        CInstance* ib = Add(b, 40, 0);
        ib->i_solid = true;
        // The step's motion took the mover from 0 to 30 into the wall; back
        // at 0 it takes its step again, meets the wall again and stays at 0.
        ia->SetHSpeed(30);
        ia->SetPosition(30, 0);
        HandleCollision();
        EXPECT_EQ(ia->i_x, 0) << tree;
        EXPECT_EQ(ib->i_x, 40) << tree;
        EXPECT_EQ(Count("a "), 1) << tree;
        // A step of 20 from its previous position is free: the mover takes it.
        ia->i_xprevious = 0;
        ia->SetHSpeed(20);
        ia->SetPosition(30, 0);
        HandleCollision();
        EXPECT_EQ(ia->i_x, 20) << tree;
        // Not solid: the pair stays where it is.
        ib->i_solid = false;
        ia->SetPosition(30, 0);
        HandleCollision();
        EXPECT_EQ(ia->i_x, 30) << tree;
        Restart();
    }
}

TEST_F(CollisionIndexTest, AnInstanceDeactivatedByAnEarlierPairIsSkipped) {
    LoadGame(true);
    Add(a, 0, 0);
    CInstance* b1 = Add(b, 4, 4);
    CInstance* b2 = Add(b, 8, 8);
    // The first pair's event deactivates both obj_b instances: the second
    // pair is not handled.
    onA = [&](CInstance*) { b1->i_deactivated = b2->i_deactivated = true; };
    HandleCollision();
    EXPECT_EQ(Count("a "), 1);
    EXPECT_EQ(Count("b "), 1);
}

// A pair is found when either object has the event with the other, whichever
// of the two is queried first.
TEST_F(CollisionIndexTest, APairIsFoundWhenOnlyTheFoundInstancesObjectHasTheEvent) {
    Options_SetBit(kOptionCollisionTree, true);
    const int quiet = game.file.AddObject("obj_quiet");
    const int listener = game.file.AddObject("obj_listener");
    game.On(listener, EVENT_COLLISION, quiet, "listener");
    ASSERT_TRUE(game.Load());
    block = MakeSprite({});
    EventLog().clear();
    Add(listener, 0, 0);
    // Added last, so queried first: its own object has no event.
    Add(quiet, 4, 4);
    HandleCollision();
    EXPECT_EQ(Count("listener "), 1);
}

TEST_F(CollisionIndexTest, PairwiseSelfCollisionRaisesEachEventTwice) {
    LoadGame(false);
    Add(c, 0, 0);
    Add(c, 5, 5);
    HandleCollision();
    EXPECT_EQ(Count("c "), 4);
    EXPECT_EQ(Count("c 100001"), 2);
}

TEST_F(CollisionIndexTest, AnInstanceMadeDuringThePhaseTakesPartFromTheNextStep) {
    for (bool tree : {true, false}) {
        LoadGame(tree);
        Add(a, 0, 0);
        CInstance* made = nullptr;
        onA = [&](CInstance*) {
            if (!made) made = Add(b, 2, 2);
        };
        Add(b, 10, 10);
        HandleCollision();
        ASSERT_NE(made, nullptr) << tree;
        EXPECT_EQ(Count("b " + std::to_string(made->i_id)), 0) << tree;
        HandleCollision();
        EXPECT_EQ(Count("b " + std::to_string(made->i_id)), 1) << tree;
        Restart();
    }
}

TEST_F(CollisionIndexTest, DestroyingMoreThan250InstancesRebuildsTheTree) {
    for (int destroyed : {250, 251}) {
        LoadGame(true);
        for (int k = 0; k < destroyed; ++k) Add(a, 0, 0)->i_marked = true;
        CInstance* survivor = Add(b, 0, 0);
        Collision_UpdateDirtyBoxes();
        // The box moves without the tree being told: only a rebuild files it
        // under its new place.
        survivor->i_bbox = {500, 500, 515, 515};
        RunRooms.destroyedInstances = destroyed;
        game.room.RemoveDeadInstances();
        std::vector<CInstance*> found;
        Collision_Query(
            {500, 500, 500, 500},
            [](CInstance* i, void* list) {
                static_cast<std::vector<CInstance*>*>(list)->push_back(i);
                return true;
            },
            &found);
        EXPECT_EQ(found.size(), destroyed > 250 ? 1u : 0u) << destroyed;
        int32_t held = 0;
        CollisionIndex.tree->ForEach([&held](CInstance*) { ++held; });
        EXPECT_EQ(held, 1) << destroyed;
        Restart();
    }
}

}  // namespace
