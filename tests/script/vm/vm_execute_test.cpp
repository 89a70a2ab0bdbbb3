/*
 * Runs small assembled programs on the bytecode machine and checks the kind and value of what they
 * return, or the error they raise. The first suite runs single pieces of code for arithmetic,
 * comparison, conversion and the step limit. The second gives bytecode to the prepared game's two
 * scripts, so that one calls the other, and checks arguments, results, error reports and profiler
 * counts. Both set up the same string table before running code, since push.s takes an index into
 * it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/runtime/rvalue.h"
#include "engine/script/code.h"
#include "engine/script/variable_names.h"
#include "engine/script/vm/vm_buffer.h"
#include "engine/script/vm/vm_code.h"
#include "engine/script/vm/vm_frame.h"
#include "tests/common/assembled_code.h"
#include "tests/common/value_kind_text.h"
#include "tests/script/vm/vm_code_strings.h"
#include "tests/script/vm/vm_run_fixture.h"

namespace {

// The strings push.s reads in both suites.
const std::vector<const char*> kRunStrings = {"alpha", "beta", "true", "True"};

class VMExecuteTest : public VMRunTest {
protected:
    // Optional so that it can be built after the base SetUp and dropped before the base TearDown.
    std::optional<VMCodeStrings> strings;
    void SetUp() override {
        VMRunTest::SetUp();
        InitVariableNames(4, 4, 0);
        strings.emplace(kRunStrings);
    }
    void TearDown() override {
        strings.reset();
        Variable_FreeAll();
        VMRunTest::TearDown();
    }
    // Runs the text as one code object with no self and no other.
    RValue Run(const std::string& text, bool* ok = nullptr) override {
        // The same code name serves every run; each call assembles its text anew.
        return Execute(Code(text, "vtl_test_code"), nullptr, nullptr, ok);
    }
};

// The letter on the return picks the kind of the result, so the word-sized push.e comes back as an
// int32.
TEST_F(VMExecuteTest, ReturnHandsTheTopEntryBackAsAValue) {
    EXPECT_EQ(ValueKindText(Run("push.d 2.5\nreturn.d")), "real 2.5");
    EXPECT_EQ(ValueKindText(Run("push.e #-7\nreturn.i")), "int32 -7");
    EXPECT_EQ(ValueKindText(Run("push.l 5000000000\nreturn.l")), "int64 5000000000");
    EXPECT_EQ(ValueKindText(Run("push.s 1\nreturn.s")), "\"beta\"");
    // Code that ends without a return leaves the result untouched.
    EXPECT_EQ(Run("push.i 1\npopnull.i").Kind(), VALUE_UNDEFINED);
    // Code with no instructions behaves like code that runs off its end: the result stays
    // undefined. A called script that does so gives its caller 0 instead, as VMCallTest shows.
    EXPECT_EQ(Run("").Kind(), VALUE_UNDEFINED);
}

// The value pushed first is the left operand, while the type letters name the top entry first: in
// add.d.i the real 0.5 lies above the int 7. The #0x8000 flag makes shr fill with zeros, so -8
// becomes 2147483644 and not -4. A shift count wraps at the operand's width, so 33 shifts an int32
// by 1. Reals lose their fraction for bit operations: 6.7 and 3 is 6 and 3, which is 2. A number
// times a string repeats the string.
TEST_F(VMExecuteTest, ArithmeticFollowsTheKindsOfItsOperands) {
    const ValueCase cases[] = {
        {"push.i 2147483647\npush.i 1\nadd.i.i\nreturn.i", "int32 -2147483648"},
        {"push.i 7\npush.d 0.5\nadd.d.i\nreturn.d", "real 7.5"},
        {"push.l 3\npush.i 4\nmul.i.l\nreturn.l", "int64 12"},
        {"push.i -7\npush.i 2\ndiv.i.i\nreturn.i", "int32 -3"},
        {"push.d 7.9\npush.d 2.5\nrem.d.d\nreturn.d", "real 3"},
        {"push.d -7\npush.d 3\nmod.d.d\nreturn.d", "real -1"},
        {"push.i -7\npush.i 3\nmod.i.i\nreturn.i", "int32 -1"},
        {"push.i -8\npush.i 1\nshr.i.i\nreturn.i", "int32 -4"},
        {"push.i -8\npush.i 1\nshr.i.i #0x8000\nreturn.i", "int32 2147483644"},
        {"push.l -8\npush.i 1\nshr.i.l #0x8000\nreturn.l", "int64 9223372036854775804"},  // bit 63 cleared
        {"push.i 1\npush.i 33\nshl.i.i\nreturn.i", "int32 2"},
        {"push.d 6.7\npush.i 3\nand.i.d\nreturn.d", "real 2"},
        {"push.b 1\npush.b 0\nor.b.b\nreturn.b", "bool 1"},
        {"push.b 0\nnot.b\nreturn.b", "bool 1"},
        {"push.i 0\nnot.i\nreturn.i", "int32 -1"},
        {"push.i 5\nneg.i\nreturn.i", "int32 -5"},
        // Numbers no integer holds take the integer's smallest value (NaN too).
        {"push.d nan\nnot.d\nreturn.d", "real 9.2233720368547758e+18"},
        {"push.f -nan\nnot.f\nconv.f.d\nreturn.d", "real 2147483648"},
        {"push.s 0\npush.s 1\nadd.s.s\nreturn.s", "\"alphabeta\""},
        {"push.i 3\nconv.i.v\npush.s 0\nconv.s.v\nmul.v.v\nreturn.v", "\"alphaalphaalpha\""},
        {"push.i 0\nconv.i.v\npush.s 0\nconv.s.v\nmul.v.v\nreturn.v", "\"\""},
        {"push.i 2\nconv.i.v\npush.d 0.5\nconv.d.v\nsub.v.v\nreturn.v", "real 1.5"},
        {"push.i 1\nconv.i.v\npush.d 0\ndiv.d.v\nreturn.v", "real inf"},
    };
    ExpectValues(cases);
}

// Integer division by zero is an error, while the real division in the test above gives inf. For
// rem a divisor of 0.5 already counts as zero, as it has no whole part, and for mod so does 1e-11.
// Strings get their own message for operations that have no meaning for them; pairs of kinds that
// add does not handle, such as a real with a string, end in the plain "Execution Error".
TEST_F(VMExecuteTest, ArithmeticErrorsNameTheHandler) {
    const ErrorCase cases[] = {
        {"push.i 1\npush.i 0\ndiv.i.i\nreturn.i", "DoDiv :: Divide by zero"},
        {"push.d 7.9\npush.d 0.5\nrem.d.d\nreturn.d", "DoRem :: Divide by zero"},
        {"push.d 1\npush.d 1e-11\nmod.d.d\nreturn.d", "DoMod :: Divide by zero"},
        {"push.i 1\npush.i 0\nmod.i.i\nreturn.i", "DoMod :: Divide by zero"},
        {"push.s 0\npush.s 1\nsub.s.s\nreturn.s", "DoSub :: Execution Engine - Cannot operate on string type"},
        {"push.s 0\nconv.s.v\npush.i 1\nconv.i.v\nand.v.v\nreturn.v", "DoAnd :2: Execution Engine - Cannot operate on string type"},
        {"push.s 0\npush.d 1\nadd.d.s\npopnull.s", "DoAdd :: Execution Error"},
        {"push.f 1\npush.i 1\nadd.i.f\nreturn.i", "DoAdd :: Execution Error"},
        {"push.s 0\nneg.s\nreturn.s", "DoNeg :: Execution Engine - Cannot operate on string type"},
    };
    ExpectErrors(cases);
}

// Reals compare with a tolerance: 0.1 + 0.2 differs from 0.3 by about 5.6e-17 and still counts as
// equal. Strings compare by their text, so "alpha" is less than "beta". A string and a number are
// simply unequal: ne gives 1, eq gives 0, and no error is raised.
TEST_F(VMExecuteTest, ComparisonsOfMixedKinds) {
    const ValueCase cases[] = {
        {"push.d 0.1\npush.d 0.2\nadd.d.d\npush.d 0.3\ncompare.d.d eq\nreturn.b", "bool 1"},
        {"push.i 2\npush.d 2\ncompare.d.i eq\nreturn.b", "bool 1"},
        {"push.l 2\npush.i 3\ncompare.i.l lt\nreturn.b", "bool 1"},
        {"push.d 1.5\npush.b 1\ncompare.b.d eq\nreturn.b", "bool 1"},  // the difference truncates to 0
        {"push.s 0\npush.s 1\ncompare.s.s lt\nreturn.b", "bool 1"},
        {"push.s 1\npush.s 0\ncompare.s.s le\nreturn.b", "bool 0"},
        {"push.s 0\npush.d 1\ncompare.d.s ne\nreturn.b", "bool 1"},  // a pair that never compares
        {"push.s 0\npush.d 1\ncompare.d.s eq\nreturn.b", "bool 0"},
        {"push.s 0\nconv.s.v\npush.s 0\nconv.s.v\ncompare.v.v eq\nreturn.b", "bool 1"},
    };
    ExpectValues(cases);
}

// A string turns into a bool by its exact spelling: entry 2, "true", gives 1 and entry 3, "True",
// gives 0. A real must lie above 0.5 to be true. An int64 keeps its low 32 bits as an int32, so
// 4294967297, which is 2^32 + 1, becomes 1. Put into a variable value, an int32 turns into a real,
// but an int64 stays an int64.
TEST_F(VMExecuteTest, ConversionsBetweenEveryKind) {
    const ValueCase cases[] = {
        {"push.s 2\nconv.s.b\nreturn.b", "bool 1"},
        {"push.s 3\nconv.s.b\nreturn.b", "bool 0"},
        {"push.d 0.5\nconv.d.b\nreturn.b", "bool 0"},
        {"push.d 0.51\nconv.d.b\nreturn.b", "bool 1"},
        {"push.d -2.7\nconv.d.i\nreturn.i", "int32 -2"},
        {"push.d nan\nconv.d.i\nreturn.i", "int32 0"},  // through int64: its low half
        {"push.d 1e300\nconv.d.l\nreturn.l", "int64 -9223372036854775808"},
        {"push.l 4294967297\nconv.l.i\nreturn.i", "int32 1"},
        {"push.i -3\nconv.i.l\nreturn.l", "int64 -3"},
        {"push.i -3\nconv.i.v\nreturn.v", "real -3"},
        {"push.l 9\nconv.l.v\nreturn.v", "int64 9"},
        {"push.b 5\nconv.b.d\nreturn.d", "real 1"},
        {"push.d 1.5\nconv.d.s\nreturn.s", "\"1.5\""},
        {"push.b 1\nconv.b.s\nreturn.s", "\"true\""},
        {"push.i 42\nconv.i.s\nconv.s.i\nreturn.i", "int32 42"},
    };
    ExpectValues(cases);
}

TEST_F(VMExecuteTest, AStepLimitStopsALoopThatNeverEnds) {
    // The limit is global state, so it is set back to 0 right after the run, before any check can
    // fail.
    VMState.stepLimit = 1000;
    bool ok = true;
    Run("here: branch @here", &ok);
    VMState.stepLimit = 0;
    EXPECT_FALSE(ok);
    EXPECT_NE(Errors().find("stopped after 1000 steps"), std::string::npos);
}

}  // namespace

#include "engine/script/builtin_functions.h"
#include "engine/script/scripts.h"
#include "tests/common/prepared_games.h"
#include "tests/common/profiled_frame.h"

namespace {

// The prepared game's two scripts, given bytecode.
class VMCallTest : public vttest::CompiledGameTest {
protected:
    // Both scripts' push.s instructions read from this table, which must therefore outlast the
    // runs.
    std::optional<VMCodeStrings> strings;
    void SetUp() override {
        vttest::CompiledGameTest::SetUp();
        strings.emplace(kRunStrings);
        ASSERT_EQ(Script_Count(), 2);
    }
    void TearDown() override {
        // The scripts only borrow their code from codes. They must drop the pointers before the
        // base class tears the game down and the fixture frees the objects.
        for (int i : {inner, outer}) Script_Get(i)->m_pCode = nullptr;
        strings.reset();
        vttest::CompiledGameTest::TearDown();
    }
    // Gives script index the bytecode; its k-th instruction lies on source
    // line k + 1.
    void Give(int index, const std::string& text, const char* name) {
        // Code given earlier stays in codes until the fixture goes, so giving a script new
        // bytecode never frees what it ran before.
        auto& code = codes.emplace_back(AssembledLinedCode(text, name, {}));
        ASSERT_TRUE(code->m_pVMBuffer && code->m_pVMDebug);
        Script_Get(index)->m_pCode = code.get();
    }
    // Script indices. A call.i reaches script n through the id 100000 + n, while smaller ids name
    // builtin functions.
    int inner = 0, outer = 1;
    std::vector<std::unique_ptr<CCode>> codes;
};

// Outer adds 1 to whatever the call left on the stack, so the sum shows what inner handed back: 7
// + 1 is 8, and 0 + 1 is 1 for the two ways of ending without a return value.
TEST_F(VMCallTest, ScriptCallsPassArgumentsAndReturnThroughTheRecord) {
    const std::string innerId = std::to_string(100000 + inner);
    // String arguments: each must be released once when the call returns.
    const std::string call = "push.s 0\nconv.s.v\npush.s 1\nconv.s.v\ncall.i " + innerId + " #2\n";
    struct Case {
        const char* inner;
        const char* result;
    } cases[] = {
        {"push.d 7\nreturn.d", "real 8"},
        {"push.i 7\npopnull.i", "real 1"},  // ran off its end: 0
        {"push.d 7\nexit", "real 1"},       // exit gives 0 (the pushed 7 is dropped)
    };
    for (const Case& c : cases) {
        Give(inner, c.inner, "vtl_inner");
        Give(outer, call + "push.d 1\nconv.d.v\nadd.v.v\nreturn.v", "vtl_outer");
        bool ok = false;
        RValue result;
        ok = VMExecute(Script_Get(outer)->m_pCode, nullptr, nullptr, &result, nullptr, 0, nullptr);
        EXPECT_TRUE(ok) << Errors();
        EXPECT_EQ(ValueKindText(result), c.result) << c.inner;
        // The call chain must be empty after every run, whichever way inner ended.
        EXPECT_EQ(StackTrace_Top(), nullptr);
    }
}

// A called script without locals runs with no locals object, yet its own
// arguments stay in scope for -13 reads and writes.
TEST_F(VMCallTest, AScriptWithoutLocalsStillHasItsArgumentsInScope) {
    // The last argument, 0, gives the code no locals. Inner overwrites its argument 0 with 9 and
    // reads it back; the 1 that outer passed would come back if the write were lost.
    auto& code = codes.emplace_back(AssembledLinedCode(
        "push.d 9\npop.v.d v:-13:0\npush.v v:-13:0\nreturn.v", "vtl_inner", {}, 0));
    // The reference into codes is used before Give appends outer, since growing the vector may
    // invalidate it.
    Script_Get(inner)->m_pCode = code.get();
    Give(outer, "push.d 1\nconv.d.v\ncall.i " + std::to_string(100000 + inner) + " #1\nreturn.v",
         "vtl_outer");
    RValue result;
    EXPECT_TRUE(VMExecute(Script_Get(outer)->m_pCode, nullptr, nullptr, &result, nullptr, 0, nullptr));
    EXPECT_EQ(Errors(), "");
    EXPECT_EQ(ValueKindText(result), "real 9");
}

TEST_F(VMCallTest, AnErrorInANestedCallNamesBothFramesWithTheirLines) {
    const std::string innerId = std::to_string(100000 + inner);
    Give(inner, "push.i 1\npush.i 0\ndiv.i.i\nreturn.i", "vtl_inner");
    Give(outer, "push.i 5\npopnull.i\ncall.i " + innerId + " #0\nreturn.v", "vtl_outer");
    bool ok = true;
    CCode* entry = Script_Get(outer)->m_pCode;
    RValue result;
    ok = VMExecute(entry, nullptr, nullptr, &result, nullptr, 0, nullptr);
    EXPECT_FALSE(ok);
    EXPECT_EQ(Errors(), "DoDiv :: Divide by zero");
    ASSERT_FALSE(RuntimeError_RecordedReports().empty());
    // The report carries the whole call chain, while Errors() gives just the message.
    const std::string report = RuntimeError_RecordedReports().back();
    EXPECT_NE(report.find("called from - vtl_inner (line 3)"), std::string::npos) << report;
    EXPECT_NE(report.find("called from - vtl_outer (line 3)"), std::string::npos) << report;
    // The chain is back where it was.
    EXPECT_EQ(StackTrace_Top(), nullptr);
}

// A builtin that ignores its arguments and has no side effects, so that only the number of calls
// matters.
void GivesThree(RValue& result, CInstance*, CInstance*, int, RValue*) {
    result = RValue::Real(3);
}

// Outer calls inner twice and inner calls the builtin once each time. That gives one timed run of
// outer, two of inner and two of the builtin; when inner divides by zero, its first call is the
// last, leaving one of each.
TEST_F(VMCallTest, TheProfilerTimesCodeRunsScriptCallsAndBuiltinCalls) {
    // The count before adding is kept so that the table can be cut back to it at the end.
    const int32_t builtins = BuiltinFunctionCount();
    AddBuiltinFunction("vm_profiled", GivesThree, 0, false);
    int32_t builtin = -1;
    ASSERT_TRUE(FindBuiltinFunction("vm_profiled", &builtin));
    const std::string innerId = std::to_string(100000 + inner);
    const std::string outerText = "call.i " + innerId + " #0\npopnull.v\ncall.i " + innerId + " #0\nreturn.v";
    struct Case {
        const char* inner;
        bool ends;  // without an error
    } cases[] = {
        {"call.i {b} #0\nreturn.v", true},
        {"call.i {b} #0\npopnull.v\nexit", true},
        // An error stops both calls: their markers are popped as they unwind.
        {"call.i {b} #0\npopnull.v\npush.i 1\npush.i 0\ndiv.i.i\nreturn.i", false},
    };
    for (const Case& c : cases) {
        std::string text = c.inner;
        // The builtin's index is known only at run time, so it is put into the text here.
        text.replace(text.find("{b}"), 3, std::to_string(builtin));
        Give(inner, text, "vtl_inner");
        Give(outer, outerText, "vtl_outer");
        // Code indices of the profiler's rows; the objects stay out of the live list.
        CCode* outerCode = Script_Get(outer)->m_pCode;
        CCode* innerCode = Script_Get(inner)->m_pCode;
        outerCode->m_detached = innerCode->m_detached = true;
        // The two indices must differ, as the counts and the nesting below are looked up by them.
        outerCode->m_CodeIndex = 41;
        innerCode->m_CodeIndex = 42;
        {
            // Profiling lasts as long as this object, so the inner block ends it before the second
            // run.
            ProfiledFrame frame;
            RValue result;
            RunCode(nullptr, nullptr, outerCode, &result, 0);
            EXPECT_EQ(ProfiledFrame::Calls(PROFILE_CATEGORY_CODE, 41), 1) << c.inner;
            EXPECT_EQ(ProfiledFrame::Calls(PROFILE_CATEGORY_CODE, 42), c.ends ? 2 : 1) << c.inner;
            EXPECT_EQ(ProfiledFrame::Calls(PROFILE_CATEGORY_BUILTIN, builtin), c.ends ? 2 : 1) << c.inner;
            // Nesting is checked as well as counting: inner has to lie under outer, and the
            // builtin under inner.
            EXPECT_TRUE(ProfiledFrame::Inside(PROFILE_CATEGORY_CODE, 41, PROFILE_CATEGORY_CODE, 42)) << c.inner;
            EXPECT_TRUE(ProfiledFrame::Inside(PROFILE_CATEGORY_CODE, 42, PROFILE_CATEGORY_BUILTIN, builtin))
                << c.inner;
            // Holds for the failing case too, where neither call gets to its normal end.
            EXPECT_TRUE(ProfiledFrame::Balanced()) << c.inner;
        }
        // With the profiler off nothing is timed.
        RValue result;
        // The same code runs again with the same calls, so an empty node list shows that timing
        // depends on the profiler alone.
        RunCode(nullptr, nullptr, outerCode, &result, 0);
        EXPECT_TRUE(Profiler.nodes.empty()) << c.inner;
        // The failing case raises its error in both runs, and neither may carry over to what
        // follows.
        RuntimeError_ClearRecorded();
    }
    // Takes vm_profiled out again, leaving the builtin table at its former length for later tests.
    TruncateBuiltinFunctions(builtins);
}

}  // namespace
