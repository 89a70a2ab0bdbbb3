// The Interaction family's asynchronous dialogs in a loaded fixture game:
// each dialog built-in answers an id at once, and the answer arrives in the
// asynchronous phase as the dialog event's map with that dialog's keys; the
// blocking forms queue their deprecation message instead.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/builtins/interaction/interaction_builtins.h"
#include "engine/run/dialog_panels.h"
#include "engine/run/dialog_requests.h"
#include "engine/run/event_phases.h"
#include "engine/runtime/console.h"
#include "engine/script/event_info.h"
#include "engine/support/async_requests.h"
#include "tests/common/builtin_call.h"
#include "tests/common/console_capture.h"
#include "tests/common/fixture_game.h"
#include "tests/common/game_test.h"

namespace {

using Lines = std::vector<std::string>;

Lines g_messages;

class InteractionDialogs : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        saved = DialogPanelHooks;
        g_messages.clear();
        // Message dialogs are recorded and answered OK; every other panel is
        // left to the answer policy (OK with the default text).
        DialogPanelHooks = CDialogPanelHooks{};
        DialogPanelHooks.showMessageDialog = [](const char* title, const char* text, int32_t id) {
            g_messages.push_back(std::string(title) + "|" + text);
            InputQuery_Complete(id, 1, "OK");
        };
        const int obj = game.AddObject("obj_listener");
        game.On(obj, EVENT_OTHER, ASYNC_EVENT_DIALOG, "",
                [](CInstance*) { EventLog_Add(DsMapText(AsyncRequests.loadMap)); });
        std::string error;
        ASSERT_TRUE(game.Load(&error)) << error;
        FreeBuiltinFunctions();
        InitInteractionFunctions();
        game.Spawn(obj);
    }
    void TearDown() override {
        FreeBuiltinFunctions();
        DialogPanelHooks = saved;
        GameTest::TearDown();
    }
    // Calls the built-in, delivers its answer, and returns the map's text
    // with the id written as "#".
    static std::string Answer(const char* name, std::vector<RValue> args) {
        EventLog().clear();
        const RValue id = CallBuiltin(name, std::move(args));
        HandleAsyncEvents();
        if (EventLog().size() != 1) return "no answer";
        std::string text = EventLog()[0];
        const std::string idText = "id=" + ResultText(id);
        const size_t at = text.find(idText);
        if (at != std::string::npos) text.replace(at, idText.size(), "id=#");
        return text;
    }
    CDialogPanelHooks saved;
};

TEST_F(InteractionDialogs, EachDialogAnswersWithItsOwnKeys) {
    EXPECT_EQ(Answer("show_message_async", {N(2.5)}), "id=# status=1");
    EXPECT_EQ(g_messages, (Lines{"Made with Vantor: Kadmor|2.50"}));
    EXPECT_EQ(Answer("show_question_async", {S("Sure?")}), "id=# result=1 status=1 value=1");
    EXPECT_EQ(Answer("get_string_async", {S("Name?"), S("Ann")}),
              "id=# result=Ann status=1 value=0");
    // The default of get_integer_async is the text of its value.
    EXPECT_EQ(Answer("get_integer_async", {S("How many?"), N(10)}),
              "id=# result=10 status=1 value=10");
    EXPECT_EQ(Answer("get_login_async", {S("ann"), S("secret")}),
              "id=# password=secret status=1 username=ann");
}

TEST_F(InteractionDialogs, TextsFollowTheLegacyHashRuleAndPasswordsAreNeverLogged) {
    g_messages.clear();
    Answer("show_message_async", {S("one#two")});
    EXPECT_EQ(g_messages, (Lines{"Made with Vantor: Kadmor|one\rtwo"}));
    // Every console on, the debug one too: the password shows up nowhere.
    auto& debug = dynamic_cast<DummyConsole&>(DebugConsole);
    debug.Enable(true);
    const std::string logged = CapturedLog([] {
        Answer("get_login_async", {S("ann"), S("hunter2")});
    });
    debug.Enable(false);
    EXPECT_EQ(logged.find("hunter2"), std::string::npos) << logged;
}

// The entry dialogs show their prompt as given and the text of their default
// under the "#" rule; a question is the text of its value under that rule.
TEST_F(InteractionDialogs, PanelsShowThePromptAsGivenAndTheOtherTextsByTheHashRule) {
    DialogPanelHooks.showMessagePanel = [](const char* label, const char* text) {
        g_messages.push_back(std::string("entry:") + label + "|" + text);
        InputQuery_OnMessageClosed(text, true);
    };
    DialogPanelHooks.showQuestionPanel = [](const char* question) {
        g_messages.push_back(std::string("question:") + question);
        InputQuery_OnQuestionAnswered(1);
    };
    g_messages.clear();
    Answer("get_string_async", {S("a#b"), S("c#d")});
    Answer("get_integer_async", {S("n#?"), N(2.5)});
    Answer("show_question_async", {S("sure#really?")});
    EXPECT_EQ(g_messages, (Lines{"entry:a#b|c\rd", "entry:n#?|2.50", "question:sure\rreally?"}));
}

TEST_F(InteractionDialogs, BlockingFormsShowTheirDeprecationAndReturnNothing) {
    g_messages.clear();
    EXPECT_EQ(ResultText(CallBuiltin("show_question", {S("Sure?")})), "undefined");
    EXPECT_EQ(ResultText(CallBuiltin("get_integer", {S("n?"), N(1)})), "undefined");
    EXPECT_EQ(ResultText(CallBuiltin("get_string", {S("name?"), S("x")})), "undefined");
    HandleAsyncEvents();
    // Titled with the caption, as every dialog is.
    EXPECT_EQ(g_messages, (Lines{"Made with Vantor: Kadmor|'show_question' has been deprecated "
                                 "on this platform.\nPlease use 'show_question_async' instead.",
                                 "Made with Vantor: Kadmor|'get_integer' has been deprecated "
                                 "on this platform.\nPlease use 'get_integer_async' instead.",
                                 "Made with Vantor: Kadmor|'get_string' has been deprecated "
                                 "on this platform.\nPlease use 'get_string_async' instead."}));
}

}  // namespace
