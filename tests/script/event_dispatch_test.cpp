/*
 * Checks how events find and run their handlers: inheritance between objects, collision matching,
 * the filter during a room change, the nesting limit, walks over a room's instances, timeline
 * moments and passes over many instances. The handlers are small functions that mostly write to
 * g_log which object's event they ran as and for which instance, and the tests compare that log.
 * FixtureGame must have its objects and events added before Load(), and instances are spawned
 * after it. Event state, pending room and error flag are global, so tests put back what they
 * change.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/data/timeline.h"
#include "engine/run/frame_loop.h"
#include "engine/run/run_state.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/runtime_error.h"
#include "engine/script/code.h"
#include "engine/script/event.h"
#include "engine/script/object.h"
#include "engine/script/scripts.h"
#include "tests/common/error_recording.h"
#include "tests/common/fixture_game.h"

namespace {

// What the compiled events saw: "<event>:<current object>:<self id>".
std::vector<std::string> g_log;

// The object index comes from the current event and not from self, so an inherited handler logs
// the object that owns it. A null self is logged as -1.
void Log(const char* what, CInstance* self) {
    g_log.push_back(std::string(what) + ":" + std::to_string(EventState.current.objectIndex) + ":" +
                    std::to_string(self ? self->i_id : -1));
}

void ParentStep(CInstance* self, CInstance*) {
    Log("parent-step", self);
}
void ChildDraw(CInstance* self, CInstance*) {
    Log("child-draw", self);
}
void HitsBase(CInstance* self, CInstance*) {
    Log("hits-base", self);
}
void HitsExact(CInstance* self, CInstance*) {
    Log("hits-exact", self);
}
// Logs the event type in place of a name, so one handler can serve many events; a room start shows
// up as "7:".
void AnyEvent(CInstance* self, CInstance*) {
    Log(std::to_string(EventState.current.eventType).c_str(), self);
}

class EventDispatchTest : public RecordErrorsTest {
protected:
    void SetUp() override {
        RecordErrorsTest::SetUp();
        // The log is a global and would otherwise still hold the entries of the previous test.
        g_log.clear();
    }
    FixtureGame game;
};

TEST_F(EventDispatchTest, ChildRunsTheInheritedHandlerAsItsParent) {
    const int grand = game.AddObject("obj_grand");
    const int parent = game.AddObject("obj_parent", grand);
    const int child = game.AddObject("obj_child", parent);
    game.AddEvent(parent, EVENT_STEP, 0, &ParentStep);
    game.AddEvent(child, EVENT_DRAW, 0, &ChildDraw);
    ASSERT_TRUE(game.Load());
    CInstance* c = game.Spawn(child);
    // Values that no dispatch in this test sets, so a missing restore would show.
    EventState.current = CurrentEventInfo{99, 98, 97};

    PerformInstanceEvent(c, c, EVENT_STEP, 0);
    PerformInstanceEvent(c, c, EVENT_DRAW, 0);
    PerformInstanceEvent(c, c, EVENT_STEP, 1);  // nobody has it
    const std::string id = std::to_string(c->i_id);
    // The instance is a child, but its step is logged with the parent's index because the handler
    // belongs to the parent.
    EXPECT_EQ(g_log, (std::vector<std::string>{"parent-step:" + std::to_string(parent) + ":" + id,
                                               "child-draw:" + std::to_string(child) + ":" + id}));
    EXPECT_EQ(EventState.current.objectIndex, 99);  // restored after each dispatch
    EXPECT_EQ(EventState.current.eventType, 98);
    EXPECT_EQ(EventState.current.eventSubtype, 97);
    EXPECT_EQ(Event_Depth(), 0);

    // The owner is written on a miss too: -5 is replaced by the last object searched, here grand.
    int32_t owner = -5;
    EXPECT_EQ(FindEventHandler(grand, EVENT_STEP, 0, &owner), nullptr);
    EXPECT_EQ(owner, grand);
    EXPECT_NE(FindEventHandler(child, EVENT_STEP, 0, &owner), nullptr);
    EXPECT_EQ(owner, parent);
}

TEST_F(EventDispatchTest, HandlersFollowChangesMadeAfterDispatch) {
    const int grand = game.AddObject("obj_grand");
    const int parent = game.AddObject("obj_parent", grand);
    const int child = game.AddObject("obj_child", parent);
    game.AddEvent(parent, EVENT_STEP, 0, &ParentStep);  // code 0
    game.AddEvent(child, EVENT_DRAW, 0, &ChildDraw);    // code 1
    ASSERT_TRUE(game.Load());
    CInstance* c = game.Spawn(child);
    const std::string id = std::to_string(c->i_id);
    // Clears the log, runs one step and returns a copy of what it logged, so each call stands by
    // itself.
    auto step = [&] {
        g_log.clear();
        PerformInstanceEvent(c, c, EVENT_STEP, 0);
        return g_log;
    };
    using Log = std::vector<std::string>;
    EXPECT_EQ(step(), (Log{"parent-step:" + std::to_string(parent) + ":" + id}));

    // The child gets a step event of its own, then loses its code again.
    CEvent* own = Object_Data(child)->GetOrCreateEvent(EVENT_STEP, 0);
    // Code 1 is the handler added second, so the child's step now logs "child-draw".
    own->SetCode(new CCode(1, 0));
    EXPECT_EQ(step(), (Log{"child-draw:" + std::to_string(child) + ":" + id}));
    // The event itself remains but has no code, so the search goes on to the parent.
    own->SetCode(nullptr);
    EXPECT_EQ(step(), (Log{"parent-step:" + std::to_string(parent) + ":" + id}));

    // A new parent without the event.
    Object_Data(child)->m_ParentIndex = grand;
    // The parent was changed by its index alone, so the links are resolved again before the next
    // dispatch. Neither child nor grand has step code, so nothing runs.
    Object_ResolveParents();
    EXPECT_EQ(step(), Log{});
}

TEST_F(EventDispatchTest, CollisionEventsMatchAncestorsOfTheOtherObject) {
    const int base = game.AddObject("obj_enemy_base");
    const int enemy = game.AddObject("obj_enemy", base);
    const int boss = game.AddObject("obj_boss", base);
    const int player = game.AddObject("obj_player");
    const int squire = game.AddObject("obj_squire", player);
    // Collision events use the other object's index as their subtype.
    game.AddEvent(player, EVENT_COLLISION, base, &HitsBase);
    game.AddEvent(player, EVENT_COLLISION, boss, &HitsExact);
    ASSERT_TRUE(game.Load());
    CInstance* p = game.Spawn(player);

    // There is no event for enemy itself, so the one for its parent base runs.
    PerformEvent(p, p, player, EVENT_COLLISION, enemy);
    // Boss also descends from base, but its exact match goes first and just one handler runs.
    PerformEvent(p, p, player, EVENT_COLLISION, boss);
    PerformEvent(p, p, player, EVENT_COLLISION, player);  // no match
    // A child of the player inherits the event for its parent's other object.
    EXPECT_TRUE(Object_HasEvent(Object_Data(squire), EVENT_COLLISION, base));
    // Object_HasEvent() follows the parents of the object that owns the event but not those of the
    // other object, unlike the dispatch above.
    EXPECT_FALSE(Object_HasEvent(Object_Data(squire), EVENT_COLLISION, enemy));
    ASSERT_EQ(g_log.size(), 2u);
    EXPECT_EQ(g_log[0].substr(0, 10), "hits-base:");
    EXPECT_EQ(g_log[1].substr(0, 11), "hits-exact:");
    // FindEvent() does climb the other object's parents and finds the event for base, where
    // Object_HasEvent() below says no for the same arguments.
    EXPECT_NE(CObject::FindEvent(Object_Data(player), EVENT_COLLISION, enemy), nullptr);
    EXPECT_TRUE(Object_HasEvent(Object_Data(player), EVENT_COLLISION, base));
    EXPECT_FALSE(Object_HasEvent(Object_Data(player), EVENT_COLLISION, enemy));
}

// With a room change pending, the rows let an event through when the instance or the room is
// persistent. Draw is refused even then, and clean-up runs with neither. The error flag stops an
// event even when no change is pending.
TEST_F(EventDispatchTest, PendingRoomChangeFiltersEvents) {
    const int obj = game.AddObject("obj_any");
    for (int type : {EVENT_CREATE, EVENT_DESTROY, EVENT_ALARM, EVENT_STEP, EVENT_OTHER,
                     EVENT_CLEANUP, EVENT_DRAW, EVENT_PRECREATE}) {
        game.AddEvent(obj, type, 0, &AnyEvent);
    }
    ASSERT_TRUE(game.Load());
    CInstance* inst = game.Spawn(obj);

    struct Case {
        int32_t pending;
        bool instancePersistent;
        bool roomPersistent;
        bool errorFlag;
        int type;
        bool runs;
    };
    const Case cases[] = {
        {PENDING_ROOM_NONE, false, false, false, EVENT_STEP, true},
        {3, false, false, false, EVENT_STEP, false},
        {3, true, true, false, EVENT_DRAW, false},
        {3, false, false, false, EVENT_DESTROY, false},
        {3, true, false, false, EVENT_DESTROY, true},
        {3, false, true, false, EVENT_CREATE, true},
        {PENDING_ROOM_END_GAME, false, true, false, EVENT_OTHER, true},
        {3, false, false, false, EVENT_PRECREATE, false},
        {3, true, false, false, EVENT_PRECREATE, true},
        {3, false, true, false, EVENT_ALARM, true},
        {3, false, false, false, EVENT_OTHER, false},
        {3, false, false, false, EVENT_CLEANUP, true},
        {PENDING_ROOM_NONE, false, false, true, EVENT_CLEANUP, false},
    };
    for (const Case& c : cases) {
        g_log.clear();
        // The filter reads the room request, both persistence marks and the error flag, so all
        // four are set anew for each row.
        FrameLoop.pendingRoom = c.pending;
        inst->i_persistent = c.instancePersistent;
        game.room.m_persistent = c.roomPersistent;
        RuntimeErrors.flag = c.errorFlag;
        PerformEventChecked(inst, inst, obj, c.type, 0);
        // Cleared before the unchecked call below, which therefore meets the pending room but not
        // the error flag.
        RuntimeErrors.flag = false;
        EXPECT_EQ(g_log.size(), c.runs ? 1u : 0u)
            << "pending " << c.pending << " type " << c.type << " persistent "
            << c.instancePersistent << c.roomPersistent;
        // The unchecked form ignores the filter.
        g_log.clear();
        PerformEvent(inst, inst, obj, c.type, 0);
        EXPECT_EQ(g_log.size(), 1u);
    }
    FrameLoop.pendingRoom = PENDING_ROOM_NONE;
}

// Performs its own event again: the recursion the depth limit stops.
int g_runs = 0;
void Recurse(CInstance* self, CInstance* other) {
    // Counted before the nested call, so g_runs tells how many handlers really started.
    ++g_runs;
    PerformEvent(self, other, self->i_objindex, EVENT_OTHER, EVENT_OTHER_USER0);
}

TEST_F(EventDispatchTest, NestingStopsAfterThe32ndDispatch) {
    const int obj = game.AddObject("obj_loop");
    game.AddEvent(obj, EVENT_OTHER, EVENT_OTHER_USER0, &Recurse);
    ASSERT_TRUE(game.Load());
    CInstance* inst = game.Spawn(obj);
    g_runs = 0;
    PerformInstanceEvent(inst, inst, EVENT_OTHER, EVENT_OTHER_USER0);
    // The limit is 32: the 33rd dispatch is refused before its handler starts, so g_runs stops
    // there.
    EXPECT_EQ(g_runs, EVENT_MAX_DEPTH);
    // One report for the whole chain: the refused dispatch raises it and the outer levels just
    // return.
    EXPECT_EQ(Reported(),
              "FATAL PerformEvent recursion depth failure - check for infinite loops, check "
              "objects for parenting");
    // Each level must have taken its count back while unwinding, or later events would start
    // closer to the limit.
    EXPECT_EQ(Event_Depth(), 0);
}

// Out of the tests' record policy: the report is printed, the handler at the
// 33rd level does not run, the dispatches unwind and the game aborts, so the
// runner stops at the end of the tick.
TEST_F(EventDispatchTest, NestingTooDeepAbortsTheGame) {
    const int obj = game.AddObject("obj_loop");
    game.AddEvent(obj, EVENT_OTHER, EVENT_OTHER_USER0, &Recurse);
    ASSERT_TRUE(game.Load());
    CInstance* inst = game.Spawn(obj);
    g_runs = 0;
    // Leaves the recording policy so that the real abort path runs. It has to be set back, because
    // the policy is global.
    RuntimeError_SetPolicy(RuntimeErrorPolicy::ExitProcess);
    const std::string printed =
        Logged([&] { PerformInstanceEvent(inst, inst, EVENT_OTHER, EVENT_OTHER_USER0); });
    RuntimeError_SetPolicy(RuntimeErrorPolicy::Record);
    EXPECT_EQ(g_runs, EVENT_MAX_DEPTH);
    EXPECT_EQ(Event_Depth(), 0);
    // Searched for and not compared whole, since other text may be printed around it. The event
    // and object names come from the current event, which is still the refused handler's caller.
    EXPECT_NE(printed.find("ERROR!!! :: " + std::string(92, '#') +
                           "\nFATAL ERROR in\naction number 1\nof Other Event: User Defined "
                           "0\nfor object obj_loop:\n\n\nPerformEvent recursion depth failure - "
                           "check for infinite loops, check objects for parenting\n"),
              std::string::npos)
        << printed;
    EXPECT_TRUE(Error_Aborting());
    EXPECT_EQ(FrameLoop.pendingRoom, PENDING_ROOM_STOP_RUNNER);
    // A request left here would make the checked dispatches of later tests refuse their events.
    FrameLoop.pendingRoom = PENDING_ROOM_NONE;
}

TEST_F(EventDispatchTest, InvalidEventArgumentsAreFatal) {
    const int obj = game.AddObject("obj_any");
    ASSERT_TRUE(game.Load());
    CInstance* inst = game.Spawn(obj);
    // One call with a type out of range and one with a negative subtype: each is reported, and the
    // call returns.
    PerformEvent(inst, inst, obj, 15, 0);
    PerformEvent(inst, inst, obj, EVENT_STEP, -1);
    EXPECT_EQ(Reported(), "FATAL Invalid event argument|FATAL Invalid event argument");
    // The arguments are checked even without an object, so this gives a third report and not just
    // a null result.
    EXPECT_EQ(CObject::FindEvent(nullptr, -1, 0), nullptr);
    EXPECT_EQ(Reported(),
              "FATAL Invalid event argument|FATAL Invalid event argument|FATAL Invalid event "
              "argument");

    // Out of the tests' record policy the game aborts: the runner stops at
    // the end of the tick instead of the process ending at once.
    RuntimeError_SetPolicy(RuntimeErrorPolicy::ExitProcess);
    Logged([&] { PerformEvent(inst, inst, obj, EVENT_TYPE_COUNT, 0); });
    RuntimeError_SetPolicy(RuntimeErrorPolicy::Record);
    EXPECT_TRUE(Error_Aborting());
    EXPECT_EQ(FrameLoop.pendingRoom, PENDING_ROOM_STOP_RUNNER);
    FrameLoop.pendingRoom = PENDING_ROOM_NONE;
}

// The instance that moves itself to the head of the room's list, once.
CRoom* g_moverRoom = nullptr;
CInstance* g_mover = nullptr;
void MovesItselfFirst(CInstance* self, CInstance*) {
    Log("ran", self);
    // Other instances only log. g_mover is cleared before the move, so the instance moves once
    // even if its event ran again.
    if (self != g_mover) return;
    g_mover = nullptr;
    // Unlinked before its depth changes, then put back by the new depth; -100 places it in front
    // of the others.
    g_moverRoom->UnlinkInstance(self);
    self->i_depth = -100;
    g_moverRoom->AddToActiveByDepth(self);
}

// The next instance is taken before the event runs: an instance that moves
// itself in the list leaves the walk on its old way.
TEST_F(EventDispatchTest, PerformEventAllGoesOnWithTheNextTakenBeforeTheEvent) {
    const int obj = game.AddObject("obj_mover");
    game.AddEvent(obj, EVENT_OTHER, EVENT_OTHER_ROOM_START, &MovesItselfFirst);
    ASSERT_TRUE(game.Load());
    CInstance* a = game.Spawn(obj);
    CInstance* b = game.Spawn(obj);
    CInstance* c = game.Spawn(obj);
    // The instances are taken out and added again one by one, so the order a, b, c does not depend
    // on how Spawn() linked them.
    game.room.UnlinkAll();
    for (CInstance* i : {a, b, c}) game.room.AddToActiveByDepth(i);
    g_moverRoom = &game.room;
    g_mover = b;
    PerformEventAll(EVENT_OTHER, EVENT_OTHER_ROOM_START);
    auto ran = [obj](const CInstance* i) {
        return "ran:" + std::to_string(obj) + ":" + std::to_string(i->i_id);
    };
    // While b runs, the list becomes b, a, c. Reading the next instance after the event would give
    // a second time; the log shows c follows instead.
    EXPECT_EQ(g_log, (std::vector<std::string>{ran(a), ran(b), ran(c)}));
    // Proves that the move took place, without which the order above would say nothing.
    EXPECT_EQ(game.room.m_ActiveFirst, b);
}

TEST_F(EventDispatchTest, PerformEventAllVisitsLiveActiveInstancesInListOrder) {
    const int obj = game.AddObject("obj_any");
    game.AddEvent(obj, EVENT_OTHER, EVENT_OTHER_ROOM_START, &AnyEvent);
    ASSERT_TRUE(game.Load());
    CInstance* deep = game.Spawn(obj);
    deep->i_depth = 10;
    CInstance* marked = game.Spawn(obj);
    CInstance* asleep = game.Spawn(obj);
    CInstance* shallow = game.Spawn(obj);
    game.room.UnlinkAll();
    game.room.AddToActiveByDepth(shallow);
    game.room.AddToActiveByDepth(marked);
    game.room.AddToActiveByDepth(asleep);
    game.room.AddToActiveByDepth(deep);
    // Set after linking, so both instances are still in the list and the walk itself has to pass
    // over them.
    marked->i_marked = true;
    asleep->i_deactivated = true;

    PerformEventAll(EVENT_OTHER, EVENT_OTHER_ROOM_START);
    ASSERT_EQ(g_log.size(), 2u);
    EXPECT_EQ(g_log[0], "7:" + std::to_string(obj) + ":" + std::to_string(shallow->i_id));
    // The deep instance, at depth 10, comes after the shallow one.
    EXPECT_EQ(g_log[1], "7:" + std::to_string(obj) + ":" + std::to_string(deep->i_id));
    // With a room change pending nothing runs, not even a persistent instance's event.
    shallow->i_persistent = true;
    // This is stricter than PerformEventChecked(), which lets some events of a persistent instance
    // through.
    FrameLoop.pendingRoom = 2;
    g_log.clear();
    PerformEventAll(EVENT_OTHER, EVENT_OTHER_ROOM_START);
    EXPECT_TRUE(g_log.empty());
    FrameLoop.pendingRoom = PENDING_ROOM_NONE;
}

int32_t g_seenSubtype = -1;
int32_t g_seenType = -1;
int32_t g_seenDepth = -1;
// Notes the event it runs as. The variables start at -1, so that value means it has not run.
void MomentCode(CInstance*, CInstance*) {
    g_seenType = EventState.current.eventType;
    g_seenSubtype = EventState.current.eventSubtype;
    g_seenDepth = Event_Depth();
}

int32_t g_scriptMomentStep = -1;
// Gives the moment's step only when called without arguments as a timeline moment, and -2
// otherwise, so a wrong call differs from no call at all, which leaves -1.
RValue* MomentScript(CInstance*, CInstance*, RValue* result, int argc, RValue**) {
    g_scriptMomentStep = argc == 0 && EventState.current.eventType == EVENT_TIMELINE_MOMENT
                             ? EventState.current.eventSubtype
                             : -2;
    return result;
}

TEST_F(EventDispatchTest, TimelineMomentRunsWithTheMomentAsCurrentEvent) {
    const int script = game.AddScript("scr_moment", &MomentScript);
    ASSERT_TRUE(game.Load());
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(game.file.Build(&bytes, nullptr));
    // The script chunk is loaded and prepared here so that the moment naming a script can find it.
    ASSERT_TRUE(game.LoadChunks(bytes, {"SCPT"}));
    ASSERT_TRUE(Script_Prepare());
    CompiledScriptEntry entry{};
    entry.name = "Timeline_tl_walk_0";
    entry.event = &MomentCode;
    CompiledGameLink link{};
    // A link with a single compiled function: the CCode made below with index 0 runs MomentCode.
    // Link and entry are locals, so the previous link must be back in place before they go out of
    // scope.
    link.compiledFunctionCount = 1;
    link.compiledFunctions = &entry;
    CompiledGameLink* previous = CompiledGame_CurrentLink();
    CompiledGame_SetCurrentLink(&link);
    const int32_t line = TimeLine_Add();
    auto* event = new CEvent();
    event->SetCode(new CCode(0, 0));
    TimeLine_Data(line)->AddMomentEvent(25, event);
    TimeLine_Data(line)->AddMomentScript(40, script);

    EventState.current = CurrentEventInfo{1, 2, 3};
    // The last argument is the moment's position in the timeline and not its step: 0 is the one at
    // step 25 and 1 the one at step 40.
    PerformTimelineMoment(nullptr, nullptr, line, 0);
    EXPECT_EQ(g_seenType, EVENT_TIMELINE_MOMENT);
    // The step serves as the subtype of the current event.
    EXPECT_EQ(g_seenSubtype, 25);
    EXPECT_EQ(g_seenDepth, 0);  // moments are not counted in the nesting depth
    EXPECT_EQ(EventState.current.objectIndex, 1);
    EXPECT_EQ(EventState.current.eventType, 2);
    // A moment that names a script runs it without arguments (the script's
    // function is the game's).
    CompiledGame_SetCurrentLink(previous);
    PerformTimelineMoment(nullptr, nullptr, line, 1);
    EXPECT_EQ(g_scriptMomentStep, 40);
    CompiledGame_SetCurrentLink(&link);
    // Reset so that the three calls below, none of which may run the code, can be told from the
    // run above.
    g_seenType = -1;
    PerformTimelineMoment(nullptr, nullptr, line, 7);      // no such moment
    PerformTimelineMoment(nullptr, nullptr, line + 1, 0);  // no such timeline
    // Room 0 is a pending change too: the test for one cannot be a test for zero.
    FrameLoop.pendingRoom = 0;
    PerformTimelineMoment(nullptr, nullptr, line, 0);
    FrameLoop.pendingRoom = PENDING_ROOM_NONE;
    EXPECT_EQ(g_seenType, -1);
    // Drops the timeline and its events before the link that their code refers to is replaced.
    TimeLine_Init();
    Script_FreeAll();
    CompiledGame_SetCurrentLink(previous);
}

void ReadsRelative(CInstance* self, CInstance*) {
    Log(GetArgumentRelative() ? "on" : "off", self);
}

TEST_F(EventDispatchTest, RelativeFlagIsClearedWhileAnEventRunsAndRestored) {
    const int obj = game.AddObject("obj_any");
    game.AddEvent(obj, EVENT_STEP, 0, &ReadsRelative);
    ASSERT_TRUE(game.Load());
    CInstance* inst = game.Spawn(obj);
    SetArgumentRelative(1);
    PerformInstanceEvent(inst, inst, EVENT_STEP, 0);
    // The handler saw the flag off, yet the caller finds it on again.
    EXPECT_TRUE(GetArgumentRelative());
    ASSERT_EQ(g_log.size(), 1u);
    EXPECT_EQ(g_log[0].substr(0, 4), "off:");
    // The flag is not a plain truth value: 1 reads as on, but 2 reads as off.
    SetArgumentRelative(2);
    EXPECT_FALSE(GetArgumentRelative());
}

// A pass of one event over many instances keeps the handler it found only
// while nothing could have moved it: the first handler gives the child a
// step event of its own (the next child runs that), an instance of another
// object in between gets its own handler, and a room change asked for by a
// handler stops the rest of the pass. Each handler starts with the relative
// flag clear even when the previous one left it set.
int g_child = -1;
void ParentStepGivesChildItsOwn(CInstance* self, CInstance*) {
    Log(GetArgumentRelative() ? "parent-on" : "parent-off", self);
    // Left on deliberately: the next handler must still start with it off.
    SetArgumentRelative(1);
    CEvent* own = Object_Data(g_child)->GetOrCreateEvent(EVENT_STEP, 0);
    // Code is given once only, so another run of this handler would not replace it. Code 1 is
    // ChildDraw.
    if (!own->HasCode()) own->SetCode(new CCode(1, 0));
}
void OtherStepEndsTheRoom(CInstance* self, CInstance*) {
    Log(GetArgumentRelative() ? "other-on" : "other-off", self);
    // Asks for a room change in the middle of the pass, which must keep the last instance from
    // running.
    FrameLoop.pendingRoom = 3;
}

TEST_F(EventDispatchTest, APassFindsTheHandlerAgainWhenSomethingMovedIt) {
    const int parent = game.AddObject("obj_parent");
    g_child = game.AddObject("obj_child", parent);
    const int other = game.AddObject("obj_other");
    game.AddEvent(parent, EVENT_STEP, 0, &ParentStepGivesChildItsOwn);  // code 0
    game.AddEvent(g_child, EVENT_DRAW, 0, &ChildDraw);                  // code 1
    game.AddEvent(other, EVENT_STEP, 0, &OtherStepEndsTheRoom);         // code 2
    ASSERT_TRUE(game.Load());
    // The order matters: second must run the code that first installs, elsewhere belongs to
    // another object, and last comes after the room change.
    CInstance* first = game.Spawn(g_child);
    CInstance* second = game.Spawn(g_child);
    CInstance* elsewhere = game.Spawn(other);
    CInstance* last = game.Spawn(g_child);
    EventState.current = CurrentEventInfo{99, 98, 97};
    SetArgumentRelative(1);
    RuntimeErrors.flag = true;  // running code clears it, as RunCode does
    {
        // The block ends the pass before the checks below, which expect the state from before it.
        CEventPass pass(EVENT_STEP, 0);
        for (CInstance* i : {first, second, elsewhere, last}) pass.Perform(i, i);
    }
    FrameLoop.pendingRoom = PENDING_ROOM_NONE;
    auto entry = [](const char* what, int object, const CInstance* i) {
        return std::string(what) + ":" + std::to_string(object) + ":" + std::to_string(i->i_id);
    };
    // The object index moves from parent to child between two instances of the same object, which
    // shows the handler was looked up again. There is no entry for last.
    EXPECT_EQ(g_log, (std::vector<std::string>{entry("parent-off", parent, first),
                                               entry("child-draw", g_child, second),
                                               entry("other-off", other, elsewhere)}));
    EXPECT_EQ(EventState.current.objectIndex, 99);
    EXPECT_EQ(EventState.current.eventType, 98);
    EXPECT_EQ(EventState.current.eventSubtype, 97);
    EXPECT_TRUE(GetArgumentRelative());
    EXPECT_FALSE(RuntimeErrors.flag);
    EXPECT_EQ(Event_Depth(), 0);
}

}  // namespace
