// The Action family's score, lives, health and caption actions: the relative
// flag on the counters, the questions on them, and the no-more-lives and
// no-more-health events, which run only on crossing from above 0 to 0 or
// less.
#include <gtest/gtest.h>

#include <string>

#include "engine/run/run_state.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/string_values.h"
#include "engine/script/event_info.h"
#include "tests/builtins/action/action_builtins_fixture.h"
#include "tests/common/fixture_game.h"

namespace {

// Drives the counters in the global RunState through actions called on one player, and checks both
// the stored values and the events they set off. SetUp gives the object a handler for each of the
// two events, and the handlers write a word to the event log. Two instances exist, so one crossing
// to zero shows as two letters from Events, which also empties the log for the next row. Answer
// serves the question actions, and TearDown resets RunState because it outlives the test.
class ActionScore : public ActionBuiltinsTest {
protected:
    void SetUp() override {
        ActionBuiltinsTest::SetUp();
        game.AddObject("obj_player");
        game.On(0, EVENT_OTHER, EVENT_OTHER_NO_MORE_LIVES, "",
                [](CInstance*) { EventLog_Add("lives"); });
        game.On(0, EVENT_OTHER, EVENT_OTHER_NO_MORE_HEALTH, "",
                [](CInstance*) { EventLog_Add("health"); });
        LoadActions();
        player = Make(0, 0, 0);
        Make(0, 40, 0);
        // Drops whatever loading and creating the instances logged, so the first row starts from
        // an empty log.
        EventLog().clear();
    }
    void TearDown() override {
        RunState_Reset();
        ActionBuiltinsTest::TearDown();
    }
    // Events run since the last call, one letter each: l lives, h health.
    static std::string Events() {
        std::string all;
        for (const std::string& line : EventLog()) all += line[0];
        EventLog().clear();
        return all;
    }
    double Answer(const char* name, std::vector<RValue> args) {
        const RValue r = Act(player, name, std::move(args));
        // The questions answer with a real, 1 or 0, and val is read on that condition.
        EXPECT_EQ(r.Kind(), VALUE_REAL) << name;
        return r.val;
    }

    CInstance* player = nullptr;
};

TEST_F(ActionScore, LivesEventsRunForEveryInstanceOnlyOnCrossingToZero) {
    struct Case {
        int before;
        double value;
        bool relative;
        int after;
        const char* events;
    };
    // Crossing needs a start above 0: 2 with a relative -3 ends at -1 and runs the event on both
    // instances, while 0 set to -1 runs none. Fractions are cut towards zero, so -2.9 is stored as
    // -2.
    const Case cases[] = {
        {1, 0, false, 0, "ll"},     {0, -1, false, -1, ""}, {2, -3, true, -1, "ll"},
        {2, -1, true, 1, ""},       {3, 5, false, 5, ""},   {1, 1, false, 1, ""},
        {5, -2.9, false, -2, "ll"},
        // A relative change stops at the ends of the 32-bit range.
        {2147483600, 100, true, 2147483647, ""},
        {-2147483600, -100, true, -2147483647 - 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.before << (c.relative ? " + " : " := ") << c.value);
        // Written directly, not through the action, so preparing a row runs no event.
        RunState.lives = c.before;
        Relative(c.relative);
        Act(player, "action_set_life", {N(c.value)});
        // The flag stays set until it is changed, so it is turned off before the next row.
        Relative(false);
        EXPECT_EQ(RunState.lives, c.after);
        EXPECT_EQ(Events(), c.events);
    }
}

TEST_F(ActionScore, HealthIsComparedInDoublePrecision) {
    struct Case {
        double before, value;
        bool relative;
        double after;
        const char* events;
    };
    // 1e-9 still counts as above 0, so going from it to 0 runs the event. 1e-300 would become 0 in
    // single precision and run the event wrongly; in double it stays above 0. Unlike lives, health
    // keeps its fraction, as 50 - 49.5 = 0.5 shows.
    const Case cases[] = {
        {0, 0, false, 0, ""},
        {10, 0, false, 0, "hh"},
        {1e-9, 0, false, 0, "hh"},
        {50, -50, true, 0, "hh"},
        {50, -49.5, true, 0.5, ""},
        {-5, 10, true, 5, ""},
        {0.25, 1e-300, false, 1e-300, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.before << (c.relative ? " + " : " := ") << c.value);
        RunState.health = c.before;
        Relative(c.relative);
        Act(player, "action_set_health", {N(c.value)});
        Relative(false);
        EXPECT_DOUBLE_EQ(RunState.health, c.after);
        EXPECT_EQ(Events(), c.events);
    }
}

TEST_F(ActionScore, CountersAreSetRelativelyAndCompared) {
    RunState.score = 10;
    Relative(true);
    Act(player, "action_set_score", {N(5)});
    EXPECT_EQ(RunState.score, 15);
    Relative(false);
    Act(player, "action_set_score", {N(7.9)});
    EXPECT_EQ(RunState.score, 7);
    // A relative change saturates instead of overflowing.
    Relative(true);
    // The first step already takes 7 to the top of the range; the second must stay there and not
    // wrap round to a negative score.
    for (const double step : {2147483647.0, 2147483647.0}) Act(player, "action_set_score", {N(step)});
    EXPECT_EQ(RunState.score, 2147483647);
    RunState.score = -5;
    Act(player, "action_set_score", {N(-2147483648.0)});
    EXPECT_EQ(RunState.score, -2147483647 - 1);
    Relative(false);
    RunState.score = 7;
    RunState.lives = 3;
    RunState.health = 42.5;
    struct Case {
        const char* name;
        double value;
        int operation;
        double answer;
    };
    // The counter stands on the left: operation 1 asks whether it is less than the value (7 < 8),
    // 2 whether it is greater (7 > 6.5), 0 whether they are equal. Operation 9 with equal values
    // answers 1, as 0 does. The value is not cut to an integer, or 7.5 would equal the score of 7.
    const Case cases[] = {
        {"action_if_score", 7, 0, 1},     {"action_if_score", 8, 1, 1},
        {"action_if_score", 6.5, 2, 1},   {"action_if_score", 7, 9, 1},
        {"action_if_score", 7.5, 0, 0},   {"action_if_life", 3, 0, 1},
        {"action_if_life", 3, 1, 0},      {"action_if_life", 2, 2, 1},
        {"action_if_health", 42.5, 0, 1}, {"action_if_health", 42.4, 2, 1},
        {"action_if_health", 42.4, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.value << " op " << c.operation);
        EXPECT_EQ(Answer(c.name, {N(c.value), N(c.operation)}), c.answer);
    }
}

TEST_F(ActionScore, CaptionSettingsAreSetInOrderWithCopiesOfTheTexts) {
    // Cleared first, so that finding it true afterwards shows the action set it.
    RunState.scoreDisplayChanged = false;
    RValue text = S("Score: ");
    // The arguments are pairs of a show flag and a text, for score, lives and health in that
    // order. The undefined last text becomes an empty caption.
    Act(player, "action_set_caption", {N(0), text, N(1), S("Lives: "), N(1), RValue()});
    EXPECT_TRUE(RunState.scoreDisplayChanged);
    EXPECT_FALSE(RunState.showScore);
    EXPECT_TRUE(RunState.showLives);
    EXPECT_TRUE(RunState.showHealth);
    ASSERT_NE(RunState.captionScore, nullptr);
    EXPECT_STREQ(RunState.captionScore->Text(), "Score: ");
    // The caption must be a string object of its own, not the one the caller's value points to.
    EXPECT_NE(RunState.captionScore, text.pString);
    EXPECT_STREQ(RunState.captionLives->Text(), "Lives: ");
    EXPECT_STREQ(RunState.captionHealth->Text(), "");
}

}  // namespace
