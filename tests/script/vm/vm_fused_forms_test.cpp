// The dispatch loop's fused runs (a push of a variable, a push of a constant
// or a local, an operation, then a branch or a store) and the forms that step
// over one word: what they do when the code enters a run in its middle, when
// their variables hold no real, when the locals live in a variable map, when
// a word says operand bytes follow it, and under a step limit.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "engine/builtins/variables/builtin_variable_families.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_variables.h"
#include "engine/script/code.h"
#include "engine/script/variable_names.h"
#include "engine/script/vm/vm_buffer.h"
#include "engine/script/vm/vm_frame.h"
#include "tests/common/assembled_code.h"
#include "tests/common/error_recording.h"
#include "tests/common/value_kind_text.h"
#include "tests/script/vm/vm_code_strings.h"

namespace vm_fused_form_tests {

class VMFusedFormTest : public RecordErrorsTest {
protected:
    std::optional<VMCodeStrings> strings;
    void SetUp() override {
        RecordErrorsTest::SetUp();
        InitVariableNames(4, 4, 0);
        // Argument references name their slot below the built-in variables' limit.
        InitBuiltinVariables();
        strings.emplace(std::vector<const char*>{"ab", "cd"});
    }
    void TearDown() override {
        strings.reset();
        FreeBuiltinVariables();
        Variable_FreeAll();
        RecordErrorsTest::TearDown();
    }
    // Runs the text as one code object of two locals with the arguments;
    // what it returned, as text, or the errors it raised.
    std::string Run(const std::string& text, RValue* args = nullptr, int32_t argc = 0,
                    ZKObjectBase* locals = nullptr) {
        const std::unique_ptr<CCode> code = AssembledCode(text, "vtl_fused");
        if (!code->m_pVMBuffer) return "assembly failed";
        RValue result;
        const bool ran = VMExecute(code.get(), nullptr, nullptr, &result, locals, argc, args);
        const std::string outcome = ran ? ValueKindText(result) : "error: " + Errors();
        result.ReleaseAndClear();
        return outcome;
    }
};

// l0 starts at 10. The loop's test (l0 < 5) is a fused run; the first pass
// jumps past its first push with 1 on the stack, so the rest of the run
// compares 1 < 5 alone and the body runs once; it sets l0 to 10, and the
// whole run, entered at its start, ends the loop.
TEST_F(VMFusedFormTest, ARunEnteredInItsMiddleRunsItsInstructionsOneByOne) {
    const std::string code =
        "push.d 10\npop.v.d v:-7:100000\npush.d 0\npop.v.d v:-7:100001\n"
        "push.d 1\nconv.d.v\nbranch @mid\n"
        "top: push.v v:-7:100000\nmid: push.i 5\ncompare.i.v lt\nbranchfalse @done\n"
        "push.v v:-7:100001\npush.i 1\nadd.i.v\npop.v.v v:-7:100001\n"
        "push.d 10\npop.v.d v:-7:100000\nbranch @top\n"
        "done: push.v v:-7:100001\nreturn.v";
    EXPECT_EQ(Run(code), "real 1");
    // The same entering the arithmetic run at its second push: 1 + 2 is
    // stored, where the whole run would store l0 + 2.
    EXPECT_EQ(Run("push.d 40\npop.v.d v:-7:100000\npush.d 1\nconv.d.v\nbranch @mid\n"
                  "push.v v:-7:100000\nmid: push.i 2\nadd.i.v\npop.v.v v:-7:100001\n"
                  "push.v v:-7:100001\nreturn.v"),
              "real 3");
}

// Each case's run meets an operand that is no real, a store target that
// holds text, or an argument the call was not given: the instructions run
// one by one, as they would without the fused forms (the last reads the
// missing argument as the handler does, an error).
TEST_F(VMFusedFormTest, RunsOverOperandsThatAreNoRealsTakeTheHandlers) {
    struct Case {
        const char* what;
        const char* code;
        const char* result;
    } cases[] = {
        {"two texts joined", "push.s 0\npop.v.s v:-7:100000\npush.s 1\npop.v.s v:-7:100001\n"
                             "push.v v:-7:100000\npush.v v:-7:100001\nadd.v.v\nreturn.v",
         "\"abcd\""},
        {"a text compared", "push.s 0\npop.v.s v:-7:100000\npush.s 0\npop.v.s v:-7:100001\n"
                            "push.v v:-7:100000\npush.v v:-7:100001\ncompare.v.v eq\nbranchtrue @yes\n"
                            "push.i 0\nreturn.i\nyes: push.i 1\nreturn.i",
         "int32 1"},
        {"a real stored over a text", "push.s 0\npop.v.s v:-7:100001\npush.d 2\npop.v.d v:-7:100000\n"
                                      "push.v v:-7:100000\npush.i 3\nadd.i.v\npop.v.v v:-7:100001\n"
                                      "push.v v:-7:100001\nreturn.v",
         "real 5"},
        {"an int32 argument", "push.v v:-13:0\npush.i 3\nadd.i.v\nreturn.v", "int32 10"},
        {"a missing argument", "push.v v:-13:1\npush.d 3\ncompare.d.v lt\nbranchtrue @yes\n"
                               "push.i 0\nreturn.i\nyes: push.i 1\nreturn.i",
         "error: "},
    };
    for (const Case& c : cases) {
        RValue seven = RValue::Int32(7);
        const std::string outcome = Run(c.code, &seven, 1);
        EXPECT_EQ(outcome.substr(0, std::string(c.result).size()), c.result) << c.what << ": " << outcome;
        RuntimeError_ClearRecorded();
    }
}

// Locals handed to the run in an object without a slot array are found
// through its variable map: the fused runs leave them to the handlers.
TEST_F(VMFusedFormTest, LocalsKeptInAVariableMapAreReadAndWritten) {
    ZKObjectBase* locals = ZKObjectBase::Alloc(2, VALUE_UNSET, false);
    const std::string sum =
        "push.d 0\npop.v.d v:-7:100000\npush.d 1\npop.v.d v:-7:100001\n"
        "top: push.v v:-7:100001\npush.i 10\ncompare.i.v le\nbranchfalse @end\n"
        "push.v v:-7:100000\npush.v v:-7:100001\nadd.v.v\npop.v.v v:-7:100000\n"
        "push.v v:-7:100001\npush.i 1\nadd.i.v\npop.v.v v:-7:100001\nbranch @top\n"
        "end: push.v v:-7:100000\nreturn.v";
    EXPECT_EQ(Run(sum, nullptr, 0, locals), "real 55");
    EXPECT_EQ(Run(sum), "real 55");
    ZKObjectBase::Release(locals);
}

// A word that says operand bytes follow it is that much longer, whatever
// the instruction: its handler steps over the bytes, so the fast forms that
// step over one word leave it to the handler.
TEST_F(VMFusedFormTest, WordsWithOperandBytesAfterThemRunTheirHandlers) {
    struct Case {
        const char* what;
        const char* code;
        const char* result;
    } cases[] = {
        // add.d.d, add.v.v, compare.d.d lt, branchfalse +7 words and
        // conv.i.v, each word with bit 30 and its first type's bytes after it.
        {"add.d.d", "push.d 1\npush.d 2\nraw 0x4C000000\nraw 0\nraw 0\nreturn.d", "real 3"},
        {"add.v.v", "push.d 1\nconv.d.v\npush.d 2\nconv.d.v\nraw 0x4C550000\nraw 0\nreturn.v", "real 3"},
        {"compare.d.d", "push.d 1\npush.d 2\nraw 0x55000100\nraw 0\nraw 0\n"
                        "branchfalse @no\npush.i 1\nreturn.i\nno: push.i 0\nreturn.i",
         "int32 1"},
        {"branchfalse", "push.i 0\npush.i 1\nraw 0x58000007\nraw 0\nraw 0\n"
                        "push.i 5\nadd.i.i\nreturn.i\nreturn.i",
         "int32 5"},
        {"conv.i.v", "push.i 4\nraw 0x47520000\nraw 0\nreturn.v", "real 4"},
    };
    for (const Case& c : cases) EXPECT_EQ(Run(c.code), c.result) << c.what;
}

TEST_F(VMFusedFormTest, AStepLimitStopsALoopOfFusedComparisons) {
    VMState.stepLimit = 1000;
    const std::string outcome =
        Run("push.d 0\npop.v.d v:-7:100000\ntop: push.v v:-7:100000\npush.i 1\ncompare.i.v lt\nbranchtrue @top\n"
            "push.i 0\nreturn.i");
    VMState.stepLimit = 0;
    EXPECT_NE(outcome.find("stopped after 1000 steps"), std::string::npos) << outcome;
}

// A loop whose last instruction, a branch back, follows an arithmetic
// result stored by a pop: ten passes take 11 tests and 10 branches back, 21
// steps, whether the store and the branch run in the arithmetic's form or
// (locals in a variable map) one by one. A limit of 21 lets it end, one of
// 20 stops it at its last branch back.
TEST_F(VMFusedFormTest, ABranchRightAfterAStoredResultCountsItsStep) {
    const std::string test = "push.d 0\npop.v.d v:-7:100000\ntop: push.v v:-7:100000\npush.i 10\n"
                             "compare.i.v lt\nbranchfalse @end\n";
    const std::string end = "branch @top\nend: push.v v:-7:100000\nreturn.v";
    struct Case {
        const char* what;
        std::string code;
    } cases[] = {
        {"a fused sum", test + "push.v v:-7:100000\npush.i 1\nadd.i.v\npop.v.v v:-7:100000\n" + end},
        {"an unfused sum", test + "push.d 1\npush.v v:-7:100000\nadd.v.d\npop.v.v v:-7:100000\n" + end},
    };
    for (const Case& c : cases) {
        for (const bool mapped : {false, true}) {
            ZKObjectBase* locals = mapped ? ZKObjectBase::Alloc(2, VALUE_UNSET, false) : nullptr;
            VMState.stepLimit = 21;
            EXPECT_EQ(Run(c.code, nullptr, 0, locals), "real 10") << c.what << (mapped ? ", mapped" : "");
            VMState.stepLimit = 20;
            const std::string stopped = Run(c.code, nullptr, 0, locals);
            VMState.stepLimit = 0;
            EXPECT_NE(stopped.find("stopped after 20 steps"), std::string::npos)
                << c.what << (mapped ? ", mapped: " : ": ") << stopped;
            RuntimeError_ClearRecorded();
            if (locals) ZKObjectBase::Release(locals);
        }
    }
}

// A fused test of a local against a constant, for each relation, on
// numbers apart, numbers closer than the tolerance (equal) and NaN (no
// relation holds): a branch on true is taken where the relation holds, a
// branch on false everywhere else.
TEST_F(VMFusedFormTest, FusedTestsHoldTheRelationsOfTheirNumbers) {
    const char* const kinds[] = {"lt", "le", "eq", "ne", "ge", "gt"};
    struct Case {
        const char* left;
        const char* holds;  // per kind, lt .. gt
    } cases[] = {
        {"3", "000111"}, {"-1", "110100"}, {"1.00000000000001", "011010"}, {"nan", "000000"},
    };
    for (const Case& c : cases) {
        for (int k = 0; k < 6; ++k) {
            for (const bool onTrue : {true, false}) {
                const std::string code = std::string("push.d ") + c.left + "\npop.v.d v:-7:100000\n" +
                                         "push.v v:-7:100000\npush.d 1\ncompare.d.v " + kinds[k] +
                                         (onTrue ? "\nbranchtrue" : "\nbranchfalse") +
                                         " @taken\npush.i 0\nreturn.i\ntaken: push.i 1\nreturn.i";
                const bool taken = (c.holds[k] == '1') == onTrue;
                EXPECT_EQ(Run(code), taken ? "int32 1" : "int32 0")
                    << c.left << " " << kinds[k] << " 1, branch on " << (onTrue ? "true" : "false");
            }
        }
    }
}

}  // namespace vm_fused_form_tests
