// The Misc family's registration with and without "-steam", variables by
// name on the global object and on instances, debug messages and commands,
// alarms and the game speed.
#include <gtest/gtest.h>

#include <string>

#include "engine/builtins/variables/builtin_variable_families.h"
#include "engine/graphics/debug_overlay.h"
#include "engine/run/frame_loop.h"
#include "engine/runtime/command_line.h"
#include "engine/runtime/data_view.h"
#include "engine/data/game_header.h"
#include "engine/runtime/header_flags.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/ref_array.h"
#include "engine/script/builtin_variables.h"
#include "engine/script/compiled_calls.h"
#include "engine/script/global_object.h"
#include "engine/script/variable_names.h"
#include "engine/script/vm/vm_frame.h"
#include "tests/builtins/misc/misc_builtins_fixture.h"
#include "tests/common/fixture_game.h"
#include "tools/writer/corrupt.h"
#include "tools/writer/data_file.h"

namespace {

using MiscRegistration = MiscBuiltinsTest;

TEST_F(MiscRegistration, SteamLeavesTheExternalCallsOut) {
    EXPECT_EQ(BuiltinFunctionCount(), 96);
    int32_t index = -1;
    EXPECT_TRUE(FindBuiltinFunction("external_call", &index));
    FreeBuiltinFunctions();
    CommandLine_Settings().steam = true;
    InitMiscFunctions();
    CommandLine_Settings().steam = false;
    EXPECT_EQ(BuiltinFunctionCount(), 75);
    EXPECT_FALSE(FindBuiltinFunction("external_call", &index));
    EXPECT_TRUE(FindBuiltinFunction("window_handle", &index));
    EXPECT_EQ(index, 4);
    // Only the external calls and the two game speed names carry the flag.
    FreeBuiltinFunctions();
    InitMiscFunctions();
    for (int32_t i = 0; i < BuiltinFunctionCount(); ++i) {
        const BuiltinFunctionEntry* e = GetBuiltinFunctionEntry(i);
        const std::string name = e->name;
        EXPECT_EQ(e->flag, name.rfind("external_", 0) == 0 || name.rfind("game_", 0) == 0) << name;
    }
}

// The fixture game's room with two instances of one object, the global
// object, and the built-in variables and the Misc family registered.
class MiscVariables : public MiscBuiltinsTest {
protected:
    void SetUp() override {
        MiscBuiltinsTest::SetUp();
        Variable_FreeAll();
        InitBuiltinVariables();
        object = game.AddObject("obj_thing");
        ASSERT_TRUE(game.Load());
        InitMiscFunctions();
        GlobalObject_Create(4);
        first = game.Spawn(object, 10, 20);
        second = game.Spawn(object, 30, 40);
    }
    void TearDown() override {
        GlobalObject_Release();
        game.Reset();
        FreeBuiltinVariables();
        Variable_FreeAll();
        MiscBuiltinsTest::TearDown();
    }
    RValue As(CInstance* self, const char* name, std::vector<RValue> args = {}) {
        return CallBuiltinAs(self, self, name, std::move(args));
    }
    FixtureGame game;
    int object = -1;
    CInstance* first = nullptr;
    CInstance* second = nullptr;
};

TEST_F(MiscVariables, GlobalsByName) {
    EXPECT_EQ(ResultText(CallBuiltin("variable_global_get", {S("x")})), "undefined");
    EXPECT_EQ(ResultText(CallBuiltin("variable_global_get", {S("never_used")})), "undefined");
    const RValue room = CallBuiltin("variable_global_get", {S("room")});
    EXPECT_EQ(room.Kind(), VALUE_REAL);
    RValue exists = CallBuiltin("variable_global_exists", {S("score_total")});
    EXPECT_EQ(exists.Kind(), VALUE_BOOL);
    EXPECT_EQ(exists.val, 0.0);
    CallBuiltin("variable_global_set", {S("score_total"), N(5)});
    exists = CallBuiltin("variable_global_exists", {S("score_total")});
    EXPECT_EQ(exists.val, 1.0);
    EXPECT_EQ(ResultText(CallBuiltin("variable_global_get", {S("score_total")})), "5");
    // Setting an instance built-in through the globals changes nothing.
    CallBuiltin("variable_global_set", {S("x"), N(99)});
    EXPECT_EQ(first->i_x, 10.0f);
    EXPECT_EQ(CallBuiltin("variable_global_exists", {S("x")}).val, 0.0);
    // A global built-in is written through its setter.
    CallBuiltin("variable_global_set", {S("score"), N(40)});
    EXPECT_EQ(ResultText(CallBuiltin("variable_global_get", {S("score")})), "40");
}

TEST_F(MiscVariables, InstancesByIdAndTarget) {
    const double id = first->i_id;
    EXPECT_EQ(ResultText(CallBuiltin("variable_instance_get", {N(id), S("x")})), "10");
    // -1 is no id here, although it means self elsewhere.
    EXPECT_EQ(ResultText(As(first, "variable_instance_get", {N(-1), S("x")})), "undefined");
    EXPECT_EQ(As(first, "variable_instance_exists", {N(-1), S("x")}).val, 1.0);
    EXPECT_EQ(ResultText(CallBuiltin("variable_instance_get", {N(id), S("hp")})), "undefined");
    CallBuiltin("variable_instance_set", {N(id), S("hp"), N(3)});
    EXPECT_EQ(ResultText(CallBuiltin("variable_instance_get", {N(id), S("hp")})), "3");
    EXPECT_EQ(ResultText(CallBuiltin("variable_instance_get", {N(second->i_id), S("hp")})),
              "undefined");
    CallBuiltin("variable_instance_set", {N(id), S("x"), N(50)});
    EXPECT_EQ(first->i_x, 50.0f);
    CallBuiltin("variable_instance_set", {N(123456), S("hp"), N(1)});  // no such instance
    // Over an object: true once one live instance holds the variable.
    EXPECT_EQ(CallBuiltin("variable_instance_exists", {N(object), S("hp")}).val, 1.0);
    first->i_deactivated = true;
    EXPECT_EQ(CallBuiltin("variable_instance_exists", {N(object), S("hp")}).val, 0.0);
    EXPECT_EQ(CallBuiltin("variable_instance_exists", {N(id), S("hp")}).val, 0.0);
    // get and set do not skip deactivated or destroyed instances.
    EXPECT_EQ(ResultText(CallBuiltin("variable_instance_get", {N(id), S("hp")})), "3");
    first->i_deactivated = false;
    first->i_marked = true;
    EXPECT_EQ(CallBuiltin("variable_instance_exists", {N(id), S("hp")}).val, 0.0);
    EXPECT_EQ(ResultText(CallBuiltin("variable_instance_get", {N(id), S("hp")})), "3");
    first->i_marked = false;
    EXPECT_EQ(CallBuiltin("variable_instance_exists", {N(object), S("never")}).val, 0.0);
}

// The texts of row 0 of an array value, joined by ",".
std::string RowText(const RValue& array) {
    std::string text;
    const ArrayRow* row = array.IsArray() ? ArrayRowAt(array.pArray, 0) : nullptr;
    for (int32_t i = 0; row && i < row->m_Length; ++i)
        text += std::string(i ? "," : "").append(ResultText(row->m_Elements[i]));
    return text;
}

TEST_F(MiscVariables, NamesOfAssignedVariablesOnly) {
    const double id = first->i_id;
    // A variable that exists but was never assigned is not listed.
    first->GetOrCreateVarByName("waiting");
    RValue names = CallBuiltin("variable_instance_get_names", {N(id)});
    ASSERT_TRUE(names.IsArray());
    EXPECT_EQ(RowText(names), "");
    CallBuiltin("variable_instance_set", {N(id), S("hp"), N(3)});
    CallBuiltin("variable_instance_set", {N(id), S("name"), S("bob")});
    names = CallBuiltin("variable_instance_get_names", {N(id)});
    const std::string text = RowText(names);
    EXPECT_TRUE(text == "hp,name" || text == "name,hp") << text;
    EXPECT_TRUE(CallBuiltin("variable_instance_get_names", {N(999999)}).IsArray());
}

TEST_F(MiscVariables, AlarmsOfSelf) {
    As(first, "alarm_set", {N(3), N(40)});
    EXPECT_EQ(first->GetAlarm(3), 40);
    EXPECT_EQ(As(first, "alarm_get", {N(3)}).val, 40);
    As(first, "alarm_set", {N(12), N(5)});
    EXPECT_EQ(As(first, "alarm_get", {N(12)}).val, -1);
    for (int32_t a = 0; a < 12; ++a) EXPECT_EQ(first->GetAlarm(a), a == 3 ? 40 : -1) << a;
    EXPECT_EQ(As(nullptr, "alarm_get", {N(3)}).val, -1);
    As(nullptr, "alarm_set", {N(3), N(1)});  // no instance: nothing to set
}

using MiscDebugOutput = MiscBuiltinsTest;

TEST_F(MiscDebugOutput, MessagesAsTextWithOneLineBreak) {
    EXPECT_EQ(Logged([] { CallBuiltin("show_debug_message", {N(3)}); }), "3\n");
    EXPECT_EQ(Logged([] { CallBuiltin("show_debug_message", {N(2.5)}); }), "2.50\n");
    EXPECT_EQ(Logged([] { CallBuiltin("show_debug_message", {S("hi")}); }), "hi\n");
    for (size_t length : {1024u, 1025u, 3000u}) {
        std::string text;
        for (size_t i = 0; i < length; ++i) text += static_cast<char>('a' + i % 26);
        const std::string out = Logged([&text] { CallBuiltin("show_debug_message", {S(text)}); });
        EXPECT_EQ(out, text + "\n") << length;
    }
}

TEST_F(MiscDebugOutput, CommandsComparePrefixes) {
    CommandLine_Settings().objectTrace = false;
    CallBuiltin("debug_event", {S("VMTrace")});
    EXPECT_FALSE(CommandLine_Settings().objectTrace);
    CallBuiltin("debug_event", {S("VMTraceOn and more")});
    EXPECT_TRUE(CommandLine_Settings().objectTrace);
    CallBuiltin("debug_event", {S("VMTraceOff")});
    EXPECT_FALSE(CommandLine_Settings().objectTrace);
    CallBuiltin("debug_event", {S("VMBadRefsIgnore")});
    EXPECT_TRUE(VMState.ignoreBadRefs);
    CallBuiltin("debug_event", {S("VMBadRefsCrash")});
    EXPECT_FALSE(VMState.ignoreBadRefs);
    CallBuiltin("debug_event", {S("MultithreadGCOn")});
    EXPECT_TRUE(MiscDebug.multithreadGC);
    // Only the first 15 bytes count: this is "MultithreadGCOff".
    CallBuiltin("debug_event", {S("MultithreadGCOf")});
    EXPECT_FALSE(MiscDebug.multithreadGC);
    CallBuiltin("show_debug_overlay", {N(1)});
    EXPECT_TRUE(DebugOverlay.flags & kOverlayFps);
    CallBuiltin("show_debug_overlay", {N(0)});
    EXPECT_FALSE(DebugOverlay.flags & kOverlayFps);
}

std::vector<std::string> g_tags;

// In the layer format every debug message and debug command, matching or
// not, is kept as a tag of kind 1 for the debugger; not outside it.
TEST_F(MiscDebugOutput, LayerFormatGamesTagMessagesAndCommandsForTheDebugger) {
    vtwriter::DataFile file;
    file.header.debugOff = 0;  // the debugger is allowed
    const std::vector<uint8_t> bytes = file.Build();
    const vtwriter::ChunkSpan gen8 = vtwriter::FindChunk(bytes, "GEN8");
    CDataView view(bytes.data(), bytes.size());
    view.SetChunk("GEN8", gen8.data, gen8.data + gen8.length);
    ASSERT_TRUE(GEN8_Load(view));
    const auto saved = FrameLoopHooks.debuggerTag;
    FrameLoopHooks.debuggerTag = [](int32_t kind, const char* text) {
        g_tags.push_back(std::to_string(kind) + ":" + text);
    };
    g_tags.clear();
    CallBuiltin("debug_event", {S("Nothing")});
    EXPECT_TRUE(g_tags.empty());
    Header_SetSecondGeneration(true);
    CallBuiltin("debug_event", {S("Nothing")});
    CallBuiltin("debug_event", {S("VMTraceOff")});
    CallBuiltin("show_debug_message", {N(3)});
    Header_SetSecondGeneration(false);
    FrameLoopHooks.debuggerTag = saved;
    EXPECT_EQ(g_tags, (std::vector<std::string>{"1:Nothing", "1:VMTraceOff", "1:3"}));
    Header_Reset();
}

using MiscSpeed = MiscBuiltinsTest;

TEST_F(MiscSpeed, FramesPerSecondOrMicroseconds) {
    CallBuiltin("game_set_speed", {N(30), N(0)});
    EXPECT_DOUBLE_EQ(Number("game_get_speed", {N(0)}), 30);
    EXPECT_NEAR(Number("game_get_speed", {N(1)}), 33333.333, 0.001);
    CallBuiltin("game_set_speed", {N(16666), N(1)});
    EXPECT_NEAR(Number("game_get_speed", {N(0)}), 60.0024, 0.0001);
    CallBuiltin("game_set_speed", {N(50), N(7)});  // another type: nothing
    EXPECT_NEAR(Number("game_get_speed", {N(0)}), 60.0024, 0.0001);
    CallBuiltin("game_set_speed", {N(-1), N(0)});
    EXPECT_TRUE(Raised("game_set_speed() - game time can't run backwards"));
    EXPECT_NEAR(Number("game_get_speed", {N(0)}), 60.0024, 0.0001);
    CallBuiltin("game_set_speed", {N(0), N(7)});  // 0 stops the fixed rate whatever the type
    EXPECT_EQ(Number("game_get_speed", {N(0)}), 0);
    EXPECT_EQ(Number("game_get_speed", {N(1)}), 0);
}

TEST_F(MiscSpeed, WindowHandlesArePointers) {
    EXPECT_EQ(CallBuiltin("window_handle").Kind(), VALUE_PTR);
    EXPECT_EQ(CallBuiltin("window_device").Kind(), VALUE_PTR);
    EXPECT_EQ(CallBuiltin("clipboard_get_text").Kind(), VALUE_UNDEFINED);
}

}  // namespace
