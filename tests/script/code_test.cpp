/*
 * Checks the code table, the list of live code objects, and how running a code object calls a
 * compiled function, copies a constant or records an error. The fixture hands over a link with two
 * entries, the first calling a counting stub and the second without a function, so code indices 0
 * and 1 cover both cases. The link must be received before a CCode is made, because names and
 * compiled functions come from it.
 */
#include <gtest/gtest.h>

#include "engine/runtime/string_values.h"
#include "engine/script/code.h"
#include "engine/script/compiled_link.h"
#include "tests/common/error_recording.h"

namespace {

int g_calls = 0;
void CountCall(CInstance*, CInstance*) {
    ++g_calls;
}

class CodeTest : public RecordErrorsTest {
protected:
    void SetUp() override {
        RecordErrorsTest::SetUp();
        entries[0] = CompiledScriptEntry{"vtl_Object_obj_a_Step_0", {}};
        entries[0].event = &CountCall;
        entries[1] = CompiledScriptEntry{"vtl_Object_obj_a_Draw_0", {}};
        entries[1].event = nullptr;  // a table entry with nothing behind it
        link.compiledFunctionCount = 2;
        link.compiledFunctions = entries;
        CompiledGame_ReceiveLink(&link);
        g_calls = 0;
    }
    void TearDown() override {
        Code_FreeTable();
        Code_SetCount(0);
        // The link and its entries are members of the fixture, so the pointer is withdrawn before
        // the fixture is destroyed.
        CompiledGame_ReceiveLink(nullptr);
        RecordErrorsTest::TearDown();
    }
    CompiledScriptEntry entries[2]{};
    CompiledGameLink link{};
};

TEST_F(CodeTest, CodeTableGrowsFromTheCodeCountByHalf) {
    Code_SetCount(2280);
    EXPECT_EQ(AddCode(-1, 0), 0);
    EXPECT_EQ(GetCode(0), nullptr);  // a null entry, still a position
    EXPECT_EQ(Code_TableCapacity(), 2280);
    // This fills the table to exactly 2280 entries. The 2281st grows it by half to 2280 + 1140 =
    // 3420, and the 3421st to 3420 + 1710 = 5130.
    for (int i = 1; i < 2280; ++i) AddCode(-1, 0);
    EXPECT_EQ(Code_TableCapacity(), 2280);
    EXPECT_EQ(AddCode(0, 0), 2280);
    EXPECT_EQ(Code_TableCapacity(), 3420);
    for (int i = 2281; i < 3420; ++i) AddCode(-1, 0);
    AddCode(-1, 0);
    EXPECT_EQ(Code_TableCapacity(), 5130);
    EXPECT_EQ(GetCode(2280)->m_CodeIndex, 0);
    EXPECT_EQ(GetCode(-1), nullptr);
    EXPECT_EQ(GetCode(Code_TableCount()), nullptr);
}

TEST_F(CodeTest, FirstGrowthTakesTheCompiledFunctionCount) {
    // The capacity of 2 matches the link's compiledFunctionCount. Code index 1 lands at position
    // 0, so a position in the table is not a code index.
    AddCode(1, 0);
    EXPECT_EQ(Code_TableCapacity(), 2);
    EXPECT_STREQ(GetCode(0)->m_pName, "vtl_Object_obj_a_Draw_0");
}

TEST_F(CodeTest, LiveListHoldsCodeObjectsWithAnIndex) {
    const int32_t before = Code_LiveCount();
    auto* a = new CCode(0, 0);
    auto* b = new CCode(1, 0);
    auto* none = new CCode(-1, 0);
    // Three objects were made, but the one with index -1 stays off the list. New objects go in at
    // the head, so b comes before a.
    EXPECT_EQ(Code_LiveCount(), before + 2);
    EXPECT_EQ(Code_LiveHead(), b);
    EXPECT_EQ(b->m_pNext, a);
    // Leaving from the middle, the end and the head keeps the rest linked.
    auto* c = new CCode(2, 0);
    delete b;
    EXPECT_EQ(Code_LiveHead(), c);
    EXPECT_EQ(c->m_pNext, a);
    EXPECT_EQ(a->m_pPrev, c);
    CCode* const gone = a;
    delete a;
    EXPECT_NE(c->m_pNext, gone);
    delete c;
    EXPECT_NE(Code_LiveHead(), c);
    delete none;
    EXPECT_EQ(Code_LiveCount(), before);
}

TEST_F(CodeTest, RunCodeCallsTheCompiledFunctionAndLeavesTheResult) {
    CCode code(0, 0);
    EXPECT_EQ(code.m_kind, CODE_KIND_COMPILED);
    EXPECT_STREQ(code.m_pName, "vtl_Object_obj_a_Step_0");
    RValue result = RValue::Text("kept");
    // Set beforehand so that the check below proves RunCode clears it.
    RuntimeErrors.flag = true;
    EXPECT_TRUE(RunCode(nullptr, nullptr, &code, &result));
    EXPECT_FALSE(RuntimeErrors.flag);
    EXPECT_EQ(g_calls, 1);
    EXPECT_STREQ(result.pString->Text(), "kept");
    EXPECT_TRUE(RunCode(nullptr, nullptr, nullptr, &result));  // no code
    EXPECT_EQ(Errors(), "");
}

TEST_F(CodeTest, ConstantCodeCopiesItsValue) {
    // The constructor takes the kind less one: 0 gave CODE_KIND_COMPILED in the test above. Index
    // 0 has a function to run, yet the kind decides and g_calls stays 0.
    CCode code(0, CODE_KIND_CONSTANT - 1);
    code.m_value = RValue::Text("stored");
    RValue result = RValue::Real(3);
    EXPECT_TRUE(RunCode(nullptr, nullptr, &code, &result));
    EXPECT_STREQ(result.pString->Text(), "stored");
    EXPECT_EQ(g_calls, 0);
}

TEST_F(CodeTest, CodeWithoutACompiledFunctionFailsPreparationAndRunning) {
    // Index 1 is an entry without a function, 2 is the first index past the table and 500 lies far
    // beyond it. They must all fail alike.
    for (int32_t index : {1, 2, 500}) {
        RuntimeError_ClearRecorded();
        CCode code(index, 0);
        EXPECT_FALSE(code.HasCompiledEntry());
        EXPECT_FALSE(code.Prepare("Object obj_a, Draw Event"));
        ASSERT_EQ(RuntimeError_RecordedReports().size(), 1u);
        EXPECT_NE(RuntimeError_RecordedReports()[0].find("Object obj_a, Draw Event: code index " +
                                                         std::to_string(index) +
                                                         " has no compiled function"),
                  std::string::npos);
        RValue result;
        // The return value is true even though nothing ran, so a caller learns of the failure only
        // through the recorded error.
        EXPECT_TRUE(RunCode(nullptr, nullptr, &code, &result));
        EXPECT_EQ(Errors(),
                  "Code index " + std::to_string(index) + " has no compiled function to run");
    }
    EXPECT_TRUE(CCode(0, 0).Prepare("x"));
}

TEST_F(CodeTest, MemoryWrappersUseTheManager) {
    void* block = CodeAlloc(100);
    ASSERT_NE(block, nullptr);
    block = CodeRealloc(block, 1000);
    ASSERT_NE(block, nullptr);
    CodeFree(block);
    CodeFree(nullptr);
}

}  // namespace
