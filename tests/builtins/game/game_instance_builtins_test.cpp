// The Game family's instance built-ins called through the table, as compiled
// code calls them, on the fixture game's room: the events each one runs and
// in which order, what destruction spares, copies, changes, the errors, and
// the typed forms.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/builtins/common/typed_forms.h"
#include "engine/builtins/game/game_builtins.h"
#include "engine/data/options.h"
#include "engine/data/sprite.h"
#include "engine/data/sprite_table.h"
#include "engine/room/room.h"
#include "engine/room/room_table.h"
#include "engine/room/run_rooms.h"
#include "engine/run/main_tick.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/runtime_error.h"
#include "engine/runtime/script_objects.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/event_info.h"
#include "engine/script/object.h"
#include "tests/common/builtin_call.h"
#include "tests/common/error_recording.h"
#include "tests/common/fixture_game.h"

namespace {

using GameLines = std::vector<std::string>;

// The fixture's objects by index: nothing is ever made of object 0.
enum : int {
    // The values must equal the order of the AddObject calls in SetUp, since they serve both as
    // parents and events are registered and as arguments to the built-ins.
    kGameUnused = 0,
    kGameA = 1,
    kGameB = 2,
    kGameChild = 3,  // a child of obj_a without events of its own
    kGameSelfish = 4,
    kGameChanger = 5,  // changes into obj_b from its own destroy event
};

// Lets an event be logged even when it gets no self or other; a null then shows up as "none" in a
// failed comparison.
std::string GameId(const CInstance* instance) {
    return instance ? std::to_string(instance->i_id) : "none";
}

// A compiled event of obj_a or obj_b: "<object>.<event> <self> <other>".
template <int Object, int Event>
void GameLogEvent(CInstance* self, CInstance* other) {
    // Event is an index into this table, not one of the EVENT_ constants. AddLoggedEvents pairs
    // the two, so the order here and the numbers there must change together.
    static const char* const kEvents[] = {"precreate", "create", "destroy", "cleanup"};
    // The prefix comes from the object the event was registered for, not from the running
    // instance. An obj_child instance running an inherited event therefore logs "a." with its own
    // id.
    EventLog_Add(std::string(Object == kGameA ? "a." : "b.") + kEvents[Event] + " " + GameId(self) +
                 " " + GameId(other));
}

// The handler receives only self and other, so it cannot tell which event it runs for. Each pair
// of object and event gets an instantiation of its own that carries the answer.
template <int Object>
void AddLoggedEvents(FixtureGame& g) {
    g.AddEvent(Object, EVENT_PRECREATE, 0, GameLogEvent<Object, 0>);
    g.AddEvent(Object, EVENT_CREATE, 0, GameLogEvent<Object, 1>);
    g.AddEvent(Object, EVENT_DESTROY, 0, GameLogEvent<Object, 2>);
    g.AddEvent(Object, EVENT_CLEANUP, 0, GameLogEvent<Object, 3>);
}

// Tests make their subjects through Make, call a built-in, and compare the shared event log, the
// instances and the recorded errors. The log, the options, the counter of destroyed instances and
// the last id are global, so SetUp resets them for each test.
class GameInstanceBuiltins : public RecordErrorsTest {
protected:
    // The game is described completely, with objects and events, before Load. The built-in table
    // and the sprite follow, and the counter and the last id are set at the end so that the tests
    // can compare exact values.
    void SetUp() override {
        RecordErrorsTest::SetUp();
        Options_ResetAll();
        EventLog().clear();
        game.AddObject("obj_unused");
        game.AddObject("obj_a");
        game.AddObject("obj_b");
        game.AddObject("obj_child", kGameA);
        game.AddObject("obj_selfish");
        game.AddObject("obj_changer");
        AddLoggedEvents<kGameA>(game);
        AddLoggedEvents<kGameB>(game);
        // Destroying itself again from its own destroy and clean-up events,
        // by both roads.
        game.On(kGameSelfish, EVENT_DESTROY, 0, "selfish.destroy", [](CInstance* self) {
            // If a request made during the instance's own destruction were carried out, this event
            // would start itself again without end. The log then holds one line instead of the
            // single expected pair.
            CallBuiltinAs(self, self, "instance_destroy");
            CallBuiltinAs(self, self, "instance_destroy", {N(self->i_id), N(0)});
        });
        game.On(kGameSelfish, EVENT_CLEANUP, 0, "selfish.cleanup", [](CInstance* self) {
            CallBuiltinAs(self, self, "instance_destroy");
            // Here the target is -1, the caller itself, where the destroy event names the same
            // instance by its id. Both ways of naming it have to be ignored.
            CallBuiltinAs(self, self, "instance_destroy", {N(-1), N(0)});
        });
        game.On(kGameChanger, EVENT_DESTROY, 0, "changer.destroy", [](CInstance* self) {
            // The change sets i_objindex to kGameB, so the condition keeps the handler from asking
            // for the same change again.
            if (self->i_objindex == kGameChanger)
                CallBuiltinAs(self, self, "instance_change", {N(kGameB), N(1)});
        });
        std::string error;
        ASSERT_TRUE(game.Load(&error)) << error;
        // Clearing first leaves the table with just what InitGameFunctions registers, whatever an
        // earlier test put there.
        FreeBuiltinFunctions();
        InitGameFunctions();
        sprite = Sprite_AddNew();
        CSprite* s = Sprite_Data(sprite);
        s->m_width = s->m_height = 16;
        // The box is inclusive: 0 to 15 covers the 16 pixels of the width and the height.
        s->m_bbox = {0, 0, 15, 15};
        s->m_numb = 1;
        RunRooms.destroyedInstances = 0;
        // Made instances get ids from 100000 on, as after a data file's rooms.
        Room_SetLastInstanceId(INSTANCE_ID_FIRST);
    }
    // The game is reset before the base class tears down, the reverse of the order in SetUp.
    void TearDown() override {
        EventLog().clear();
        Options_ResetAll();
        game.Reset();
        RecordErrorsTest::TearDown();
    }

    // An instance made by instance_create, with the 16 x 16 box sprite at its
    // top left; its events are not logged.
    CInstance* Make(int object, float x = 0, float y = 0) {
        // Creation goes through the built-in under test, so the create events do run; the log is
        // cleared afterwards. A test that calls Make halfway also loses the lines logged before
        // it, and must check them first.
        const RValue id =
            CallBuiltinAs(nullptr, nullptr, "instance_create", {N(x), N(y), N(object)});
        CInstance* instance = Instance_FindById(static_cast<int32_t>(id.val));
        // The lookup yields null if creation failed, and the caller gets that null. The sprite is
        // set after the create events, so those events run without it.
        if (instance) instance->SetSpriteIndex(sprite);
        EventLog().clear();
        return instance;
    }
    // The full reports of the errors raised, joined by "|".
    static std::string Reports() {
        std::string all;
        // These are the complete reports, including ones that are not fatal. Errors() stays empty
        // after such reports, so tests of non-fatal messages have to search here.
        for (const std::string& r : RuntimeError_RecordedReports())
            all += (all.empty() ? "" : "|") + r;
        return all;
    }

    FixtureGame game;
    // Set by SetUp; -1 until a sprite has been added.
    int32_t sprite = -1;
};

// The subject is a fresh obj_a instance in each case. Creation events get the new instance as self
// and other, not the caller: the subject makes the call, yet the log shows "+ +". A null other
// passed by the caller does not reach the destroy events either, which show "$ $".
TEST_F(GameInstanceBuiltins, EventsRunInOrderWithTheInstanceAsSelfAndOther) {
    struct Case {
        const char* what;
        std::function<void(CInstance* subject)> call;
        // "$" stands for the subject's id, "+" for the next id made.
        GameLines expected;
    };
    // A copy with events runs the pre-create and create events of the copy and no event of the
    // source. A change with events runs the old object's destroy and clean-up events before the
    // new object's pre-create and create events, all on the same instance.
    const Case cases[] = {
        {"instance_create",
         [](CInstance* s) {
             CallBuiltinAs(s, nullptr, "instance_create", {N(5), N(6), N(kGameA)});
         },
         {"a.precreate + +", "a.create + +"}},
        {"instance_create_depth",
         [](CInstance* s) {
             CallBuiltinAs(s, s, "instance_create_depth", {N(5), N(6), N(10.7), N(kGameB)});
         },
         {"b.precreate + +", "b.create + +"}},
        {"instance_copy with events",
         [](CInstance* s) { CallBuiltinAs(s, s, "instance_copy", {N(1)}); },
         {"a.precreate + +", "a.create + +"}},
        {"instance_copy without",
         [](CInstance* s) { CallBuiltinAs(s, s, "instance_copy", {N(0)}); },
         {}},
        {"instance_destroy of self",
         [](CInstance* s) { CallBuiltinAs(s, nullptr, "instance_destroy"); },
         {"a.destroy $ $", "a.cleanup $ $"}},
        {"instance_destroy of an id without the event",
         [](CInstance* s) {
             CallBuiltinAs(nullptr, nullptr, "instance_destroy", {N(s->i_id), N(0)});
         },
         {"a.cleanup $ $"}},
        {"instance_change with events",
         [](CInstance* s) {
             CallBuiltinAs(s, nullptr, "instance_change", {N(kGameB), N(1)});
         },
         {"a.destroy $ $", "a.cleanup $ $", "b.precreate $ $", "b.create $ $"}},
        {"instance_change without",
         [](CInstance* s) {
             CallBuiltinAs(s, nullptr, "instance_change", {N(kGameB), N(0)});
         },
         {}},
        {"position_destroy",
         [](CInstance*) {
             // Make puts the subject at (0, 0), so its box of 0 to 15 covers the point (8, 8).
             CallBuiltinAs(nullptr, nullptr, "position_destroy", {N(8), N(8)});
         },
         {"a.destroy $ $", "a.cleanup $ $"}},
        {"position_change with events",
         [](CInstance*) {
             CallBuiltinAs(nullptr, nullptr, "position_change", {N(8), N(8), N(kGameB), N(1)});
         },
         {"a.destroy $ $", "a.cleanup $ $", "b.precreate $ $", "b.create $ $"}},
    };
    for (const Case& c : cases) {
        CInstance* subject = Make(kGameA);
        ASSERT_NE(subject, nullptr);
        c.call(subject);
        GameLines expected;
        for (std::string line : c.expected) {
            // Each marker is replaced until none is left; this ends because the inserted id holds
            // only digits. The subject is the last instance made before the call, so the next one
            // gets its id plus one, which is what "+" becomes.
            for (size_t at; (at = line.find('$')) != std::string::npos;)
                line.replace(at, 1, std::to_string(subject->i_id));
            for (size_t at; (at = line.find('+')) != std::string::npos;)
                line.replace(at, 1, std::to_string(subject->i_id + 1));
            expected.push_back(line);
        }
        // The whole log is compared, so an extra event fails the case as much as a missing one or
        // a wrong order.
        EXPECT_EQ(EventLog(), expected) << c.what;
        // Everything out of the way of the next case's point.
        for (CInstance* i = RunRooms.current->m_ActiveFirst; i; i = i->i_roomnext)
            i->SetPosition(500, 500);
    }
    EXPECT_EQ(Errors(), "");
}

// The flag tells whether the create event has run. A copy without events must not take it over
// from its source, which has it set; a copy with events and the typed create both end with it set.
TEST_F(GameInstanceBuiltins, CreatedFlagFollowsTheCreateEvent) {
    CInstance* made = Make(kGameA);
    EXPECT_TRUE(made->i_created);
    const RValue copy = CallBuiltinAs(made, made, "instance_copy", {N(0)});
    EXPECT_FALSE(Instance_FindById(static_cast<int32_t>(copy.val))->i_created);
    const RValue copied = CallBuiltinAs(made, made, "instance_copy", {N(1)});
    EXPECT_TRUE(Instance_FindById(static_cast<int32_t>(copied.val))->i_created);
    EXPECT_TRUE(Instance_FindById(instance_create_direct(kGameB, 0, 0))->i_created);
}

// Each destruction logs one line per event and counts once, although the handlers ask for two more
// destructions each time. The instance may still be read afterwards, because destruction marks it
// and leaves its removal to a later sweep.
TEST_F(GameInstanceBuiltins, DestroyInsideItsOwnDestroyOrCleanUpEventDoesNothing) {
    CInstance* selfish = Make(kGameSelfish);
    CallBuiltinAs(nullptr, nullptr, "instance_destroy", {N(selfish->i_id)});
    const std::string id = std::to_string(selfish->i_id);
    EXPECT_EQ(EventLog(), (GameLines{"selfish.destroy " + id, "selfish.cleanup " + id}));
    EXPECT_TRUE(selfish->i_marked);
    EXPECT_EQ(RunRooms.destroyedInstances, 1);

    // The road without the destroy event: its clean-up event's own requests
    // do nothing either.
    CInstance* second = Make(kGameSelfish);
    CallBuiltinAs(nullptr, nullptr, "instance_destroy", {N(second->i_id), N(0)});
    EXPECT_EQ(EventLog(), (GameLines{"selfish.cleanup " + std::to_string(second->i_id)}));
    EXPECT_EQ(RunRooms.destroyedInstances, 2);
}

// A change with events asked for from the instance's own destroy event runs
// no destroy or clean-up event of its own (the destruction has begun); its
// create events do run, and the destruction goes on as the new object.
TEST_F(GameInstanceBuiltins, AChangeFromItsOwnDestroyEventRunsOnlyTheCreateEvents) {
    // The log starts with the changer's own destroy line and ends with obj_b's clean-up: the
    // object is looked up anew for the second event. No "b.destroy" appears, since the destroy
    // step is already under way when the change happens.
    CInstance* changer = Make(kGameChanger);
    CallBuiltinAs(nullptr, nullptr, "instance_destroy", {N(changer->i_id)});
    const std::string id = GameId(changer);
    EXPECT_EQ(EventLog(), (GameLines{"changer.destroy " + id, "b.precreate " + id + " " + id,
                                     "b.create " + id + " " + id, "b.cleanup " + id + " " + id}));
    EXPECT_EQ(changer->i_objindex, kGameB);
    EXPECT_TRUE(changer->i_marked);
}

// position_destroy and position_change test the point against the mask of a
// precise sprite, not against its bounding box.
TEST_F(GameInstanceBuiltins, AtAPointOnlyWhatTheMaskCoversIsDestroyedOrChanged) {
    // 16 x 16, solid in its left half only.
    const int32_t half = Sprite_AddNew();
    CSprite* s = Sprite_Data(half);
    s->m_width = s->m_height = 16;
    s->m_bbox = {0, 0, 15, 15};
    s->m_numb = 1;
    // This selects the test against the mask. The box above still covers the full 16 pixels, which
    // is what makes the two tests give different answers at x = 12.
    s->m_precise = true;
    CMask mask(16 * 16, 0);
    // One byte per pixel, row by row. The point (12, 5) is byte 5 * 16 + 12 = 92, which stays 0,
    // and (3, 5) is byte 83, which becomes 1.
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 8; ++x) mask[static_cast<size_t>(y) * 16 + x] = 1;
    s->m_masks.push_back(std::move(mask));
    // The mask is supplied by hand, so the flag says that it is already there.
    s->m_masksBuilt = true;
    CInstance* a = Make(kGameA);
    a->SetSpriteIndex(half);

    // (12, 5) lies in the box, outside the mask.
    CallBuiltinAs(nullptr, nullptr, "position_change", {N(12), N(5), N(kGameB), N(0)});
    // The destroy is tried at the same point as the change. Had it hit, a would be marked and its
    // destroy and clean-up lines would be in the log.
    CallBuiltinAs(nullptr, nullptr, "position_destroy", {N(12), N(5)});
    EXPECT_EQ(a->i_objindex, kGameA);
    EXPECT_FALSE(a->i_marked);
    EXPECT_EQ(EventLog(), GameLines{});
    CallBuiltinAs(nullptr, nullptr, "position_change", {N(3), N(5), N(kGameB), N(0)});
    EXPECT_EQ(a->i_objindex, kGameB);
    // obj_b has no sprite of its own.
    a->SetSpriteIndex(half);
    CallBuiltinAs(nullptr, nullptr, "position_destroy", {N(12), N(5)});
    EXPECT_FALSE(a->i_marked);
    CallBuiltinAs(nullptr, nullptr, "position_destroy", {N(3), N(5)});
    EXPECT_TRUE(a->i_marked);
}

// Five instances cover the combinations: a1 and child1 are active, a2 and child2 deactivated, and
// b belongs to an unrelated object. Destroying obj_a must take the first two alone.
TEST_F(GameInstanceBuiltins, DestroyOfAnObjectTakesDescendantsAndSparesDeactivated) {
    CInstance* a1 = Make(kGameA);
    CInstance* a2 = Make(kGameA);
    CInstance* child1 = Make(kGameChild);
    CInstance* child2 = Make(kGameChild);
    CInstance* b = Make(kGameB);
    // Deactivated this step (still on the active list) and in an earlier one
    // (moved to the inactive list).
    child2->SetDeactivated(true);
    // This files child2 into the inactive list. It has to run before a2 is deactivated, or a2
    // would be moved as well and the case of a deactivated instance on the active list would be
    // lost.
    RunRooms.current->ReactivateInstances();
    a2->SetDeactivated(true);

    CallBuiltinAs(nullptr, nullptr, "instance_destroy", {N(kGameA)});
    EXPECT_TRUE(a1->i_marked);
    EXPECT_TRUE(child1->i_marked);
    EXPECT_FALSE(a2->i_marked);
    EXPECT_FALSE(child2->i_marked);
    EXPECT_FALSE(b->i_marked);
    // The child inherits obj_a's events; the iteration visits the collection
    // in reverse.
    EXPECT_EQ(EventLog(), (GameLines{"a.destroy " + GameId(child1) + " " + GameId(child1),
                                     "a.cleanup " + GameId(child1) + " " + GameId(child1),
                                     "a.destroy " + GameId(a1) + " " + GameId(a1),
                                     "a.cleanup " + GameId(a1) + " " + GameId(a1)}));
    // Two were destroyed, a1 and child1; the skipped ones are not counted.
    EXPECT_EQ(RunRooms.destroyedInstances, 2);

    // Gone from the queries at once, although still listed until the sweep.
    EXPECT_FALSE(instance_exists_direct(nullptr, nullptr, kGameA));
    // The queries use the same special targets as the built-ins: -1 is self, -2 is other and -3 is
    // every instance.
    EXPECT_FALSE(instance_exists_direct(nullptr, nullptr, a1->i_id));
    EXPECT_FALSE(instance_exists_direct(a1, nullptr, -1));
    EXPECT_TRUE(instance_exists_direct(nullptr, b, -2));
    EXPECT_TRUE(instance_exists_direct(nullptr, nullptr, -3));
    EXPECT_EQ(instance_number_direct(nullptr, nullptr, kGameA), 0);
    // Of the five instances two are destroyed and two deactivated, which leaves b.
    EXPECT_EQ(instance_number_direct(nullptr, nullptr, -3), 1);
    EXPECT_EQ(instance_number_direct(a1, b, -1), 0);
    EXPECT_EQ(instance_number_direct(a1, b, -2), 1);
    // A deactivated target is left alone too.
    EventLog().clear();
    // With no self and no values there is nothing to destroy, and the call has to return quietly.
    instance_destroy_direct(nullptr, nullptr, 0, nullptr);
    CallBuiltinAs(nullptr, nullptr, "instance_destroy", {N(a2->i_id)});
    // Here the deactivated instance is the caller itself, so neither naming it by id nor
    // destroying self gets past the flag.
    CallBuiltinAs(a2, nullptr, "instance_destroy");
    EXPECT_EQ(EventLog(), GameLines{});
    EXPECT_FALSE(a2->i_marked);
}

TEST_F(GameInstanceBuiltins, CopyWithoutEventsTakesStateAndVariablesUnderANewId) {
    CInstance* source = Make(kGameA, 30, 40);
    // A second instance takes the id after the source's, so the copy gets the source's id plus
    // two. This shows that the new id comes from the running counter and not from the source.
    Make(kGameA);
    source->SetAlarm(2, 9);
    *source->GetOrCreateVarByName("hp") = RValue::Real(42);
    // Writing the field directly leaves the source where it is in the list; the copy takes over
    // the value -5 and is queued for filing on its own.
    source->i_depth = -5;  // set as the depth variable does: filed later

    const RValue id = CallBuiltinAs(source, source, "instance_copy", {N(0)});
    ASSERT_EQ(id.Kind(), VALUE_REAL);
    CInstance* copy = Instance_FindById(static_cast<int32_t>(id.val));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, source);
    // The source has id n and the other instance n + 1, so the copy gets n + 2.
    EXPECT_EQ(copy->i_id, source->i_id + 2);
    EXPECT_EQ(copy->i_objindex, kGameA);
    EXPECT_EQ(copy->i_x, 30.0f);
    EXPECT_EQ(copy->i_y, 40.0f);
    EXPECT_EQ(copy->GetAlarm(2), 9);
    EXPECT_EQ(copy->FindVarByName("hp")->val, 42.0);
    EXPECT_EQ(EventLog(), GameLines{});
    // The copied depth is filed by the next list update: it goes to the head.
    EXPECT_TRUE(Instances.depthChangeQueue->Contains(copy));
    // Until the queue is applied the copy's place in the list does not match its depth. Afterwards
    // it leads, because lower depths come first and the others were not given a negative one.
    EXPECT_NE(RunRooms.current->m_ActiveFirst, copy);
    ApplyDepthChanges();
    EXPECT_EQ(RunRooms.current->m_ActiveFirst, copy);
}

// The depth is cut towards zero: 10.7 becomes 10 and -3.9 becomes -3, where rounding down would
// give -4. The index counts from the head of the active list, so the instance at -3 is number 0
// although it was made second.
TEST_F(GameInstanceBuiltins, DepthIsTruncatedAndIdGetWalksTheListFromItsHead) {
    const RValue deep =
        CallBuiltinAs(nullptr, nullptr, "instance_create_depth", {N(0), N(0), N(10.7), N(kGameA)});
    const RValue front =
        CallBuiltinAs(nullptr, nullptr, "instance_create_depth", {N(0), N(0), N(-3.9), N(kGameB)});
    EXPECT_EQ(Instance_FindById(static_cast<int32_t>(deep.val))->i_depth, 10.0f);
    EXPECT_EQ(Instance_FindById(static_cast<int32_t>(front.val))->i_depth, -3.0f);
    const auto idGet = [](double n) {
        return CallBuiltinAs(nullptr, nullptr, "instance_id_get", {N(n)}).val;
    };
    EXPECT_EQ(idGet(0), front.val);
    EXPECT_EQ(idGet(1), deep.val);
    // An index below zero or past the last instance answers -4 rather than raising an error.
    EXPECT_EQ(idGet(-1), -4);
    EXPECT_EQ(idGet(2), -4);
}

// Asking for the object the instance already has must run no event and queue nothing. The second
// change shows the contrast: it queues the instance even though events are turned off.
TEST_F(GameInstanceBuiltins, ChangeIntoItsOwnObjectDoesNothingEvenWithEvents) {
    CInstance* a = Make(kGameA);
    CallBuiltinAs(a, nullptr, "instance_change", {N(kGameA), N(1)});
    EXPECT_EQ(EventLog(), GameLines{});
    EXPECT_FALSE(Instances.objectChangeQueue->Contains(a));
    CallBuiltinAs(a, nullptr, "instance_change", {N(kGameB), N(0)});
    EXPECT_EQ(a->i_objindex, kGameB);
    EXPECT_TRUE(Instances.objectChangeQueue->Contains(a));
}

TEST_F(GameInstanceBuiltins, MissingObjectsSpritesAndLayersAreReported) {
    CInstance* a = Make(kGameA);
    // Calls a creating built-in without a caller and returns its answer as text, so that the
    // numbers -1 and -4 and other kinds of value can be compared alike.
    const auto create = [](const char* name, std::vector<RValue> args) {
        return ResultText(CallBuiltinAs(nullptr, nullptr, name, std::move(args)));
    };
    // The answer for a missing object differs by function: instance_create and
    // instance_create_depth give -1, instance_create_layer gives -4.
    EXPECT_EQ(create("instance_create", {N(0), N(0), N(99)}), "-1");
    EXPECT_EQ(create("instance_create_depth", {N(0), N(0), N(0), N(-2)}), "-1");
    EXPECT_EQ(create("instance_create_layer", {N(0), N(0), N(0), N(99)}), "-4");
    EXPECT_EQ(instance_create_direct(99, 0, 0), -1);
    EXPECT_EQ(ResultText(CallBuiltinAs(a, nullptr, "instance_change", {N(99), N(1)})), "undefined");
    EXPECT_EQ(ResultText(CallBuiltinAs(a, nullptr, "instance_sprite", {N(99)})), "undefined");
    // The instance a covers the point (8, 8), so there is something to change and the missing
    // object 77 is reported.
    CallBuiltinAs(nullptr, nullptr, "position_change", {N(8), N(8), N(77), N(1)});
    // Taken before the layer calls below, because the last of them raises a fatal error and the
    // search for "FATAL" has to cover the earlier reports alone.
    const std::string reports = Reports();
    for (const char* message : {"Creating instance for non-existing object: 99",
                                "Creating instance for non-existing object: -2",
                                "Asking to change into non-existing object: 99",
                                "Setting instance to non-existing sprite: 99",
                                "Asking to change into non-existing object: 77"})
        EXPECT_NE(reports.find(message), std::string::npos) << message;
    EXPECT_EQ(reports.find("FATAL"), std::string::npos);
    // A refused request leaves the instance as it was, with its object and sprite, and runs no
    // event, although events were asked for.
    EXPECT_EQ(a->i_objindex, kGameA);
    EXPECT_EQ(a->i_spriteindex, sprite);
    EXPECT_EQ(EventLog(), GameLines{});

    // The rooms here have no layers: an id is logged, a name is fatal.
    std::string log = Logged([&] {
        EXPECT_EQ(create("instance_create_layer", {N(0), N(0), N(5), N(kGameA)}), "-4");
    });
    EXPECT_NE(log.find("Specified layer does not exist\n"), std::string::npos);
    // Still empty after the reports above and the logged layer id, so the next check can compare
    // the whole text with a single message.
    EXPECT_EQ(Errors(), "");
    EXPECT_EQ(create("instance_create_layer", {N(0), N(0), S("Missing"), N(kGameA)}), "-4");
    EXPECT_EQ(Errors(), "instance_create_layer :: specified layer \"Missing\" does not exist");
}

TEST_F(GameInstanceBuiltins, ScriptObjectModeYieldsObjectValuesFromCreationOnly) {
    ScriptObjects.on = true;
    const RValue made = CallBuiltinAs(nullptr, nullptr, "instance_create", {N(0), N(0), N(kGameA)});
    const RValue none =
        CallBuiltinAs(nullptr, nullptr, "instance_create_layer", {N(0), N(0), N(3), N(99)});
    // The first instance made has the id after INSTANCE_ID_FIRST. It is looked up by number here
    // because the creation above answered with an object value.
    CInstance* instance = Instance_FindById(INSTANCE_ID_FIRST + 1);
    const RValue copy = CallBuiltinAs(instance, instance, "instance_copy", {N(0)});
    const int32_t direct = instance_create_direct(kGameA, 0, 0);
    // The mode is a global switch. It goes off before the first check, since a failing ASSERT_NE
    // leaves the test at once and would otherwise keep it on for the tests that follow.
    ScriptObjects.on = false;
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(made.Kind(), VALUE_OBJECT);
    EXPECT_EQ(made.pObj, instance);
    EXPECT_EQ(none.Kind(), VALUE_OBJECT);
    // A failed creation also yields an object value in this mode, with a null pointer instead of
    // the number -4.
    EXPECT_EQ(none.pObj, nullptr);
    // The copy's id and the typed form's are numbers in both modes.
    EXPECT_EQ(copy.Kind(), VALUE_REAL);
    // The failed layer creation used up no id: the copy directly follows the first instance, and
    // the typed create follows the copy.
    EXPECT_EQ(copy.val, INSTANCE_ID_FIRST + 2);
    EXPECT_EQ(direct, INSTANCE_ID_FIRST + 3);
}

// The typed form takes a count and an array of pointers to values. The first value names the
// target and the second says whether the destroy event runs; with a count of 0 the target is self
// and the event runs.
TEST_F(GameInstanceBuiltins, TheTypedDestroyConvertsItsValues) {
    CInstance* a = Make(kGameA);
    CInstance* b = Make(kGameB);
    RValue target = RValue::Real(b->i_id);
    RValue noEvent = RValue::Real(0);
    RValue* values[] = {&target, &noEvent};
    // The target wins over self: b goes, with only its clean-up event because the flag is 0, and a
    // is still there for the next call.
    instance_destroy_direct(a, nullptr, 2, values);
    EXPECT_EQ(EventLog(), (GameLines{"b.cleanup " + GameId(b) + " " + GameId(b)}));
    EventLog().clear();
    instance_destroy_direct(a, nullptr, 0, nullptr);
    EXPECT_EQ(EventLog(), (GameLines{"a.destroy " + GameId(a) + " " + GameId(a),
                                     "a.cleanup " + GameId(a) + " " + GameId(a)}));
    // Unset values raise the conversions' own errors.
    RValue unset = RValue::Unset();
    // An unset target fails in the integer conversion and an unset flag in the bool conversion.
    // Each call raises one error, and Errors() joins the two in call order.
    RValue* unsetTarget[] = {&unset};
    instance_destroy_direct(nullptr, nullptr, 1, unsetTarget);
    RValue* unsetFlag[] = {&target, &unset};
    instance_destroy_direct(nullptr, nullptr, 2, unsetFlag);
    EXPECT_EQ(Errors(), "I32 argument is unset|bool argument is unset");
}

}  // namespace
