// Dialog requests: one panel at a time in queue order, answers delivered as
// the dialog event's result map by the asynchronous phase.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/run/dialog_panels.h"
#include "engine/run/dialog_requests.h"
#include "engine/run/event_phases.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/event_info.h"
#include "engine/support/async_requests.h"
#include "engine/support/ds_map.h"
#include "tests/common/fixture_game.h"
#include "tests/common/game_test.h"
#include "tests/common/loader_fixture.h"

namespace {

using Lines = std::vector<std::string>;

// Each hook that opens a panel adds one entry here, prefixed with the kind of panel. It outlives a
// single test, so SetUp has to empty it.
Lines g_shown;

// The result map as "key=value" pairs sorted by key.
std::string MapText(int32_t handle) {
    CDS_Map* map = GetDsMapLocked(handle);
    // A handle without a map reads as "none", so a listener that runs with no result loaded shows
    // up in the log as a mismatch.
    if (!map) return "none";
    std::vector<std::string> pairs;
    for (const DsMapNode* n = map->First(); n; n = map->Next(n)) {
        std::string out = n->key.pString ? n->key.pString->Text() : "?";
        out += "=";
        if (n->value.Kind() == VALUE_STRING) {
            out += n->value.pString ? n->value.pString->Text() : "";
        } else {
            // %g drops trailing zeros, so 1.0 prints as "1" and an id matches std::to_string. That
            // holds up to six significant digits; 1000000 would print as 1e+06.
            char number[32];
            std::snprintf(number, sizeof number, "%g", n->value.val);
            out += number;
        }
        pairs.push_back(out);
    }
    // Sorting makes the text independent of the map's iteration order, so expected lines list id,
    // result, status and value alphabetically.
    std::sort(pairs.begin(), pairs.end());
    std::string all;
    for (const std::string& p : pairs) all += (all.empty() ? "" : " ") + p;
    return all;
}

// The replaced hooks only record that a panel opened and never answer. A request therefore stays
// pending until the test completes it, and the listener logs the result when HandleAsyncEvents
// delivers it.
class DialogRequestsTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // The hooks are global, so the originals are kept before any is replaced and TearDown can
        // put them back.
        saved = DialogPanelHooks;
        g_shown.clear();
        // Panels that stay open until the test answers.
        DialogPanelHooks.showMessagePanel = [](const char* label, const char* text) {
            g_shown.push_back(std::string("text:") + label + "/" + text);
        };
        DialogPanelHooks.showQuestionPanel = [](const char* q) {
            g_shown.push_back(std::string("question:") + q);
        };
        DialogPanelHooks.showMessageDialog = [](const char*, const char* message, int32_t) {
            g_shown.push_back(std::string("message:") + message);
        };
        const int obj = game.AddObject("obj_listener");
        // The map is read inside the handler because async_load holds the result only while its
        // event runs.
        game.On(obj, EVENT_OTHER, ASYNC_EVENT_DIALOG, "", [](CInstance*) {
            EventLog_Add(MapText(AsyncRequests.loadMap));
        });
        std::string error;
        ASSERT_TRUE(game.Load(&error)) << error;
        game.Spawn(obj);
    }
    void TearDown() override {
        DialogPanelHooks = saved;
        GameTest::TearDown();
    }
    CDialogPanelHooks saved;
};

TEST_F(DialogRequestsTest, PanelsAreShownOneAtATimeAndAnswersBecomeResultMaps) {
    const int32_t first = InputQuery_ShowMessageAsync("Caption", "one");
    const int32_t second = InputQuery_ShowMessageAsync("Caption", "two");
    EXPECT_EQ(g_shown, (Lines{"message:one"}));
    HandleAsyncEvents();
    EXPECT_TRUE(EventLog().empty());
    InputQuery_Complete(first, 1, "OK");
    // A completion for an id no longer pending is ignored.
    InputQuery_Complete(first, 0, "late");
    HandleAsyncEvents();
    EXPECT_EQ(EventLog(), (Lines{"id=" + std::to_string(first) + " status=1"}));
    // The second panel only after the first one's result was delivered.
    EXPECT_EQ(g_shown, (Lines{"message:one", "message:two"}));
    // This answer is not delivered yet, so clearing the log below loses nothing and the second
    // message's result becomes the first line of the new log.
    InputQuery_Complete(second, 1, "OK");

    EventLog().clear();
    const int32_t number = InputQuery_GetStringAsync("Caption", "How many?", "3");
    HandleAsyncEvents();  // delivers the second message, shows the text panel
    EXPECT_EQ(g_shown.back(), "text:How many?/3");
    // This call takes no id: it answers the panel that is open, here the number request. The
    // leading digits of "12abc" become value 12 while result keeps the whole text.
    InputQuery_OnMessageClosed("12abc", true);
    const int32_t question = InputQuery_ShowQuestionAsync("Caption", "Sure?");
    const int32_t empty = InputQuery_GetStringAsync("Caption", "Name?", "");
    // One call does two things: it delivers the number's result, then opens the next panel in the
    // queue, the question. The name request waits behind it for another round.
    HandleAsyncEvents();
    EXPECT_EQ(g_shown.back(), "question:Sure?");
    InputQuery_OnQuestionAnswered(0);
    HandleAsyncEvents();
    // An empty text closes with status 0 even when it was not cancelled.
    InputQuery_OnMessageClosed("", true);
    HandleAsyncEvents();
    const std::string s = std::to_string(second), n = std::to_string(number),
                      q = std::to_string(question), e = std::to_string(empty);
    EXPECT_EQ(EventLog(), (Lines{"id=" + s + " status=1",
                                 "id=" + n + " result=12abc status=1 value=12",
                                 "id=" + q + " result=0 status=0 value=0",
                                 "id=" + e + " result= status=0 value=0"}));
}

// These two stand at file level so that the captureless hook lambdas below can reach them.
int g_answer = 0;
bool g_questionShown = false;

// action_if_question waits while its panel shows, then answers as the player
// did.
TEST_F(DialogRequestsTest, TheBlockingQuestionWaitsForThePlayersAnswer) {
    DialogPanelHooks.showQuestionPanel = [](const char*) { g_questionShown = true; };
    DialogPanelHooks.isQuestionPanelVisible = [] { return g_questionShown; };
    // The sleep hook plays the player: it answers and then hides the panel. If the flag stayed
    // set, the panel would still count as visible and the wait would not end.
    DialogPanelHooks.modalPanelSleep = [] {
        InputQuery_OnQuestionAnswered(g_answer);
        g_questionShown = false;
    };
    // The second 1 after the 0 checks that an earlier answer does not stick.
    for (int answer : {1, 0, 1}) {
        g_answer = answer;
        EXPECT_EQ(InputQuery_BlockingQuestion("Go on?"), answer == 1) << answer;
    }
}

TEST_F(DialogRequestsTest, WithoutPanelsTheAnswerPolicyAnswers) {
    // Value-initialised hooks leave no panel to open, so requests are answered without a player.
    // The text request returns its default "Ann", whose value is 0 because it has no leading
    // number.
    DialogPanelHooks = CDialogPanelHooks{};
    const int32_t text = InputQuery_GetStringAsync("Caption", "Name?", "Ann");
    HandleAsyncEvents();
    const int32_t login = InputQuery_GetLoginAsync("ann", "secret");
    HandleAsyncEvents();
    EXPECT_EQ(EventLog(), (Lines{"id=" + std::to_string(text) + " result=Ann status=1 value=0",
                                 "id=" + std::to_string(login) +
                                     " password=secret status=1 username=ann"}));
    EXPECT_TRUE(InputQuery_BlockingQuestion("Go on?"));
}

}  // namespace
