// Internal header of the bytecode machine: the call records, the frame's
// switch from one code to another, and the steps of entering and leaving a
// script call, shared by the handlers' calls and returns (VM_CallCode and
// VMReturnFromCall, vm_execute.cpp) and the dispatch loop's own
// (vm_dispatch.cpp). The loop calls a script and returns a value itself
// while nothing about the call needs more than these steps: no trace
// lines, no step limit, no profiler markers, a prepared callee with room
// for its stack, arguments on an 8-byte boundary, and (on return) a stack
// holding just the value, with no with-block of the call still open. Every
// other call and return takes the handlers, which check, report and grow
// what these steps assume.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/runtime/object_base.h"
#include "engine/runtime/profiler_markers.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/script_objects.h"
#include "engine/runtime/string_values.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/code.h"
#include "engine/script/scripts.h"
#include "engine/script/stack_trace.h"
#include "engine/script/vm/vm_buffer.h"
#include "engine/script/vm/vm_code.h"
#include "engine/script/vm/vm_frame.h"
#include "engine/script/vm/vm_handlers.h"
#include "engine/script/vm/vm_stack.h"

// Room kept below the deepest entry a code pushes.
constexpr int32_t kVMStackSlack = 64;
// Code flags of a code object: it keeps no locals object of its own.
constexpr int32_t kVMCodeKeepsNoLocals = 4;

// Call records of every running frame, by machine-wide index. Chunks never
// move, so the stack-trace chain may link through them.
constexpr size_t kVMRecordsPerChunk = 64;
extern std::vector<std::unique_ptr<VMCallRecord[]>> VMRecordChunks;
// Adds chunks up to the one of that number (kept out of the calls' way).
void VM_AddRecordChunks(size_t chunk);

inline VMCallRecord* VM_RecordAt(int32_t index) {
    const auto at = static_cast<size_t>(index);
    const size_t chunk = at / kVMRecordsPerChunk;
    if (__builtin_expect(chunk >= VMRecordChunks.size(), 0)) VM_AddRecordChunks(chunk);
    return &VMRecordChunks[chunk][at % kVMRecordsPerChunk];
}

inline uint8_t* VM_StackTop(const VMFrame* f) {
    return f->block + f->blockSize;
}
// Saved stack positions are distances from the block's top, which survive
// the stack's move to a larger block.
inline int32_t VM_Distance(const VMFrame* f, const void* at) {
    return static_cast<int32_t>(VM_StackTop(f) - static_cast<const uint8_t*>(at));
}

inline void VM_SetCurrentArguments(VMFrame* f, RValue* values, int32_t count) {
    f->arguments = values;
    f->argumentCount = count;
    Script_SetCurrentArguments({values, count});
}

// The frame runs the code from pc. The index of its next handler, which
// only the debug run reads, is the caller's to set (VM_SetNextHandler):
// the dispatch loop finds its handlers from the position.
inline void VM_SwitchTo(VMFrame* f, CCode* code, VMBuffer* b, int32_t pc) {
    f->codeObject = code;
    f->buffer = b;
    f->pc = pc;
}
inline void VM_SetNextHandler(VMFrame* f) {
    f->next = f->buffer->m_pOffsetMap[f->pc / 4];
}

// A locals object nothing captured is released with its call; a captured
// one lives on while the collector reaches it.
inline void VM_ReleaseLocals(VMFrame* f) {
    if (f->locals && f->capturedScopes == 0) ZKObjectBase::Release(f->locals);
}

// Enters a call of the prepared code with the argc values at sp (on an
// 8-byte boundary, with the callee's room below them) as its arguments:
// the caller goes into the record of the new depth, and the frame runs the
// callee from its entry. callerStack is the distance to the caller's stack
// without the arguments. A given locals object is the caller's (while the
// object runtime is on its slot 0 receives argumentsObject).
inline void VM_EnterCall(VMFrame* f, CCode* code, VMBuffer* b, int32_t argc, uint8_t* sp, int32_t callerStack,
                         ZKObjectBase* locals, ZKObjectBase* argumentsObject) {
    VMCallRecord* r = VM_RecordAt(f->recordBase + f->callDepth);
    const uint8_t* const top = VM_StackTop(f);
    r->callOffset = f->current;
    r->returnOffset = f->pc;
    r->argumentCount = f->argumentCount;
    r->savedStackBottom = static_cast<int32_t>(top - f->stackBottom);
    r->savedArguments = static_cast<int32_t>(top - reinterpret_cast<const uint8_t*>(f->arguments));
    r->callerStack = callerStack;
    r->calleeArguments = argc;
    r->self = f->self;
    r->other = f->other;
    r->buffer = f->buffer;
    r->code = f->codeObject;
    r->localsSupplied = f->localsSupplied;
    r->locals = f->locals;
    r->capturedScopes = f->capturedScopes;
    StackTrace_Push(&r->trace, code->m_pName);

    VM_SwitchTo(f, code, b, b->m_entryOffset);
    f->stackBottom = sp;
    VM_SetCurrentArguments(f, reinterpret_cast<RValue*>(sp), argc);
    f->capturedScopes = 0;
    if (code->m_argFlags & kVMCodeKeepsNoLocals) {
        f->locals = nullptr;
        f->localsSupplied = 1;
    } else if (locals) {
        f->locals = locals;
        f->localsSupplied = 1;
        VM_StoreArgumentsObject(locals, argumentsObject);
    } else if (b->m_localsCount == 0 && !ScriptObjects.on) {
        // A locals object without slots reads and writes nothing; only the
        // object runtime's functions keep one (as the scope they capture).
        f->locals = nullptr;
        f->localsSupplied = 0;
    } else {
        f->locals = CreateLocalsObject(b->m_localsCount);
        f->localsSupplied = 0;
    }
    ++f->callDepth;
    // The return pops only what was pushed here, should the profiler start
    // or stop while the call runs.
    r->profiled = ProfilerMarkers.active && ProfilerMarkers.push && ProfilerMarkers.pop;
    if (r->profiled) ProfilerMarkers.push(PROFILE_CATEGORY_CODE, code->m_CodeIndex);
}

// Leaves the innermost call, whose record is r, once its profiler marker
// and with-blocks are closed: its try blocks end, its arguments and (when
// made for it) its locals object are released, and the frame runs the
// caller again. The caller's stack without the arguments.
inline uint8_t* VM_LeaveCall(VMFrame* f, const VMCallRecord* r) {
    // A try the callee left open (a return inside it) ends with it.
    while (f->tryCount > 0 && f->tries[f->tryCount - 1].callDepth >= f->callDepth) --f->tryCount;
    for (int32_t i = 0; i < r->calleeArguments; ++i) VM_DropValue(reinterpret_cast<uint8_t*>(f->arguments) + 16 * i);
    if (!f->localsSupplied) VM_ReleaseLocals(f);

    uint8_t* const top = VM_StackTop(f);
    f->self = r->self;
    f->other = r->other;
    VM_SwitchTo(f, r->code, r->buffer, r->returnOffset);
    f->stackBottom = top - r->savedStackBottom;
    f->locals = r->locals;
    f->localsSupplied = r->localsSupplied;
    f->capturedScopes = r->capturedScopes;
    VM_SetCurrentArguments(f, reinterpret_cast<RValue*>(top - r->savedArguments), r->argumentCount);
    *StackTrace.top = r->trace.previous;
    --f->callDepth;
    return top - r->callerStack;
}

// The loop's call of a script: the call instruction (word, with its operand
// fn: 8 bytes) at byte offset `at`. The stack the callee starts with, or
// null (nothing done) when the call takes its handler.
inline uint8_t* VM_FastCallScript(VMFrame* f, uint8_t* sp, int32_t at, uint32_t word, int32_t fn) {
    if (VMState.trace || VMState.stepLimit > 0 || ProfilerMarkers.active) return nullptr;
    const CScript* script = Script_Get(fn - FUNCTION_INDEX_SCRIPT_BASE);
    CCode* code = script ? script->GetCode() : nullptr;
    VMBuffer* b = code ? code->m_pVMBuffer : nullptr;
    const int32_t argc = VM_Immediate(word);
    if (!b || !b->m_pHandlers || argc < 0 || (reinterpret_cast<uintptr_t>(sp) & 7) != 0 ||
        f->recordBase + f->callDepth >= VMState.maxCallDepth || sp - f->block < b->m_maxStack + kVMStackSlack)
        return nullptr;
    f->current = at;
    f->pc = at + 8;
    VM_EnterCall(f, code, b, argc, sp, VM_Distance(f, sp + 16 * argc), nullptr, nullptr);
    return sp;
}

// The loop's return of the value on top of the stack (the return at byte
// offset `at`) from a called script: the caller's stack with the value on
// it, or null (nothing done) when the return takes its handler.
inline uint8_t* VM_FastReturnValue(VMFrame* f, uint8_t* sp, int32_t at) {
    const int32_t depth = f->callDepth;
    if (depth <= 0 || VMState.stepLimit > 0 || sp + 16 != f->stackBottom) return nullptr;
    const VMCallRecord* r = VM_RecordAt(f->recordBase + depth - 1);
    if (r->profiled || (f->withCount > 0 && f->withs[f->withCount - 1].callDepth >= depth)) return nullptr;
    f->current = at;
    // The value moves as it is, as its two halves (VM_TakeValue).
    auto payload = VM_Get<uint64_t>(sp);
    auto tail = VM_Get<uint64_t>(sp + 8);
    __asm__("" : "+r"(payload), "+r"(tail));
    uint8_t* const caller = VM_LeaveCall(f, r) - 16;
    VM_Set(caller, payload);
    VM_Set(caller + 8, tail);
    return caller;
}
