/*
 * Checks the tables derived from object definitions, namely the per-event object lists and the
 * collision pairs, and the iterator that turns a target number into instances. Each test describes
 * objects in a FixtureGame, and Load builds the tables from them. Later edits to a definition or
 * an option show up only after the matching build function is called again. The helpers List and
 * Iterate copy results into vectors, so that order and duplicates are compared too.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/data/game_header.h"
#include "engine/data/options.h"
#include "engine/run/frame_loop.h"
#include "engine/run/run_state.h"
#include "engine/runtime/instance.h"
#include "engine/script/object.h"
#include "engine/script/object_lists.h"
#include "tests/common/chunk_image.h"
#include "tests/common/error_recording.h"
#include "tests/common/fixture_game.h"
#include "tools/writer/header_chunk.h"

namespace {

void Nothing(CInstance*, CInstance*) {}

// Reads a header whose feature mask is the given one.
void ReadHeaderWithFeatureMask(uint64_t mask) {
    vtwriter::HeaderDesc h;
    h.featureMask = mask;
    const ChunkImage image = BuildChunkImage({vtwriter::HeaderChunk(h)});
    CDataView view = image.ViewOf("GEN8");
    ASSERT_TRUE(GEN8_Load(view)) << view.Error();
}

std::vector<int32_t> List(int32_t type, int32_t subtype) {
    const int32_t* items = Object_EventListItems(type, subtype);
    // A null item pointer means that no object has the event, so it becomes an empty vector and
    // the count is not asked for.
    return items ? std::vector<int32_t>(items, items + Object_EventListCount(type, subtype))
                 : std::vector<int32_t>{};
}

std::vector<CInstance*> Iterate(int32_t target, CInstance* self, CInstance* other) {
    std::vector<CInstance*> seen;
    InstanceIterator it;
    InstanceIterator_Begin(&it, target, self, other, false);
    // Current is tested before the first Next, so a target that matches nothing ends the loop at
    // once with an empty result.
    for (CInstance* i; (i = InstanceIterator_Current(&it)) != nullptr; InstanceIterator_Next(&it)) {
        seen.push_back(i);
    }
    return seen;
}

using ObjectListsTest = RecordErrorsTest;

TEST_F(ObjectListsTest, ListsHoldObjectsWithOwnOrInheritedEvents) {
    FixtureGame game;
    const int a = game.AddObject("obj_a");
    const int b = game.AddObject("obj_b", a);
    const int c = game.AddObject("obj_c");
    game.AddEvent(a, EVENT_STEP, 0, &Nothing);
    game.AddEvent(c, EVENT_KEYBOARD, 160, &Nothing);  // left shift
    game.AddEvent(b, EVENT_KEYPRESS, 255, &Nothing);
    game.AddEvent(c, EVENT_KEYRELEASE, 129, &Nothing);
    game.AddEvent(c, EVENT_DRAW, 77, &Nothing);
    game.AddEvent(a, EVENT_ALARM, 12, &Nothing);
    ASSERT_TRUE(game.Load());
    // b defines no step event of its own and is listed because it inherits the one of a.
    EXPECT_EQ(List(EVENT_STEP, 0), (std::vector<int32_t>{a, b}));
    EXPECT_EQ(List(EVENT_KEYBOARD, 160), (std::vector<int32_t>{c}));
    EXPECT_EQ(List(EVENT_KEYPRESS, 255), (std::vector<int32_t>{b}));
    EXPECT_EQ(List(EVENT_KEYRELEASE, 129), (std::vector<int32_t>{c}));
    EXPECT_EQ(List(EVENT_DRAW, 77), (std::vector<int32_t>{c}));
    EXPECT_EQ(List(EVENT_ALARM, 12), (std::vector<int32_t>{a, b}));
    EXPECT_TRUE(List(EVENT_STEP, 1).empty());
    // Sub-type 256 and, below, type 15 lie outside the tables: both give a count of 0.
    EXPECT_EQ(Object_EventListCount(EVENT_STEP, 256), 0);
    EXPECT_EQ(Object_EventListCount(15, 0), 0);

    // Rebuilt in place after a change.
    Object_Data(c)->m_ParentIndex = a;
    // The new parent index has to be resolved before the lists are rebuilt, because c gets its
    // step event only through its parent a.
    Object_ResolveParents();
    Object_BuildEventLists(Options_TreeFindsPairs());
    EXPECT_EQ(List(EVENT_STEP, 0), (std::vector<int32_t>{a, b, c}));
}

TEST_F(ObjectListsTest, CollisionPairsIncludeChildrenOfTheOtherObject) {
    FixtureGame game;
    const int player = game.AddObject("obj_player");
    const int base = game.AddObject("obj_base");
    const int enemy = game.AddObject("obj_enemy", base);
    const int wall = game.AddObject("obj_wall");
    game.AddEvent(player, EVENT_COLLISION, base, &Nothing);
    game.AddEvent(enemy, EVENT_COLLISION, player, &Nothing);
    ASSERT_TRUE(game.Load());
    std::vector<std::pair<int32_t, int32_t>> pairs;
    for (int32_t k = 0; k < Object_CollisionPairCount(); ++k) {
        const CollisionPair& p = Object_CollisionPairs()[k];
        EXPECT_TRUE(p.valid);
        EXPECT_EQ(p.pFirst, Object_Data(p.first));
        pairs.emplace_back(p.first, p.second);
    }
    // (enemy, player) is the same unordered pair as (player, enemy).
    EXPECT_EQ(pairs, (std::vector<std::pair<int32_t, int32_t>>{{player, base}, {player, enemy}}));
    // base declares no collision event itself but is marked as the target of player's event. wall
    // takes part in no pair and stays unmarked.
    EXPECT_NE(Object_Data(base)->m_Flags & OBJECT_DEF_HAS_COLLISIONS, 0);
    EXPECT_EQ(Object_Data(wall)->m_Flags & OBJECT_DEF_HAS_COLLISIONS, 0);

    // The collision tree keeps only the marks unless the header asks for pairs.
    Options_SetBit(kOptionCollisionTree, true);
    ReadHeaderWithFeatureMask(0);
    Object_BuildCollisionPairs(Options_TreeFindsPairs());
    EXPECT_EQ(Object_CollisionPairCount(), 0);
    ReadHeaderWithFeatureMask(~uint64_t{0});
    Object_BuildCollisionPairs(Options_TreeFindsPairs());
    EXPECT_EQ(Object_CollisionPairCount(), 2);
    Options_SetBit(kOptionCollisionTree, false);
    // The header and the option are global, so both are put back for the tests that follow.
    Header_Reset();
}

TEST_F(ObjectListsTest, IteratorTargets) {
    FixtureGame game;
    const int a = game.AddObject("obj_a");
    const int b = game.AddObject("obj_b", a);
    const int c = game.AddObject("obj_c");
    ASSERT_TRUE(game.Load());
    CInstance* a1 = game.Spawn(a);
    CInstance* b1 = game.Spawn(b);
    CInstance* c1 = game.Spawn(c);
    CInstance* a2 = game.Spawn(a);
    c1->i_marked = true;  // the iterator does not skip: callers do

    EXPECT_EQ(Iterate(-1, a1, b1), (std::vector<CInstance*>{a1}));
    EXPECT_EQ(Iterate(-2, a1, b1), (std::vector<CInstance*>{b1}));
    EXPECT_EQ(Iterate(-3, a1, b1), (std::vector<CInstance*>{a1, b1, c1, a2}));
    EXPECT_TRUE(Iterate(-4, a1, b1).empty());
    EXPECT_TRUE(Iterate(77, a1, b1).empty());
    // An object index also yields instances of its children, here b1, in the order they were
    // spawned.
    EXPECT_EQ(Iterate(a, nullptr, nullptr), (std::vector<CInstance*>{a1, b1, a2}));
    EXPECT_EQ(Iterate(b, nullptr, nullptr), (std::vector<CInstance*>{b1}));
    // A number that is an instance id yields just that instance; 200000 below belongs to none.
    EXPECT_EQ(Iterate(b1->i_id, nullptr, nullptr), (std::vector<CInstance*>{b1}));
    EXPECT_TRUE(Iterate(200000, nullptr, nullptr).empty());

    // Changed to a this step: found through the queue until the lists move.
    c1->ChangeObject(a);
    // c1 comes last, although it was spawned before a2, because the queued change is visited after
    // the instance list.
    EXPECT_EQ(Iterate(a, nullptr, nullptr), (std::vector<CInstance*>{a1, b1, a2, c1}));
    b1->ChangeObject(c);  // c1 stays on c's lists until the change is applied
    // c1 is still found through c's list, and b1, which now waits for its own change to c, follows
    // from the queue.
    EXPECT_EQ(Iterate(c, nullptr, nullptr), (std::vector<CInstance*>{c1, b1}));
    RunQueues.activation.AppendOnce(a1);
    // a1 appears twice, once from the instance list and once from the activation queue: the
    // iterator does not remove duplicates, so a caller may meet an instance more than once.
    EXPECT_EQ(Iterate(a, nullptr, nullptr), (std::vector<CInstance*>{a1, b1, a2, c1, a1}));
}

}  // namespace
