// Sections: [name records] [test built-ins] [compiled functions]
// [with-statement helpers] [link record and fixture]
#include "tests/common/compiled_game.h"

#include "engine/runtime/header_flags.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/string_values.h"
#include "engine/script/builtin_args.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/builtin_variables.h"
#include "engine/script/compiled_calls.h"
#include "engine/script/compiled_variables.h"
#include "engine/script/scripts.h"
#include "engine/script/stack_trace.h"
#include "engine/script/variable_names.h"
#include "tools/writer/code_chunks.h"

namespace vttest {

// [name records] ------------------------------------------------------------

CompiledVariableRef g_varScore = {"points", 0};
CompiledVariableRef g_varLives = {"lives_left", 1};
// x and y start at -1 where the user variables carry their slot; both are registered as built-in
// variables by RegisterFixtureBuiltins.
CompiledVariableRef g_varX = {"x", -1};
// A second record with the name and slot of g_varScore, so the link lists one variable twice.
CompiledVariableRef g_varScoreAgain = {"points", 0};
CompiledVariableRef g_varY = {"y", -1};
CompiledFunctionRef g_fnAdd = {"vt_test_add", 0};
CompiledFunctionRef g_fnReal = {"vt_test_real", 0};
CompiledFunctionRef g_fnRecord = {"vt_test_record", 0};
// Names a script from FixtureScriptImage, not a registered built-in, though it sits in the same
// list as the built-ins.
CompiledFunctionRef g_fnScript = {"scr_checked", 0};
// Neither a registered built-in nor a script in the image; obj_test_Other_10 calls it.
CompiledFunctionRef g_fnMissing = {"vt_test_missing", 0};
CompiledFunctionRef g_fnMissingAgain = {"vt_test_missing", 0};

namespace {

// User variables first, in slot order, as the compiler lists them.
CompiledVariableRef* g_variableRefs[] = {&g_varScore,      &g_varLives, &g_varX,
                                         &g_varScoreAgain, &g_varY,     nullptr};
// The closing null is what ends the reset loop in FixtureGame_GetLink.
CompiledFunctionRef* g_functionRefs[] = {&g_fnAdd,     &g_fnReal,         &g_fnRecord, &g_fnScript,
                                         &g_fnMissing, &g_fnMissingAgain, nullptr};

StackTraceFrame* g_stackTop = nullptr;

// [test built-ins] ----------------------------------------------------------

void vt_test_add(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result = RValue::Real(GetArgReal(args, 0) + GetArgReal(args, 1));
}

void vt_test_real(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result = RValue::Real(GetArgReal(args, 0));
}

void vt_test_record(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // Leaves the result alone; the value's place in Recorded() shows when the call ran.
    Recorded().push_back(GetArgReal(args, 0));
}

// The getter of y: it reads 0 whatever the instance holds.
bool GetZero(CInstance*, uint32_t, RValue* out) {
    *out = RValue::Real(0);
    return true;
}

bool GetX(CInstance* self, uint32_t, RValue* out) {
    *out = RValue::Real(self->i_x);
    return true;
}

bool SetX(CInstance* self, uint32_t, const RValue* value) {
    // Passes the current y back in, so that only x changes.
    self->SetPosition(BuiltinValue_Float(value), self->i_y);
    return true;
}

// [compiled functions] ------------------------------------------------------

RValue* vtl_Script_scr_double(CInstance* self, CInstance* other, RValue* result, int argc,
                              RValue** args) {
    StackTraceScope frame("vtl_Script_scr_double");
    RValue argument0;
    // Without an argument from the caller, argument0 keeps its default value.
    if (argc > 0) argument0 = *args[0];
    // The line is set before the call, so that a stack trace taken inside it can show this
    // statement.
    frame.SetLine(1);
    // The one argument serves as both operands, so 21 gives 42.
    CallBuiltin(g_fnAdd, self, other, *result, argument0, argument0);
    return result;
}

RValue* vtl_Script_scr_checked(CInstance* self, CInstance* other, RValue* result, int argc,
                               RValue** args) {
    StackTraceScope frame("vtl_Script_scr_checked");
    RValue argument0;
    if (argc > 0) argument0 = *args[0];
    frame.SetLine(3);
    CallBuiltin(g_fnReal, self, other, *result, argument0);
    return result;
}

void vtl_Object_obj_test_Step_0(CInstance* self, CInstance* other) {
    StackTraceScope frame("vtl_Object_obj_test_Step_0");
    static RValue s_result;
    frame.SetLine(1);
    // Records the id held in the name record, not the value of the variable, which lets a test
    // check what binding wrote there.
    CallBuiltin(g_fnRecord, self, other, s_result, RValue::Real(g_varScore.id));
    frame.SetLine(2);
    CallBuiltin(g_fnRecord, self, other, s_result, RValue::Real(g_varX.id));
    frame.SetLine(3);
    RValue doubled;
    // Goes through a compiled script and back, so the third value recorded is 42.
    CallScript(vtl_Script_scr_double, self, other, doubled, RValue::Real(21));
    CallBuiltin(g_fnRecord, self, other, s_result, doubled);
}

void vtl_Object_obj_test_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame("vtl_Object_obj_test_Draw_0");
    frame.SetLine(7);
    RValue result;
    RValue undefined;
    CallScript(vtl_Script_scr_checked, self, other, result, undefined);
}

void vtl_Object_obj_test_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame("vtl_Object_obj_test_Other_10");
    frame.SetLine(2);
    RValue result;
    CallBuiltin(g_fnMissing, self, other, result, RValue::Real(1));
}

// Variables by id, the ids read from the name records at each use.
void vtl_Object_obj_test_Step_1(CInstance* self, CInstance*) {
    StackTraceScope frame("vtl_Object_obj_test_Step_1");
    frame.SetLine(1);
    // From x = 10 this stores 14, and the third statement then reads the new x and sets points to
    // 28.
    Var(self, g_varX) = Var(self, g_varX) + 4;
    frame.SetLine(2);
    Var(self, g_varLives) -= 1;
    frame.SetLine(3);
    SetVar(self, g_varScore, GetVar(self, g_varX) * 2);
    frame.SetLine(4);
    // y is registered with a null setter, so this is an assignment to a variable that has only a
    // getter.
    Var(self, g_varY) = 9;
}

// An entry is filled through script or through event, and the caller has to know which: RunEvent
// calls event, so it must be given the index of an event.
CompiledScriptEntry MakeScript(const char* name, CompiledScriptFn fn) {
    CompiledScriptEntry e{name, {}};
    e.script = fn;
    return e;
}

CompiledScriptEntry MakeEvent(const char* name, CompiledEventFn fn) {
    CompiledScriptEntry e{name, {}};
    e.event = fn;
    return e;
}

// Entries are looked up by position, so their order matters: the two scripts stand at 0 and 1, the
// numbers FixtureScriptImage gives them.
const CompiledScriptEntry g_compiledFunctions[CODE_COUNT] = {
    MakeScript("vtl_Script_scr_double", vtl_Script_scr_double),
    MakeScript("vtl_Script_scr_checked", vtl_Script_scr_checked),
    MakeEvent("vtl_Object_obj_test_Step_0", vtl_Object_obj_test_Step_0),
    MakeEvent("vtl_Object_obj_test_Draw_0", vtl_Object_obj_test_Draw_0),
    MakeEvent("vtl_Object_obj_test_Other_10", vtl_Object_obj_test_Other_10),
    MakeEvent("vtl_Object_obj_test_Step_1", vtl_Object_obj_test_Step_1),
};

// [with-statement helpers] --------------------------------------------------
// (compiled with-statements over instances are added with instance iteration)

}  // namespace

// [link record and fixture] -------------------------------------------------

std::vector<double>& Recorded() {
    // A function-local static is built on first use, so it does not depend on the order in which
    // other files' globals are initialised.
    static std::vector<double> values;
    return values;
}

void FixtureGame_GetLink(CompiledGameLink* link) {
    // The records are globals that outlive a test, so they go back to their starting values here;
    // otherwise a second link in the same process would begin with what the previous binding left.
    g_varScore.id = 0;
    g_varLives.id = 1;
    g_varX.id = -1;
    g_varScoreAgain.id = 0;
    g_varY.id = -1;
    for (CompiledFunctionRef** f = g_functionRefs; *f; ++f) (*f)->index = 0;

    link->embeddedData = nullptr;
    link->embeddedSize = 0;
    // Globals and instance variables get the same count.
    link->globalVariableCount = kUserVariableCount;
    link->instanceVariableCount = kUserVariableCount;
    link->compiledFunctionCount = CODE_COUNT;
    link->variableRefs = g_variableRefs;
    link->functionRefs = g_functionRefs;
    link->compiledFunctions = g_compiledFunctions;
    link->stackTraceTop = &g_stackTop;
}

void RegisterFixtureBuiltins() {
    AddBuiltinFunction("vt_test_add", vt_test_add, 2, false);
    AddBuiltinFunction("vt_test_real", vt_test_real, 1, false);
    AddBuiltinFunction("vt_test_record", vt_test_record, 1, false);
    AddBuiltinVariable("x", GetX, SetX, false);
    AddBuiltinVariable("y", GetZero, nullptr, false);
}

ChunkImage FixtureScriptImage() {
    return BuildChunkImage({vtwriter::ScriptsChunk(
        {vtwriter::ScriptDesc{"scr_double", 0}, vtwriter::ScriptDesc{"scr_checked", 1}})});
}

void RunEvent(int32_t codeIndex, CInstance* self, CInstance* other) {
    const CompiledScriptEntry* entry = CompiledGame_Entry(codeIndex);
    // A failed ASSERT returns from this function only; the calling test carries on.
    ASSERT_NE(entry, nullptr);
    entry->event(self, other);
}

// The order matters. The registries are process-wide, so they are emptied before the fixture's own
// built-ins go in, and those are registered before the link is bound. Scripts are loaded between
// the two binding passes and prepared after the second. A failed ASSERT here skips the test body,
// but TearDown still runs.
void CompiledGameTest::SetUp() {
    RecordErrorsTest::SetUp();
    FreeBuiltinFunctions();
    FreeBuiltinVariables();
    Variable_FreeAll();
    Script_FreeAll();
    Recorded().clear();
    Header_SetBytecodeFormat(true);
    RegisterFixtureBuiltins();

    FixtureGame_GetLink(&m_link);
    CompiledGame_ReceiveLink(&m_link);
    int32_t globals = 0;
    int32_t instances = 0;
    CompiledGame_BindFirstPass(&m_link, &globals, &instances);
    // The view is made from a pointer into the image, so the image stays a named local while the
    // view is read.
    const ChunkImage image = FixtureScriptImage();
    CDataView view = image.ViewOf("SCPT");
    ASSERT_TRUE(Script_Load(view)) << view.Error();
    CompiledGame_BindSecondPass(&m_link);
    ASSERT_TRUE(Script_Prepare());
}

void CompiledGameTest::TearDown() {
    // m_link belongs to the fixture and dies with it, so the engine is told to drop the link
    // before anything else is freed.
    CompiledGame_ReceiveLink(nullptr);
    Script_FreeAll();
    Variable_FreeAll();
    FreeBuiltinVariables();
    FreeBuiltinFunctions();
    // Undoes the switch made in SetUp, so that later tests in the process do not inherit it.
    Header_SetBytecodeFormat(false);
    Recorded().clear();
    RecordErrorsTest::TearDown();
}

}  // namespace vttest
