// The push-notification and Windows 8 families: their registrations in order
// (the Windows 8 names all on one function), their fixed answers, and the
// log lines written on every call or never.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/builtins/push_win8_builtins.h"
#include "engine/runtime/console.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_functions.h"
#include "tests/common/builtin_call.h"
#include "tests/common/error_recording.h"

namespace {

// Registers the push or the Windows 8 built-ins into the global function table, calls some of them
// by name and compares the answers and the log text with fixed values. Logged runs a callable and
// gives back what was written meanwhile, so both the registration and the calls can be checked for
// output or silence. The table is shared by the whole program, so the fixture empties it before
// and after each test, and each test registers the family it needs before calling it.
constexpr char kPushLine[] = "Push notification functionality not supported on this platform\n";
constexpr char kWin8Line[] = "Windows8 functionality not supported\n";

class PushWin8Builtins : public RecordErrorsTest {
protected:
    // The base is set up before the table is emptied, and TearDown undoes this in reverse order.
    // Entries left by an earlier test would otherwise show up in the exact lists and counts below.
    void SetUp() override {
        RecordErrorsTest::SetUp();
        FreeBuiltinFunctions();
    }
    void TearDown() override {
        FreeBuiltinFunctions();
        RecordErrorsTest::TearDown();
    }
    // Kind and value of a result as text: "real 0", "undefined".
    static std::string Answer(const RValue& v) {
        // Without the prefix a string "0" and the number 0 would give the same text.
        return v.Kind() == VALUE_REAL ? "real " + ResultText(v) : ResultText(v);
    }
    // An empty table also gives true, so the tests compare the registrations before they ask this.
    static bool AllFlagsClear() {
        for (int32_t i = 0; i < BuiltinFunctionCount(); ++i)
            if (GetBuiltinFunctionEntry(i)->flag) return false;
        return true;
    }
};

TEST_F(PushWin8Builtins, PushFamilyAnnouncesItselfAndRegistersInOrder) {
    // The announcement goes to the debug console only, which is off by default.
    auto& debug = dynamic_cast<DummyConsole&>(DebugConsole);
    // The console is enabled for the one call alone, so that the second registration below runs
    // with it off again.
    debug.Enable(true);
    const std::string announced = Logged(InitPushFunctions);
    debug.Enable(false);
    EXPECT_EQ(announced, "InitPushFunctions...");
    // Emptied so that the list compared below comes from the second registration alone.
    FreeBuiltinFunctions();
    EXPECT_EQ(Logged(InitPushFunctions), "");
    // Each item is a name, a space and its registered argument count, in table order, with a comma
    // after the last one too.
    EXPECT_EQ(RegisteredBuiltins(),
              "push_local_notification 4,"
              "push_get_first_local_notification 1,"
              "push_get_next_local_notification 1,"
              "push_cancel_local_notification 1,");
    EXPECT_TRUE(AllFlagsClear());
}

TEST_F(PushWin8Builtins, Win8NamesAreRegisteredInOrderOnOneFunction) {
    EXPECT_EQ(Logged(InitWin8Functions), "");
    EXPECT_EQ(RegisteredBuiltins(),
              "win8_livetile_tile_notification 4,"
              "win8_livetile_tile_clear 0,"
              "win8_livetile_badge_notification 1,"
              "win8_livetile_badge_clear 0,"
              "win8_livetile_queue_enable 1,"
              "win8_appbar_enable 1,"
              "win8_appbar_add_element 6,"
              "win8_appbar_remove_element 1,"
              "win8_share_image 3,"
              "win8_share_screenshot 2,"
              "win8_share_file 3,"
              "win8_share_url 3,"
              "win8_share_text 3,"
              "win8_settingscharm_add_entry 2,"
              "win8_settingscharm_add_html_entry 3,"
              "win8_settingscharm_add_xaml_entry 4,"
              "win8_settingscharm_set_xaml_property 4,"
              "win8_settingscharm_get_xaml_property 3,"
              "win8_settingscharm_remove_entry 1,"
              "win8_search_enable 1,"
              "win8_search_disable 0,"
              "win8_search_add_suggestions 1,"
              "win8_device_touchscreen_available 0,"
              "win8_secondarytile_pin 8,"
              "win8_secondarytile_delete 1,"
              "win8_secondarytile_badge_notification 2,"
              "win8_livetile_notification_begin 1,"
              "win8_livetile_notification_secondary_begin 2,"
              "win8_livetile_notification_expiry 1,"
              "win8_livetile_notification_tag 1,"
              "win8_livetile_notification_text_add 1,"
              "win8_livetile_notification_image_add 1,"
              "win8_livetile_notification_end 0,");
    // An assertion, because entry 0 is dereferenced next; with a wrong count the test stops here.
    ASSERT_EQ(BuiltinFunctionCount(), 33);
    const BuiltinFunction shared = GetBuiltinFunctionEntry(0)->function;
    // Entry 0 is the reference, so the comparison starts at 1, and a mismatch prints the name of
    // the entry.
    for (int32_t i = 1; i < BuiltinFunctionCount(); ++i)
        EXPECT_EQ(GetBuiltinFunctionEntry(i)->function, shared) << GetBuiltinFunctionEntry(i)->name;
    EXPECT_TRUE(AllFlagsClear());
}

TEST_F(PushWin8Builtins, TouchscreenQueryAnswersZeroAndSaysSoEachTime) {
    InitWin8Functions();
    std::vector<std::string> answers;
    const std::string log = Logged([&] {
        // Two calls tell a line written each time from one written at the first call.
        for (int i = 0; i < 2; ++i)
            answers.push_back(Answer(CallBuiltin("win8_device_touchscreen_available")));
    });
    EXPECT_EQ(answers, (std::vector<std::string>{"real 0", "real 0"}));
    EXPECT_EQ(log, std::string(kWin8Line) + kWin8Line);
    // Arguments of any kind are not read.
    EXPECT_EQ(Answer(CallBuiltin("win8_share_url", {S("a"), N(1)})), "real 0");
    // The calls report through the log and raise no script error.
    EXPECT_EQ(Errors(), "");
}

TEST_F(PushWin8Builtins, PushAnswersAreFixedAndOnlyTheNotificationLogs) {
    InitPushFunctions();
    std::vector<std::string> answers;
    const std::string quiet = Logged([&] {
        // A zero, a negative number and a string give the same answer, so the argument has no
        // influence.
        for (const RValue& arg : {N(0), N(-7), S("id")}) {
            answers.push_back(Answer(CallBuiltin("push_get_first_local_notification", {arg})));
            answers.push_back(Answer(CallBuiltin("push_get_next_local_notification", {arg})));
            answers.push_back(Answer(CallBuiltin("push_cancel_local_notification", {arg})));
        }
    });
    // Three arguments times three functions make nine answers.
    EXPECT_EQ(answers, std::vector<std::string>(9, "real -1"));
    EXPECT_EQ(quiet, "");

    // Drops the nine answers above, so that the list compared below holds the two new ones alone.
    answers.clear();
    const std::string log = Logged([&] {
        for (int i = 0; i < 2; ++i)
            answers.push_back(Answer(
                CallBuiltin("push_local_notification", {N(0), N(60), S("title"), S("text")})));
    });
    EXPECT_EQ(answers, (std::vector<std::string>{"real 0", "real 0"}));
    EXPECT_EQ(log, std::string(kPushLine) + kPushLine);
    EXPECT_EQ(Errors(), "");
}

}  // namespace
