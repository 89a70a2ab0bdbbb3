/*
 * Checks the script table from loading to calling. A chunk image is built in memory, Script_Load
 * reads its SCPT chunk, Script_Prepare ties each code index to an entry of the compiled function
 * table in m_link, and Script_Perform or CallScriptByIndex then runs a script by its index. Tests
 * that bring their own function table must install it before Script_Prepare. The two call routes
 * treat arguments differently: Script_Perform uses them up, CallScriptByIndex leaves them to the
 * caller.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/runtime/memory_manager.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/compiled_calls.h"
#include "engine/script/global_init.h"
#include "engine/script/global_object.h"
#include "engine/script/scripts.h"
#include "tests/common/chunk_image.h"
#include "tests/common/prepared_games.h"
#include "tools/writer/code_chunks.h"

using namespace vttest;

namespace {

// The prepared game supplies two scripts, scr_double at index 0 and scr_checked at index 1, and
// the tests rely on these positions.
class ScriptTest : public CompiledGameTest {};

TEST_F(ScriptTest, TableLookups) {
    EXPECT_EQ(Script_Count(), 2);
    EXPECT_EQ(Script_Find("scr_checked"), 1);
    EXPECT_EQ(Script_Find("scr_none"), -1);
    EXPECT_STREQ(Script_GetName(0), "scr_double");
    EXPECT_STREQ(Script_GetName(-1), "<undefined>");
    EXPECT_STREQ(Script_GetName(2), "<undefined>");
    EXPECT_FALSE(Script_Exists(-1));
    EXPECT_TRUE(Script_Exists(1));
    // A script of a compiled game has no code object; it is reached through m_pCompiled instead.
    EXPECT_EQ(Script_Get(0)->GetCode(), nullptr);
    EXPECT_STREQ(Script_Get(0)->m_pCompiled->name, "vtl_Script_scr_double");
    // The caller owns the returned text, even an empty one, and gives it back to MemoryManager.
    char* text = Script_Get(0)->GetText();
    EXPECT_STREQ(text, "");
    MemoryManager::Free(text);
}

TEST_F(ScriptTest, TheHighestIndexOfANameWinsAndEmptySlotsStayEmpty) {
    // The nullopt in the middle is an empty slot. It still counts, so the second scr_same keeps
    // index 2 and the lookup by name answers 2, not 0.
    const ChunkImage image = BuildChunkImage({vtwriter::ScriptsChunk(
        {vtwriter::ScriptDesc{"scr_same", 0}, std::nullopt, vtwriter::ScriptDesc{"scr_same", 1}})});
    CDataView view = image.ViewOf("SCPT");
    ASSERT_TRUE(Script_Load(view));
    EXPECT_EQ(Script_Count(), 3);
    EXPECT_EQ(Script_Find("scr_same"), 2);
    EXPECT_FALSE(Script_Exists(1));
    EXPECT_STREQ(Script_GetName(1), "<undefined>");
}

TEST_F(ScriptTest, PerformConsumesItsArguments) {
    RValue args[] = {RValue::Text("first"), RValue::Text("second")};
    RefString* first = args[0].pString;
    RefString* second = args[1].pString;
    // The extra reference keeps each string alive through the call, so its count can still be
    // read: it goes from 2 to 1 when the argument is consumed.
    ++first->m_RefCount;
    ++second->m_RefCount;
    RValue result;
    EXPECT_TRUE(Script_Perform(0, nullptr, nullptr, 2, &result, args));
    EXPECT_EQ(args[0].kind, VALUE_UNDEFINED);
    EXPECT_EQ(args[1].kind, VALUE_UNDEFINED);
    EXPECT_EQ(first->m_RefCount, 1);
    EXPECT_EQ(second->m_RefCount, 1);
    // Gives back the test's own reference, the last one left.
    first->Release();
    second->Release();

    RValue number[] = {RValue::Real(4)};
    EXPECT_TRUE(Script_Perform(0, nullptr, nullptr, 1, &result, number));
    EXPECT_EQ(result.val, 8.0);
    EXPECT_EQ(number[0].kind, VALUE_UNDEFINED);

    // An unknown index changes neither the arguments nor the result.
    RValue kept[] = {RValue::Real(3)};
    EXPECT_FALSE(Script_Perform(5, nullptr, nullptr, 1, &result, kept));
    EXPECT_FALSE(Script_Perform(-1, nullptr, nullptr, 1, &result, kept));
    EXPECT_EQ(kept[0].val, 3.0);
    EXPECT_EQ(result.val, 8.0);
}

// A compiled script that records the current arguments it sees.
ScriptArguments g_seen;
RValue* SeeArguments(CInstance*, CInstance*, RValue* result, int, RValue**) {
    g_seen = Script_CurrentArguments();
    if (g_seen.count > 0) *Script_ArgumentForWrite(0) = RValue::Real(5);
    // The index equals the count and so lies one past the last argument. The refused write names
    // it in the error: argument 0 without arguments, argument 2 with two.
    Script_ArgumentForWrite(g_seen.count);
    return result;
}

TEST_F(ScriptTest, CurrentArgumentsAreSetForTheCallAndWritesPastThemAreRefused) {
    CompiledScriptEntry table[] = {{"vtl_Script_scr_see", {}}};
    table[0].script = SeeArguments;
    // Script_Prepare resolves code index 0 against this table, so it is installed before the chunk
    // is loaded and prepared.
    m_link.compiledFunctions = table;
    m_link.compiledFunctionCount = 1;
    const ChunkImage image =
        BuildChunkImage({vtwriter::ScriptsChunk({vtwriter::ScriptDesc{"scr_see", 0}})});
    CDataView view = image.ViewOf("SCPT");
    ASSERT_TRUE(Script_Load(view));
    ASSERT_TRUE(Script_Prepare());

    RValue result;
    EXPECT_TRUE(Script_Perform(0, nullptr, nullptr, 3, &result, nullptr));
    EXPECT_EQ(g_seen.count, 0);  // no argument holder: no arguments
    EXPECT_EQ(Errors(), "illegal write of argument, argument 0 is not provided to script");

    RuntimeError_ClearRecorded();
    RValue args[] = {RValue::Real(1), RValue::Real(2)};
    EXPECT_TRUE(Script_Perform(0, nullptr, nullptr, 2, &result, args));
    EXPECT_EQ(g_seen.count, 2);
    // The current arguments are the caller's own array and not a copy, so the write to argument 0
    // lands in args.
    EXPECT_EQ(g_seen.values, args);
    EXPECT_EQ(Errors(), "illegal write of argument, argument 2 is not provided to script");
    EXPECT_EQ(Script_CurrentArguments().count, 0);  // restored after the call
}

TEST_F(ScriptTest, ACodeIndexOutsideTheCompiledTableFailsPreparation) {
    Error_SetDialogsOn(false);
    // Valid code indices run from 0 to CODE_COUNT - 1, so scr_ok passes and scr_stale is the first
    // index outside.
    const ChunkImage image = BuildChunkImage({vtwriter::ScriptsChunk(
        {vtwriter::ScriptDesc{"scr_ok", 0}, vtwriter::ScriptDesc{"scr_stale", CODE_COUNT}})});
    CDataView view = image.ViewOf("SCPT");
    ASSERT_TRUE(Script_Load(view));
    EXPECT_FALSE(Script_Prepare());
    ASSERT_EQ(RuntimeError_RecordedReports().size(), 1u);
    const std::string count = std::to_string(CODE_COUNT);
    EXPECT_EQ(RuntimeError_RecordedReports()[0],
              "COMPILATION ERROR in Script: scr_stale\ncode index " + count +
                  " has no compiled function (the compiled game has " + count +
                  "); the data file and the compiled game are out of step");
    EXPECT_EQ(Error_RecordedAborts(), 1);
}

// The initialiser is a plain function pointer without room for state, so it reports through
// globals.
int g_initialiserRuns = 0;
CInstance* g_initialiserSelf = nullptr;
void Initialiser(CInstance* self, CInstance* other) {
    ++g_initialiserRuns;
    g_initialiserSelf = self;
    EXPECT_EQ(self, other);
}

TEST_F(ScriptTest, GlobalInitialisersRunWithTheGlobalObject) {
    CompiledScriptEntry table[] = {{"vtl_Global_init", {}}};
    // An initialiser takes just self and other, so it goes into the event member; a script goes
    // into the script member.
    table[0].event = Initialiser;
    m_link.compiledFunctions = table;
    m_link.compiledFunctionCount = 1;
    // The fixture's scripts belong to the table just replaced, so they are dropped before
    // Script_Prepare checks code indices against the one-entry table.
    Script_FreeAll();
    ZKObjectBase* global = ZKObjectBase::Alloc(0, VALUE_UNSET, false);
    g_pGlobal = global;
    // Index 0 is listed twice and runs twice. Index 3 is outside the table and is reported, yet
    // preparation still succeeds, unlike for a script with a bad index.
    const int32_t codes[] = {0, 0, 3};
    GlobalInit_Set(codes, 3);
    EXPECT_TRUE(Script_Prepare());
    EXPECT_EQ(g_initialiserRuns, 2);
    EXPECT_EQ(g_initialiserSelf, reinterpret_cast<CInstance*>(global));
    EXPECT_EQ(Errors(), "Code index 3 has no compiled function to run");
    // The list and the global pointer are cleared before the object is released, so neither
    // outlives this test.
    GlobalInit_Set(nullptr, 0);
    g_pGlobal = nullptr;
    ZKObjectBase::Release(global);
}

TEST_F(ScriptTest, CallScriptByIndexClearsTheResultAndCallsTheScript) {
    RValue result = RValue::Text("old");
    RValue four = RValue::Real(4);
    RValue* args[] = {&four};
    CallScriptByIndex(nullptr, nullptr, &result, 1, 0, args);
    EXPECT_EQ(result.val, 8.0);
    EXPECT_EQ(four.val, 4.0);  // not consumed
    // No script has index 9. The result becomes a real 0 instead of keeping the earlier 8, whereas
    // Script_Perform leaves its result alone in that case.
    CallScriptByIndex(nullptr, nullptr, &result, 1, 9, args);
    EXPECT_EQ(result.kind, VALUE_REAL);
    EXPECT_EQ(result.val, 0.0);
}

TEST_F(ScriptTest, DamagedScriptChunksAreRejected) {
    const ChunkImage good = BuildChunkImage({vtwriter::ScriptsChunk(
        {vtwriter::ScriptDesc{"scr_a", 0}, vtwriter::ScriptDesc{"scr_b", 1}})});
    size_t begin = 0;
    size_t end = 0;
    // begin is where the chunk's content starts: the word at 0 is the script count and the word at
    // 4 locates the first entry.
    ASSERT_TRUE(good.Find("SCPT", &begin, &end));
    struct Case {
        const char* what;
        size_t at;
        uint32_t word;
    } cases[] = {
        {"count beyond the chunk", 0, 1000},
        {"negative count", 0, 0x80000000},
        {"entry outside the image", 4, 0x7FFFFFF0},
    };
    for (const Case& c : cases) {
        // Each case damages a fresh copy, so one bad word is tested at a time.
        ChunkImage image = good;
        // Writes the word lowest byte first: 1000 is 0x3E8 and becomes E8 03 00 00.
        for (int b = 0; b < 4; ++b)
            image.bytes[begin + c.at + b] = static_cast<uint8_t>(c.word >> (8 * b));
        CDataView view = image.ViewOf("SCPT");
        EXPECT_FALSE(Script_Load(view)) << c.what;
        EXPECT_NE(view.Error().find("SCPT"), std::string::npos) << c.what;
        // A failed load leaves an empty table, neither the fixture's two scripts nor part of the
        // new ones.
        EXPECT_EQ(Script_Count(), 0) << c.what;
    }
}

}  // namespace
