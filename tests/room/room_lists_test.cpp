// A room's instance lists: depth insertion, creation through the room, the
// destroyed-instance sweep, the reactivation pass, unlinking and deletion.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "engine/room/room.h"
#include "engine/room/layers.h"
#include "engine/room/room_table.h"
#include "engine/room/run_rooms.h"
#include "engine/run/frame_loop.h"
#include "engine/run/run_state.h"
#include "engine/runtime/header_flags.h"
#include "engine/runtime/instance.h"
#include "engine/script/event_info.h"
#include "engine/script/object.h"
#include "tests/room/room_fixture.h"

namespace {

std::vector<int32_t> g_cleanedUp;
std::vector<uintptr_t> g_cleanUpRooms;  // the current room during each clean-up
void CleanUp(CInstance* self, CInstance*) {
    g_cleanedUp.push_back(self->i_id);
    g_cleanUpRooms.push_back(reinterpret_cast<uintptr_t>(RunRooms.current));
}

class RoomListsTest : public RoomTest {
protected:
    void SetUp() override {
        RoomTest::SetUp();
        obj = game.AddObject("obj_a");
        game.file.objects[obj]->depth = 5;
        game.AddEvent(obj, EVENT_CLEANUP, 0, &CleanUp);
        std::string error;
        ASSERT_TRUE(game.Load(&error)) << error;
        Room_SetLastInstanceId(100050);
        g_cleanedUp.clear();
        g_cleanUpRooms.clear();
    }

    CRoom& room = game.room;
    int obj = 0;
};

TEST_F(RoomListsTest, NewInstancesGoAfterThoseOfEqualDepth) {
    CInstance* a = room.AddInstanceAtDepth(10, obj, 0, 0);
    CInstance* b = room.AddInstanceAtDepth(0, obj, 0, 0);
    CInstance* c = room.AddInstanceAtDepth(10, obj, 0, 0);
    CInstance* d = room.AddInstance(obj, 3, 4);  // the object's depth, 5
    EXPECT_EQ(Active(room), (std::vector<CInstance*>{b, d, a, c}));
    EXPECT_EQ(room.m_ActiveLast, c);  // drawing starts with the last made of the deepest
    EXPECT_EQ(room.m_ActiveCount, 4);
    EXPECT_EQ((std::vector<int32_t>{a->i_id, b->i_id, c->i_id, d->i_id}),
              (std::vector<int32_t>{100051, 100052, 100053, 100054}));
    EXPECT_EQ(Room_GetLastInstanceId(), 100054);
    EXPECT_EQ(Instance_FindById(100053), c);
    EXPECT_EQ(d->i_x, 3.0f);
    EXPECT_EQ(d->i_sortdepth, 5.0f);
    EXPECT_EQ(Object_Data(obj)->m_InstancesAll.count, 4);

    // The list follows the depth each instance had when it was filed.
    a->i_depth = -100;
    CInstance* e = room.AddInstanceAtDepth(7, obj, 0, 0);
    EXPECT_EQ(Active(room), (std::vector<CInstance*>{b, d, e, a, c}));
    // A depth that compares with nothing goes first.
    CInstance* lost = room.AddInstance(obj, 0, 0);
    lost->i_depth = std::numeric_limits<float>::quiet_NaN();
    room.UnlinkInstance(lost);
    room.AddToActiveByDepth(lost);
    EXPECT_EQ(room.m_ActiveFirst, lost);
    EXPECT_EQ(room.m_ActiveCount, 6);
}

// Refiling a batch gives the list that filing each instance again, one
// after another, by the one insertion rule gives: rooms with ties, NaN depths
// in the list or in the batch, batches in any order.
TEST_F(RoomListsTest, RefilingABatchMatchesFilingOneByOne) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        std::vector<float> depths;       // the room, filed in this order
        std::vector<int> moved;          // indices into depths, in queue order
        std::vector<float> newDepths;    // one per moved instance
    } cases[] = {
        {"ties keep the others first, then queue order",
         {1, 2, 2, 3, 2, 1}, {4, 0, 5, 1}, {2, 2, 2, 1}},
        {"moving both ways", {0, 1, 2, 3, 4, 5, 6}, {6, 0, 3}, {-1, 7, 3}},
        {"below and above everything", {5, 5, 5}, {2, 1}, {-10, 10}},
        {"NaN entries in the list are passed", {1, nan, 2, 3, nan, 4}, {0, 5, 3}, {2.5f, 0, 3}},
        {"a NaN in the batch", {1, 2, 3, 4}, {1, 2, 3}, {nan, 0, -5}},
        {"everything moves", {4, 3, 2, 1}, {0, 1, 2, 3}, {1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Filed in order with the case's depths (AddInstanceAtDepth takes
        // whole numbers only).
        std::vector<CInstance*> made;
        for (float depth : c.depths) {
            made.push_back(room.AddInstanceAtDepth(0, obj, 0, 0));
            room.UnlinkInstance(made.back());
            made.back()->i_depth = depth;
            room.AddToActiveByDepth(made.back());
        }
        std::vector<CInstance*> batch;
        for (size_t k = 0; k < c.moved.size(); ++k) {
            batch.push_back(made[static_cast<size_t>(c.moved[k])]);
            batch.back()->i_depth = c.newDepths[k];
        }
        // The rule applied one by one, on a model of the list.
        std::vector<CInstance*> model = Active(room);
        for (CInstance* i : batch) model.erase(std::find(model.begin(), model.end(), i));
        std::vector<float> sortDepths;
        for (CInstance* i : model) sortDepths.push_back(i->i_sortdepth);
        for (CInstance* i : batch) {
            size_t at = model.size();
            while (at > 0 && !(i->i_depth >= sortDepths[at - 1])) --at;
            model.insert(model.begin() + static_cast<long>(at), i);
            sortDepths.insert(sortDepths.begin() + static_cast<long>(at), i->i_depth);
        }

        room.RefileByDepth(batch);
        EXPECT_EQ(Active(room), model);
        EXPECT_EQ(room.m_ActiveCount, static_cast<int32_t>(model.size()));
        EXPECT_EQ(room.m_ActiveLast, model.back());
        for (CInstance* i : made) room.DeleteInstance(i);
    }
}

TEST_F(RoomListsTest, SweepDeletesDestroyedInstancesOnly) {
    CInstance* keep = room.AddInstance(obj, 0, 0);
    CInstance* gone = room.AddInstance(obj, 0, 0);
    CInstance* alsoGone = room.AddInstance(obj, 0, 0);
    const int32_t goneId = gone->i_id;
    gone->i_marked = true;
    alsoGone->i_marked = true;
    RunQueues.depthChange.AppendOnce(gone);
    RunRooms.destroyedInstances = 2;
    room.RemoveDeadInstances();
    EXPECT_EQ(Active(room), (std::vector<CInstance*>{keep}));
    EXPECT_EQ(room.m_ActiveCount, 1);
    EXPECT_EQ(Instance_FindById(goneId), nullptr);
    EXPECT_EQ(RunQueues.depthChange.Count(), 0);
    EXPECT_EQ(RunRooms.destroyedInstances, 0);
    EXPECT_EQ(Object_Data(obj)->m_Instances.count, 1);
}

TEST_F(RoomListsTest, SweepFollowsTheDestroyedListAndWhatItCannotName) {
    CInstance* a = room.AddInstance(obj, 0, 0);
    CInstance* b = room.AddInstance(obj, 0, 0);
    CInstance* c = room.AddInstance(obj, 0, 0);
    const auto destroy = [](CInstance* i) {
        i->i_marked = true;
        RunRooms_NoteDestroyed(i);
    };
    // c is destroyed, then deactivated into the inactive list: it is not
    // swept there, but once it is back.
    destroy(a);
    destroy(c);
    c->SetDeactivated(true);
    room.ReactivateInstances();
    room.RemoveDeadInstances();
    EXPECT_EQ(Active(room), (std::vector<CInstance*>{b}));
    EXPECT_TRUE(room.HoldsInactive(c));
    EXPECT_EQ(RunRooms.destroyedFirst, c);
    c->SetDeactivated(false);
    room.ReactivateInstances();
    room.RemoveDeadInstances();
    EXPECT_EQ(Active(room), (std::vector<CInstance*>{b}));
    EXPECT_EQ(RunRooms.destroyedFirst, nullptr);

    // A destroyed instance deleted otherwise leaves the list at once.
    CInstance* d = room.AddInstance(obj, 0, 0);
    destroy(d);
    room.DeleteInstance(d);
    EXPECT_EQ(RunRooms.destroyedFirst, nullptr);
    EXPECT_EQ(RunRooms.destroyedLast, nullptr);

    // A copy of a destroyed instance (as a copy or a loaded game makes one)
    // is on no list and counted nowhere: the sweep walks the room for it.
    CInstance source(0, 0, 100990, obj, false);
    source.i_marked = true;
    CInstance* e = room.AddInstance(obj, 0, 0);
    const int32_t eId = e->i_id;
    e->CopyFrom(&source, true);
    e->i_id = eId;
    RunRooms.destroyedInstances = 0;
    room.RemoveDeadInstances();
    EXPECT_EQ(Active(room), (std::vector<CInstance*>{b}));
    EXPECT_FALSE(RunRooms.sweepWholeList);
}

// Filing by depth, whether found through the run tails or by walking,
// against the rule applied to a model of the list, over a long mixed run of
// filings, unlinks, deletions and refilings, NaN depths included.
TEST_F(RoomListsTest, FilingMatchesTheWalkingRuleOverAMixedRun) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float depths[] = {-500, 0, 0.0f * -1, 3, 3.5f, 7, -20, 100, nan};
    std::vector<CInstance*> model;        // the list, first to last
    std::map<CInstance*, float> filedAt;  // the model's sort depths
    uint32_t seed = 12345;
    const auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    const auto file = [&](CInstance* i, float depth) {
        i->i_depth = depth;
        size_t at = model.size();
        while (at > 0 && !(depth >= filedAt[model[at - 1]])) --at;
        model.insert(model.begin() + static_cast<long>(at), i);
        filedAt[i] = depth;
    };
    for (int step = 0; step < 3000; ++step) {
        const uint32_t op = model.empty() ? 0 : next(10);
        if (op < 5) {
            CInstance* i = room.AddInstance(obj, 0, 0);
            room.UnlinkInstance(i);
            const float depth = depths[next(sizeof depths / sizeof depths[0])];
            file(i, depth);
            room.AddToActiveByDepth(i);
            // The model's sort depth is the one filed.
            ASSERT_TRUE(std::isnan(depth) ? std::isnan(i->i_sortdepth) : i->i_sortdepth == depth);
        } else if (op < 7) {
            CInstance* i = model[next(static_cast<uint32_t>(model.size()))];
            model.erase(std::find(model.begin(), model.end(), i));
            room.DeleteInstance(i);
        } else if (op < 8) {
            // Refiled one by one after a depth change (an object change).
            CInstance* i = model[next(static_cast<uint32_t>(model.size()))];
            model.erase(std::find(model.begin(), model.end(), i));
            room.UnlinkInstance(i);
            file(i, depths[next(sizeof depths / sizeof depths[0])]);
            room.AddToActiveByDepth(i);
        } else {
            // A batch refiled, as the depth changes of a phase are.
            std::vector<CInstance*> batch;
            for (uint32_t k = next(4) + 1; k > 0 && !model.empty(); --k) {
                CInstance* i = model[next(static_cast<uint32_t>(model.size()))];
                if (std::find(batch.begin(), batch.end(), i) != batch.end()) continue;
                batch.push_back(i);
                i->i_depth = depths[next(sizeof depths / sizeof depths[0])];
            }
            for (CInstance* i : batch) model.erase(std::find(model.begin(), model.end(), i));
            for (CInstance* i : batch) file(i, i->i_depth);
            room.RefileByDepth(batch);
        }
        ASSERT_EQ(Active(room), model) << "step " << step;
    }
    for (CInstance* i : model) room.DeleteInstance(i);
}

// Batches of every size, the whole list among them, with NaN depths in the
// batch and in the list: the list ends as filing the batch one by one leaves
// it, the staying entries keep their sort depths, and filing goes on from it.
TEST_F(RoomListsTest, RefilingWithNaNDepthsMatchesFilingOneByOne) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float depths[] = {-5, 0, 1, 1, 2, 9, nan, nan};
    uint32_t seed = 777;
    const auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    const auto pick = [&] { return depths[next(sizeof depths / sizeof depths[0])]; };
    for (int round = 0; round < 300; ++round) {
        std::vector<CInstance*> model;
        std::map<CInstance*, float> filedAt;
        const auto file = [&](CInstance* i, float depth) {
            size_t at = model.size();
            while (at > 0 && !(depth >= filedAt[model[at - 1]])) --at;
            model.insert(model.begin() + static_cast<long>(at), i);
            filedAt[i] = depth;
        };
        const uint32_t size = next(40) + 1;
        for (uint32_t k = 0; k < size; ++k) {
            CInstance* i = room.AddInstance(obj, 0, 0);
            room.UnlinkInstance(i);
            i->i_depth = pick();
            file(i, i->i_depth);
            room.AddToActiveByDepth(i);
        }
        // A batch in an order of its own; the staying entries' depths move
        // too, but only their sort depths count.
        std::vector<CInstance*> batch;
        const bool whole = next(4) == 0;
        for (CInstance* i : model)
            if (whole || next(3) == 0) batch.push_back(i);
        for (size_t k = batch.size(); k > 1; --k)
            std::swap(batch[k - 1], batch[next(static_cast<uint32_t>(k))]);
        for (CInstance* i : model) i->i_depth = pick();
        for (CInstance* i : batch) model.erase(std::find(model.begin(), model.end(), i));
        for (CInstance* i : batch) file(i, i->i_depth);
        room.RefileByDepth(batch);
        ASSERT_EQ(Active(room), model) << "round " << round << " batch " << batch.size();
        for (CInstance* i : model) {
            const float filed = filedAt[i];
            ASSERT_TRUE(std::isnan(filed) ? std::isnan(i->i_sortdepth) : i->i_sortdepth == filed)
                << "round " << round;
        }
        EXPECT_EQ(room.m_ActiveCount, static_cast<int32_t>(model.size()));
        CInstance* later = room.AddInstance(obj, 0, 0);
        room.UnlinkInstance(later);
        later->i_depth = pick();
        file(later, later->i_depth);
        room.AddToActiveByDepth(later);
        ASSERT_EQ(Active(room), model) << "round " << round << " filed after";
        for (CInstance* i : model) room.DeleteInstance(i);
    }
}

TEST_F(RoomListsTest, ReactivationFollowsTheFlagsAndRefilesByDepth) {
    CInstance* a = room.AddInstance(obj, 0, 0);
    CInstance* b = room.AddInstance(obj, 0, 0);
    CInstance* c = room.AddInstance(obj, 0, 0);
    a->SetDeactivated(true);
    c->SetDeactivated(true);
    room.ReactivateInstances();
    EXPECT_EQ(Active(room), (std::vector<CInstance*>{b}));
    EXPECT_EQ(room.m_InactiveFirst, a);  // in the order of deactivation
    EXPECT_EQ(room.m_InactiveLast, c);
    EXPECT_EQ(room.m_InactiveCount, 2);
    EXPECT_EQ(Object_Data(obj)->m_Instances.count, 1);

    // Back after every instance of its depth; one flipped twice stays put.
    a->SetDeactivated(false);
    b->SetDeactivated(true);
    b->SetDeactivated(false);
    room.ReactivateInstances();
    EXPECT_EQ(Active(room), (std::vector<CInstance*>{b, a}));
    EXPECT_EQ(room.m_InactiveFirst, c);
    EXPECT_EQ(room.m_InactiveCount, 1);
    EXPECT_EQ(Object_Data(obj)->m_Instances.count, 2);
    EXPECT_TRUE(room.HoldsInactive(c));
    EXPECT_FALSE(room.HoldsActive(c));

    // Filed by the depth it has now, not put back at the end.
    c->i_depth = 1;
    c->SetDeactivated(false);
    room.ReactivateInstances();
    EXPECT_EQ(Active(room), (std::vector<CInstance*>{c, b, a}));
    EXPECT_EQ(room.m_InactiveCount, 0);
}

TEST_F(RoomListsTest, DeletionFindsTheListByItsLinks) {
    CInstance* a = room.AddInstance(obj, 0, 0);
    CInstance* b = room.AddInstance(obj, 0, 0);
    // Deactivated during the step, still in the active list: deleting it
    // must take it from there, not from the inactive list.
    b->SetDeactivated(true);
    const int32_t id = b->i_id;
    room.DeleteInstance(b);
    EXPECT_EQ(Active(room), (std::vector<CInstance*>{a}));
    EXPECT_EQ(room.m_ActiveLast, a);
    EXPECT_EQ(room.m_InactiveCount, 0);
    EXPECT_EQ(Instance_FindById(id), nullptr);

    // Unlinking an instance that is in neither list changes nothing.
    CInstance outside(0, 0, 100999, obj, false);
    room.UnlinkInstance(&outside);
    EXPECT_EQ(room.m_ActiveCount, 1);
    EXPECT_EQ(room.m_ActiveFirst, a);
}

TEST_F(RoomListsTest, ClearingDeletesEveryInstanceOfBothLists) {
    CInstance* a = room.AddInstance(obj, 0, 0);
    CInstance* b = room.AddInstance(obj, 0, 0);
    b->SetDeactivated(true);
    room.ReactivateInstances();
    RunQueues.depthChange.AppendOnce(a);
    RunQueues.objectChange.AppendOnce(a);
    const int32_t layerId = Layer_Create(&room, 100, nullptr)->m_id;
    room.Clear();
    EXPECT_EQ(room.m_ActiveFirst, nullptr);
    EXPECT_EQ(room.m_InactiveFirst, nullptr);
    EXPECT_EQ(room.m_ActiveCount + room.m_InactiveCount, 0);
    EXPECT_EQ(InstanceIdMap().Count(), 0);
    EXPECT_EQ(RunQueues.depthChange.Count() + RunQueues.objectChange.Count(), 0);
    EXPECT_EQ(Layer_FindById(&room, layerId), nullptr);  // the layers go with the room's state
}

TEST_F(RoomListsTest, GameEndCleansUpPersistentInstancesInListOrder) {
    CInstance* a = room.AddInstanceAtDepth(3, obj, 0, 0);
    CInstance* b = room.AddInstanceAtDepth(1, obj, 0, 0);
    room.AddInstanceAtDepth(2, obj, 0, 0);
    a->i_persistent = true;
    b->i_persistent = true;
    room.CleanUpPersistentInstances();
    EXPECT_EQ(g_cleanedUp, (std::vector<int32_t>{b->i_id, a->i_id}));
}

// In the layer format a room that goes gives each instance still taking
// part the clean-up event, as the current room; persistent, destroyed and
// deactivated instances get none. The current room is put back afterwards.
TEST_F(RoomListsTest, ADeletedLayerRoomCleansUpItsLiveInstances) {
    for (const bool layers : {false, true}) {
        SCOPED_TRACE(layers);
        Header_SetSecondGeneration(layers);
        g_cleanedUp.clear();
        g_cleanUpRooms.clear();
        auto* r = new CRoom();
        CInstance* live = r->AddInstance(obj, 0, 0);
        r->AddInstance(obj, 0, 0)->i_persistent = true;
        r->AddInstance(obj, 0, 0)->i_marked = true;
        r->AddInstance(obj, 0, 0)->i_deactivated = true;
        const int32_t id = live->i_id;
        const auto address = reinterpret_cast<uintptr_t>(r);
        delete r;
        Header_SetSecondGeneration(false);
        EXPECT_EQ(g_cleanedUp, layers ? std::vector<int32_t>{id} : std::vector<int32_t>{});
        EXPECT_EQ(g_cleanUpRooms,
                  layers ? std::vector<uintptr_t>{address} : std::vector<uintptr_t>{});
        EXPECT_EQ(RunRooms.current, &room);
    }
}

}  // namespace
