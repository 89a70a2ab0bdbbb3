/*
 * Checks which instances a with statement visits, in what order, and what self and other hold
 * during and after it. Most tests go through With, which runs a whole statement and returns the
 * pairs seen; others drive the iterator functions or the statement object directly. The statement
 * writes to the caller's self and other through references, so the tests look at the same two
 * variables afterwards to see them restored.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/run/frame_loop.h"
#include "engine/run/run_state.h"
#include "engine/runtime/instance.h"
#include "engine/script/object.h"
#include "engine/script/with_iterator.h"
#include "tests/common/error_recording.h"
#include "tests/common/fixture_game.h"

namespace {

struct Visit {
    CInstance* self;
    CInstance* other;
    // Lets whole visit lists be compared at once, order included.
    bool operator==(const Visit&) const = default;
};

// A compiled with statement: records each visit; the body may act on it.
std::vector<Visit> With(CInstance*& self, CInstance*& other, int32_t target,
                        void (*body)(CInstance* self) = nullptr) {
    std::vector<Visit> visits;
    // The body runs after the visit is recorded, so whatever it does to the instance cannot change
    // that entry.
    for (WithStatement with(self, other, target); with.More(); with.Next()) {
        visits.push_back(Visit{self, other});
        if (body) body(self);
    }
    return visits;
}

class WithTest : public RecordErrorsTest {
protected:
    void SetUp() override {
        RecordErrorsTest::SetUp();
        o = game.AddObject("obj_o");
        child = game.AddObject("obj_child", o);
        unrelated = game.AddObject("obj_unrelated");
        ASSERT_TRUE(game.Load());
    }
    FixtureGame game;
    // Object indices filled in by SetUp. child has o as its parent and unrelated has no parent, so
    // a statement over o reaches instances of child but not those of unrelated.
    int o = 0, child = 0, unrelated = 0;
};

TEST_F(WithTest, AllVisitsTheActiveListBackwardsAndRestoresSelfAndOther) {
    CInstance* a = game.Spawn(o);
    CInstance* b = game.Spawn(unrelated);
    CInstance* c = game.Spawn(child);
    CInstance* self = b;
    CInstance* other = c;
    // Spawned as a, b, c and visited as c, b, a. In each visit other is b, the self from before
    // the statement, even when b itself is visited.
    EXPECT_EQ(With(self, other, -3), (std::vector<Visit>{{c, b}, {b, b}, {a, b}}));
    EXPECT_EQ(self, b);
    EXPECT_EQ(other, c);
}

TEST_F(WithTest, EmptyTargetsRunTheBodyZeroTimes) {
    CInstance* self = game.Spawn(o);
    CInstance* other = nullptr;
    CInstance* gone = game.Spawn(unrelated);
    // A marked instance no longer counts as a target, so its own id gives 0 below.
    gone->i_marked = true;
    struct Case {
        int32_t target;
        int32_t count;
    };
    // Begin returns -1 for some special targets and 0 for a target that matches nothing. Either
    // way Next gives no visit, and End leaves self and other as they were.
    for (const Case c : {Case{-4, -1}, Case{-5, -1}, Case{-7, -1}, Case{-8, 0}, Case{55, 0},
                         Case{child, 0}, Case{gone->i_id, 0}, Case{300000, 0}}) {
        WithIterator it;
        EXPECT_EQ(WithIteratorBegin(&it, &self, &other, c.target), c.count) << c.target;
        EXPECT_FALSE(WithIteratorNext(&it, &self));
        WithIteratorEnd(&it, &self, &other);
        EXPECT_EQ(self, Object_Data(o)->m_Instances.head->instance);
        EXPECT_EQ(other, nullptr);
    }
    // An empty room.
    game.room.UnlinkAll();
    WithIterator it;
    EXPECT_EQ(WithIteratorBegin(&it, &self, &other, -3), 0);
    WithIteratorEnd(&it, &self, &other);
}

TEST_F(WithTest, SingleTargets) {
    CInstance* a = game.Spawn(o);
    CInstance* b = game.Spawn(unrelated);
    CInstance* self = a;
    CInstance* other = b;
    // -1 and -6 both visit self, -2 visits other, and an instance id visits that instance. other
    // is the old self, a, in all four.
    EXPECT_EQ(With(self, other, -1), (std::vector<Visit>{{a, a}}));
    EXPECT_EQ(With(self, other, -6), (std::vector<Visit>{{a, a}}));
    EXPECT_EQ(With(self, other, -2), (std::vector<Visit>{{b, a}}));
    EXPECT_EQ(With(self, other, b->i_id), (std::vector<Visit>{{b, a}}));
    EXPECT_EQ(self, a);
    EXPECT_EQ(other, b);
}

TEST_F(WithTest, ObjectTargetsVisitDescendantsAndQueuedChanges) {
    CInstance* p = game.Spawn(o);
    CInstance* q = game.Spawn(o);
    CInstance* r = game.Spawn(child);
    CInstance* turned = game.Spawn(unrelated);
    CInstance* turnedToChild = game.Spawn(unrelated);
    CInstance* asleep = game.Spawn(o);
    asleep->i_deactivated = true;
    CInstance* self = nullptr;
    CInstance* other = nullptr;
    // Newest first, with the instance of the child object included and the deactivated one left
    // out.
    EXPECT_EQ(With(self, other, o), (std::vector<Visit>{{r, nullptr}, {q, nullptr}, {p, nullptr}}));

    turned->ChangeObject(o);
    turnedToChild->ChangeObject(child);
    RunQueues.activation.AppendOnce(p);  // already collected: it moves to the end
    // Moving p to the end makes the set q, r, turned, p, which is visited backwards. turnedToChild
    // is absent although child descends from o: a queued change counts here when it is to the
    // target object itself.
    EXPECT_EQ(With(self, other, o),
              (std::vector<Visit>{{p, nullptr}, {turned, nullptr}, {r, nullptr}, {q, nullptr}}));
}

TEST_F(WithTest, TheSetIsTakenWhenTheStatementStarts) {
    CInstance* p = game.Spawn(o);
    CInstance* q = game.Spawn(o);
    CInstance* self = p;
    CInstance* other = nullptr;
    // The body destroys every instance of o and makes a new one: the
    // destroyed instance not yet visited is still visited, the new one is not.
    static FixtureGame* s_game;
    // The body is a plain function pointer, so the lambda cannot capture and reaches the fixture
    // through statics. They are assigned apart from their declarations so that each run of the
    // test sets them afresh.
    s_game = &game;
    static int s_o;
    s_o = o;
    const auto visits = With(self, other, o, [](CInstance* current) {
        for (ObjectInstanceNode* n = Object_Data(s_o)->m_Instances.head; n; n = n->next) {
            n->instance->i_marked = true;
        }
        EXPECT_TRUE(current->i_marked);
        // The first visit finds two instances and spawns a third; the second finds three and
        // spawns none. That second visit also marks the new instance, which is why the later
        // statement over o finds nothing.
        if (Object_Data(s_o)->m_Instances.count < 3) s_game->Spawn(s_o);
    });
    EXPECT_EQ(visits, (std::vector<Visit>{{q, p}, {p, p}}));
    EXPECT_EQ(self, p);
    EXPECT_EQ(Object_Data(o)->m_Instances.count, 3);
    // Marked instances are not visited by a later statement.
    EXPECT_TRUE(With(self, other, o).empty());
}

TEST_F(WithTest, BreakingOutStillRestoresSelfAndOther) {
    game.Spawn(o);
    game.Spawn(o);
    CInstance* self = nullptr;
    CInstance* other = nullptr;
    int runs = 0;
    for (WithStatement with(self, other, o); with.More(); with.Next()) {
        self = nullptr;  // the body may assign self and other freely
        other = nullptr;
        // Leaving by break skips Next, so the restoring has to happen when the statement object
        // goes out of scope.
        if (++runs == 1) break;
    }
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(self, nullptr);
    EXPECT_EQ(other, nullptr);
    CInstance* outer = game.Spawn(child);
    self = outer;
    for (WithStatement with(self, other, o); with.More(); with.Next()) {
        // Both statements share the same self and other. The inner one ends within each pass of
        // the outer and puts back the outer's pair first, so the outer can then restore the
        // original one.
        for (WithStatement inner(self, other, -2); inner.More(); inner.Next()) {
            EXPECT_EQ(self, outer);  // other of the outer statement is the old self
        }
    }
    EXPECT_EQ(self, outer);
    EXPECT_EQ(other, nullptr);
}

}  // namespace
