// The Action family's instance and flow actions through the table: making
// and destroying instances, alarms and timelines, the questions (with the
// answer deciding whether the next action runs, as compiled action lists
// use it).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "engine/builtins/common/typed_forms.h"
#include "engine/builtins/interaction/interaction_builtins.h"
#include "engine/room/room_table.h"
#include "engine/run/dialog_panels.h"
#include "engine/run/dialog_requests.h"
#include "engine/run/frame_loop.h"
#include "engine/run/game_save.h"
#include "engine/run/high_score.h"
#include "engine/run/input_state.h"
#include "engine/run/instance_commands.h"
#include "engine/run/run_state.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/random.h"
#include "engine/runtime/timing.h"
#include "engine/script/event.h"
#include "engine/script/event_info.h"
#include "tests/builtins/action/action_builtins_fixture.h"
#include "tests/common/engine_clock.h"
#include "tests/common/file_areas.h"
#include "tests/common/fixture_game.h"

namespace {

// The values are the object indices in the order SetUp adds the objects, so the AddObject calls
// there and these constants have to change together.
enum : int {
    kMaker = 0,
    kMade = 1,
    kChild = 2,  // a child of kMade
};
// SetUp adds three objects, indices 0 to 2, so 12 names none of them.
constexpr int kMissingObject = 12;

// Takes the log's lines joined with "|" and empties the log, so a second call sees just what was
// logged in between. Two lines "destroy" and "cleanup" give "destroy|cleanup"; an empty log gives
// "".
std::string Joined() {
    std::string all;
    for (const std::string& line : EventLog()) all += (all.empty() ? "" : "|") + line;
    EventLog().clear();
    return all;
}

// Every test starts with one kMaker instance at (100, 50) as the caller of the actions. The event
// handlers write to the shared event log, which the tests read back through Joined to check which
// events ran and in what order.
class ActionFlow : public ActionBuiltinsTest {
protected:
    void SetUp() override {
        ActionBuiltinsTest::SetUp();
        game.AddObject("obj_maker");
        game.AddObject("obj_made");
        game.AddObject("obj_child", kMade);
        // The text given here is logged with the id of the instance that runs the event. The
        // child's handler then calls action_inherited, so the parent's line can only follow the
        // child's. The handlers below pass "" and log their own words instead.
        game.On(kMade, EVENT_OTHER, EVENT_OTHER_USER0, "parent");
        game.On(kChild, EVENT_OTHER, EVENT_OTHER_USER0, "child",
                [](CInstance* self) { Act(self, "action_inherited"); });
        game.On(kMaker, EVENT_DESTROY, 0, "", [](CInstance*) { EventLog_Add("destroy"); });
        game.On(kMaker, EVENT_CLEANUP, 0, "", [](CInstance*) { EventLog_Add("cleanup"); });
        game.On(kMade, EVENT_PRECREATE, 0, "", [](CInstance*) { EventLog_Add("precreate"); });
        // Logs the place and motion as they are while the create event runs, which shows whether
        // the speed and direction were set before it or after. The casts drop fractions, so the
        // tests use whole numbers here.
        game.On(kMade, EVENT_CREATE, 0, "", [](CInstance* self) {
            EventLog_Add("at " + PositionText(self) + " speed " +
                         std::to_string(static_cast<int>(self->i_speed)) + " dir " +
                         std::to_string(static_cast<int>(self->i_direction)));
        });
        LoadActions();
        maker = Make(kMaker, 100, 50);
        // Starts the test with an empty log, whatever making the caller has written.
        EventLog().clear();
    }
    int32_t Made() const { return Command_InstanceNumber(kMade); }
    // A question's answer as compiled action lists read it.
    bool Ask(const char* name, std::vector<RValue> args) {
        // The answer has to be a real number, and above 0.5 counts as yes. The kind check does not
        // stop the test, so a wrong kind is reported with the action's name and the comparison
        // still runs.
        const RValue answer = Act(maker, name, std::move(args));
        EXPECT_EQ(answer.Kind(), VALUE_REAL) << name;
        return answer.val > 0.5;
    }

    CInstance* maker = nullptr;
};

TEST_F(ActionFlow, CreatingRunsTheEventsWithTheMotionAlreadySet) {
    Act(maker, "action_create_object", {N(kMade), N(10), N(20)});
    EXPECT_EQ(Joined(), "precreate|at 10,20 speed 0 dir 0");
    Relative(true);
    // Relative adds the caller's place to the given one: 100 + 10 and 50 + 20 make (110, 70).
    // Speed 4 and direction 90 must already show in the create event's line.
    Act(maker, "action_create_object_motion", {N(kMade), N(10), N(20), N(4), N(90)});
    EXPECT_EQ(Joined(), "precreate|at 110,70 speed 4 dir 90");
    EXPECT_EQ(Made(), 2);
    // A missing object raises an error and makes nothing, so the count stays at the two made
    // above.
    Act(maker, "action_create_object", {N(kMissingObject), N(0), N(0)});
    EXPECT_TRUE(Raised("Creating instance for non-existing object: 12"));
    EXPECT_EQ(Made(), 2);
}

TEST_F(ActionFlow, RandomCreationPicksOnlyObjectsThatExist) {
    // None of the four candidates, -1, 40, 12 and -7, is an object. The action then makes nothing
    // and raises no error, unlike action_create_object with a missing object.
    Act(maker, "action_create_object_random", {N(-1), N(40), N(kMissingObject), N(-7), N(0), N(0)});
    EXPECT_FALSE(Error_Occurred());
    EXPECT_EQ(Made(), 0);
    // With kMade as the one candidate that exists, all eight calls must make it, whichever
    // candidate the random pick would land on. The seed makes the run repeatable, and the count of
    // kMaker shows that no -1 turned into the caller's object.
    SeedRandom(3);
    for (int i = 0; i < 8; ++i)
        Act(maker, "action_create_object_random", {N(-1), N(kMade), N(-1), N(-1), N(1), N(2)});
    EXPECT_EQ(Made(), 8);
    EXPECT_EQ(Command_InstanceNumber(kMaker), 1);
}

TEST_F(ActionFlow, KillingTheCallerTwiceRunsItsDestroyEventOnce) {
    Act(maker, "action_kill_object");
    // The first kill only marks the instance, so the pointer can still be used here and for the
    // check of i_marked below. The second kill must add nothing to the log.
    Act(maker, "action_kill_object");
    EXPECT_EQ(Joined(), "destroy|cleanup");
    EXPECT_TRUE(maker->i_marked);
}

TEST_F(ActionFlow, RelativeAlarmsAddOnlyToAlarmsThatRun) {
    struct Case {
        int alarm;
        int before;
        bool relative;
        int after;
    };
    // The action sets 3 steps. Relative on a running alarm adds: 5 + 3 = 8. An alarm at -1 is not
    // running, so it becomes 3 and not 2. Without relative the 5 is replaced by 3. Alarm 11 at 0
    // gives 3, and index 12 lies past the alarms, so it reads -1 even after being set to 9.
    const Case cases[] = {
        {0, 5, true, 8}, {0, -1, true, 3}, {0, 5, false, 3}, {11, 0, true, 3}, {12, 9, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "alarm " << c.alarm << " at " << c.before);
        maker->SetAlarm(c.alarm, c.before);
        Relative(c.relative);
        Act(maker, "action_set_alarm", {N(3), N(c.alarm)});
        Relative(false);
        EXPECT_EQ(maker->GetAlarm(c.alarm), c.after);
    }
}

TEST_F(ActionFlow, TimelineModesStartOnlyOnZeroAndLoopOnlyOnOne) {
    struct Case {
        int start, loop;
        bool running, looping;
    };
    // The cases share one caller, so the order matters: the first leaves the timeline running and
    // looping, and the second shows that start 1 and loop 2 switch both off again instead of
    // leaving them alone.
    for (const Case c :
         {Case{0, 1, true, true}, Case{1, 2, false, false}, Case{2, 0, false, false}}) {
        Act(maker, "action_timeline_set", {N(4), N(7.5), N(c.start), N(c.loop)});
        EXPECT_EQ(maker->i_timelineindex, 4);
        EXPECT_FLOAT_EQ(maker->i_timelineposition, 7.5);
        EXPECT_EQ(maker->i_timelinerunning, c.running);
        EXPECT_EQ(maker->i_timelineloop, c.looping);
    }
    // With relative on, the position left by the loop is added to: 7.5 + 2 = 9.5. Stopping puts it
    // back to 0, whereas a pause would only clear the running flag.
    Relative(true);
    Act(maker, "action_set_timeline_position", {N(2)});
    EXPECT_FLOAT_EQ(maker->i_timelineposition, 9.5);
    Act(maker, "action_timeline_stop");
    EXPECT_FLOAT_EQ(maker->i_timelineposition, 0);
    EXPECT_FALSE(maker->i_timelinerunning);
}

TEST_F(ActionFlow, DiceOfOneSideOrLessAlwaysWinAndHugeOnesStillThrow) {
    // Not-a-number is in the list because it fails ordinary comparisons, yet it has to win like
    // the sizes of 1 or less.
    for (double sides : {1.0, 0.5, 0.0, -3.0, std::nan("")})
        EXPECT_TRUE(Ask("action_if_dice", {N(sides)})) << sides;
    SeedRandom(11);
    int wins = 0;
    for (int i = 0; i < 4000; ++i) wins += Ask("action_if_dice", {N(2)}) ? 1 : 0;
    // Two sides make 2000 possible throws, of which 0 to 1000 win, so 1001 of 2000 do. For 4000
    // throws that is 2002 wins. The margin of 120 is nearly four standard deviations of about 32.
    EXPECT_NEAR(wins, 4000 * 1001 / 2000, 120);
    // The answers are ignored here. What counts is that sizes far beyond an integer's range,
    // infinity included, can be thrown without an error.
    for (double sides : {1e12, 1e300, std::numeric_limits<double>::infinity()})
        Ask("action_if_dice", {N(sides)});
    EXPECT_FALSE(Error_Occurred());
}

TEST_F(ActionFlow, IfVariableComparesAnyKindWithinTheEpsilon) {
    struct Case {
        RValue a, b;
        int operation;
        bool answer;
    };
    // Operation 0 asks for equal, 1 less, 2 greater, 3 less or equal, 4 greater or equal, and
    // another number such as 7 is read as equal. A difference of 0.00000000001 still counts as
    // equal, one of 0.001 does not. Strings compare by their text, and the string "1" does not
    // equal the number 1.
    const Case cases[] = {
        {N(1), N(1.00000000001), 0, true},
        {N(1), N(1.001), 0, false},
        {N(1), N(2), 1, true},
        {N(1), N(2), 2, false},
        {N(2), N(2), 3, true},
        {N(2), N(2), 4, true},
        {N(3), N(2), 3, false},
        {S("abc"), S("abd"), 1, true},
        {S("abc"), S("abc"), 7, true},
        {S("1"), N(1), 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << ResultText(c.a) << " op " << c.operation << " " << ResultText(c.b));
        EXPECT_EQ(Ask("action_if_variable", {c.a, c.b, N(c.operation)}), c.answer);
    }
}

TEST_F(ActionFlow, IfCopiesTheValueAndIfNumberCountsInstances) {
    // action_if hands back the value itself, a string included, so this calls Act and not Ask,
    // which would demand a number.
    EXPECT_EQ(ResultText(Act(maker, "action_if", {S("yes")})), "yes");
    EXPECT_EQ(ResultText(Act(maker, "action_if", {N(0)})), "0");
    Make(kMade, 0, 0);
    Make(kMade, 0, 0);
    // Two instances exist, and the last argument is the operation as in action_if_variable: 2
    // equals 2, 2 is less than 3, and 2 is not greater than 2.
    EXPECT_TRUE(Ask("action_if_number", {N(kMade), N(2), N(0)}));
    EXPECT_TRUE(Ask("action_if_number", {N(kMade), N(3), N(1)}));
    EXPECT_FALSE(Ask("action_if_number", {N(kMade), N(2), N(2)}));
}

// The answer decides whether the next action runs: a free place lets the
// caller move there, a blocked one does not.
TEST_F(ActionFlow, AQuestionsAnswerGatesTheNextAction) {
    // The solid instance stands 40 to the right of the caller, so a step of 30 to (130, 50)
    // already overlaps it, while steps to the left find free space.
    Make(kMade, 140, 50)->i_solid = true;
    Relative(true);
    struct Case {
        const char* question;
        double dx;
        double objects;
        const char* where;
    };
    // The third value is the objects argument: 0 looks at solid instances and 1 at any instance,
    // while for action_if_object it is the object sought. The last row asks for the caller's own
    // object at (145, 50): the caller does not count as meeting itself, so it stays at 100.
    const Case cases[] = {
        {"action_if_empty", 30, 0, "100,50"},        // the solid one is there
        {"action_if_empty", -50, 0, "50,50"},        // free: moved
        {"action_if_empty", 30, 1, "100,50"},        // any instance counts
        {"action_if_collision", 40, 1, "140,50"},    // meets it: moved
        {"action_if_collision", -40, 1, "100,50"},   // meets nothing
        {"action_if_object", 45, kMade, "145,50"},   // an instance of the object
        {"action_if_object", 45, kMaker, "100,50"},  // only the caller is one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.question << " " << c.dx);
        // An earlier case may have moved the caller, and all the expected places are reckoned from
        // (100, 50).
        maker->SetPosition(100, 50);
        std::vector<RValue> args = {N(c.dx), N(0), N(c.objects)};
        // action_if_object takes the object first and then the place; the other two questions take
        // the place first.
        if (std::string(c.question) == "action_if_object") args = {N(c.objects), N(c.dx), N(0)};
        // Relative is still on, so the move goes to the very place the question asked about: with
        // dx -50, from 100 to 50.
        if (Ask(c.question, args)) Act(maker, "action_move_to", {N(c.dx), N(0)});
        EXPECT_EQ(PositionText(maker), c.where);
    }
}

// Input is shared by the whole program, so button state is cleared for all devices, both before a
// case and after the last one, to keep one test's buttons out of the next.
void ClearButtons() {
    for (int d = 0; d < IO_DEVICES; ++d) {
        Input.currentButton[d] = 0;
        for (int b = 0; b < IO_BUTTONS; ++b)
            Input.buttonDown[d][b] = Input.buttonReleased[d][b] = Input.buttonPressed[d][b] = 0;
    }
}

// Buttons 1-3 answer held or released this step; anything else answers
// whether no button is held.
TEST_F(ActionFlow, MouseQuestionsReadDeviceZero) {
    struct Case {
        int held, released, current;
        int button;
        bool answer;
    };
    // The row {2, 0, 2, 1} holds button 2 and asks about 1, so the answer is no. Buttons 0, -1 and
    // 5 fall outside 1 to 3 and ask whether nothing is held: with button 2 just released and none
    // held, -1 answers yes, while 5 with button 3 held answers no.
    const Case cases[] = {
        {1, 0, 1, 1, true},  {0, 1, 0, 1, true},  {2, 0, 2, 1, false},
        {2, 0, 2, 2, true},  {0, 0, 0, 3, false}, {0, 0, 0, 0, true},
        {1, 0, 1, 0, false}, {0, 2, 0, -1, true}, {3, 0, 3, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "button " << c.button << " held " << c.held);
        ClearButtons();
        // Buttons are numbered from 1 and the arrays from 0, so button 1 is entry 0. A 0 in the
        // case means no button and sets no flag.
        if (c.held) Input.buttonDown[0][c.held - 1] = 1;
        if (c.released) Input.buttonReleased[0][c.released - 1] = 1;
        // Set along with the flags, so that the current button and the held state agree as they
        // would in a real step.
        Input.currentButton[0] = c.current;
        EXPECT_EQ(Ask("action_if_mouse", {N(c.button)}), c.answer);
    }
    ClearButtons();
}

TEST_F(ActionFlow, SpriteSettingsAndSoundsOfTheCaller) {
    // The last argument mirrors: 3 turns both scales negative, and the 2 used below negates only
    // the vertical one.
    Act(maker, "action_sprite_transform", {N(2), N(3), N(45), N(3)});
    EXPECT_FLOAT_EQ(maker->i_imagescalex, -2);
    EXPECT_FLOAT_EQ(maker->i_imagescaley, -3);
    EXPECT_FLOAT_EQ(maker->i_imageangle, 45);
    Act(maker, "action_sprite_transform", {N(2), N(3), N(0), N(2)});
    EXPECT_FLOAT_EQ(maker->i_imagescalex, 2);
    EXPECT_FLOAT_EQ(maker->i_imagescaley, -3);
    Act(maker, "action_sprite_colour", {N(0x00FF00), N(0.25)});
    EXPECT_EQ(maker->i_imageblend, 0x00FF00u);
    EXPECT_FLOAT_EQ(maker->i_imagealpha, 0.25f);
    Act(maker, "action_sprite_set", {N(sprite), N(1.5), N(0.5)});
    EXPECT_FLOAT_EQ(maker->i_imageindex, 1.5f);
    EXPECT_FLOAT_EQ(maker->i_imagespeed, 0.5f);
    // Beyond the error, the call must leave the caller as it was: the horizontal scale keeps the 2
    // set by the transform.
    Act(maker, "action_set_sprite", {N(sprite + 3), N(4)});
    EXPECT_TRUE(Raised("Setting instance to non-existing sprite: "));
    EXPECT_FLOAT_EQ(maker->i_imagescalex, 2);
    Act(maker, "action_set_sprite", {N(sprite), N(4)});
    EXPECT_FLOAT_EQ(maker->i_imagescaley, 4);
    Act(maker, "action_sound", {N(7), N(0)});
    EXPECT_TRUE(Raised("Trying to play non-existing sound."));
    Act(maker, "action_end_sound", {N(7)});
    EXPECT_TRUE(Raised("Trying to stop non-existing sound."));
    // Asking about a missing sound just answers no, whereas playing or stopping one raises an
    // error.
    EXPECT_FALSE(Ask("action_if_sound", {N(7)}));
    EXPECT_FALSE(Error_Occurred());
}

// The shown text is the value's text with "#" read as a line break; the
// input state is cleared afterwards.
TEST_F(ActionFlow, MessagesShowTheValuesTextAndClearTheInput) {
    // A button is held beforehand so that its clearing can be seen after the message.
    Input.buttonDown[0][0] = 1;
    const std::string log = Logged([&] { Act(maker, "action_message", {S("one#two")}); });
    EXPECT_NE(log.find("one\rtwo"), std::string::npos) << log;
    EXPECT_EQ(Input.buttonDown[0][0], 0);
    // A number is accepted as the message too, since its text is what gets shown.
    Logged([&] { Act(maker, "action_message", {N(2.5)}); });
    EXPECT_FALSE(Error_Occurred());
}

// The typed forms behave as their actions.
// Without redraw the action only waits: the milliseconds rounded to whole
// microseconds on the engine's clock, nothing for 0 or less, at most 3 s.
TEST_F(ActionFlow, SleepWaitsTheRoundedMillisecondsAtMostThreeSeconds) {
    // On the engine's test clock the waited time can be compared exactly, and the long waits do
    // not hold up the run.
    UseClock();
    // 1.0006 ms is 1000.6 microseconds and rounds up to 1001. 5000 ms is cut to the 3,000,000
    // microseconds of the limit, and so is 1e12 ms.
    const struct {
        double ms;
        int64_t waitedUs;
    } cases[] = {{2.5, 2500}, {1.0006, 1001}, {0, 0}, {-4, 0}, {5000, 3000000}, {1e12, 3000000}};
    for (const auto& c : cases) {
        const int64_t before = Timing_Time();
        Act(maker, "action_sleep", {N(c.ms), N(0)});
        EXPECT_EQ(Timing_Time() - before, c.waitedUs) << c.ms;
    }
    // The clock is shared, so the system's one is put back for the tests that follow.
    UseSystemClock();
}

// The thin actions leave what their rows say: a point to move to, the
// timeline switches, the speed of a timeline (relative adding to it), and
// the end and restart of the game as pending room codes.
TEST_F(ActionFlow, ThinActionsLeaveWhatTheirRowsSay) {
    // The point (100, 150) lies straight below the caller at (100, 50). As y grows downwards and
    // angles run counter-clockwise, that is direction 270.
    Act(maker, "action_move_point", {N(100), N(150), N(4)});
    EXPECT_FLOAT_EQ(maker->i_direction, 270);
    EXPECT_FLOAT_EQ(maker->i_speed, 4);
    Relative(true);
    // Relative applies to the point and not to the speed: the speed becomes 2, not 4 + 2 = 6.
    Act(maker, "action_move_point", {N(10), N(0), N(2)});  // towards (110, 50)
    EXPECT_FLOAT_EQ(maker->i_direction, 0);
    EXPECT_FLOAT_EQ(maker->i_speed, 2);
    Relative(false);

    Act(maker, "action_set_timeline", {N(3), N(2.5)});
    EXPECT_EQ(maker->i_timelineindex, 3);
    EXPECT_FLOAT_EQ(maker->i_timelineposition, 2.5);
    EXPECT_TRUE(maker->i_timelinerunning);
    Act(maker, "action_timeline_pause");
    EXPECT_FALSE(maker->i_timelinerunning);
    Act(maker, "action_timeline_start");
    EXPECT_TRUE(maker->i_timelinerunning);
    // The first call sets the speed to 2 and the relative one adds 0.5, giving 2.5.
    Act(maker, "action_set_timeline_speed", {N(2)});
    Relative(true);
    Act(maker, "action_set_timeline_speed", {N(0.5)});
    Relative(false);
    EXPECT_FLOAT_EQ(maker->i_timelinespeed, 2.5);

    // Neither action ends or restarts anything by itself; each leaves a code in pendingRoom, and
    // the later request replaces the earlier one.
    Act(maker, "action_end_game");
    EXPECT_EQ(FrameLoop.pendingRoom, PENDING_ROOM_END_GAME);
    Act(maker, "action_restart_game");
    EXPECT_EQ(FrameLoop.pendingRoom, PENDING_ROOM_RESTART);
    // Drops the request, as the frame loop's state outlives this test.
    FrameLoop.pendingRoom = PENDING_ROOM_NONE;
}

TEST_F(ActionFlow, TypedFormsAnswerAsTheirActions) {
    const RValue one = N(1), near = N(1.00000000001), two = N(2);
    // The operations are numbered as in the actions: 0 equal within the epsilon, 3 less or equal,
    // 1 less. The direct forms answer a plain bool.
    EXPECT_TRUE(action_if_variable_direct(&one, &near, 0));
    EXPECT_TRUE(action_if_variable_direct(&one, &two, 3));
    EXPECT_FALSE(action_if_variable_direct(&two, &one, 1));
    EXPECT_TRUE(action_if_number_direct(kMaker, 1, 0));
    // No kMade instance exists yet, and 0 is less than 1.
    EXPECT_TRUE(action_if_number_direct(kMade, 1, 1));
    maker->SetAlarm(2, 4);
    // The relative flag is shared by the direct forms that follow: the alarm goes from 4 to 4 + 3
    // = 7, and the new instance stands at (100 + 1, 50 + 1). It is switched off again before the
    // checks.
    action_set_relative_direct(true);
    action_set_alarm_direct(maker, 3, 2);
    action_create_object_direct(maker, kMade, 1, 1);
    action_set_relative_direct(false);
    EXPECT_EQ(maker->GetAlarm(2), 7);
    EXPECT_EQ(Joined(), "precreate|at 101,51 speed 0 dir 0");
    action_kill_object_direct(maker);
    action_kill_object_direct(maker);
    EXPECT_EQ(Joined(), "destroy|cleanup");
}

// The throw is one of lrint(sides x 1000) and wins at 1000 or below: with a
// seed, the answers are those of the same throws made directly.
TEST_F(ActionFlow, DiceWinOnThrowsUpToAThousand) {
    for (const double sides : {1.001, 1.5, 2.0}) {
        SCOPED_TRACE(sides);
        // 1.001 sides give 1001 possible throws, 1.5 give 1500 and 2 give 2000. The rounding has
        // to match the action's own, or the two rows of throws differ.
        const auto n = static_cast<uint32_t>(std::lrint(sides * 1000));
        SeedRandom(21);
        std::string expected;
        for (int i = 0; i < 3000; ++i) expected += RandomInt(n) <= 1000 ? '1' : '0';
        // Seeding again replays the same random row. The answers match only if each question takes
        // exactly one number from it; one draw more or less would shift all later answers.
        SeedRandom(21);
        std::string answers;
        for (int i = 0; i < 3000; ++i) answers += Ask("action_if_dice", {N(sides)}) ? '1' : '0';
        EXPECT_EQ(answers, expected);
    }
}

// The arguments each action passes on: the created motion's direction, the
// relative point that destroys, the change that performs events or not, a
// negative sub-image that is not stored, the snapped place.
TEST_F(ActionFlow, InstanceActionsPassOnTheirArguments) {
    // The target's origin is (150, 60), and the point (155, 65) lies beside it but within the
    // instance, so being hit does not require the exact origin.
    CInstance* target = Make(kMade, 150, 60);
    Relative(true);
    Act(maker, "action_kill_position", {N(55), N(15)});  // (155, 65)
    Relative(false);
    EXPECT_TRUE(target->i_marked);

    // With 0 as the second argument the object is changed without running events, so the log stays
    // empty.
    Act(maker, "action_change_object", {N(kMade), N(0)});
    EXPECT_EQ(maker->i_objindex, kMade);
    EXPECT_EQ(Joined(), "");
    Act(maker, "action_change_object", {N(kMaker), N(1)});
    EXPECT_EQ(maker->i_objindex, kMaker);
    // The log still spans the change back to kMaker above, which adds no line: kMade has no
    // destroy or cleanup handler here, and kMaker has no precreate or create handler. This change
    // logs the end of kMaker and then the start of kMade, at the caller's unchanged place.
    Act(maker, "action_change_object", {N(kMade), N(1)});
    EXPECT_EQ(Joined(), "destroy|cleanup|precreate|at 100,50 speed 0 dir 0");

    // Setting the sprite starts it at frame 0, which a negative sub-image keeps.
    maker->i_imageindex = 1.25f;
    Act(maker, "action_sprite_set", {N(sprite), N(-1), N(0.5)});
    EXPECT_FLOAT_EQ(maker->i_imageindex, 0.0f);

    // The caller at (100, 50) sits on a grid of 25 by 10, as 100 = 4 x 25 and 50 = 5 x 10. On a
    // grid of 30 it does not, since 100 leaves 10 over.
    EXPECT_TRUE(Ask("action_if_aligned", {N(25), N(10)}));
    EXPECT_FALSE(Ask("action_if_aligned", {N(30), N(10)}));
    EXPECT_FALSE(Error_Occurred());
}

// The show actions clear the keyboard and mouse state; the video's full
// screen flag is stored and its negation as the main-window flag. A question
// answers the panel's answer.
TEST_F(ActionFlow, ShowActionsClearTheInputAndQuestionsTakeThePanelsAnswer) {
    Input.buttonDown[0][0] = 1;
    Act(maker, "action_show_info");
    EXPECT_EQ(Input.buttonDown[0][0], 0);
    Input.buttonDown[0][0] = 1;
    Act(maker, "action_show_video", {S("intro.mp4"), N(1), N(0)});
    EXPECT_EQ(Input.buttonDown[0][0], 0);
    EXPECT_TRUE(InteractionFamily.splash.fullscreen);
    EXPECT_FALSE(InteractionFamily.splash.main);
    InteractionFamily_Reset();

    // The hooks are global, so they are copied here and put back at the end of the test.
    const CDialogPanelHooks saved = DialogPanelHooks;
    // These are static because the panel hook is a plain function pointer: a lambda that captures
    // local variables could not be assigned to it.
    static std::string shown;
    static bool answer = false;
    // Stands in for the panel and answers at once by writing lastAnswer, where the action picks
    // the answer up.
    DialogPanelHooks.showQuestionPanel = [](const char* question) {
        shown = question;
        DialogRequests.lastAnswer = answer;
    };
    DialogPanelHooks.isQuestionPanelVisible = nullptr;
    for (const bool yes : {true, false}) {
        answer = yes;
        // Pressed again for each answer, since the question before has cleared it.
        Input.buttonDown[0][0] = 1;
        EXPECT_EQ(Ask("action_if_question", {S("Quit?#Really?")}), yes);
        EXPECT_EQ(shown, "Quit?\rReally?");
        EXPECT_EQ(Input.buttonDown[0][0], 0);
    }
    DialogPanelHooks = saved;
}

// Saving writes the file into the save area, loading queues it; the
// high-score table is emptied.
TEST_F(ActionFlow, SaveLoadAndHighScoreActionsReachTheirModules) {
    // Gives the test file areas of its own for as long as the object lives, so it has to be in
    // place before the save.
    ScopedFileAreas areas;
    Act(maker, "action_save_game", {S("slot.sav")});
    EXPECT_TRUE(std::ifstream(areas.save.File("slot.sav")).good());
    Act(maker, "action_load_game", {S("slot.sav")});
    // Loading at this point only leaves the file in the queue. The queue is then emptied so that
    // no later test finds a load waiting.
    EXPECT_NE(GameLoadQueue.file, nullptr);
    GameLoad_ClearQueue();
    HighScore_Init();
    // Added to a fresh table, 50 takes place 1; after the clear that place reads 0.
    HighScore_Add("Ann", 50);
    EXPECT_EQ(HighScore_GetValue(1), 50);
    Act(maker, "action_highscore_clear");
    EXPECT_EQ(HighScore_GetValue(1), 0);
    HighScore_Init();
}

// action_inherited runs the parent's handler of the event being run.
TEST_F(ActionFlow, InheritedRunsTheParentsEvent) {
    CInstance* child = Make(kChild, 0, 0);
    EventLog().clear();
    // The event is run through PerformInstanceEvent because action_inherited needs an event in
    // progress to know which parent handler to run. Both lines carry the child's id: the parent's
    // handler runs on the same instance.
    PerformInstanceEvent(child, child, EVENT_OTHER, EVENT_OTHER_USER0);
    EXPECT_EQ(Joined(),
              "child " + std::to_string(child->i_id) + "|parent " + std::to_string(child->i_id));
}

// The room actions request the rooms of their rows; the two questions
// answer by the room order (rooms 2, 0, 1).
class ActionRooms : public RecordErrorsTest {
protected:
    // Frees the builtin table before filling it with the Action functions, so nothing an earlier
    // fixture registered remains. The rooms get indices 0 to 2, and the order puts 2 first and 1
    // last.
    void SetUp() override {
        RecordErrorsTest::SetUp();
        game.Reset();
        FreeBuiltinFunctions();
        InitActionFunctions();
        for (int k = 0; k < 3; ++k) Room_Add();
        const int32_t order[] = {2, 0, 1};
        Room_SetRoomOrder(order, 3);
    }
    // Clears the pending room, the run state and the game before the base class finishes, the
    // reverse of the setup.
    void TearDown() override {
        FrameLoop.pendingRoom = PENDING_ROOM_NONE;
        RunState_Reset();
        game.Reset();
        RecordErrorsTest::TearDown();
    }

    FixtureGame game;
};

TEST_F(ActionRooms, RoomActionsRequestTheirRoomsAndQuestionsFollowTheOrder) {
    struct Case {
        int32_t current;
        const char* name;
        std::vector<RValue> args;
        const char* result;
        int32_t pending;
    };
    // In the order 2, 0, 1, room 0 has 2 before it and 1 after it. Room 2 therefore has no
    // previous room and room 1 no next one, so those questions answer 0. The requests return
    // undefined, and the questions must leave no room pending.
    const Case cases[] = {
        {0, "action_another_room", {N(1)}, "undefined", 1},
        {1, "action_current_room", {}, "undefined", 1},
        {0, "action_previous_room", {}, "undefined", 2},
        {0, "action_next_room", {}, "undefined", 1},
        {2, "action_if_previous_room", {}, "0", PENDING_ROOM_NONE},
        {0, "action_if_previous_room", {}, "1", PENDING_ROOM_NONE},
        {1, "action_if_next_room", {}, "0", PENDING_ROOM_NONE},
        {0, "action_if_next_room", {}, "1", PENDING_ROOM_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " in room " << c.current);
        RunState.room = c.current;
        // Cleared for each case, so a request left by the case before cannot pass for this one's.
        FrameLoop.pendingRoom = PENDING_ROOM_NONE;
        // No instance is passed as caller: the room actions work from RunState.room and the room
        // order alone.
        EXPECT_EQ(ResultText(CallBuiltinAs(nullptr, nullptr, c.name, c.args)), c.result);
        EXPECT_EQ(FrameLoop.pendingRoom, c.pending);
    }
    EXPECT_FALSE(Error_Occurred());
}

}  // namespace
