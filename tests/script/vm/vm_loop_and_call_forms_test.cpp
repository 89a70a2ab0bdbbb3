// The dispatch loop's forms for counting loops (a loop's closing step that
// tests its counter in hand, arithmetic on locals stored into a local, a
// constant's push with the arithmetic after it) and the script calls and
// returns it makes itself. Each case runs as it is and again under a step
// limit far above what it needs, which runs the same code through the
// forms without records and the handlers' calls and returns: the two runs
// must return the same value and raise the same errors, and leave the
// stack-trace chain as they found it.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/builtins/variables/builtin_variable_families.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/ref_array.h"
#include "engine/runtime/string_values.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/builtin_variables.h"
#include "engine/script/code.h"
#include "engine/script/scripts.h"
#include "engine/script/stack_trace.h"
#include "engine/script/variable_names.h"
#include "engine/script/vm/vm_buffer.h"
#include "engine/script/vm/vm_frame.h"
#include "tests/common/assembled_code.h"
#include "tests/common/chunk_image.h"
#include "tests/common/error_recording.h"
#include "tests/common/prepared_games.h"
#include "tests/common/value_kind_text.h"
#include "tests/script/vm/vm_code_strings.h"
#include "tools/writer/code_chunks.h"

namespace vm_loop_and_call_form_tests {

// A step limit no case reaches: the runs under it take the other road.
constexpr int64_t kFarLimit = int64_t{1} << 40;

// Runs code both ways (as it is, and under the far limit).
template <class Base>
class BothWaysTest : public Base {
protected:
    // Both ways' outcomes: the value returned as text, or the errors.
    std::pair<std::string, std::string> BothWays(CCode* code, int32_t argc = 0, RValue* args = nullptr) {
        std::string outcome[2];
        for (int limited = 0; limited < 2; ++limited) {
            VMState.stepLimit = limited ? kFarLimit : 0;
            RValue result;
            const bool ran = VMExecute(code, nullptr, nullptr, &result, nullptr, argc, args);
            VMState.stepLimit = 0;
            outcome[limited] = ran ? ValueKindText(result) : "error: " + Base::Errors();
            EXPECT_EQ(StackTrace_Top(), nullptr) << outcome[limited];
            result.ReleaseAndClear();
            RuntimeError_ClearRecorded();
        }
        return {outcome[0], outcome[1]};
    }
};

class VMLoopFormTest : public BothWaysTest<RecordErrorsTest> {
protected:
    std::optional<VMCodeStrings> strings;
    void SetUp() override {
        BothWaysTest::SetUp();
        InitVariableNames(4, 4, 0);
        InitBuiltinVariables();
        strings.emplace(std::vector<const char*>{"ab", "cd"});
    }
    void TearDown() override {
        strings.reset();
        FreeBuiltinVariables();
        Variable_FreeAll();
        BothWaysTest::TearDown();
    }
    // Both ways' outcomes of the text as a code object of three locals.
    std::pair<std::string, std::string> Run(const std::string& text) {
        const std::unique_ptr<CCode> code = AssembledCode(text, "vtl_loop", 3);
        if (!code->m_pVMBuffer) return {"assembly failed", ""};
        return BothWays(code.get());
    }
};

// A counting loop: i (local 0) from `start`, stepped by `step`, tested
// against a limit by `test`; each pass adds i to s (local 2) and counts
// itself in n (local 1), and leaves after 40 passes. It returns
// s + 1000 n + 1000000 i, so that every one of the three must agree.
std::string CountingLoop(const std::string& start, const std::string& test, const std::string& step,
                         const std::string& sum = "push.v v:-7:100002\npush.v v:-7:100000\nadd.v.v\n") {
    return start + "push.d 0\npop.v.d v:-7:100001\npush.d 0\npop.v.d v:-7:100002\n" + "top: push.v v:-7:100000\n" +
           test + " @end\n" + sum + "pop.v.v v:-7:100002\n" +
           "push.v v:-7:100001\npush.i 1\nadd.i.v\npop.v.v v:-7:100001\n"
           "push.v v:-7:100001\npush.i 40\ncompare.i.v ge\nbranchtrue @end\n"
           "push.v v:-7:100000\n" +
           step + "\npop.v.v v:-7:100000\nbranch @top\n" +
           "end: push.v v:-7:100002\npush.v v:-7:100001\npush.d 1000\nmul.d.v\nadd.v.v\n"
           "push.v v:-7:100000\npush.d 1000000\nmul.d.v\nadd.v.v\nreturn.v";
}

// Every test a loop's step can take in hand (each compare kind, its branch
// taken on true or on false), with limits apart from the counter's values,
// within the tolerance of one of them, exactly the tolerance away, and NaN,
// and steps that add or subtract a short, an int32 or a double, or a NaN.
TEST_F(VMLoopFormTest, LoopStepsTestTheirCounterAsTheTestItJumpsBackTo) {
    const char* const kinds[] = {"lt", "le", "eq", "ne", "ge", "gt"};
    const char* const senses[] = {"branchfalse", "branchtrue"};
    struct Row {
        const char* start;
        const char* limit;
        const char* step;
    } rows[] = {
        {"0", "push.d 5", "push.i 1\nadd.i.v"},
        {"0", "push.i 5", "push.e #1\nadd.i.v"},
        {"0", "push.e #5", "push.d 0.5\nadd.d.v"},
        {"0", "push.d 5.00000000001", "push.i 1\nadd.i.v"},
        {"0", "push.d 4.99999999999", "push.i 1\nadd.i.v"},
        {"10", "push.d 3", "push.d 1\nsub.d.v"},
        {"10", "push.i 3", "push.e #2\nsub.i.v"},
        {"0", "push.d nan", "push.i 1\nadd.i.v"},
        {"0", "push.d 5", "push.d nan\nadd.d.v"},
        {"0", "push.d 5", "push.d nan\nsub.d.v"},
        {"-0.0", "push.d 0", "push.d 0\nsub.d.v"},
        // Differences of exactly the tolerance (1e-10) and its negative,
        // reached from either side.
        {"0", "push.d 0", "push.d 1e-10\nadd.d.v"},
        {"0", "push.d 0", "push.d 1e-10\nsub.d.v"},
        {"2e-10", "push.d 0", "push.d 1e-10\nsub.d.v"},
        {"-2e-10", "push.d 0", "push.d 1e-10\nadd.d.v"},
    };
    for (const Row& row : rows) {
        for (const char* kind : kinds) {
            for (const char* sense : senses) {
                const std::string test = std::string(row.limit) + "\ncompare." + (row.limit[5] == 'd' ? "d" : "i") +
                                         ".v " + kind + "\n" + sense;
                const std::string start = std::string("push.d ") + row.start + "\npop.v.d v:-7:100000\n";
                const auto [fused, reference] = Run(CountingLoop(start, test, row.step));
                EXPECT_EQ(fused, reference) << row.start << ", " << row.limit << ", " << row.step << ", " << kind
                                            << ", " << sense;
            }
        }
    }
    // The plain case's value, worked out: i = 0 .. 4 summed while i < 5.
    EXPECT_EQ(Run(CountingLoop("push.d 0\npop.v.d v:-7:100000\n", "push.i 5\ncompare.i.v lt\nbranchfalse",
                               "push.i 1\nadd.i.v"))
                  .first,
              "real 5005010");
}

// A counter or a sum that holds no real, or a sum that holds text: the
// forms leave the passes to the instructions' own rules (the text's sum is
// an error, and the text a store replaces is released).
TEST_F(VMLoopFormTest, LoopsOverLocalsThatHoldNoRealsRunByTheInstructionsRules) {
    const std::string test = "push.i 5\ncompare.i.v lt\nbranchfalse";
    const std::string step = "push.i 1\nadd.i.v";
    struct Case {
        const char* what;
        std::string code;
    } cases[] = {
        {"an int32 counter", CountingLoop("push.i 0\nconv.i.v\npop.v.v v:-7:100000\n", test, step)},
        {"a bool counter", CountingLoop("push.b 0\npop.v.b v:-7:100000\n", test, step)},
        {"a text sum", CountingLoop("push.d 0\npop.v.d v:-7:100000\n", test, step,
                                    "push.s 0\npop.v.s v:-7:100002\npush.v v:-7:100002\npush.v v:-7:100000\n"
                                    "add.v.v\n")},
        {"a sum stored over text", CountingLoop("push.d 0\npop.v.d v:-7:100000\n", test, step,
                                                "push.s 1\npop.v.s v:-7:100002\npush.v v:-7:100000\n"
                                                "push.v v:-7:100000\nadd.v.v\n")},
        {"a subtracted sum", CountingLoop("push.d 0\npop.v.d v:-7:100000\n", test, step,
                                          "push.v v:-7:100002\npush.v v:-7:100000\nsub.v.v\n")},
    };
    for (const Case& c : cases) {
        const auto [fused, reference] = Run(c.code);
        EXPECT_EQ(fused, reference) << c.what;
    }
}

// A counter and a sum's target that hold reals with flags in their flags
// word: the loop's step and the locals' sum store reals as every store
// does, with the flags clear.
TEST_F(VMLoopFormTest, StoresOverRealsWithFlagsClearTheFlags) {
    struct Case {
        const char* what;
        std::string code;
        int32_t flagged;  // the local that holds a real with flags
        const char* result;
    } cases[] = {
        {"a loop's step", CountingLoop("", "push.i 5\ncompare.i.v lt\nbranchfalse", "push.i 1\nadd.i.v"), 0,
         "real 5005010"},
        {"a sum of locals", "push.v v:-7:100000\npush.v v:-7:100001\nadd.v.v\npop.v.v v:-7:100002\n"
                            "push.v v:-7:100002\nreturn.v", 2, "real 0"},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<CCode> code = AssembledCode(c.code, "vtl_loop", 3);
        ZKObjectBase* locals = CreateLocalsObject(3);
        for (int32_t slot = 0; slot < 3; ++slot) *locals->LocateSlot(slot) = RValue::Real(0);
        locals->LocateSlot(c.flagged)->flags = 5;
        RValue result;
        ASSERT_TRUE(VMExecute(code.get(), nullptr, nullptr, &result, locals, 0, nullptr)) << Errors();
        EXPECT_EQ(ValueKindText(result), c.result) << c.what;
        EXPECT_EQ(locals->LocateSlot(c.flagged)->flags, 0u) << c.what;
        ZKObjectBase::Release(locals);
    }
}

// A constant's push and the arithmetic after it, for each push (short,
// int32, double), with the result left on the stack, stored by a pop right
// after it, and stored with a branch after the pop; on a real (the values
// worked out) and on other kinds (as the instructions' own rules give).
TEST_F(VMLoopFormTest, AConstantsPushAndItsArithmeticAgreeWithTheInstructions) {
    struct Push {
        const char* code;
        const char* onSeven;  // the result on the real 7
    } pushes[] = {
        {"push.e #3\nadd.i.v\n", "real 10"},
        {"push.i 3\nsub.i.v\n", "real 4"},
        {"push.d 0.25\nmul.d.v\n", "real 1.75"},
        {"push.d -2\ndiv.d.v\n", "real -3.5"},
    };
    const char* const after[] = {"return.v", "pop.v.v v:-7:100000\npush.v v:-7:100000\nreturn.v",
                                 "pop.v.v v:-7:100000\nbranch @end\nend: push.v v:-7:100000\nreturn.v"};
    for (const Push& p : pushes) {
        for (const char* a : after) {
            const auto [fused, reference] = Run(std::string("push.d 7\nconv.d.v\n") + p.code + a);
            EXPECT_EQ(fused, p.onSeven) << p.code << a;
            EXPECT_EQ(reference, p.onSeven) << p.code << a;
            for (const char* other : {"push.i 7\nconv.i.v\n", "push.s 0\nconv.s.v\n"}) {
                const auto [onOther, otherReference] = Run(std::string(other) + p.code + a);
                EXPECT_EQ(onOther, otherReference) << other << p.code << a;
            }
        }
    }
}

// The prepared game's two scripts, given bytecode: one calls the other, or
// itself.
class VMCallFormTest : public BothWaysTest<vttest::CompiledGameTest> {
protected:
    std::optional<VMCodeStrings> strings;
    void SetUp() override {
        BothWaysTest::SetUp();
        strings.emplace(std::vector<const char*>{"alpha", "beta"});
        ASSERT_EQ(Script_Count(), 2);
    }
    void TearDown() override {
        for (int i : {inner, outer}) Script_Get(i)->m_pCode = nullptr;
        VMState.maxCallDepth = CVMState{}.maxCallDepth;
        strings.reset();
        BothWaysTest::TearDown();
    }
    // Gives the script its text (`{inner}` stands for the inner script's
    // function index) as a code object of `locals` locals.
    void Give(int index, std::string text, int32_t locals = 2) {
        const std::string id = std::to_string(100000 + inner);
        for (size_t at; (at = text.find("{inner}")) != std::string::npos;) text.replace(at, 7, id);
        auto& code = codes.emplace_back(AssembledCode(text, index == inner ? "vtl_inner" : "vtl_outer", locals));
        ASSERT_TRUE(code->m_pVMBuffer);
        Script_Get(index)->m_pCode = code.get();
    }
    int inner = 0, outer = 1;
    std::vector<std::unique_ptr<CCode>> codes;
};

// n <= 0 ? 0 : inner(n - 1) + 1, with what the case puts around it.
std::string Chain(const std::string& before, const std::string& returned) {
    return before +
           "push.v v:-13:0\npush.d 0\ncompare.d.v le\nbranchfalse @rec\npush.d 0\nreturn.d\n"
           "rec: push.v v:-13:0\npush.d 1\nsub.d.v\ncall.i {inner} #1\npush.d 1\nadd.d.v\n" +
           returned;
}

TEST_F(VMCallFormTest, CallsAndReturnsAgreeWithTheHandlers) {
    struct Case {
        const char* what;
        std::string inner;
        std::string outer;
        int32_t innerLocals = 2;
    } cases[] = {
        {"a chain of calls", Chain("", "return.v"), "push.d 30\nconv.d.v\ncall.i {inner} #1\nreturn.v"},
        {"a chain deep enough to move the stack", Chain("", "return.v"),
         "push.d 1500\nconv.d.v\ncall.i {inner} #1\nreturn.v"},
        {"locals made for each call", Chain("push.d 4\npop.v.d v:-7:100002\n", "push.v v:-7:100002\nadd.v.v\nreturn.v"),
         "push.d 20\nconv.d.v\ncall.i {inner} #1\nreturn.v", 3},
        {"a value returned over another entry",
         Chain("push.d 5\n", "return.v"), "push.d 20\nconv.d.v\ncall.i {inner} #1\nreturn.v"},
        {"a return inside a with-block",
         "push.i -1\npushwith @w\nbody: push.v v:-13:0\npush.d 0\ncompare.d.v le\nbranchfalse @rec\n"
         "push.d 0\nreturn.d\nrec: push.v v:-13:0\npush.d 1\nsub.d.v\ncall.i {inner} #1\npush.d 1\nadd.d.v\n"
         "return.v\nw: popwith @body\npush.d 0\nreturn.d",
         "push.d 10\nconv.d.v\ncall.i {inner} #1\nreturn.v"},
        {"text arguments released on return",
         "push.v v:-13:1\npush.v v:-13:0\nadd.v.v\nreturn.v",
         "push.s 1\nconv.s.v\npush.s 0\nconv.s.v\ncall.i {inner} #2\nreturn.v"},
        // n <= 0 ? 0 : n + inner(n - 1): n waits below the call's argument.
        {"a value the caller keeps below the arguments",
         "push.v v:-13:0\npush.d 0\ncompare.d.v le\nbranchfalse @rec\npush.d 0\nreturn.d\n"
         "rec: push.v v:-13:0\npush.v v:-13:0\npush.d 1\nsub.d.v\ncall.i {inner} #1\nadd.v.v\nreturn.v",
         "push.d 20\nconv.d.v\ncall.i {inner} #1\nreturn.v"},
        {"arguments below an int32", "push.v v:-13:0\nreturn.v",
         "push.i 9\npush.d 2\nconv.d.v\ncall.i {inner} #1\npopnull.v\npopnull.i\npush.d 3\nreturn.d"},
        {"a callee that runs off its end", "push.i 7\npopnull.i",
         "push.d 1\nconv.d.v\ncall.i {inner} #1\nreturn.v"},
        {"an error three calls deep", Chain("push.v v:-13:0\npush.d 3\ncompare.d.v eq\nbranchfalse @go\n"
                                            "push.i 1\npush.i 0\ndiv.i.i\npopnull.i\ngo: ",
                                            "return.v"),
         "push.d 6\nconv.d.v\ncall.i {inner} #1\nreturn.v"},
    };
    for (const Case& c : cases) {
        Give(inner, c.inner, c.innerLocals);
        Give(outer, c.outer);
        const auto [fused, reference] = BothWays(Script_Get(outer)->m_pCode);
        EXPECT_EQ(fused, reference) << c.what;
    }
    // The chain's value, worked out.
    Give(inner, Chain("", "return.v"));
    Give(outer, "push.d 30\nconv.d.v\ncall.i {inner} #1\nreturn.v");
    EXPECT_EQ(BothWays(Script_Get(outer)->m_pCode).first, "real 30");
}

// A call's arguments are released when it returns: a text passed down two
// calls is referenced by nothing but its owner afterwards, also when it
// follows a number among the arguments.
TEST_F(VMCallFormTest, ArgumentsAreReleasedWhenTheCallReturns) {
    Give(inner, "push.d 1\nconv.d.v\nreturn.v");
    for (const char* call : {"push.v v:-13:0\ncall.i {inner} #1\nreturn.v",
                             "push.v v:-13:0\npush.d 2\nconv.d.v\ncall.i {inner} #2\nreturn.v"}) {
        Give(outer, call);
        RValue text = RValue::Text("kept");
        const auto [fused, reference] = BothWays(Script_Get(outer)->m_pCode, 1, &text);
        EXPECT_EQ(fused, "real 1") << call;
        EXPECT_EQ(reference, "real 1") << call;
        EXPECT_EQ(text.pString->m_RefCount, 1) << call;
    }
}

// A call runs the code its script holds when it is made: another code
// object given to the script, or another buffer given to the same object,
// after earlier runs made the call.
TEST_F(VMCallFormTest, ACallRunsTheCodeItsScriptHoldsNow) {
    Give(outer, "call.i {inner} #0\nreturn.v");
    Give(inner, "push.d 1\nconv.d.v\nreturn.v");
    CCode* const first = Script_Get(inner)->m_pCode;
    for (int run = 0; run < 3; ++run) EXPECT_EQ(BothWays(Script_Get(outer)->m_pCode).first, "real 1") << run;
    Give(inner, "push.d 2\nconv.d.v\nreturn.v");
    CCode* const second = Script_Get(inner)->m_pCode;
    for (int run = 0; run < 3; ++run) EXPECT_EQ(BothWays(Script_Get(outer)->m_pCode).first, "real 2") << run;
    std::swap(first->m_pVMBuffer, second->m_pVMBuffer);
    EXPECT_EQ(BothWays(Script_Get(outer)->m_pCode).first, "real 1");
    std::swap(first->m_pVMBuffer, second->m_pVMBuffer);
    EXPECT_EQ(BothWays(Script_Get(outer)->m_pCode).first, "real 2");
}

// An error three calls deep names every call in its report's trace, the
// same on both roads.
TEST_F(VMCallFormTest, AnErrorDeepInCallsNamesEveryCallInItsTrace) {
    Give(inner, Chain("push.v v:-13:0\npush.d 0\ncompare.d.v eq\nbranchfalse @go\n"
                      "push.i 1\npush.i 0\ndiv.i.i\npopnull.i\ngo: ",
                      "return.v"));
    Give(outer, "push.d 3\nconv.d.v\ncall.i {inner} #1\nreturn.v");
    std::string reports[2];
    for (int limited = 0; limited < 2; ++limited) {
        VMState.stepLimit = limited ? kFarLimit : 0;
        RValue result;
        EXPECT_FALSE(VMExecute(Script_Get(outer)->m_pCode, nullptr, nullptr, &result, nullptr, 0, nullptr));
        VMState.stepLimit = 0;
        ASSERT_FALSE(RuntimeError_RecordedReports().empty());
        reports[limited] = RuntimeError_RecordedReports().back();
        RuntimeError_ClearRecorded();
    }
    EXPECT_EQ(reports[0], reports[1]);
    std::string trace;
    for (int i = 0; i < 4; ++i) trace += "called from - vtl_inner\n";
    EXPECT_NE(reports[0].find(trace + "called from - vtl_outer\n"), std::string::npos) << reports[0];
}

// What the call-stack built-in lists each time bytecode calls it through
// vm_list_calls, one frame a line, innermost first; the first call then
// runs g_sideRun (when set) as a run of its own.
std::vector<std::string> g_listings;
CCode* g_sideRun = nullptr;

void ListCalls(RValue& result, CInstance*, CInstance*, int, RValue*) {
    RValue stack;
    debug_get_callstack(stack, nullptr, nullptr, 0, nullptr);
    const ArrayRow& row = stack.pArray->m_Rows[0];
    std::string text;
    for (int32_t i = 0; i + 1 < row.m_Length; ++i) text += std::string(row.m_Elements[i].pString->Text()) + "\n";
    stack.ReleaseAndClear();
    g_listings.push_back(text);
    if (CCode* const side = std::exchange(g_sideRun, nullptr)) {
        RValue ignored;
        EXPECT_TRUE(VMExecute(side, nullptr, nullptr, &ignored, nullptr, 0, nullptr));
    }
    result = RValue::Real(0);
}

// The call-stack built-in lists every script call innermost first, each
// before the run it was made in, on both roads: four calls deep in one run,
// and two deep in a run started by a built-in inside those four.
TEST_F(VMCallFormTest, TheCallStackListsEveryCallInItsPlace) {
    const int32_t builtins = BuiltinFunctionCount();
    AddBuiltinFunction("vm_list_calls", ListCalls, 0, false);
    int32_t list = -1;
    ASSERT_TRUE(FindBuiltinFunction("vm_list_calls", &list));
    const std::string call = "call.i " + std::to_string(list) + " #0\n";
    Give(inner, Chain("push.v v:-13:0\npush.d 0\ncompare.d.v eq\nbranchfalse @go\n" + call + "popnull.v\ngo: ",
                      "return.v"));
    Give(outer, "push.d 3\nconv.d.v\ncall.i {inner} #1\nreturn.v");
    const std::unique_ptr<CCode> side = AssembledCode(
        "push.d 1\nconv.d.v\ncall.i " + std::to_string(100000 + inner) + " #1\nreturn.v", "vtl_side");
    std::string outerCalls = "vm_list_calls\n";
    for (int i = 0; i < 4; ++i) outerCalls += "vtl_inner:1\n";
    outerCalls += "vtl_outer:1\n";
    const std::string sideCalls = "vm_list_calls\nvtl_inner:1\nvtl_inner:1\nvtl_side:1\n" + outerCalls;
    for (int limited = 0; limited < 2; ++limited) {
        for (const bool nested : {false, true}) {
            g_listings.clear();
            g_sideRun = nested ? side.get() : nullptr;
            VMState.stepLimit = limited ? kFarLimit : 0;
            RValue result;
            EXPECT_TRUE(VMExecute(Script_Get(outer)->m_pCode, nullptr, nullptr, &result, nullptr, 0, nullptr))
                << Errors();
            VMState.stepLimit = 0;
            EXPECT_EQ(ValueKindText(result), "real 3");
            const std::vector<std::string> expected =
                nested ? std::vector<std::string>{outerCalls, sideCalls} : std::vector<std::string>{outerCalls};
            EXPECT_EQ(g_listings, expected) << "limited " << limited << ", nested " << nested;
            EXPECT_EQ(StackTrace_Top(), nullptr);
        }
    }
    g_sideRun = nullptr;
    TruncateBuiltinFunctions(builtins);
}

// A call keeps the script it found only while the script table stays: once
// another table is loaded, the same index leads to the script there.
TEST_F(VMCallFormTest, ACallFindsItsScriptInATableLoadedSinceItsLastRun) {
    Give(inner, "push.d 1\nconv.d.v\nreturn.v");
    Give(outer, "call.i {inner} #0\nreturn.v");
    CCode* const caller = Script_Get(outer)->m_pCode;
    const std::pair<std::string, std::string> one{"real 1", "real 1"};
    for (int run = 0; run < 2; ++run) EXPECT_EQ(BothWays(caller), one) << run;
    const ChunkImage image = BuildChunkImage({vtwriter::ScriptsChunk(
        {vtwriter::ScriptDesc{"scr_double", 0}, vtwriter::ScriptDesc{"scr_checked", 1}})});
    CDataView view = image.ViewOf("SCPT");
    ASSERT_TRUE(Script_Load(view));
    Give(inner, "push.d 2\nconv.d.v\nreturn.v");
    EXPECT_EQ(BothWays(caller), (std::pair<std::string, std::string>{"real 2", "real 2"}));
}

// Test built-ins: one opens a try block in the running code (without
// handlers: nothing is thrown here), one notes how many try blocks the
// running frame has open.
std::vector<int32_t> g_openTries;
void OpenTry(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    VM_TryHook(-1, -1, reinterpret_cast<const uint8_t*>(args + argc));
    result = RValue::Real(0);
}
void NoteOpenTries(RValue& result, CInstance*, CInstance*, int, RValue*) {
    g_openTries.push_back(VMState.current ? VMState.current->tryCount : -1);
    result = RValue::Real(0);
}

// A try block a called script leaves open by returning inside it ends with
// the call, on both roads; the caller's own try stays open.
TEST_F(VMCallFormTest, ATryLeftOpenByAReturnEndsWithItsCall) {
    const int32_t builtins = BuiltinFunctionCount();
    AddBuiltinFunction("vm_open_try", OpenTry, 0, false);
    AddBuiltinFunction("vm_note_tries", NoteOpenTries, 0, false);
    int32_t open = -1;
    int32_t note = -1;
    ASSERT_TRUE(FindBuiltinFunction("vm_open_try", &open));
    ASSERT_TRUE(FindBuiltinFunction("vm_note_tries", &note));
    const std::string openTry = "call.i " + std::to_string(open) + " #0\npopnull.v\n";
    const std::string noteTries = "call.i " + std::to_string(note) + " #0\npopnull.v\n";
    for (const char* returned : {"push.d 5\nconv.d.v\nreturn.v", "push.d 5\nreturn.d"}) {
        Give(inner, openTry + returned);
        Give(outer, openTry + noteTries + "call.i {inner} #0\npopnull.v\n" + noteTries + "push.d 1\nreturn.d");
        g_openTries.clear();
        const auto [fused, reference] = BothWays(Script_Get(outer)->m_pCode);
        EXPECT_EQ(fused, "real 1") << returned;
        EXPECT_EQ(reference, "real 1") << returned;
        EXPECT_EQ(g_openTries, (std::vector<int32_t>{1, 1, 1, 1})) << returned;
    }
    TruncateBuiltinFunctions(builtins);
}

// Recursion past the machine's call depth stops with the same report on
// both roads.
TEST_F(VMCallFormTest, TheCallDepthLimitHoldsForTheLoopsOwnCalls) {
    VMState.maxCallDepth = 50;
    Give(inner, Chain("", "return.v"));
    Give(outer, "push.d 100\nconv.d.v\ncall.i {inner} #1\nreturn.v");
    const auto [fused, reference] = BothWays(Script_Get(outer)->m_pCode);
    EXPECT_EQ(fused, reference);
    EXPECT_NE(fused.find("Bytecode stack overflow (50 calls deep)"), std::string::npos) << fused;
}

}  // namespace vm_loop_and_call_form_tests
