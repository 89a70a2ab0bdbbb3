// The event built-ins called through the built-in table as compiled code
// calls them, and their typed forms: handlers found along parent chains, the
// current event object during and after a handler, inherited chains, the
// nesting limit, the filter while a room change is pending, another
// object's handler run for self, and bad event arguments.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "engine/builtins/misc/misc_builtins.h"
#include "engine/builtins/common/typed_forms.h"
#include "engine/run/frame_loop.h"
#include "engine/runtime/instance.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/compiled_calls.h"
#include "engine/script/event.h"
#include "engine/script/event_info.h"
#include "engine/script/object.h"
#include "tests/common/builtin_call.h"
#include "tests/common/error_recording.h"
#include "tests/common/fixture_game.h"

namespace {

// What the handlers saw: "<what>:<event object's name>:<self id>:<other id>".
std::vector<std::string> g_evbLog;
// The results of the built-ins the handlers called, as text.
std::vector<std::string> g_evbResults;
// Handlers call the typed forms instead of the table.
bool g_evbTyped = false;
// How often EvbRunsUser0Again was entered; the recursion test compares it with the nesting limit.
int g_evbRuns = 0;

// A null instance is written as "-", so logging works without a self or other.
std::string EvbId(const CInstance* instance) {
    return instance ? std::to_string(instance->i_id) : "-";
}

// Call this from inside a handler: the object name is taken from the current event, not from self.
// That is how the log tells an inherited handler, which runs under its ancestor's name, from the
// instance's own.
void EvbLog(const std::string& what, CInstance* self, CInstance* other) {
    g_evbLog.push_back(what + ":" + Object_GetName(EventState.current.objectIndex) + ":" +
                       EvbId(self) + ":" + EvbId(other));
}

// A call by table index, as compiled code makes it; the result as text.
std::string EvbCall(const char* name, CInstance* self, CInstance* other,
                    std::vector<RValue> args = {}) {
    // The index is looked up by name on each call, so it stays right after the table has been
    // freed and filled again.
    int32_t index = -1;
    EXPECT_TRUE(FindBuiltinFunction(name, &index)) << name;
    // The pointers lead into `args`, this function's own copy, which must not grow or go away
    // before the call returns.
    std::vector<RValue*> argv;
    for (RValue& a : args) argv.push_back(&a);
    // Starts as a real 5, so that "undefined" in a test shows the call has written the result and
    // not left it alone.
    RValue result = RValue::Real(5);
    CallBuiltinByIndex(self, other, &result, static_cast<int>(argv.size()), index, argv.data());
    return ResultText(result);
}

// The typed form adds nothing to g_evbResults; only the call through the table leaves a line
// there.
void EvbInherited(CInstance* self, CInstance* other) {
    if (g_evbTyped)
        event_inherited_direct(self, other);
    else
        g_evbResults.push_back(EvbCall("event_inherited", self, other));
}

// Takes the user event's number from 0, not the event subtype: 3 here leads to subtype 13.
void EvbUser(CInstance* self, CInstance* other, int32_t n) {
    if (g_evbTyped)
        event_user_direct(self, other, n);
    else
        g_evbResults.push_back(EvbCall("event_user", self, other, {N(n)}));
}

// --- Compiled handlers ---
void EvbLogsEvent(CInstance* self, CInstance* other) {
    // Logs type and subtype as numbers, such as "7/13" for user event 3, because user events start
    // at subtype 10 of type 7.
    EvbLog(std::to_string(EventState.current.eventType) + "/" +
               std::to_string(EventState.current.eventSubtype),
           self, other);
}
// Logs on both sides of the nested event. The "after" line carries this handler's own object only
// if the nested event put the current event back.
void EvbStepRunsUser3(CInstance* self, CInstance* other) {
    EvbLog("step", self, other);
    EvbUser(self, other, 3);
    EvbLog("after", self, other);
}
// Calls upwards before logging, so the log lists the furthest ancestor first and the instance's
// own handler last.
void EvbInheritsFirst(CInstance* self, CInstance* other) {
    EvbInherited(self, other);
    EvbLog("own", self, other);
}
// Has no stop condition of its own; it ends because the engine refuses to nest further. Counting
// comes before the call, so each entry is counted.
void EvbRunsUser0Again(CInstance* self, CInstance* other) {
    ++g_evbRuns;
    EvbUser(self, other, 0);
}

// Order in a test: add the objects and events to `game`, call Load, then spawn instances and
// perform events. The logs and counters are globals, so SetUp clears them for each test.
class EventBuiltins : public RecordErrorsTest {
protected:
    void SetUp() override {
        RecordErrorsTest::SetUp();
        g_evbLog.clear();
        g_evbResults.clear();
        g_evbTyped = false;
        g_evbRuns = 0;
    }
    void TearDown() override {
        // The room-change test leaves a pending room behind after its last case; without this
        // reset the event filter would still be active for the next test.
        FrameLoop.pendingRoom = PENDING_ROOM_NONE;
        FreeBuiltinFunctions();
        RecordErrorsTest::TearDown();
    }
    // Loads the game and registers the family.
    void Load() {
        ASSERT_TRUE(game.Load());
        // Empties the table first, so that the lookups by name see the Misc family alone.
        FreeBuiltinFunctions();
        InitMiscFunctions();
    }
    // "<what>:<object>:<self>:<other>" as the handlers log it.
    static std::string Seen(const std::string& what, const char* object, const CInstance* self,
                            const CInstance* other) {
        return what + ":" + object + ":" + EvbId(self) + ":" + EvbId(other);
    }
    FixtureGame game;
};

using Lines = std::vector<std::string>;

// The user event is looked up from the child and found at the parent. Self and other stay the same
// instances, while the current event's object becomes obj_parent for that handler and obj_child
// again afterwards.
TEST_F(EventBuiltins, UserEventOfTheParentRunsWithTheParentAsEventObject) {
    const int parent = game.AddObject("obj_parent");
    const int child = game.AddObject("obj_child", parent);
    game.AddEvent(parent, EVENT_OTHER, EVENT_OTHER_USER0 + 3, &EvbLogsEvent);
    game.AddEvent(child, EVENT_STEP, EVENT_STEP_NORMAL, &EvbStepRunsUser3);
    Load();
    // The child's own user event 3 has no code: it counts as none.
    Object_Data(child)->GetOrCreateEvent(EVENT_OTHER, EVENT_OTHER_USER0 + 3);
    CInstance* c = game.Spawn(child);
    CInstance* o = game.Spawn(parent);

    for (const bool typed : {false, true}) {
        g_evbTyped = typed;
        g_evbLog.clear();
        PerformInstanceEvent(c, o, EVENT_STEP, EVENT_STEP_NORMAL);
        EXPECT_EQ(g_evbLog,
                  (Lines{Seen("step", "obj_child", c, o), Seen("7/13", "obj_parent", c, o),
                         Seen("after", "obj_child", c, o)}))
            << "typed " << typed;
    }
    // The results are not cleared between the rounds: the single entry comes from the table round,
    // and the typed round adds none.
    EXPECT_EQ(g_evbResults, Lines{"undefined"});
    EXPECT_EQ(Reported(), "");
}

TEST_F(EventBuiltins, InheritedWithoutAParentRunsNothing) {
    const int alone = game.AddObject("obj_alone");
    game.AddEvent(alone, EVENT_STEP, EVENT_STEP_NORMAL, &EvbInheritsFirst);
    Load();
    CInstance* a = game.Spawn(alone);

    // No parent, then a parent index that names no object.
    for (const int32_t parentIndex : {-1, 42}) {
        Object_Data(alone)->m_ParentIndex = parentIndex;
        // The parent index was written directly into the object, past the loading code, so the
        // engine has to be told that handlers may now resolve differently.
        Object_HandlersChanged();
        for (const bool typed : {false, true}) {
            g_evbTyped = typed;
            g_evbLog.clear();
            PerformInstanceEvent(a, a, EVENT_STEP, EVENT_STEP_NORMAL);
            EXPECT_EQ(g_evbLog, Lines{Seen("own", "obj_alone", a, a)})
                << "parent " << parentIndex << " typed " << typed;
        }
    }
    EXPECT_EQ(Reported(), "");
    // The depth must be back at zero, also where the inherited call found nothing to run.
    EXPECT_EQ(Event_Depth(), 0);
}

TEST_F(EventBuiltins, InheritedChainRunsTheGrandparentFirst) {
    const int grand = game.AddObject("obj_grand");
    const int parent = game.AddObject("obj_parent", grand);
    const int child = game.AddObject("obj_child", parent);
    // The middle of this chain has no create event of its own.
    const int top = game.AddObject("obj_top");
    const int middle = game.AddObject("obj_middle", top);
    const int leaf = game.AddObject("obj_leaf", middle);
    for (const int object : {grand, parent, child, top, leaf})
        game.AddEvent(object, EVENT_CREATE, 0, &EvbInheritsFirst);
    Load();
    CInstance* c = game.Spawn(child);
    CInstance* l = game.Spawn(leaf);

    for (const bool typed : {false, true}) {
        g_evbTyped = typed;
        g_evbLog.clear();
        // A marker that neither event below uses. The checks after them find it again only if each
        // event restored what was current before it.
        EventState.current = CurrentEventInfo{top, EVENT_DRAW, 0};
        PerformInstanceEvent(c, l, EVENT_CREATE, 0);
        // The handler found from obj_middle is obj_top's, and runs as obj_top:
        // its own inherited call goes no further up.
        PerformInstanceEvent(l, c, EVENT_CREATE, 0);
        // Five lines for five handlers: obj_middle has none and does not appear. Self remains the
        // instance the event was performed on, all the way up each chain.
        EXPECT_EQ(g_evbLog, (Lines{Seen("own", "obj_grand", c, l), Seen("own", "obj_parent", c, l),
                                   Seen("own", "obj_child", c, l), Seen("own", "obj_top", l, c),
                                   Seen("own", "obj_leaf", l, c)}))
            << "typed " << typed;
        EXPECT_EQ(EventState.current.objectIndex, top);
        EXPECT_EQ(EventState.current.eventType, EVENT_DRAW);
    }
    EXPECT_EQ(Reported(), "");
}

// The first call comes from outside any event, so the handler is entered 32 times and the call
// made by the 32nd entry is the one refused.
TEST_F(EventBuiltins, SelfPerformingUserEventStopsAfter32Levels) {
    const int loop = game.AddObject("obj_loop");
    game.AddEvent(loop, EVENT_OTHER, EVENT_OTHER_USER0, &EvbRunsUser0Again);
    Load();
    CInstance* inst = game.Spawn(loop);

    for (const bool typed : {false, true}) {
        g_evbTyped = typed;
        g_evbRuns = 0;
        // Each round must report the error once, so the message of the round before has to go
        // first.
        RuntimeError_ClearRecorded();
        EventState.current = CurrentEventInfo{5, 6, 7};
        EvbUser(inst, inst, 0);
        EXPECT_EQ(g_evbRuns, 32) << "typed " << typed;
        // A single message, although 32 nested calls unwind after the refusal.
        EXPECT_EQ(Reported(),
                  "FATAL PerformEvent recursion depth failure - check for infinite loops, check "
                  "objects for parenting");
        // The refusal must leave no trace: the depth returns to zero and the made-up event 5, 6, 7
        // set above is current again.
        EXPECT_EQ(Event_Depth(), 0);
        EXPECT_EQ(EventState.current.objectIndex, 5);
    }
}

// With a room pending, clean-up runs in every case. User event 0 and pre-create run if the
// instance or its room is persistent, and the step event does not run at all.
TEST_F(EventBuiltins, PendingRoomChangeLetsOnlyUserEventsOfPersistentOnesRun) {
    const int obj = game.AddObject("obj_any");
    game.AddEvent(obj, EVENT_STEP, EVENT_STEP_NORMAL, &EvbLogsEvent);
    game.AddEvent(obj, EVENT_OTHER, EVENT_OTHER_USER0, &EvbLogsEvent);
    game.AddEvent(obj, EVENT_CLEANUP, 0, &EvbLogsEvent);
    game.AddEvent(obj, EVENT_PRECREATE, 0, &EvbLogsEvent);
    Load();
    CInstance* inst = game.Spawn(obj);

    struct Case {
        // Either no change, a room index such as 3, or the end of the game, which filters just as
        // a room change does.
        int32_t pending;
        bool instancePersistent;
        bool roomPersistent;
        Lines runs;  // of: step, user 0, clean-up, step of the object, pre-create
    };
    const Case cases[] = {
        {PENDING_ROOM_NONE, false, false, {"3/0", "7/10", "12/0", "3/0", "14/0"}},
        {3, false, false, {"12/0"}},
        {3, true, false, {"7/10", "12/0", "14/0"}},
        {PENDING_ROOM_END_GAME, false, true, {"7/10", "12/0", "14/0"}},
    };
    for (const Case& c : cases) {
        FrameLoop.pendingRoom = c.pending;
        inst->i_persistent = c.instancePersistent;
        game.room.m_persistent = c.roomPersistent;
        g_evbLog.clear();
        Lines results;
        results.push_back(EvbCall("event_perform", inst, inst, {N(3), N(0)}));
        results.push_back(EvbCall("event_user", inst, inst, {N(0)}));
        results.push_back(EvbCall("event_perform", inst, inst, {N(12), N(0)}));
        // The same step event by way of the object. It must be filtered too, so "3/0" shows up
        // twice with no room pending and otherwise not at all.
        results.push_back(EvbCall("event_perform_object", inst, inst, {N(obj), N(3), N(0)}));
        results.push_back(EvbCall("event_perform", inst, inst, {N(14), N(0)}));
        Lines ran;
        // Keeps the text before the first colon, that is "type/subtype", and drops the object and
        // the ids.
        for (const std::string& line : g_evbLog) ran.push_back(line.substr(0, line.find(':')));
        EXPECT_EQ(ran, c.runs) << "pending " << c.pending << " persistent " << c.instancePersistent
                               << c.roomPersistent;
        // A filtered event gives the same result as one that ran, and reports no error; the caller
        // cannot tell them apart.
        EXPECT_EQ(results, Lines(5, "undefined"));
    }
    EXPECT_EQ(Reported(), "");
}

// Self is an obj_caller instance with no create event of its own. The handler still runs as
// obj_maker, and the caller's current event is back afterwards.
TEST_F(EventBuiltins, PerformObjectRunsAnotherObjectsCreateForSelf) {
    const int caller = game.AddObject("obj_caller");
    const int maker = game.AddObject("obj_maker");
    game.AddEvent(maker, EVENT_CREATE, 0, &EvbLogsEvent);
    Load();
    CInstance* self = game.Spawn(caller);
    CInstance* other = game.Spawn(caller);
    EventState.current = CurrentEventInfo{caller, EVENT_STEP, 0};

    EXPECT_EQ(EvbCall("event_perform_object", self, other, {N(maker), N(0), N(0)}), "undefined");
    EXPECT_EQ(g_evbLog, Lines{Seen("0/0", "obj_maker", self, other)});
    EXPECT_EQ(EventState.current.objectIndex, caller);
    // An object that does not exist has no events to check the arguments against.
    EvbCall("event_perform_object", self, other, {N(77), N(15), N(0)});
    EvbCall("event_perform_object", self, other, {N(-1), N(0), N(-1)});
    EXPECT_EQ(Reported(), "");
    // The same type 15 that passed silently for object 77 is an error here, because obj_maker
    // exists and its events can be checked.
    EvbCall("event_perform_object", self, other, {N(maker), N(15), N(0)});
    EXPECT_EQ(Reported(), "FATAL Invalid event argument");
    EXPECT_EQ(g_evbLog.size(), 1u);
}

// Type 14 is accepted elsewhere in these tests and 15 is one too many. A negative subtype is an
// error, while one that is too high simply finds no handler.
TEST_F(EventBuiltins, BadEventArgumentsAreErrorsAndFarNumbersFindNothing) {
    const int obj = game.AddObject("obj_any");
    game.AddEvent(obj, EVENT_OTHER, EVENT_OTHER_USER0 + 15, &EvbLogsEvent);
    Load();
    CInstance* inst = game.Spawn(obj);

    EvbCall("event_perform", inst, inst, {N(15), N(0)});
    EvbCall("event_perform", inst, inst, {N(7), N(-1)});
    // User event -11 becomes subtype 10 - 11 = -1, the same error as the negative subtype above.
    EvbCall("event_user", inst, inst, {N(-11)});
    EXPECT_EQ(Reported(),
              "FATAL Invalid event argument|FATAL Invalid event argument|FATAL Invalid event "
              "argument");
    RuntimeError_ClearRecorded();

    // Numbers past the object's table, also one past the int32 range.
    EvbCall("event_perform", inst, inst, {N(7), N(200)});
    EvbCall("event_user", inst, inst, {N(16)});
    // INT_MAX plus the offset of 10 does not fit an int32. Wrapped round, it would be negative and
    // reported as a bad argument; it has to count as a high number that finds nothing. The typed
    // form below must do the same.
    EvbCall("event_user", inst, inst, {N(INT_MAX)});
    event_user_direct(inst, inst, INT_MAX);
    EXPECT_EQ(Reported(), "");
    EXPECT_TRUE(g_evbLog.empty());
    // The highest user event, 15, is subtype 25 and does run, which shows that the empty log above
    // was not due to a missing handler.
    EvbCall("event_user", inst, inst, {N(15)});
    EXPECT_EQ(g_evbLog, Lines{Seen("7/25", "obj_any", inst, inst)});
    // The handler runs with the caller's other.
    CInstance* other = game.Spawn(obj);
    EvbCall("event_perform", inst, other, {N(7), N(25)});
    EXPECT_EQ(g_evbLog.back(), Seen("7/25", "obj_any", inst, other));
}

}  // namespace
