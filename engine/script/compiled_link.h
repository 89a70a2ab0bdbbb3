// The record through which the compiled game hands the runner its variable and
// built-in name records, its compiled function table and its stack-trace top.
//
// Compiled code never hard-wires a variable id or a built-in index: it reads
// them from its name records at every use. The runner fills the records by
// name while the game loads (first pass before any chunk, second after all).
#pragma once

#include <cstdint>
#include <string>

class CInstance;
struct RValue;
struct StackTraceFrame;

// One per variable name the compiled code uses. As compiled, user variables
// carry their slot number and built-in variables -1; after binding, the
// runtime variable id (built-in index below 10000, or 100000 + slot).
// A user variable read or written on the global object keeps the global
// object's cell for it: the cell stays where it is for the global object's
// life, so it is valid while the global generation it was found in lasts and
// the binding has not changed the id (binding clears it).
struct CompiledVariableRef {
    const char* name;
    int32_t id;
    mutable RValue* globalCell = nullptr;
    mutable uint32_t globalGeneration = 0;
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
    const void* embeddedData;  // a data image held in memory instead of a file (null here)
    int32_t embeddedSize;      // read only when embeddedData is set
    int32_t globalVariableCount;
    int32_t instanceVariableCount;
    int32_t compiledFunctionCount;
    CompiledVariableRef** variableRefs;            // null-terminated
    CompiledFunctionRef** functionRefs;            // null-terminated
    const CompiledScriptEntry* compiledFunctions;  // compiledFunctionCount entries
    StackTraceFrame** stackTraceTop;               // the compiled game's innermost-frame variable
};

// Fills a caller-allocated record; the compiled game (or a test fixture)
// provides it and the runner's main() hands it to the loader.
using CompiledGame_GetLinkFn = void (*)(CompiledGameLink* link);

// The record the loader received, kept until the game is unloaded (null before).
CompiledGameLink* CompiledGame_CurrentLink();
// The id of the compiled game's user variable of that name (global or
// instance: they share the slots), or -1 when its code uses no such name.
int32_t CompiledGame_UserVariableId(const char* name);
void CompiledGame_SetCurrentLink(CompiledGameLink* link);

// Receives a filled record: keeps it, points the stack-trace top at the
// compiled game's variable and makes the compiled function count the code
// count. Null forgets the record and gives the runner its own stack top back.
void CompiledGame_ReceiveLink(CompiledGameLink* link);

// The number of code entries: the compiled function count when the record is
// received, replaced by the code chunk's count when the data file has one.
// The code table takes it as its first capacity.
int32_t Code_GetCount();
void Code_SetCount(int32_t count);

// First binding pass, before any data chunk is read. globalCount and
// instanceCount hold the counts from the data file's variable chunk and
// receive the counts in force: a positive instance count of the record
// replaces the instance count, and a positive global count replaces the
// global count while the global object does not exist yet. The registries are
// sized; reference i becomes instance slot i (for i below the instance count)
// and global slot i (below the global count); every reference still at -1
// gets its built-in variable index.
void CompiledGame_BindFirstPass(CompiledGameLink* link, int32_t* globalCount,
                                int32_t* instanceCount);
// Second binding pass, after every chunk has been read: every variable
// reference gets its runtime id (BindVariableName), every built-in reference
// its function index (FindBuiltinFunction, -1 when nothing has the name).
// Each unknown built-in name is logged once.
void CompiledGame_BindSecondPass(CompiledGameLink* link);
// Checks the bound record against the data file before anything runs. Code
// entry i of the file (codeName(i), null for an empty slot) must be the
// compiled function of index i, by name and count; without codeName (a file
// without a code chunk) the entries are not compared. With slotsAligned (data
// format above 14) the variable records must have bound as compiled: the
// first pass's user variable slots to 100000 + their slot, every later record
// to a built-in variable or to one of those slots. Returns "" when everything
// matches, else the first mismatch ("Code entry 3 is vtl_Script_a in the data
// file but vtl_Script_b in the compiled game") and how many more there are.
// Built-in function records are not checked here: an unknown one is listed by
// the second pass and raises its error when called.
std::string CompiledGame_CheckBinding(const CompiledGameLink* link, int32_t codeCount,
                                      const char* (*codeName)(int32_t index), bool slotsAligned);
// The unknown built-in names of the last second pass, each once, in list order.
int32_t CompiledGame_UnboundBuiltinCount();
const char* CompiledGame_UnboundBuiltin(int32_t i);
// The compiled function table entry of a code index, or null when the index
// lies outside the table (the data file and the compiled game are out of step).
const CompiledScriptEntry* CompiledGame_Entry(int32_t codeIndex);
// The compiled function count of the current record (0 without one).
int32_t CompiledGame_FunctionCount();
// Why a code index has no entry: "code index N has no compiled function (the
// compiled game has M); the data file and the compiled game are out of step".
std::string CompiledGame_OutOfStepText(int32_t codeIndex);
