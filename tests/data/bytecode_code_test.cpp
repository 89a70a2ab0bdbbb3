// Code objects with the compiled-code switch off: the loaded data file's code
// entries become their bytecode (and the debug companion's entries their
// debug buffers), and running them changes an instance as the compiled
// functions of the same entries do.
#include <gtest/gtest.h>

#include <string>

#include "engine/builtins/variables/builtin_variable_families.h"
#include "engine/data/runner_load.h"
#include "engine/run/load_and_start.h"
#include "engine/builtins/variables/builtin_variable_parts.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_variables.h"
#include "engine/script/code.h"
#include "engine/script/compiled_variables.h"
#include "engine/script/event.h"
#include "engine/script/object.h"
#include "engine/script/scripts.h"
#include "engine/script/variable_names.h"
#include "engine/runtime/script_objects.h"
#include "engine/data/game_header.h"
#include "engine/objrt/js_runtime.h"
#include "engine/script/gc_collector.h"
#include "engine/script/vm/vm_buffer.h"
#include "tests/common/fixture_game.h"
#include "tests/common/loader_fixture.h"
#include "tests/common/prepared_games.h"
#include "tests/common/vm_assembler.h"
#include "tools/writer/chunk_list.h"

namespace {

using namespace vttest;

// The bytecode of obj_test's begin step as its compiled function is written:
// x += 4; lives_left -= 1; points = x * 2; y = 9 (y has no setter).
// The variable ids are 0 here: "VARI" patches them in at load.
constexpr const char* kMoveBytecode =
    "push.v v:-1:0\n"   // 0: x
    "push.i 4\n"        // 8
    "add.i.v\n"         // 16
    "pop.v.v v:-1:0\n"  // 20: x
    "push.v v:-1:0\n"   // 28: lives_left
    "push.i 1\n"
    "sub.i.v\n"
    "pop.v.v v:-1:0\n"  // 48: lives_left
    "push.v v:-1:0\n"   // 56: x
    "push.i 2\n"
    "mul.i.v\n"
    "pop.v.v v:-1:0\n"  // 76: points
    "push.i 9\n"        // 84
    "pop.v.i v:-1:0\n"; // 92: y

// Script scr_double's entry holds two codes: its own returns 1; scr_checked's
// entry shares the blob and starts at byte 16, which returns 42.
constexpr const char* kScriptBlobCode = "push.d 1\nreturn.d\npush.d 42\nreturn.d";

std::vector<uint8_t> AssembleEntry(const char* text) {
    std::string error;
    auto buffer = VM_Assemble(text, &error);
    EXPECT_TRUE(buffer) << error;
    if (!buffer) return {};
    return std::vector<uint8_t>(buffer->m_pCode, buffer->m_pCode + buffer->m_length);
}

void AddMoveBytecode(vtwriter::DataFile& f) {
    f.codes[CODE_MOVE].bytecode = AssembleEntry(kMoveBytecode);
    f.codes[CODE_SCR_DOUBLE].bytecode = AssembleEntry(kScriptBlobCode);
    f.codes[CODE_SCR_CHECKED].bytecode.clear();
    f.codes[CODE_SCR_CHECKED].parent = CODE_SCR_DOUBLE;
    f.codes[CODE_SCR_CHECKED].offsetInParent = 16;
    f.variables.globalCount = kUserVariableCount;
    f.variables.instanceCount = kUserVariableCount;
    f.variables.variables = {
        {"points", -1, 0, {{CODE_MOVE, 76}}},
        {"lives_left", -1, 1, {{CODE_MOVE, 28}, {CODE_MOVE, 48}}},
        {"x", -6, 0, {{CODE_MOVE, 0}, {CODE_MOVE, 20}, {CODE_MOVE, 56}}},
        {"y", -6, 0, {{CODE_MOVE, 92}}},
    };
}

// The debug companion: one entry for CODE_MOVE, a statement per source line
// ({code offset, source position} pairs).
std::vector<uint8_t> MoveCompanion() {
    std::vector<uint32_t> words = {CODE_COUNT};
    const uint32_t table = 16 + 4;  // the container's header, the chunk's, the count
    const uint32_t entry = table + 4 * CODE_COUNT;
    for (int i = 0; i < CODE_COUNT; ++i) words.push_back(i == CODE_MOVE ? entry : 0);
    words.insert(words.end(), {8, 0, 0, 28, 2, 56, 4, 84, 6});
    std::vector<uint8_t> bytes;
    for (uint32_t w : words)
        for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<uint8_t>(w >> (8 * k)));
    vtwriter::ChunkList companion;
    companion.AddRaw("DBGI", bytes);
    return companion.Build();
}

struct BytecodeMoveState {
    double x = 0, lives = 0, points = 0;
    bool refused = false;  // the event raised an error
};

class BytecodeCodeTest : public LoaderTest {
protected:
    void SetUp() override {
        LoaderTest::SetUp();
        ASSERT_TRUE(FixtureGame_Make("compiled_calls", &game));
        AddMoveBytecode(game.file);
        InitBuiltinVariables();
        RegisterFixtureBuiltins();
        const auto companion = MoveCompanion();
        temp.Write("game.zkdebug", std::string(companion.begin(), companion.end()));
    }
    void TearDown() override {
        Code_SetCompiledSwitch(true);
        ScriptObjects.on = false;
        // The game's rooms and instances go before the loader's tables they
        // point into.
        game.Reset();
        LoaderTest::TearDown();
        FreeBuiltinVariables();
    }

    // Loads the game with the switch as given and runs obj_test's begin step
    // on an instance at x 10 with 3 lives.
    BytecodeMoveState RunMove(bool compiled) {
        Code_SetCompiledSwitch(compiled);
        const std::string path = temp.File("game.ios");
        std::string error;
        EXPECT_TRUE(game.file.WriteTo(path, &error)) << error;
        BytecodeMoveState s;
        if (!game.LoadFile(path) || !PrepareGame()) {
            ADD_FAILURE() << LoadGame_Error() << Log();
            return s;
        }
        CInstance* self = game.Spawn(0, 10, 0);
        SetVar(self, g_varLives, RValue::Real(3));
        RuntimeError_ClearRecorded();
        PerformEvent(self, self, 0, EVENT_STEP, EVENT_STEP_BEGIN);
        s.refused = !Errors().empty();
        s.x = self->i_x;
        s.lives = GetVar(self, g_varLives).val;
        s.points = GetVar(self, g_varScore).val;
        return s;
    }

    FixtureGame game;
};

TEST_F(BytecodeCodeTest, AnEventRunAsBytecodeLeavesTheInstanceAsCompiledCodeDoes) {
    const BytecodeMoveState compiled = RunMove(true);
    EXPECT_EQ(compiled.x, 14);
    const CCode* code = Object_Data(0)->GetEvent(EVENT_STEP, EVENT_STEP_BEGIN)->Code();
    EXPECT_NE(code->m_pCompiledEntry, nullptr);
    EXPECT_EQ(code->m_pVMBuffer, nullptr);

    game.Reset();
    FreeBuiltinVariables();
    InitBuiltinVariables();
    RegisterFixtureBuiltins();
    const BytecodeMoveState bytecode = RunMove(false);
    code = Object_Data(0)->GetEvent(EVENT_STEP, EVENT_STEP_BEGIN)->Code();
    EXPECT_EQ(code->m_pCompiledEntry, nullptr);
    ASSERT_NE(code->m_pVMBuffer, nullptr);
    EXPECT_STREQ(code->m_pName, "vtl_Object_obj_test_Step_1");
    ASSERT_NE(code->m_pVMDebug, nullptr);
    EXPECT_EQ(code->m_pVMDebug->m_length, 32);

    EXPECT_EQ(bytecode.x, compiled.x);
    EXPECT_EQ(bytecode.lives, compiled.lives);
    EXPECT_EQ(bytecode.points, compiled.points);
    EXPECT_EQ(bytecode.refused, compiled.refused);
    EXPECT_EQ(bytecode.lives, 2);
    EXPECT_EQ(bytecode.points, 28);
    EXPECT_FALSE(bytecode.refused);  // y takes no writes: both ignore the store
}

// Scripts get code objects of their own; a child entry starts at its offset
// inside the blob it shares with its parent.
TEST_F(BytecodeCodeTest, ScriptsRunTheirEntriesBytecode) {
    Code_SetCompiledSwitch(false);
    const std::string path = temp.File("game.ios");
    std::string error;
    ASSERT_TRUE(game.file.WriteTo(path, &error)) << error;
    ASSERT_TRUE(game.LoadFile(path)) << LoadGame_Error();
    ASSERT_TRUE(PrepareGame()) << Log();
    const CCode* child = Script_Get(1)->GetCode();
    ASSERT_NE(child, nullptr);
    ASSERT_NE(child->m_pVMBuffer, nullptr);
    EXPECT_EQ(child->m_pVMBuffer->m_pCode, Script_Get(0)->GetCode()->m_pVMBuffer->m_pCode);
    EXPECT_EQ(child->m_offset, 16);
    for (const auto& [index, value] : {std::pair{0, 1.0}, std::pair{1, 42.0}}) {
        RValue result;
        ASSERT_TRUE(Script_Perform(index, nullptr, nullptr, 0, &result, nullptr));
        EXPECT_EQ(result.Kind(), VALUE_REAL);
        EXPECT_EQ(result.val, value) << index;
    }
    EXPECT_EQ(Errors(), "");
}

// With the script object runtime on, preparation runs each script that owns
// its bytecode block once (a child code sharing the block does not run), and
// a child code's locals are named by its owner's record.
TEST_F(BytecodeCodeTest, TheObjectRuntimeRunsBlockOwnersAndNamesChildLocalsByThem) {
    // scr_double records 5 and returns 1; scr_checked starts at byte 44.
    game.file.codes[CODE_SCR_DOUBLE].bytecode = AssembleEntry(
        "push.d 5\nconv.d.v\ncall.i 0 #1\npopnull.v\npush.d 1\nreturn.d\npush.d 42\nreturn.d");
    game.file.codes[CODE_SCR_CHECKED].offsetInParent = 44;
    game.file.functions.functions.push_back({"vt_test_record", {{CODE_SCR_DOUBLE, 16}}});
    game.file.functions.codeLocals.push_back({"vtl_Script_scr_double", {"total", "count"}});
    game.file.header.infoFlags |= kInfoScriptObjects;
    Code_SetCompiledSwitch(false);
    Recorded().clear();
    const std::string path = temp.File("game.ios");
    std::string error;
    ASSERT_TRUE(game.file.WriteTo(path, &error)) << error;
    ASSERT_TRUE(game.LoadFile(path)) << LoadGame_Error();
    ASSERT_TRUE(ScriptObjects.on);
    ASSERT_TRUE(PrepareGame()) << Log();
    EXPECT_EQ(Recorded(), std::vector<double>{5}) << "the owner runs once, the child not at all";

    EXPECT_EQ(Script_FindBytecodeOwner("scr_checked"), 0);
    EXPECT_EQ(Script_FindBytecodeOwner("vtl_Script_scr_checked"), 0);
    EXPECT_EQ(Script_FindBytecodeOwner("scr_double"), 0);
    EXPECT_EQ(Script_FindBytecodeOwner("scr_none"), -1);
    const struct {
        bool on;
        const char* script;
        int32_t scope, id;
        const char* name;
    } cases[] = {
        {true, "vtl_Script_scr_checked", -7, 100001, "count"},
        {true, "vtl_Script_scr_checked", -12, 100000, "total"},
        {true, "vtl_Script_scr_checked", -7, 100002, "<unknown variable>"},
        {true, "vtl_Script_scr_none", -7, 100000, "<unknown variable>"},
        {false, "vtl_Script_scr_checked", -7, 100000, "<unknown variable>"},
        {false, "vtl_Script_scr_double", -7, 100000, "total"},
    };
    for (const auto& c : cases) {
        ScriptObjects.on = c.on;
        EXPECT_STREQ(GetVariableName(c.script, c.scope, c.id), c.name) << c.on << " " << c.script << " " << c.id;
    }
    // What the switched-on runtime made goes as at game end.
    ScriptObjects.on = true;
    GC_FreeAll();
    JS_SetRuntimeOn(false);
}

}  // namespace
