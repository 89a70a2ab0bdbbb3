// The link record: the compiled function table in code-index order.
#include "game/game_link.h"

#include "game/demo_game.h"

namespace {

// The link record gets the address of this pointer, so it has to be a static object that outlives
// the call to CompiledGame_GetLink.
StackTraceFrame* g_stackTop = nullptr;

// Everything after the name starts out empty, then the event pointer is set by member name.
constexpr CompiledScriptEntry Event(const char* name, CompiledEventFn fn) {
    CompiledScriptEntry e{name, {}};
    e.event = fn;
    return e;
}

using namespace demo;

// A row's position is its code index: rows 0-5 belong to obj_player and 6-17 to obj_intro, so
// obj_intro's Other_4 is row 14. A row inserted or moved shifts the indices after it and ties
// events to the wrong functions.
const CompiledScriptEntry g_compiledFunctions[] = {
    Event("vtl_Object_obj_player_Create_0", vtl_Object_obj_player_Create_0),
    Event("vtl_Object_obj_player_Step_0", vtl_Object_obj_player_Step_0),
    Event("vtl_Object_obj_player_Draw_0", vtl_Object_obj_player_Draw_0),
    Event("vtl_Object_obj_player_Other_4", vtl_Object_obj_player_Other_4),
    Event("vtl_Object_obj_player_Other_5", vtl_Object_obj_player_Other_5),
    Event("vtl_Object_obj_player_Other_10", vtl_Object_obj_player_Other_10),
    Event("vtl_Object_obj_intro_Step_0", vtl_Object_obj_intro_Step_0),
    Event("vtl_Object_obj_intro_Step_2", vtl_Object_obj_intro_Step_2),
    Event("vtl_Object_obj_intro_Alarm_0", vtl_Object_obj_intro_Alarm_0),
    Event("vtl_Object_obj_intro_Alarm_1", vtl_Object_obj_intro_Alarm_1),
    Event("vtl_Object_obj_intro_Alarm_2", vtl_Object_obj_intro_Alarm_2),
    Event("vtl_Object_obj_intro_Alarm_3", vtl_Object_obj_intro_Alarm_3),
    Event("vtl_Object_obj_intro_Alarm_4", vtl_Object_obj_intro_Alarm_4),
    Event("vtl_Object_obj_intro_Other_2", vtl_Object_obj_intro_Other_2),
    Event("vtl_Object_obj_intro_Other_4", vtl_Object_obj_intro_Other_4),
    Event("vtl_Object_obj_intro_Other_5", vtl_Object_obj_intro_Other_5),
    Event("vtl_Object_obj_intro_Other_10", vtl_Object_obj_intro_Other_10),
    Event("vtl_Object_obj_intro_Draw_0", vtl_Object_obj_intro_Draw_0),
};

}  // namespace

// Each call first undoes earlier bindings, so it belongs before the runner binds the names, not
// after. The link must not be null; it receives pointers to static tables, so there is nothing for
// the caller to free.
void CompiledGame_GetLink(CompiledGameLink* link) {
    // As compiled: built-in variables -1, built-ins 0, until the runner binds them.
    for (CompiledVariableRef** v = g_variableRefs; *v; ++v) (*v)->id = -1;
    for (CompiledFunctionRef** f = g_functionRefs; *f; ++f) (*f)->index = 0;
    // No data is built in, hence a null pointer with size 0.
    link->embeddedData = nullptr;
    link->embeddedSize = 0;
    // Both counts are 0 because the demo uses only built-in variables.
    link->globalVariableCount = 0;
    link->instanceVariableCount = 0;
    // Taken from the table itself, so the count (18 now) follows when rows are added.
    link->compiledFunctionCount =
        static_cast<int32_t>(sizeof g_compiledFunctions / sizeof g_compiledFunctions[0]);
    link->variableRefs = g_variableRefs;
    link->functionRefs = g_functionRefs;
    link->compiledFunctions = g_compiledFunctions;
    // The address of the top pointer is passed, not its present null value, so later changes of
    // the top can be seen through the link.
    link->stackTraceTop = &g_stackTop;
}
