// The push-notification and Windows 8 families (their names and counts are
// in the golden lists): the announcement, the Windows 8 names all on one
// function, their fixed answers, and the log lines written on every call or
// never.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/builtins/platform/push_win8_builtins.h"
#include "engine/runtime/console.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_functions.h"
#include "tests/common/builtin_call.h"
#include "tests/common/error_recording.h"

namespace {

constexpr char kPushLine[] = "Push notification functionality not supported on this platform\n";
constexpr char kWin8Line[] = "Windows8 functionality not supported\n";

class PushWin8Builtins : public RecordErrorsTest {
protected:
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
        return v.Kind() == VALUE_REAL ? "real " + ResultText(v) : ResultText(v);
    }
    static bool AllFlagsClear() {
        for (int32_t i = 0; i < BuiltinFunctionCount(); ++i)
            if (GetBuiltinFunctionEntry(i)->flag) return false;
        return true;
    }
};

TEST_F(PushWin8Builtins, PushFamilyAnnouncesItselfOnTheDebugConsole) {
    // The announcement goes to the debug console only, which is off by default.
    auto& debug = dynamic_cast<DummyConsole&>(DebugConsole);
    debug.Enable(true);
    const std::string announced = Logged(InitPushFunctions);
    debug.Enable(false);
    EXPECT_EQ(announced, "InitPushFunctions...\n");
    FreeBuiltinFunctions();
    EXPECT_EQ(Logged(InitPushFunctions), "");
    EXPECT_EQ(BuiltinFunctionCount(), 4);
    EXPECT_TRUE(AllFlagsClear());
}

TEST_F(PushWin8Builtins, Win8NamesShareOneFunction) {
    EXPECT_EQ(Logged(InitWin8Functions), "");
    ASSERT_EQ(BuiltinFunctionCount(), 33);
    const BuiltinFunction shared = GetBuiltinFunctionEntry(0)->function;
    for (int32_t i = 1; i < BuiltinFunctionCount(); ++i)
        EXPECT_EQ(GetBuiltinFunctionEntry(i)->function, shared) << GetBuiltinFunctionEntry(i)->name;
    EXPECT_TRUE(AllFlagsClear());
}

TEST_F(PushWin8Builtins, TouchscreenQueryAnswersZeroAndSaysSoEachTime) {
    InitWin8Functions();
    std::vector<std::string> answers;
    const std::string log = Logged([&] {
        for (int i = 0; i < 2; ++i)
            answers.push_back(Answer(CallBuiltin("win8_device_touchscreen_available")));
    });
    EXPECT_EQ(answers, (std::vector<std::string>{"real 0", "real 0"}));
    EXPECT_EQ(log, std::string(kWin8Line) + kWin8Line);
    // Arguments of any kind are not read (no getter takes undefined).
    EXPECT_EQ(Answer(CallBuiltin("win8_share_url", {S("a"), N(1), RValue()})), "real 0");
    EXPECT_EQ(Errors(), "");
}

TEST_F(PushWin8Builtins, PushAnswersAreFixedAndOnlyTheNotificationLogs) {
    InitPushFunctions();
    std::vector<std::string> answers;
    const std::string quiet = Logged([&] {
        for (const RValue& arg : {N(0), N(-7), S("id"), RValue()}) {
            answers.push_back(Answer(CallBuiltin("push_get_first_local_notification", {arg})));
            answers.push_back(Answer(CallBuiltin("push_get_next_local_notification", {arg})));
            answers.push_back(Answer(CallBuiltin("push_cancel_local_notification", {arg})));
        }
    });
    EXPECT_EQ(answers, std::vector<std::string>(12, "real -1"));
    EXPECT_EQ(quiet, "");

    answers.clear();
    const std::string log = Logged([&] {
        for (int i = 0; i < 2; ++i)
            answers.push_back(Answer(
                CallBuiltin("push_local_notification", {RValue(), N(60), S("title"), RValue()})));
    });
    EXPECT_EQ(answers, (std::vector<std::string>{"real 0", "real 0"}));
    EXPECT_EQ(log, std::string(kPushLine) + kPushLine);
    EXPECT_EQ(Errors(), "");
}

}  // namespace
