// The global built-in variables, first part, and the registration of all
// global families in table order.
//
// Sections: [shared helpers] [arguments] [fixed values] [room, score, lives
// and health] [game information and directories] [registration]
//
// Getters ignore the instance argument. Setters take v as a number
// (builtin_variables.h); integer state stores the nearest integer (halves to
// even).
#include <cstring>
#include <string>
#include <utility>

#include "engine/builtins/variables/builtin_variable_parts.h"
#include "engine/data/game_header.h"
#include "engine/data/runner_load.h"
#include "engine/room/room.h"
#include "engine/room/room_table.h"
#include "engine/room/run_rooms.h"
#include "engine/run/frame_loop.h"
#include "engine/run/room_commands.h"
#include "engine/run/run_state.h"
#include "engine/runtime/console.h"
#include "engine/runtime/header_flags.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/ref_array.h"
#include "engine/runtime/runtime_error.h"
#include "engine/runtime/string_values.h"
#include "engine/script/code.h"
#include "engine/script/event.h"
#include "engine/script/event_info.h"
#include "engine/script/scripts.h"
#include "engine/shell/os_info.h"
#include "engine/support/file_paths.h"
#include "engine/support/save_area.h"

// [shared helpers] -----------------------------------------------------------

bool BuiltinText(RValue* out, const char* text) {
    // SetStringValue puts the text into out, and the constant true lets a getter end with a plain
    // return of this call, as it does with BuiltinResult.
    SetStringValue(out, text);
    return true;
}

// The speed has two sources. A second-generation header takes it from the frame loop's timing,
// whatever the room says. Other games take m_speed of the current room, and 30 while no room is
// current, so a caller may ask before the first room has started.
double Builtin_GameRate() {
    if (Header_IsSecondGeneration()) return FrameLoop.timing.GetFPS();
    return RunRooms.current ? RunRooms.current->m_speed : 30.0;
}

namespace {

using I = CInstance;
using V = const RValue;

// Used twice: as the bound for the index of an argument[] write and as the number of argumentN
// variables registered. The name table in RegisterArgumentN needs one entry for each, so the two
// must grow together.
constexpr int32_t kArgumentVariables = 16;
// The id that instance_id answers when its index names no entry.
constexpr int32_t kNoone = -4;

// [arguments] ----------------------------------------------------------------

bool Get_ArgumentRelative(I*, uint32_t, RValue* o) {
    return BuiltinResult(o, GetArgumentRelative() ? 1 : 0);
}

// Reads argument[index] of the running call. The unsigned index is cast to signed first, so a huge
// one such as 4294967295 becomes -1 and is caught by the lower test. With 3 arguments, indexes 0
// to 2 are answered and 3 raises the error.
bool Get_Argument(I*, uint32_t index, RValue* o) {
    const ScriptArguments args = Script_CurrentArguments();
    const auto i = static_cast<int32_t>(index);
    if (i < 0 || i >= args.count || !args.values) {
        RuntimeError("%s", "illegal access of argument, argument is not provided to script");
        // The result is still given a value after the error, so o does not keep what it held
        // before.
        return BuiltinUndefined(o);
    }
    *o = args.values[i];
    return true;
}

// A position beyond the running call's arguments is refused with a runtime
// error: the caller's argument array has no room for it.
bool Set_Argument(I*, uint32_t index, V* v) {
    // The index is first brought into 0 to 15, then looked up among the arguments the call really
    // has. With 3 arguments, index 5 passes the first step but gets no cell, and the write answers
    // false.
    RValue* cell = Script_ArgumentForWrite(
        static_cast<int32_t>(BuiltinValue_Index(index, kArgumentVariables)));
    if (!cell) return false;
    *cell = *v;
    return true;
}

// Reads the fixed argument N, with index choosing an element inside its value. Unlike argument[],
// a missing argument gives undefined without an error: in a call with 2 arguments, argument1 is
// read and argument2 fails the test because 2 <= 2.
template <int32_t N>
bool Get_ArgumentN(I*, uint32_t index, RValue* o) {
    const ScriptArguments args = Script_CurrentArguments();
    if (args.count <= N || !args.values) return BuiltinUndefined(o);
    GetArrayElement(o, &args.values[N], static_cast<int32_t>(index));
    return true;
}

// N is fixed at compile time, so it needs no range step before the lookup. The index goes to
// SetValueAtIndex together with the cell itself, so the change lands in the argument array and not
// in a copy.
template <int32_t N>
bool Set_ArgumentN(I*, uint32_t index, V* v) {
    RValue* cell = Script_ArgumentForWrite(N);
    if (!cell) return false;
    SetValueAtIndex(cell, v, static_cast<int32_t>(index));
    return true;
}

bool Get_ArgumentCount(I*, uint32_t, RValue* o) {
    return BuiltinResult(o, Script_CurrentArguments().count);
}

// [fixed values] -------------------------------------------------------------

bool Get_DebugMode(I*, uint32_t, RValue* o) {
    return BuiltinResult(o, Header_DebugMode() ? 1 : 0);
}

// Builds a pointer value in place. What o held is released first, because overwriting v64
// beforehand would lose the reference that has to be given back.
bool Pointer(RValue* o, int64_t payload) {
    o->ReleaseAndClear();
    o->v64 = payload;
    o->kind = VALUE_PTR;
    return true;
}
// The payload -1 has all 64 bits set, which keeps it distinct from the 0 of pointer_null.
bool Get_PointerInvalid(I*, uint32_t, RValue* o) {
    return Pointer(o, -1);
}
bool Get_PointerNull(I*, uint32_t, RValue* o) {
    return Pointer(o, 0);
}
bool Get_Undefined(I*, uint32_t, RValue* o) {
    return BuiltinUndefined(o);
}

// [room, score, lives and health] -------------------------------------------

bool Get_Room(I*, uint32_t, RValue* o) {
    return BuiltinResult(o, RunState.room);
}
// Assigning room hands the number to the room command and does not write RunState.room here. Code
// that needs a room change should take the same way and leave the field alone.
bool Set_Room(I*, uint32_t, V* v) {
    Command_RoomGoto(BuiltinValue_Int(v));
    return true;
}
bool Get_RoomFirst(I*, uint32_t, RValue* o) {
    return BuiltinResult(o, Room_First());
}
bool Get_RoomLast(I*, uint32_t, RValue* o) {
    return BuiltinResult(o, Room_Last());
}

bool Get_TransitionKind(I*, uint32_t, RValue* o) {
    return BuiltinResult(o, RunState.transitionKind);
}
// Transitions are not drawn: every kind is answered with a log line and 0.
bool Set_TransitionKind(I*, uint32_t, V* v) {
    RunState.transitionKind = BuiltinValue_Int(v);
    ReleaseConsole.Output(
        "BUG: Room transitions don't function well - setting to 0 - look at Variable_BuiltIn "
        "SV_TransitionKind() .\n");
    RunState.transitionKind = 0;
    return true;
}
// The steps are not stored anywhere: a read gives 0 whatever was assigned, and the setter accepts
// the value so that a script assigning it carries on.
bool Get_TransitionSteps(I*, uint32_t, RValue* o) {
    return BuiltinResult(o, 0);
}
bool Set_TransitionSteps(I*, uint32_t, V*) {
    return true;
}

bool Get_Score(I*, uint32_t, RValue* o) {
    return BuiltinResult(o, RunState.score);
}
// Score is a plain store with no further effect, unlike lives and health. Rounding goes to the
// nearest integer with halves to even, so 2.5 is kept as 2 and 3.5 as 4.
bool Set_Score(I*, uint32_t, V* v) {
    RunState.score = BuiltinValue_Int(v);
    return true;
}

bool Get_Lives(I*, uint32_t, RValue* o) {
    return BuiltinResult(o, RunState.lives);
}
// Running out of lives or health tells every instance once.
bool Set_Lives(I*, uint32_t, V* v) {
    // The number goes through RunState_SetLives because a direct store to RunState.lives would
    // skip the step that tells the instances.
    RunState_SetLives(BuiltinValue_Int(v));
    return true;
}

bool Get_Health(I*, uint32_t, RValue* o) {
    return BuiltinResult(o, RunState.health);
}
// Health is passed on as a real, without the rounding that lives and score get.
bool Set_Health(I*, uint32_t, V* v) {
    RunState_SetHealth(BuiltinValue_Real(v));
    return true;
}

// [game information and directories] ----------------------------------------

// A directory text ends in "/" (or "\" when it already did); an empty one
// stands for the current directory.
bool DirectoryText(RValue* o, const char* path) {
    // A null path is treated like an empty one. For example, "saves/run" becomes "saves/run/",
    // while "saves/run/" is left as it is, so a script can append a file name directly.
    std::string text = path ? path : "";
    if (text.empty()) {
        text = "./";
    } else if (text.back() != '/' && text.back() != '\\') {
        text += '/';
    }
    return BuiltinText(o, text.c_str());
}

bool Get_GameId(I*, uint32_t, RValue* o) {
    return BuiltinResult(o, Header_Info().gameId);
}
bool Get_GameGuid(I*, uint32_t, RValue* o) {
    return BuiltinText(o, "");
}
bool Get_GameDisplayName(I*, uint32_t, RValue* o) {
    return BuiltinText(o, Header_Info().displayName.c_str());
}
bool Get_GameProjectName(I*, uint32_t, RValue* o) {
    return BuiltinText(o, Header_Info().projectName.c_str());
}
// A folder returned by value still lives while DirectoryText runs, since a temporary lasts to the
// end of the full expression, and DirectoryText copies the text before changing it. The other
// directory getters rely on the same rule.
bool Get_GameSaveId(I*, uint32_t, RValue* o) {
    // The save area's folder, ending in "/".
    return DirectoryText(o, SaveArea_GetDirectory().c_str());
}
bool Get_WorkingDirectory(I*, uint32_t, RValue* o) {
    return DirectoryText(o, LoadGame_WorkingDirectory().c_str());
}
bool Get_TempDirectory(I*, uint32_t, RValue* o) {
    return DirectoryText(o, GetTempDirectory().c_str());
}
// The executable's own name is cut off by FilenamePath, and DirectoryText adds a separator only if
// none is left at the end.
bool Get_ProgramDirectory(I*, uint32_t, RValue* o) {
    return DirectoryText(o, FilenamePath(GetExecutablePath()).c_str());
}

// This is the same count that bounds instance_id, so indexes 0 to instance_count - 1 cover the
// active list.
bool Get_InstanceCount(I*, uint32_t, RValue* o) {
    return BuiltinResult(o, RunRooms.current ? RunRooms.current->m_ActiveCount : 0);
}
// Entry i of the active list, destroyed and deactivated entries counted.
bool Get_InstanceId(I*, uint32_t index, RValue* o) {
    const auto i = static_cast<int32_t>(index);
    if (!RunRooms.current || i < 0 || i >= RunRooms.current->m_ActiveCount)
        return BuiltinResult(o, kNoone);
    const CInstance* instance = RunRooms.current->m_ActiveFirst;
    // The list is linked, so entry i costs i steps from the front: reading all of 10 entries takes
    // 0 + 1 + ... + 9 = 45 steps. The null test ends the walk if the links run out before the
    // count does, and the answer is then kNoone.
    for (int32_t n = 0; instance && n < i; ++n) instance = instance->i_roomnext;
    return BuiltinResult(o, instance ? instance->i_id : kNoone);
}

}  // namespace

// [registration] -------------------------------------------------------------

namespace {

// Registers one getter and setter pair for each N. The fold over the comma operator runs left to
// right, so argument0 is added first and argument15 last.
template <int32_t... N>
void RegisterArgumentN(std::integer_sequence<int32_t, N...>) {
    static const char* const kNames[] = {"argument0",  "argument1",  "argument2",  "argument3",
                                         "argument4",  "argument5",  "argument6",  "argument7",
                                         "argument8",  "argument9",  "argument10", "argument11",
                                         "argument12", "argument13", "argument14", "argument15"};
    (AddBuiltinVariable(kNames[N], Get_ArgumentN<N>, Set_ArgumentN<N>, true), ...);
}

}  // namespace

// The order of the calls is the table order, so moving or inserting a line shifts the entries
// behind it. In this list a null setter goes with false and a real setter with true; keep the two
// in step when adding a variable.
void RegisterArgumentAndRunVariables() {
    AddBuiltinVariable("argument_relative", Get_ArgumentRelative, nullptr, false);
    AddBuiltinVariable("argument", Get_Argument, Set_Argument, true);
    // The sequence 0 to 15 adds sixteen entries in a row between argument and argument_count.
    RegisterArgumentN(std::make_integer_sequence<int32_t, kArgumentVariables>{});
    AddBuiltinVariable("argument_count", Get_ArgumentCount, nullptr, false);

    AddBuiltinVariable("debug_mode", Get_DebugMode, nullptr, false);
    AddBuiltinVariable("pointer_invalid", Get_PointerInvalid, nullptr, false);
    AddBuiltinVariable("pointer_null", Get_PointerNull, nullptr, false);
    AddBuiltinVariable("undefined", Get_Undefined, nullptr, false);

    AddBuiltinVariable("room", Get_Room, Set_Room, true);
    AddBuiltinVariable("room_first", Get_RoomFirst, nullptr, false);
    AddBuiltinVariable("room_last", Get_RoomLast, nullptr, false);
    AddBuiltinVariable("transition_kind", Get_TransitionKind, Set_TransitionKind, true);
    AddBuiltinVariable("transition_steps", Get_TransitionSteps, Set_TransitionSteps, true);
    AddBuiltinVariable("score", Get_Score, Set_Score, true);
    AddBuiltinVariable("lives", Get_Lives, Set_Lives, true);
    AddBuiltinVariable("health", Get_Health, Set_Health, true);

    AddBuiltinVariable("game_id", Get_GameId, nullptr, false);
    AddBuiltinVariable("game_guid", Get_GameGuid, nullptr, false);
    AddBuiltinVariable("game_display_name", Get_GameDisplayName, nullptr, false);
    AddBuiltinVariable("game_project_name", Get_GameProjectName, nullptr, false);
    AddBuiltinVariable("game_save_id", Get_GameSaveId, nullptr, false);
    AddBuiltinVariable("working_directory", Get_WorkingDirectory, nullptr, false);
    AddBuiltinVariable("temp_directory", Get_TempDirectory, nullptr, false);
    AddBuiltinVariable("program_directory", Get_ProgramDirectory, nullptr, false);
    AddBuiltinVariable("instance_count", Get_InstanceCount, nullptr, false);
    AddBuiltinVariable("instance_id", Get_InstanceId, nullptr, false);
}

// The start call has to come before the first global family and after the instance variables,
// which InitBuiltinVariables registers earlier. The families then follow in table order.
void RegisterGlobalVariables() {
    BuiltinVariables_StartGlobals();
    RegisterArgumentAndRunVariables();
    RegisterRoomVariables();
    RegisterInputAndDisplayVariables();
    RegisterTimeAndEventVariables();
    RegisterOSVariables();
}
