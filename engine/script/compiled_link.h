// The record through which the compiled game hands the runner its variable and
// built-in name records, its compiled function table and its stack-trace top.
//
// Compiled code never hard-wires a variable id or a built-in index: it reads
// them from its name records at every use. The runner fills the records by
// name while the game loads (first pass before any chunk, second after all).
#pragma once

#include <cstdint>

class CInstance;
struct RValue;
struct StackTraceFrame;

// One per variable name the compiled code uses. As compiled, user variables
// carry their slot number and built-in variables -1; after binding, the
// runtime variable id (built-in index below 10000, or 100000 + slot).
struct CompiledVariableRef {
    const char* name;
    int32_t id;
};

// One per built-in the compiled code calls by index. 0 as compiled; after
// binding, the function index, or -1 when no registry has the name.
struct CompiledFunctionRef {
    const char* name;
    int32_t index;
};

// Events, timeline moments and creation code: fn(self, other).
using CompiledEventFn = void (*)(CInstance* self, CInstance* other);
// Scripts: fn(self, other, result, argument count, argument pointers) -> result.
using CompiledScriptFn = RValue* (*)(CInstance* self, CInstance* other, RValue* result, int argc,
                                     RValue** args);

// One per compiled function, in code-index order. Names: "vtl_Script_<name>",
// "vtl_Object_<object>_<event>_<subtype>", "vtl_Room_<room>_Create",
// "vtl_RoomCC_<room>_<id>_Create", "Timeline_<timeline>_<moment>".
struct CompiledScriptEntry {
    const char* name;
    union {
        CompiledEventFn event;
        CompiledScriptFn script;
    };
};

struct CompiledGameLink {
    const void* embeddedData;    // a data image held in memory instead of a file (null here)
    int32_t embeddedSize;        // read only when embeddedData is set
    int32_t globalVariableCount;
    int32_t instanceVariableCount;
    int32_t compiledFunctionCount;
    CompiledVariableRef** variableRefs;  // null-terminated
    CompiledFunctionRef** functionRefs;  // null-terminated
    const CompiledScriptEntry* compiledFunctions;  // compiledFunctionCount entries
    StackTraceFrame** stackTraceTop;     // the compiled game's innermost-frame variable
};

// Fills a caller-allocated record; the compiled game (or a test fixture)
// provides it and the runner's main() hands it to the loader.
using CompiledGame_GetLinkFn = void (*)(CompiledGameLink* link);

// The record the loader received, kept until the game is unloaded (null before).
CompiledGameLink* CompiledGame_CurrentLink();
void CompiledGame_SetCurrentLink(CompiledGameLink* link);
// The compiled function table entry of a code index, or null when the index
// lies outside the table (the data file and the compiled game are out of step).
const CompiledScriptEntry* CompiledGame_Entry(int32_t codeIndex);
