/*
 * Assembles short bytecode texts and checks what preparing them yields: handlers, an offset map
 * and a measured stack depth for code that passes, a message for code that is refused. None of the
 * code is run. The fixture's Prepare leaves the latest buffer in a member, so the assertions after
 * a call look at that text and the previous buffer is gone. SetUp supplies small variable tables,
 * two strings and one registered function, and the refused indices are chosen against those sizes.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/script/builtin_functions.h"
#include "engine/script/variable_names.h"
#include "engine/script/vm/vm_buffer.h"
#include "engine/script/vm/vm_code.h"
#include "engine/script/vm/vm_handlers.h"
#include "tests/common/vm_assembler.h"
#include "tests/script/vm/vm_code_strings.h"

namespace {

void PrepareNothing(RValue&, CInstance*, CInstance*, int, RValue*) {}

class VMPrepareTest : public ::testing::Test {
protected:
    // Optional, so that SetUp can build the strings after the variable names exist and TearDown
    // can drop them before the names are freed.
    std::optional<VMCodeStrings> strings;
    void SetUp() override {
        InitVariableNames(4, 4, 0);
        strings.emplace(std::vector<const char*>{"alpha", "beta"});
        // The count before adding is the index the new function gets. Tests call it by this
        // number, and TearDown truncates back to it so that the registration does not outlast the
        // test.
        builtins = BuiltinFunctionCount();
        AddBuiltinFunction("vm_prepare_nothing", PrepareNothing, -1, false);
    }
    void TearDown() override {
        TruncateBuiltinFunctions(builtins);
        strings.reset();
        Variable_FreeAll();
    }
    // The preparation's outcome: "" when it passed, else its message.
    std::string Prepare(const std::string& text, int32_t locals = 2, int32_t entry = 0) {
        std::string error;
        // Replaces the buffer of an earlier call and is null when the text does not assemble. The
        // prefix on that message keeps a typo in a test's text from reading as a refusal by the
        // preparation.
        code = VM_Assemble(text, &error, locals);
        if (!code) return "assembly failed: " + error;
        // Must be set before preparing, since the preparation checks the entry offset too.
        code->m_entryOffset = entry;
        return VMPrepareCode(code.get()) ? "" : code->m_error;
    }
    int32_t builtins = 0;
    std::unique_ptr<VMWriteBuffer> code;
};

TEST_F(VMPrepareTest, EmptyCodeGetsOneEntryTablesAndRunsNothing) {
    EXPECT_EQ(Prepare(""), "");
    EXPECT_EQ(code->m_instructionCount, 0);
    // The handler table has one slot more than there are instructions, and that last slot is null.
    // With no instructions it is slot 0.
    EXPECT_EQ(code->m_pHandlers[0], nullptr);
    EXPECT_EQ(code->m_pOffsetMap[0], 0);
    // Empty code has no instruction to enter past its start.
    EXPECT_NE(Prepare("", 2, 1020).find("entry offset"), std::string::npos);
}

// The length counts the instruction word itself: type 3 with an operand is 4 + 8 = 12 bytes, type
// 1 is 4 + 4 = 8, and types 8 and 15 add nothing. The type sits in the bits from 16 up.
TEST_F(VMPrepareTest, LengthsFollowTheFirstTypeOfWordsWithOperands) {
    struct Case {
        uint32_t type;
        int32_t length;
    } cases[] = {{0, 12}, {3, 12}, {1, 8}, {2, 8}, {4, 8}, {5, 8}, {6, 8}, {7, 8}, {8, 4}, {15, 4}};
    for (const Case& c : cases)
        EXPECT_EQ(VM_InstructionLength(VM_WORD_HAS_OPERAND | (c.type << 16)), c.length) << c.type;
    // Without the operand flag the type adds no length: type 0 is 12 bytes with the flag and 4
    // without.
    EXPECT_EQ(VM_InstructionLength(0x00000000u), 4);
}

TEST_F(VMPrepareTest, MapsEachInstructionStartToItsIndexAndMeasuresTheStack) {
    ASSERT_EQ(Prepare("push.d 1.5\npush.i 2\nadd.i.d\npush.e #3\npopnull.i\npopnull.d"), "");
    EXPECT_EQ(code->m_instructionCount, 6);
    // One entry for each 4-byte word, plus one for the end. push.d fills words 0 to 2 and push.i
    // words 3 and 4, so add.i.d, instruction 2, starts at word 5. Operand words hold 0, and word
    // 9, the end, maps to 6, the instruction count.
    const int32_t expected[] = {0, 0, 0, 1, 0, 2, 3, 4, 5, 6};
    for (int32_t w = 0; w <= code->m_length / 4; ++w) EXPECT_EQ(code->m_pOffsetMap[w], expected[w]) << w;
    EXPECT_EQ(code->m_maxStack, 12);  // a double and an int32
    EXPECT_EQ(code->m_pHandlers[6], nullptr);
}

TEST_F(VMPrepareTest, ChoosesThePreparedHandlers) {
    // Counted from 0, instruction 1 is the first conv, 2 the pop to a local, 5 the call of 499999
    // and 7 the call of the function SetUp registered. The last two show that a registered
    // built-in gets the direct handler while 499999 gets the general one.
    ASSERT_EQ(Prepare("push.i 1\nconv.i.v\npop.v.v v:-7:100001\n"
                      "push.e #1\nconv.i.v\ncall.i 499999 #1\npopnull.v\n"
                      "call.i " + std::to_string(builtins) + " #0\npopnull.v"),
              "");
    EXPECT_EQ(code->m_pHandlers[1], VM_ConvIntToValue);
    EXPECT_EQ(code->m_pHandlers[2], VM_PopToLocal);
    EXPECT_EQ(code->m_pHandlers[5], VM_Call);
    EXPECT_EQ(code->m_pHandlers[7], VM_CallBuiltinDirect);
}

TEST_F(VMPrepareTest, PreparingTwiceKeepsTheFirstTables) {
    ASSERT_EQ(Prepare("push.i 1\npopnull.i"), "");
    VMHandler* handlers = code->m_pHandlers;
    int32_t* map = code->m_pOffsetMap;
    // A second call succeeds without building anew, so table pointers taken after the first call
    // stay good.
    EXPECT_TRUE(VMPrepareCode(code.get()));
    EXPECT_EQ(code->m_pHandlers, handlers);
    EXPECT_EQ(code->m_pOffsetMap, map);
}

TEST_F(VMPrepareTest, AcceptsLoopsAndWithBlocksWhoseStacksAgree) {
    // Each jump must meet the stack its target already has. Here branchfalse takes the one entry
    // pushed, so the jump back to top arrives with the stack empty, as on the first entry.
    EXPECT_EQ(Prepare("top: push.e #1\nbranchfalse @end\nbranch @top\nend: exit"), "");
    EXPECT_EQ(Prepare("push.e #-3\npushwith @close\nbody: push.i 1\npopnull.i\nclose: popwith @body"),
              "");
    EXPECT_EQ(Prepare("here: branch @here"), "");  // an offset of 0 is the branch itself
    EXPECT_EQ(Prepare("push.i 1\npopnull.i\nbranch @end\nend:"), "");  // the end is a target
}

TEST_F(VMPrepareTest, RefusesMalformedCode) {
    // 1.5 MiB of values: doubled by copies up to 256 entries, then copies
    // of the top 256 (the most one copy takes).
    const std::string deep = [] {
        std::string t = "push.d 1\nconv.d.v\n";
        // n takes 1, 2, 4 and so on to 128, eight doublings from 1 value to 256. The 383 further
        // copies bring it to 256 * 384 = 98304 values, which at 16 bytes each are 1572864 bytes.
        for (int n = 1; n < 256; n *= 2) t += "dup.v #" + std::to_string(n - 1) + "\n";
        for (int i = 0; i < 383; ++i) t += "dup.v #255\n";
        return t;
    }();
    // Each error is a part of the message to look for. Branch offsets count words from the branch
    // itself: in "branch #2" the push.i starts at word 1, so word 2 is its operand. Several
    // indices are the first one refused: string 2 when two exist, or local 100002 when the code
    // has two locals and 100001 is accepted.
    struct Case {
        const char* what;
        std::string text;
        const char* error;
    } cases[] = {
        {"operand past the end", "raw 0x40000000", "runs past the end"},
        {"length not in words", "", ""},
        {"branch into an operand", "branch #2\npush.i 7\npopnull.i", "into an instruction"},
        {"branch before the code", "branch #-1", "outside the code"},
        {"branch past the end", "branch #5", "outside the code"},
        {"missing built-in", "call.i 9999 #0\npopnull.v", "does not exist"},
        {"missing script", "call.i 100042 #0\npopnull.v", "does not exist"},
        {"negative built-in", "call.i -1 #0\npopnull.v", "does not exist"},
        {"call without its operand", "raw 0x19020000", "malformed call"},
        {"push without its operand", "raw 0x00000000", "without its operand"},
        {"pop of nothing", "popnull.i", "underflow"},
        {"add of one entry", "push.i 1\nadd.i.i\npopnull.i", "underflow"},
        {"branch on an empty stack", "e: branchtrue @e", "underflow"},
        {"return of nothing", "return.v", "underflow"},
        {"dup of more than there is", "push.i 1\ndup.i #1", "underflow"},
        {"call with missing arguments", "call.i 499999 #2\npopnull.v", "underflow"},
        {"instance variable outside", "push.v v:-1:100004\npopnull.v", "outside its table"},
        {"global outside", "pushglobal 100004\npopnull.v", "outside its table"},
        {"local outside", "pushlocal 100002\npopnull.v", "outside its table"},
        {"id between the tables", "push.v v:-1:50000\npopnull.v", "outside its table"},
        {"string outside", "push.s 2\npopnull.s", "string constant outside"},
        {"paths disagree", "push.e #1\nbranchtrue @x\npush.i 4\nx: exit", "different stacks"},
        {"with end alone", "popwith #0", "without its start"},
        {"with left open", "push.e #-1\npushwith @e\ne: push.i 1\npopnull.i", "inside a with-block"},
        {"stack too deep", deep, "deeper"},
    };
    for (const Case& c : cases) {
        // The row without an error is a length that is not a multiple of 4. It is checked after
        // the loop on a buffer built by hand.
        if (!*c.error) continue;
        const std::string error = Prepare(c.text);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
        if (code) {
            // A refusal lasts: the buffer is marked, has no handler table, and preparing it again
            // fails as well.
            EXPECT_TRUE(code->m_rejected) << c.what;
            EXPECT_EQ(code->m_pHandlers, nullptr) << c.what;
            EXPECT_FALSE(VMPrepareCode(code.get())) << c.what;
        }
    }
    uint32_t words[] = {0x04000000u, 0};
    // Six bytes are one whole word and half of the next.
    VMBuffer odd(reinterpret_cast<const uint8_t*>(words), 6, 0, 0);
    EXPECT_FALSE(VMPrepareCode(&odd));
    // push.i is 8 bytes long, so offset 4 lies in its operand and not at the start of an
    // instruction.
    EXPECT_NE(Prepare("push.i 5\npopnull.i", 2, 4).find("entry offset"), std::string::npos);
}

// The preparation follows what each entry was pushed as, not just how many bytes are there. In the
// row with @x and @y both paths leave one entry, but one is a double and the other a string, so
// they do not agree at y.
TEST_F(VMPrepareTest, RefusesEntriesReadAsWhatTheyAreNot) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"push.d 1\npush.d 2\nreturn.v", "not pushed as"},           // 16 plain bytes taken for a value
        {"push.s 0\nreturn.d", "not pushed as"},                       // a string pointer read as a number
        {"push.l 1\npopnull.s", "not pushed as"},                      // a number released as a string
        {"push.s 0\nconv.s.v\npopnull.s\npopnull.d", "not pushed as"},  // half a value
        {"push.i 1\nconv.i.v\nbranchtrue @e\ne:", "not pushed as"},
        {"push.d 1\npush.d 2\ncall.i 499999 #1\npopnull.v", "not pushed as"},  // an argument that is no value
        {"push.d 1\npush.i 2\npop.e.i #1", "splits an entry"},
        {"push.s 0\npush.i 1\npop.e.i #0x0300", "owns memory"},
        {"push.e #1\nbranchtrue @x\npush.d 1\nbranch @y\nx: push.s 0\ny: popnull.d", "different stacks"},
        // The object runtime's forms leave a value (a bool for comparisons).
        {"push.i 1\npush.i 2\nadd.i.i |0x100\npopnull.i", "not pushed as"},
        {"push.d 1\npush.i 1\npush.i 2\ncompare.i.i |0x700\npopnull.d", "not pushed as"},
        {"push.d 1\nconv.d.s\nneg.d |0x100\npopnull.v", "not pushed as"},
    };
    for (const Case& c : cases) {
        const std::string error = Prepare(c.text);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << ": " << error;
    }
    // Plain entries of one size stand for each other; rotations keep the types.
    EXPECT_EQ(Prepare("push.i 1\npush.f 2\nadd.f.b\npopnull.i"), "");
    // The object runtime's forms take operands of any type; a type without a
    // stack entry takes nothing. Compare kind 0 is a comparison too.
    EXPECT_EQ(Prepare("push.i 1\npush.d 2\nconv.d.s\nadd.s.i |0x100\npopnull.v"), "");
    EXPECT_EQ(Prepare("push.l 1\nadd.9.l |0x200\npopnull.v"), "");
    EXPECT_EQ(Prepare("push.i 1\npush.i 2\ncompare.i.i |0xf00\nnot.b |0x100\nconv.b.v |0x200\npopnull.v"), "");
    EXPECT_EQ(Prepare("push.i 1\npush.i 2\ncompare.i.i\npopnull.b"), "");
    // The rotation swaps the top two entries and each keeps its type: pushed as string, double,
    // int, they come off as double, int, string.
    EXPECT_EQ(Prepare("push.s 0\npush.d 1\npush.i 2\npop.e.i #2\npopnull.d\npopnull.i\npopnull.s"), "");
}

TEST_F(VMPrepareTest, AssemblerReportsTheLine) {
    std::string error;
    EXPECT_EQ(VM_Assemble("push.i 1\nfrobnicate", &error), nullptr);
    EXPECT_NE(error.find("line 2"), std::string::npos);
    EXPECT_EQ(VM_Assemble("branch @nowhere", &error), nullptr);
    EXPECT_NE(error.find("unknown label"), std::string::npos);
}

}  // namespace
