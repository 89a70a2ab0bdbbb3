// The external-function built-ins on the test library of the game's folder:
// the description checks and their messages, the numbered forms, calls and
// freeing through the table.
#include <gtest/gtest.h>

#include "engine/net/external_library.h"
#include "engine/script/compiled_calls.h"
#include "engine/support/save_area.h"
#include "tests/builtins/misc/misc_builtins_fixture.h"
#include "tests/common/build_paths.h"

namespace {

constexpr const char* kLibrary = "vt_test_extension.so";

class ExternalBuiltins : public MiscBuiltinsTest {
protected:
    void SetUp() override {
        MiscBuiltinsTest::SetUp();
        External_Reset();
        Bundle_SetDirectory(vttest::TestNativeDir());
    }
    void TearDown() override {
        External_Reset();
        Bundle_SetDirectory(nullptr);
        MiscBuiltinsTest::TearDown();
    }
};

TEST_F(ExternalBuiltins, DescriptionsAreCheckedBeforeBinding) {
    // library, name, call type 0, result text, 2 arguments: a text and a real.
    EXPECT_GE(
        Number("external_define", {S(kLibrary), S("vt_repeat"), N(0), N(1), N(2), N(1), N(0)}), 0);
    EXPECT_FALSE(Raised("external"));
    struct Case {
        std::vector<RValue> args;
        const char* message;
    } cases[] = {
        {{S(kLibrary), S("vt_add"), N(0), N(0), N(2), N(0)},
         "Wrong number of arguments to external_define()"},
        {{S(kLibrary), S("vt_add"), N(0), N(0)}, "Wrong number of arguments to external_define()"},
        {{S(kLibrary), S("vt_sum8"), N(0), N(0), N(5), N(0), N(0), N(1), N(0), N(0)},
         "DLL functions with more than 4 arguments cannot have string arguments"},
        {{S(kLibrary), S("vt_sum8"), N(0), N(0), N(5), N(0), N(0), N(2), N(0), N(0)},
         "DLL functions with more than 4 arguments cannot have string arguments"},
        {{S("elsewhere/lib.so"), S("vt_add"), N(0), N(0), N(0)},
         "Error defining an external function."},
    };
    for (Case& c : cases) {
        std::vector<RValue> args = c.args;
        Logged([&] { EXPECT_EQ(Number("external_define", args), -1) << c.message; });
        EXPECT_TRUE(Raised(c.message)) << c.message;
    }
    // The count is checked before the types.
    std::vector<RValue> seventeen = {S(kLibrary), S("vt_sum16"), N(0), N(0), N(17)};
    for (int i = 0; i < 17; ++i) seventeen.push_back(N(i == 16 ? 1 : 0));
    EXPECT_EQ(Number("external_define", seventeen), -1);
    EXPECT_TRUE(Raised("DLL functions can have at most 16 arguments"));
    EXPECT_FALSE(Raised("cannot have string arguments"));
}

// Only a type of exactly 1 (ty_string) is a text: any other number, for an
// argument or the result, is a real.
TEST_F(ExternalBuiltins, OnlyTypeOneIsAText) {
    const double add =
        Number("external_define", {S(kLibrary), S("vt_add"), N(0), N(2), N(2), N(0), N(2)});
    ASSERT_GE(add, 0);
    EXPECT_EQ(Number("external_call", {N(add), N(2), N(40)}), 42);
    const double add2 = Number("external_define2", {S(kLibrary), S("vt_add"), N(-1), N(2), N(2)});
    ASSERT_GE(add2, 0);
    EXPECT_EQ(Number("external_call2", {N(add2), N(2), N(40)}), 42);
    // A text result through the call of any count.
    const double repeat =
        Number("external_define", {S(kLibrary), S("vt_repeat"), N(0), N(1), N(2), N(1), N(0)});
    EXPECT_EQ(Text("external_call", {N(repeat), S("ab"), N(3)}), "ababab");
    EXPECT_EQ(Errors(), "");
}

TEST_F(ExternalBuiltins, DefineCallAndFree) {
    const double add =
        Number("external_define", {S(kLibrary), S("vt_add"), N(0), N(0), N(2), N(0), N(0)});
    ASSERT_GE(add, 0);
    EXPECT_EQ(Number("external_call", {N(add), N(2), N(40)}), 42);
    EXPECT_EQ(Number("external_call", {N(add), N(2)}), 0) << "one argument short: no call";
    EXPECT_EQ(Number("external_call", {N(-1)}), -1);
    const double repeat =
        Number("external_define2", {S(kLibrary), S("vt_repeat"), N(1), N(0), N(1)});
    EXPECT_EQ(Text("external_call2", {N(repeat), S("ab"), N(2)}), "abab");
    const double sum8 = Number("external_define8", {S(kLibrary), S("vt_sum8"), N(0)});
    std::vector<RValue> args = {N(sum8)};
    for (int i = 0; i < 8; ++i) args.push_back(N(1));
    EXPECT_EQ(Number("external_call8", args), 36);
    const double calls = Number("external_define0", {S(kLibrary), S("vt_calls"), N(0)});
    EXPECT_GE(Number("external_call0", {N(calls)}), 1);
    CallBuiltin("external_free", {S(kLibrary)});
    EXPECT_EQ(Number("external_call", {N(add), N(2), N(40)}), 0);
    EXPECT_EQ(Number("external_call0", {N(calls)}), 0);
}

// Compiled code may pass its result record as an argument (f(f(x, y), z)):
// the function reads the value the record held, and the result replaces it.
// An id of a kind no number reading accepts is reported once.
TEST_F(ExternalBuiltins, TheResultRecordMayBeAnArgumentAndABadIdIsReportedOnce) {
    const double add =
        Number("external_define", {S(kLibrary), S("vt_add"), N(0), N(0), N(2), N(0), N(0)});
    ASSERT_GE(add, 0);
    CompiledFunctionRef call = {"external_call", -1};
    ASSERT_TRUE(FindBuiltinFunction(call.name, &call.index));
    const RValue id = N(add), forty = N(40);
    RValue record = N(2);
    ::CallBuiltin(call, nullptr, nullptr, record, id, record, forty);
    ASSERT_EQ(record.Kind(), static_cast<uint32_t>(VALUE_REAL));
    EXPECT_EQ(record.val, 42);
    ::CallBuiltin(call, nullptr, nullptr, record, id, record, record);
    EXPECT_EQ(record.val, 84);

    const double repeat =
        Number("external_define2", {S(kLibrary), S("vt_repeat"), N(1), N(0), N(1)});
    CompiledFunctionRef call2 = {"external_call2", -1};
    ASSERT_TRUE(FindBuiltinFunction(call2.name, &call2.index));
    RValue text = S("ab");
    ::CallBuiltin(call2, nullptr, nullptr, text, N(repeat), text, N(3));
    ASSERT_EQ(text.Kind(), static_cast<uint32_t>(VALUE_STRING));
    EXPECT_STREQ(text.pString->Text(), "ababab");
    EXPECT_EQ(text.pString->m_RefCount, 1);
    EXPECT_EQ(Errors(), "");

    CallBuiltin("external_call", {RValue(), N(1), N(2)});
    EXPECT_EQ(Errors(),
              "external_call argument 1 incorrect type (undefined) expecting a Number (ZKGI32)");
}

}  // namespace
