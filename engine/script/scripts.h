// Scripts: the game's named functions. The script chunk lists them with their
// names and code indices; the position in the table is the script index.
// Preparation binds each script to its compiled function; Script_Perform runs
// one for an instance with arguments, which the call consumes.
//
// Script chunk ("SCPT"): int32 count n, then n offsets from the start of the
// data image (0 = empty slot); each entry is {offset of the name, int32 code
// index}.
#pragma once

#include <cstdint>

#include "engine/script/compiled_link.h"

class CCode;
class CDataView;
class CInstance;
struct RValue;

class CScript {
public:
    CScript() = default;
    virtual ~CScript();
    CScript(const CScript&) = delete;
    CScript& operator=(const CScript&) = delete;

    // Takes the name (not copied) and the code index of a chunk entry.
    void LoadFromChunk(const char* name, int32_t codeIndex);
    // Binds the compiled function of the code index. False, with the last
    // compile error text set, when the index lies outside the compiled
    // function table (the data file and the compiled game are out of step).
    // With the compiled-code switch off (Code_SetCompiledSwitch) the script
    // gets a code object of its own that runs its code entry's bytecode
    // instead; false when the entry has none.
    bool Prepare();
    // The code object (compiled scripts have none).
    CCode* GetCode() const { return m_pCode; }
    // The script's source text as a new block the caller frees: compiled
    // scripts carry none, so the text is empty.
    char* GetText() const;

    CCode* m_pCode = nullptr;
    // The code object Prepare made for bytecode; deleted with the script.
    CCode* m_pOwnedCode = nullptr;
    const CompiledScriptEntry* m_pCompiled = nullptr;
    int32_t m_CodeIndex = -1;
    const char* m_pName = nullptr;
};

// Reads the script chunk the view is set to (CDataView::SetChunk): the table
// is sized to its count and every non-empty slot gets a script and a copy of
// its name. False, with the view's error set and the table left empty, when
// the chunk's list or an entry does not lie inside it.
bool Script_Load(CDataView& view);
// Prepares every script in index order, then runs the global initialisers
// with the global object as self and other. A script that fails shows
// "COMPILATION ERROR in Script: %s\n%s" and gives false.
bool Script_Prepare();
// Runs script index for self and other with argc arguments (args holds argc
// values, may be null for none). The arguments are consumed: each is released
// and left undefined. False, touching nothing, for an unknown index.
bool Script_Perform(int32_t index, CInstance* self, CInstance* other, int32_t argc, RValue* result,
                    RValue* args);

int32_t Script_Count();
// The table's slots by index (null: an empty slot), read in place by
// Script_Get, which every script call makes. The epoch grows with every
// table put in place or taken away (it is never 0): while it stays the
// same, an index leads to the same script, so a call may keep the script
// it found.
struct CScriptSlots {
    CScript** scripts = nullptr;
    int32_t count = 0;
    uint64_t epoch = 1;
};
extern CScriptSlots ScriptSlots;
inline CScript* Script_Get(int32_t index) {
    // One test: a negative index is a large unsigned one (the count never is).
    return static_cast<uint32_t>(index) < static_cast<uint32_t>(ScriptSlots.count) ? ScriptSlots.scripts[index]
                                                                                     : nullptr;
}
bool Script_Exists(int32_t index);
// The name, or "<undefined>" for an index outside the table or an empty slot.
const char* Script_GetName(int32_t index);
// The highest index of a script with exactly that name, or -1.
int32_t Script_Find(const char* name);
// The script that owns the bytecode block of the script named name (its own
// name, or its code's name): searching from the highest index down, the
// first whose code starts at offset 0 of that block. -1 when the named
// script runs no bytecode or nothing owns its block. A child code keeps its
// local names under its owner, so the names of its locals are found there.
int32_t Script_FindBytecodeOwner(const char* name);
// The first script, in index order, whose code object has the code index;
// null when none (compiled scripts have no code object).
CScript* Script_FindByCodeIndex(int32_t codeIndex);
// The text of the last failed preparation ("" when none).
const char* Script_LastCompileError();
// Destroys every script and frees the table.
void Script_FreeAll();

// The arguments of the running script call, read by the argument built-in
// variables; the bytecode machine sets them too.
struct ScriptArguments {
    RValue* values;
    int32_t count;
};
// Set on every script call and return: read and written in place.
extern ScriptArguments ScriptCurrentArguments;
inline ScriptArguments Script_CurrentArguments() {
    return ScriptCurrentArguments;
}
inline void Script_SetCurrentArguments(ScriptArguments arguments) {
    ScriptCurrentArguments = arguments;
}
// Argument i of the running call for writing; a position outside the current
// arguments raises "illegal write of argument, argument %d is not provided to
// script" and gives null (the caller's array has no room for it).
RValue* Script_ArgumentForWrite(int32_t i);
