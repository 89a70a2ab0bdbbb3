// Code objects: every piece of game code the runner can run (an object
// event, a room's or an instance's creation code, a timeline moment, a
// global initialiser) is reached through a CCode, which knows its code index
// and the compiled function of that index in the link record's table.
//
// Also here: the code table that room templates store positions in, the list
// of live code objects, RunCode, the memory wrappers compiled code allocates
// through, and the "relative" flag of action arguments.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/runtime/rvalue.h"

class CInstance;
class VMBuffer;
struct CompiledScriptEntry;

enum : int32_t {
    CODE_KIND_COMPILED = 1,
    CODE_KIND_COMPILED_ALT = 2,  // runs like CODE_KIND_COMPILED; nothing makes it
    CODE_KIND_CONSTANT = 3,      // running copies the stored value; nothing makes it
};

class CCode {
public:
    // kind = kindFlag + 1 (every caller passes 0). The compiled entry is the
    // link record's entry for the code index; an index outside the compiled
    // table leaves it null, which preparation reports and RunCode refuses.
    // Objects with a code index of 0 or more join the live list.
    CCode(int32_t codeIndex, int32_t kindFlag);
    virtual ~CCode();
    CCode(const CCode&) = delete;
    CCode& operator=(const CCode&) = delete;

    bool HasCompiledEntry() const { return m_pCompiledEntry != nullptr; }
    // False, with the reason on the error path, when the code index has no
    // compiled function (the data file and the compiled game are out of step).
    // what names the code's owner in the message.
    bool Prepare(const char* what) const;

    // Live list, doubly linked so that a code object leaves it at once.
    CCode* m_pNext = nullptr;
    CCode* m_pPrev = nullptr;
    int32_t m_kind;
    // The compiled-code switch as it was when the object was made: off, the
    // object runs the bytecode of its code entry instead of a compiled function.
    bool m_compiled = true;
    const char* m_pSource = "";  // compiled code has no source text
    RValue m_value;              // the result of a constant code object
    const char* m_pName;
    int32_t m_CodeIndex;
    const CompiledScriptEntry* m_pCompiledEntry;
    bool m_detached = false;  // false: kept in the live list
    // Bytecode placement; 0 for compiled code.
    int32_t m_offset = 0;
    int32_t m_localsCount = 0;
    int32_t m_argsCount = 0;
    int32_t m_argFlags = 0;
    // Bytecode, for a code object that runs without a compiled function:
    // the code and its debug entries (statement offsets and source
    // positions). The code object owns and deletes both.
    VMBuffer* m_pVMBuffer = nullptr;
    VMBuffer* m_pVMDebug = nullptr;
};

// The runner's compiled-code switch: on (always, in the runner) every code
// object made from then on binds the compiled function of its code index;
// off (tests) it takes its code entry's bytecode and debug entries from the
// loaded data file (CodeHooks.loadBytecode) and runs them through VMExecute.
void Code_SetCompiledSwitch(bool on);
bool Code_CompiledSwitch();

// Filled in by the data module, which reads the code entries.
struct CCodeHooks {
    // Gives a code object the bytecode buffer and debug buffer of its code
    // entry (and the entry's name, locals and argument counts); false, leaving
    // the object without a buffer, when the entry is missing or malformed.
    bool (*loadBytecode)(CCode* code) = nullptr;
};
extern CCodeHooks CodeHooks;

// Runs the code for self and other. Compiled code leaves result untouched; a
// constant code object copies its value into it. A code object without a
// compiled function runs its bytecode (result receives the value it leaves),
// or, without any, raises a runtime error. Always true; null code is "no code".
bool RunCode(CInstance* self, CInstance* other, CCode* code, RValue* result, int32_t argument = 0);

// The code table: appends a new code object (null for code index -1) and
// returns its position. The first growth sizes it to the code count
// (Code_GetCount), later ones to (3 * capacity + 1) / 2.
int32_t AddCode(int32_t codeIndex, int32_t kindFlag);
// Null for a position outside the table.
CCode* GetCode(int32_t position);
int32_t Code_TableCount();
int32_t Code_TableCapacity();
// Deletes every code object of the table and frees it (shutdown).
void Code_FreeTable();

// Live code objects, newest first, and their number.
CCode* Code_LiveHead();
int32_t Code_LiveCount();

// Memory-manager blocks for compiled code; not cleared.
void* CodeAlloc(size_t size);
void* CodeRealloc(void* block, size_t size);
void CodeFree(void* block);

// The "relative" flag of action arguments; event dispatch clears it while an
// event's code runs (inline: dispatch touches it around every handler).
struct CArgumentState {
    bool relative = false;
};
extern CArgumentState ArgumentState;
inline bool GetArgumentRelative() {
    return ArgumentState.relative;
}
// Sets the flag to (argument == 1).
inline void SetArgumentRelative(int32_t argument) {
    ArgumentState.relative = argument == 1;
}
