/*
 * Checks how the references in a compiled game's link record get their ids, how compiled code uses
 * those ids, and whether the data file's code entries and variables agree with the compiled game.
 * Tests start with the link already bound; those that need other conditions refill it with
 * GetLink, change it and bind again, with the first pass before the second where both run. The
 * references are globals shared between tests, so a test that renames one puts the name back.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/runtime/console.h"
#include "engine/runtime/header_flags.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/object_base.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/builtin_variables.h"
#include "engine/script/global_object.h"
#include "engine/script/stack_trace.h"
#include "engine/script/variable_names.h"
#include "tests/common/prepared_games.h"
#include "tests/common/temp_dir.h"

using namespace vttest;

namespace {

class BindingTest : public CompiledGameTest {};

TEST_F(BindingTest, VariableReferencesGetSlotsAndBuiltinIndices) {
    // User variable ids are 100000 plus the slot, so slot 1 becomes 100001 and can't be confused
    // with a small built-in index.
    EXPECT_EQ(g_varScore.id, 100000);
    EXPECT_EQ(g_varLives.id, 100001);
    // A name used twice gets the same id both times.
    EXPECT_EQ(g_varScoreAgain.id, g_varScore.id);
    // A built-in variable name ends with its built-in index, whatever it was compiled with.
    EXPECT_EQ(g_varX.id, FindBuiltinVariable("x"));
    EXPECT_EQ(g_varX.id, 0);
    // The first pass registered the user variables in both registries.
    EXPECT_EQ(FindInstanceVariableSlot("lives_left"), 1);
    EXPECT_STREQ(GetVariableName("", -5, 100001), "lives_left");
    EXPECT_STREQ(GetVariableName("", -1, 100000), "points");
}

TEST_F(BindingTest, FunctionReferencesGetBuiltinScriptOrNoIndex) {
    int32_t add = -1;
    ASSERT_TRUE(FindBuiltinFunction("vt_test_add", &add));
    EXPECT_EQ(g_fnAdd.index, add);
    // Built-in functions stay below 100000, so the index alone tells them from scripts: 100001 is
    // script 1.
    EXPECT_LT(add, 100000);
    // A reference naming a script gets 100000 + the script's index.
    EXPECT_EQ(g_fnScript.index, 100001);
    EXPECT_EQ(g_fnMissing.index, -1);
    EXPECT_EQ(g_fnMissingAgain.index, -1);
}

TEST_F(BindingTest, CompiledCodeReadsTheBoundIdsAtEachUse) {
    RunEvent(CODE_STEP);
    // The first two numbers equal the ids bound to g_varScore and g_varX, so the code takes them
    // from the references when it runs.
    EXPECT_EQ(Recorded(), (std::vector<double>{100000, 0, 42}));
    EXPECT_EQ(Errors(), "");
}

TEST_F(BindingTest, CompiledCodeReadsAndWritesVariablesByTheBoundIds) {
    CInstance self(3, 0, 100001, -1, false);
    // Asserted first because the test goes on to use slots 0 and 1 directly.
    ASSERT_EQ(self.m_SlotCount, kUserVariableCount);
    *self.LocateSlot(1) = RValue::Real(10);  // lives_left
    // The same instance is passed twice, so the changes land where the checks look. Slot 1 goes in
    // as 10 and comes out as 9, which shows that it is both read and written through its bound id.
    RunEvent(CODE_MOVE, &self, &self);
    EXPECT_EQ(self.i_x, 7.0f);
    EXPECT_EQ(self.LocateSlot(1)->val, 9.0);
    EXPECT_EQ(self.LocateSlot(0)->val, 14.0);  // score
    EXPECT_EQ(self.i_y, 0.0f);                 // y has no setter here
    EXPECT_TRUE(Errors().empty());
}

TEST_F(BindingTest, UnknownBuiltinIsListedOnceAndRaisesAnErrorWhenCalled) {
    // Both missing references share one name, so the list holds a single entry. The assertion also
    // guards the access to entry 0 below.
    ASSERT_EQ(CompiledGame_UnboundBuiltinCount(), 1);
    EXPECT_STREQ(CompiledGame_UnboundBuiltin(0), "vt_test_missing");

    // One log line per unknown name, however often the name is referenced.
    TempDir dir;
    Console_SetDebugOutputFile(dir.File("log.txt").c_str());
    // Binding again while the console writes to a file captures what the second pass logs. The
    // redirection ends before the file is read back.
    game.GetLink(&m_link);
    CompiledGame_BindSecondPass(&m_link);
    Console_Reset();
    Console_SetSilent(true);
    std::ifstream in(dir.File("log.txt"));
    std::stringstream log;
    log << in.rdbuf();
    EXPECT_EQ(log.str(), "Compiled game calls built-in vt_test_missing, which is not available\n");

    // A missing built-in does not stop the binding; the error is raised only when the event calls
    // it.
    RunEvent(CODE_USER0);
    EXPECT_EQ(Errors(), "built-in vt_test_missing is not available");
}

TEST_F(BindingTest, ReceivingTheRecordSetsTheStackTopAndTheCodeCount) {
    EXPECT_EQ(StackTrace.top, m_link.stackTraceTop);
    EXPECT_EQ(Code_GetCount(), CODE_COUNT);
    // Valid entries run from 0 to CODE_COUNT - 1, so this and the next check take the nearest
    // index outside at either end.
    EXPECT_EQ(CompiledGame_Entry(CODE_COUNT), nullptr);
    EXPECT_EQ(CompiledGame_Entry(-1), nullptr);
    EXPECT_STREQ(CompiledGame_Entry(CODE_DRAW)->name, "vtl_Object_obj_test_Draw_0");
}

TEST_F(BindingTest, FirstPassCountsReplaceOnlyWhenPositive) {
    struct Case {
        int32_t linkGlobals, linkInstances;
        bool globalObjectExists;
        int32_t expectGlobals, expectInstances;
    } cases[] = {
        {2, 2, false, 2, 2},
        {0, 0, false, 7, 9},    // counts of zero leave the data file's counts
        {-3, -1, false, 7, 9},  // and so do negative ones
        {2, 3, true, 7, 3},     // once the global object exists its count stays
    };
    for (const Case& c : cases) {
        game.GetLink(&m_link);
        // The counts are set after GetLink, which fills in the record, so that the values of the
        // row are the ones in force.
        m_link.globalVariableCount = c.linkGlobals;
        m_link.instanceVariableCount = c.linkInstances;
        ZKObjectBase* global =
            c.globalObjectExists ? ZKObjectBase::Alloc(0, VALUE_UNSET, false) : nullptr;
        g_pGlobal = global;
        // These stand for the data file's counts and are passed by address, so the pass may
        // overwrite them. In the last row the link offers 2 and 3 while a global object exists:
        // globals stays 7 and instances becomes 3.
        int32_t globals = 7;
        int32_t instances = 9;
        CompiledGame_BindFirstPass(&m_link, &globals, &instances);
        EXPECT_EQ(globals, c.expectGlobals) << c.linkGlobals;
        EXPECT_EQ(instances, c.expectInstances) << c.linkInstances;
        // Cleared before the release so that nothing can reach the object through g_pGlobal once
        // it is gone.
        g_pGlobal = nullptr;
        ZKObjectBase::Release(global);
    }

    // The first pass already gives a built-in variable's reference its index.
    g_varX.id = -1;
    game.GetLink(&m_link);
    int32_t globals = 7;
    int32_t instances = 9;
    CompiledGame_BindFirstPass(&m_link, &globals, &instances);
    // The id was set to -1 beforehand, so the index found here can only come from the first pass.
    EXPECT_EQ(g_varX.id, FindBuiltinVariable("x"));
    EXPECT_EQ(g_varX.id, 0);
}

TEST_F(BindingTest, OlderFormatIdsArePositionsInTheFlatList) {
    // With the older format the variable chunk has already filled the flat list.
    Variable_FreeAll();
    Header_SetBytecodeFormat(false);
    // This name takes the first position and pushes the compiled game's names up by one, to 100001
    // and 100002. The repeated name reuses its position, so the list ends with 3 names and not 4.
    EXPECT_EQ(BindVariableName("from_the_data_file"), 100000);
    game.GetLink(&m_link);
    CompiledGame_BindSecondPass(&m_link);
    EXPECT_EQ(g_varScore.id, 100001);
    EXPECT_EQ(g_varLives.id, 100002);
    EXPECT_EQ(g_varScoreAgain.id, 100001);
    EXPECT_EQ(FlatVariableCount(), 3);
    EXPECT_STREQ(GetVariableName("", -1, 100002), "lives_left");
}

// [the binding check] --------------------------------------------------------

// The data file's code entry names as the check reads them.
std::vector<std::string>& CodeNames() {
    // The check receives CodeName as a plain function, which can't carry state of its own, so the
    // names sit in a static that both the tests and CodeName reach.
    static std::vector<std::string> names;
    return names;
}
const char* CodeName(int32_t i) {
    const std::string& name = CodeNames()[static_cast<size_t>(i)];
    // An empty string stands for a slot without a name and is passed as null, which the check
    // reports as (empty). The pointer is good only until the list is next changed.
    return name.empty() ? nullptr : name.c_str();
}
std::string Check(const CompiledGameLink& link) {
    // The count is that of the list and not CODE_COUNT, so rows with a name too many or too few
    // reach the check as they are.
    return CompiledGame_CheckBinding(&link, static_cast<int32_t>(CodeNames().size()), CodeName,
                                     true);
}

TEST_F(BindingTest, CodeEntriesMustMatchTheCompiledFunctionsByNameAndCount) {
    std::vector<std::string> names;
    // Names come from the compiled entries themselves, so the unchanged list matches and each
    // other row differs only by its own edit.
    for (int32_t i = 0; i < CODE_COUNT; ++i) names.emplace_back(CompiledGame_Entry(i)->name);
    struct Case {
        const char* what;
        std::vector<std::string> file;
        const char* message;
    } cases[] = {
        {"in step", names, ""},
        {"two entries swapped",
         {names[1], names[0], names[2], names[3], names[4], names[5]},
         "Code entry 0 is vtl_Script_scr_checked in the data file but vtl_Script_scr_double in "
         "the compiled game (and 1 more mismatches)"},
        {"one more in the file",
         {names[0], names[1], names[2], names[3], names[4], names[5], "vtl_Script_scr_new"},
         "Code entry 6 is vtl_Script_scr_new in the data file but missing in the compiled game"},
        {"one fewer in the file",
         {names[0], names[1], names[2], names[3], names[4]},
         "Code entry 5 is missing in the data file but vtl_Object_obj_test_Step_1 in the "
         "compiled game"},
        {"an empty slot",
         {names[0], "", names[2], names[3], names[4], names[5]},
         "Code entry 1 is (empty) in the data file but vtl_Script_scr_checked in the compiled "
         "game"},
    };
    // The message names the first mismatch and counts the rest. Swapping entries 0 and 1 makes two
    // mismatches, so entry 0 is described and 1 more is mentioned.
    for (const Case& c : cases) {
        CodeNames() = c.file;
        EXPECT_EQ(Check(m_link), c.message) << c.what;
    }
    // A file without a code chunk has nothing to compare.
    EXPECT_EQ(CompiledGame_CheckBinding(&m_link, 0, nullptr, true), "");
}

TEST_F(BindingTest, VariableRecordsMustBindAsCompiled) {
    CodeNames().clear();
    // With the code names in step, a message from the check can only concern the variables.
    for (int32_t i = 0; i < CODE_COUNT; ++i) CodeNames().emplace_back(CompiledGame_Entry(i)->name);
    EXPECT_EQ(Check(m_link), "");

    // Each case binds the records again after a change to the runner or the list.
    struct Case {
        const char* what;
        // A plain function pointer is enough, as the lambdas capture nothing: they reach the
        // references as globals and the record through the argument.
        void (*change)(CompiledGameLink& link);
        const char* message;
    } cases[] = {
        {"a user variable whose name the runner has as a built-in",
         [](CompiledGameLink&) { g_varLives.name = "y"; },
         "Variable y is user variable 1 in the compiled game but built-in variable 1 in the "
         "runner"},
        {"a built-in variable the runner lacks",
         [](CompiledGameLink&) { g_varY.name = "view_xview"; },
         "Variable view_xview is neither a built-in variable of the runner nor one of the "
         "compiled game's 2 user variables"},
        {"user variables listed in another order bind by their place, which the code reads",
         [](CompiledGameLink& link) {
             std::swap(link.variableRefs[0], link.variableRefs[1]);
             // Copied after the swap, so position 3 repeats the reference that is now first.
             // Copied before it, position 3 would repeat the one that ends up second.
             link.variableRefs[3] = link.variableRefs[0];  // lives_left again, after the slots
         },
         ""},
    };
    for (const Case& c : cases) {
        // Refilling the record undoes the reordering of an earlier row, and Variable_FreeAll below
        // drops the names it registered, so numbering starts from the beginning.
        game.GetLink(&m_link);
        c.change(m_link);
        int32_t globals = 0, instances = 0;
        Variable_FreeAll();
        CompiledGame_BindFirstPass(&m_link, &globals, &instances);
        CompiledGame_BindSecondPass(&m_link);
        EXPECT_EQ(Check(m_link), c.message) << c.what;
        // The names belong to global references that outlive the row, so they are restored by
        // hand, and only after the check has run.
        g_varLives.name = "lives_left";
        g_varY.name = "y";
    }
    // Files of the older format number user variables by their own list.
    game.GetLink(&m_link);
    g_varY.name = "view_xview";
    // The same rename gave a message above, where the last argument was true. With false the check
    // accepts it, because slots are not compared for the older format.
    EXPECT_EQ(CompiledGame_CheckBinding(&m_link, CODE_COUNT, CodeName, false), "");
    g_varY.name = "y";
}

}  // namespace
