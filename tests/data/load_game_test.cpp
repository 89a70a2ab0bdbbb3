// A whole game loaded the way start-up loads it: the compiled calls game's
// data file with objects, scripts, variables and code entries, read through
// RunnerLoadGame, ScanGameHeader and LoadGameData with the game's link
// record, then prepared by PrepareGame.
#include <gtest/gtest.h>

#include <string>

#include "engine/builtins/variables/builtin_variable_families.h"
#include "engine/builtins/variables/builtin_variable_parts.h"
#include "engine/data/background.h"
#include "engine/data/code_chunks.h"
#include "engine/data/runner_load.h"
#include "engine/data/sprite_table.h"
#include "engine/run/load_and_start.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/string_values.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/builtin_variables.h"
#include "engine/script/code.h"
#include "engine/script/constants.h"
#include "engine/script/event.h"
#include "engine/script/event_info.h"
#include "engine/script/global_object.h"
#include "engine/script/object.h"
#include "engine/script/scripts.h"
#include "tests/common/error_window_recorder.h"
#include "tests/common/fixture_game.h"
#include "tests/common/loader_fixture.h"
#include "tests/common/prepared_games.h"
#include "tools/writer/corrupt.h"
#include "tools/writer/data_file.h"

namespace {

using namespace vttest;

// What the data file holds beside the compiled calls game's code entries:
// obj_child inherits obj_test's events; the step code's bytecode refers to the
// variables points and x, the draw code's to the functions scr_checked and
// vt_test_add.
void AddLoadedParts(vtwriter::DataFile& f) {
    f.AddObject("obj_child", 0);
    f.codes[CODE_STEP].bytecode = BytecodeWords({0x45000000, 0x50000000, 0x45000000, 0x50000000});
    f.codes[CODE_DRAW].bytecode = BytecodeWords({0x49000000, 0, 0x49000000, 0});
    f.variables.globalCount = kUserVariableCount;
    f.variables.instanceCount = kUserVariableCount;
    f.variables.variables = {
        {"points", -1, 0, {{CODE_STEP, 0}}},
        {"lives_left", -1, 1, {}},
        {"x", -6, 0, {{CODE_STEP, 8}}},
    };
    f.functions.functions = {{"scr_checked", {{CODE_DRAW, 0}}}, {"vt_test_add", {{CODE_DRAW, 8}}}};
    f.options.constants = {{"c_level", "3"}};
}

// Image offset of the operand word of instruction k of a code entry.
size_t OperandOf(int code, int k) {
    return BytecodeOf(code) + 8 * static_cast<size_t>(k) + 4;
}

class LoadGameTest : public LoaderTest {
protected:
    void SetUp() override {
        LoaderTest::SetUp();
        ASSERT_TRUE(FixtureGame_Make("compiled_calls", &game));
        AddLoadedParts(game.file);
        InitBuiltinVariables();
        RegisterFixtureBuiltins();
        Recorded().clear();
    }
    void TearDown() override {
        LoaderTest::TearDown();
        FreeBuiltinVariables();
        Recorded().clear();
    }

    // Writes the file and runs the start-up steps up to the walk with the
    // game's link record.
    bool LoadFile(const vtwriter::DataFile& f) {
        const std::string path = temp.File("game.ios");
        std::string error;
        EXPECT_TRUE(f.WriteTo(path, &error)) << error;
        return game.LoadFile(path);
    }

    FixtureGame game;
};

}  // namespace

TEST_F(LoadGameTest, CompiledGameIsBoundAndRunsAfterPreparation) {
    ASSERT_TRUE(LoadFile(game.file)) << LoadGame_Error();
    ASSERT_TRUE(PrepareGame()) << Log();

    // Variables: user variables in list order, built-ins by their index, a
    // name listed twice bound once; the bytecode got the same ids from "VARI".
    const int32_t xIndex = FindBuiltinVariable("x");
    ASSERT_GE(xIndex, 0);
    EXPECT_EQ(g_varScore.id, 100000);
    EXPECT_EQ(g_varLives.id, 100001);
    EXPECT_EQ(g_varX.id, xIndex);
    EXPECT_EQ(g_varScoreAgain.id, 100000);
    EXPECT_EQ(ImageU32(OperandOf(CODE_STEP, 0)), 0x50000000u | 100000u);
    EXPECT_EQ(ImageU32(OperandOf(CODE_STEP, 1)), 0x50000000u | static_cast<uint32_t>(xIndex));
    ASSERT_NE(g_pGlobal, nullptr);
    EXPECT_EQ(g_pGlobal->m_ObjectKind, OBJECT_KIND_PLAIN);
    EXPECT_EQ(g_pGlobal->m_SlotCount, kUserVariableCount);

    // Functions: a script name gives 100000 + its index, in the link record
    // and in the bytecode; an unknown built-in is listed once and stays -1.
    int32_t addIndex = -1;
    ASSERT_TRUE(FindBuiltinFunction("vt_test_add", &addIndex));
    EXPECT_EQ(g_fnAdd.index, addIndex);
    EXPECT_EQ(g_fnScript.index, 100001);
    EXPECT_EQ(ImageU32(OperandOf(CODE_DRAW, 0)), 100001u);
    EXPECT_EQ(ImageU32(OperandOf(CODE_DRAW, 1)), static_cast<uint32_t>(addIndex));
    EXPECT_EQ(g_fnMissing.index, -1);
    EXPECT_EQ(g_fnMissingAgain.index, -1);
    ASSERT_EQ(CompiledGame_UnboundBuiltinCount(), 1);
    EXPECT_STREQ(CompiledGame_UnboundBuiltin(0), "vt_test_missing");
    EXPECT_EQ(CountLines("Compiled game calls built-in vt_test_missing, which is not available"),
              1);

    // Objects with their events and parents.
    ASSERT_EQ(Object_Count(), 2);
    const CObject* test = Object_Data(0);
    const CObject* child = Object_Data(1);
    ASSERT_NE(test, nullptr);
    ASSERT_NE(child, nullptr);
    EXPECT_STREQ(test->m_pName, "obj_test");
    EXPECT_STREQ(child->m_pName, "obj_child");
    EXPECT_EQ(child->m_pParent, test);
    ASSERT_NE(test->GetEvent(EVENT_STEP, 0), nullptr);
    EXPECT_EQ(test->GetEvent(EVENT_STEP, 0)->Code()->m_CodeIndex, CODE_STEP);
    EXPECT_EQ(test->GetEvent(EVENT_OTHER, 10)->Code()->m_CodeIndex, CODE_USER0);
    EXPECT_EQ(child->GetEvent(EVENT_STEP, 0), nullptr);
    EXPECT_EQ(CObject::FindEvent(child, EVENT_DRAW, 0), test->GetEvent(EVENT_DRAW, 0));

    // Scripts, run with an argument the call consumes.
    ASSERT_EQ(Script_Count(), 2);
    EXPECT_EQ(Script_Find("scr_checked"), 1);
    RValue args[1] = {RValue::Real(21)};
    RValue result;
    ASSERT_TRUE(Script_Perform(0, nullptr, nullptr, 1, &result, args));
    EXPECT_EQ(result.Kind(), VALUE_REAL);
    EXPECT_EQ(result.val, 42.0);
    EXPECT_EQ(args[0].Kind(), VALUE_UNDEFINED);

    // The parent's compiled step event, found from the child: it records the
    // ids it reads, then calls scr_double(21).
    PerformEvent(nullptr, nullptr, 1, EVENT_STEP, 0);
    EXPECT_EQ(Recorded(), (std::vector<double>{100000, static_cast<double>(xIndex), 42}));
    EXPECT_EQ(Errors(), "");

    // The options' constants are defined; asset names win over constants.
    RValue value;
    ASSERT_TRUE(FindConstant("c_level", &value));
    EXPECT_EQ(value.val, 0.0);
    ASSERT_TRUE(FindConstant("obj_child", &value));
    EXPECT_EQ(value.val, 1.0);
    ASSERT_TRUE(FindConstant("scr_checked", &value));
    EXPECT_EQ(value.val, 1.0);
}

// Name lookups ask every asset family, in order, before the constants: a
// timeline before a room of the same name, a room before a constant.
TEST_F(LoadGameTest, ConstantLookupsAskTheAssetFamiliesBeforeTheConstants) {
    game.file.AddRoom("rm_menu");
    game.file.AddRoom("rm_arena");
    game.file.AddRoom("shared");
    game.file.AddTimeline("tl_wave", {});
    game.file.AddTimeline("shared", {});
    ASSERT_TRUE(LoadFile(game.file)) << LoadGame_Error();
    ASSERT_TRUE(AddUserConstant("rm_arena"));  // the constant's value is 0
    struct Case {
        const char* name;
        double index;
    } cases[] = {{"rm_menu", 0}, {"rm_arena", 1}, {"tl_wave", 0}, {"shared", 1},
                 {"obj_child", 1}};
    for (const Case& c : cases) {
        RValue value;
        EXPECT_TRUE(FindConstant(c.name, &value)) << c.name;
        EXPECT_EQ(value.val, c.index) << c.name;
    }
}

TEST_F(LoadGameTest, PreparationFailsWithAMessage) {
    struct Case {
        const char* what;
        void (*change)(vtwriter::DataFile& f);
        const char* failure;  // PrepareGame's own message
        const char* reason;   // the message of the failing step
    } cases[] = {
        {"a script's code index past the compiled functions",
         [](vtwriter::DataFile& f) { f.AddScript("scr_far"); }, "Failed to compile the scripts.",
         "COMPILATION ERROR in Script: scr_far\ncode index 6 has no compiled function (the "
         "compiled game has 6)"},
        {"an event's code index past the compiled functions",
         [](vtwriter::DataFile& f) { f.AddEvent(1, EVENT_CREATE, 0); },
         "Failed to compile the actions in the objects.",
         "code index 6 has no compiled function (the compiled game has 6)"},
        {"an invalid constant name",
         [](vtwriter::DataFile& f) {
             f.options.constants.push_back({" 9lives", "1"});
         },
         "Failed to define the constants.", "Constant name 9lives  is not valid."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vtwriter::DataFile f = game.file;
        c.change(f);
        // Without the code chunks the load cannot compare the code entries
        // with the compiled game; preparation still refuses an index past its
        // table.
        f.omit.insert({"CODE", "VARI", "FUNC"});
        ASSERT_TRUE(LoadFile(f)) << LoadGame_Error();
        ErrorWindow_ClearShown();
        ClearLog();
        EXPECT_FALSE(PrepareGame());
        ASSERT_FALSE(ErrorWindow_Shown().empty());
        EXPECT_EQ(ErrorWindow_Shown().back(), c.failure);
        EXPECT_NE(Log().find(c.reason), std::string::npos) << Log();
        EXPECT_EQ(CountLines("Finished PrepareGame() "), 0);
        game.Reset();
    }
}

TEST_F(LoadGameTest, ASecondLoadStartsFromEmptyTables) {
    ASSERT_TRUE(LoadFile(game.file)) << LoadGame_Error();
    ASSERT_EQ(Object_Count(), 2);
    ASSERT_EQ(Script_Count(), 2);
    // Resources the first game made at run time.
    Sprite_AddNew();
    Background_AddNew();
    // The next file, read without a shutdown in between, has neither chunk.
    vtwriter::DataFile next;
    next.omit = {"SCPT", "OBJT", "CODE"};
    ASSERT_TRUE(LoadFile(next)) << LoadGame_Error();
    EXPECT_EQ(Object_Count(), 0);
    EXPECT_EQ(Script_Count(), 0);
    EXPECT_EQ(Script_Find("scr_double"), -1);
    EXPECT_EQ(Object_FindByName("obj_test"), -1);
    EXPECT_EQ(Sprite_Count(), 0);
    EXPECT_EQ(Background_Count(), 0);
}

// A data file out of step with its compiled game is refused before anything
// runs: its objects and scripts would call the wrong functions.
TEST_F(LoadGameTest, SwappedCodeEntriesAreRefusedAtLoad) {
    std::vector<uint8_t> bytes = game.file.Build();
    vtwriter::SwapListEntries(bytes, "CODE", CODE_STEP, CODE_DRAW);
    const std::string path = temp.File("swapped.ios");
    temp.Write("swapped.ios", std::string(bytes.begin(), bytes.end()));
    EXPECT_FALSE(game.LoadFile(path));
    EXPECT_EQ(LoadGame_Error(),
              "Code entry 2 is vtl_Object_obj_test_Draw_0 in the data file but "
              "vtl_Object_obj_test_Step_0 in the compiled game (and 1 more mismatches)");
    EXPECT_EQ(CountLines("Data file " + path + " rejected: " + LoadGame_Error()), 1);
    EXPECT_EQ(Recorded().size(), 0u);  // no code ran
}
