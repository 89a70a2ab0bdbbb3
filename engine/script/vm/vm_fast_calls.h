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

// Code flags of a code object: it keeps no locals object of its own.
constexpr int32_t kVMCodeKeepsNoLocals = 4;

// Call records of every running frame, by machine-wide index. Chunks never
// move, so readers of the stack-trace chain may reach the calls' frames in
// them (VM_InnermostCallFrame).
constexpr size_t kVMRecordsPerChunk = 64;
extern std::vector<std::unique_ptr<VMCallState[]>> VMRecordChunks;
// Adds chunks up to the one of that number (kept out of the calls' way).
void VM_AddRecordChunks(size_t chunk);

inline VMCallState* VM_RecordAt(int32_t index) {
    const auto at = static_cast<size_t>(index);
    const size_t chunk = at / kVMRecordsPerChunk;
    if (__builtin_expect(chunk >= VMRecordChunks.size(), 0)) VM_AddRecordChunks(chunk);
    return &VMRecordChunks[chunk][at % kVMRecordsPerChunk];
}

// The record the frame's next call takes: the machine's record after the
// running call's (looked up once a state and kept in it).
VMCallState* VM_LookUpNextRecord(VMFrame* f);
inline VMCallState* VM_NextRecord(VMFrame* f) {
    VMCallState* r = f->call->nextRecord;
    return __builtin_expect(r != nullptr, 1) ? r : VM_LookUpNextRecord(f);
}

inline uint8_t* VM_StackTop(const VMFrame* f) {
    return f->block + f->blockSize;
}
// Stack positions kept as distances from the block's top (the try
// records') survive the stack's move to a larger block.
inline int32_t VM_Distance(const VMFrame* f, const void* at) {
    return static_cast<int32_t>(VM_StackTop(f) - static_cast<const uint8_t*>(at));
}

// The frame runs the code from pc. The index of its next handler, which
// only the debug run reads, is the caller's to set (VM_SetNextHandler):
// the dispatch loop finds its handlers from the position.
inline void VM_SwitchTo(VMFrame* f, CCode* code, VMBuffer* b, int32_t pc) {
    f->call->codeObject = code;
    f->call->buffer = b;
    f->pc = pc;
}
inline void VM_SetNextHandler(VMFrame* f) {
    f->next = f->call->buffer->m_pOffsetMap[f->pc / 4];
}

// A locals object nothing captured is released with its call; a captured
// one lives on while the collector reaches it.
inline void VM_ReleaseLocals(VMFrame* f) {
    if (f->locals && f->call->capturedScopes == 0) ZKObjectBase::Release(f->locals);
}

// The first steps of a call of the prepared code with the argc values at sp
// (on an 8-byte boundary, with the callee's room below them) as its
// arguments, made by the instruction at callOffset: the callee runs in the
// frame's next record, and the caller's state stays in its own, to go on at
// returnOffset. callerStack is the caller's stack without the arguments.
// The callee's locals and profiler marker are its caller's to settle.
inline VMCallState* VM_EnterCallRecord(VMFrame* f, CCode* code, VMBuffer* b, int32_t argc, uint8_t* sp,
                                       uint8_t* callerStack, int32_t callOffset, int32_t returnOffset) {
    VMCallState* const c = f->call;
    VMCallState* const r = VM_NextRecord(f);
    r->callOffset = callOffset;
    r->returnOffset = returnOffset;
    r->back = c;
    // Self and other, side by side, move as one.
    static_assert(offsetof(VMCallState, other) == offsetof(VMCallState, self) + sizeof(CInstance*));
    std::memcpy(static_cast<void*>(&r->self), &c->self, 2 * sizeof(CInstance*));
    r->buffer = b;
    r->codeObject = code;
    r->callerStack = callerStack;
    r->callerLocals = f->locals;
    r->capturedScopes = 0;
    // The call's frame stays out of the chain (VM_InnermostCallFrame finds it).
    r->trace.name = code->m_pName;
    r->trace.line = 0;
    f->call = r;
    r->stackBottom = sp;
    r->argumentCount = argc;
    ++f->callDepth;
    return r;
}

// Enters a call of the prepared code with the argc values at sp (on an
// 8-byte boundary, with the callee's room below them) as its arguments
// (VM_EnterCallRecord): the frame runs the callee from its entry. A given
// locals object is the caller's (while the object runtime is on its slot 0
// receives argumentsObject).
inline void VM_EnterCall(VMFrame* f, CCode* code, VMBuffer* b, int32_t argc, uint8_t* sp, uint8_t* callerStack,
                         ZKObjectBase* locals, ZKObjectBase* argumentsObject) {
    VMCallState* const r = VM_EnterCallRecord(f, code, b, argc, sp, callerStack, f->current, f->pc);
    f->pc = b->m_entryOffset;
    if (code->m_argFlags & kVMCodeKeepsNoLocals) {
        f->locals = nullptr;
        r->localsSupplied = 1;
    } else if (locals) {
        f->locals = locals;
        r->localsSupplied = 1;
        VM_StoreArgumentsObject(locals, argumentsObject);
    } else if (b->m_localsCount == 0 && !ScriptObjects.on) {
        // A locals object without slots reads and writes nothing; only the
        // object runtime's functions keep one (as the scope they capture).
        f->locals = nullptr;
        r->localsSupplied = 0;
    } else {
        f->locals = CreateLocalsObject(b->m_localsCount);
        r->localsSupplied = 0;
    }
    // The return pops only what was pushed here, should the profiler start
    // or stop while the call runs.
    r->profiled = ProfilerMarkers.active && ProfilerMarkers.push && ProfilerMarkers.pop;
    if (r->profiled) ProfilerMarkers.push(PROFILE_CATEGORY_CODE, code->m_CodeIndex);
}

// Releases what the count values at v own (out of the calls' way).
void VM_FreeValues(RValue* v, int32_t count);

// The first steps of leaving the innermost call, whose record is r, once
// its profiler marker and with-blocks are closed (VM_ReleaseCall): its try
// blocks end (VM_EndCallTries), its arguments and (when made for it) its
// locals object are released (VM_ReleaseCallValues, true when anything was
// released).
inline void VM_EndCallTries(VMFrame* f) {
    // A try the callee left open (a return inside it) ends with it.
    while (f->tryCount > 0 && f->tries[f->tryCount - 1].callDepth >= f->callDepth) --f->tryCount;
}
inline bool VM_ReleaseCallValues(VMFrame* f, VMCallState* r) {
    RValue* const arguments = VM_Arguments(r);
    const int32_t count = r->argumentCount;
    bool owned = count > 0 && arguments[0].OwnsMemory();
    for (int32_t i = 1; i < count; ++i) owned |= arguments[i].OwnsMemory();
    const bool locals = !r->localsSupplied && f->locals && r->capturedScopes == 0;
    if (__builtin_expect(owned | locals, 0)) {
        // What the releases run sees the caller's arguments as current.
        Script_SetCurrentArguments({VM_Arguments(r->back), r->back->argumentCount});
        if (owned) VM_FreeValues(arguments, count);
        if (locals) ZKObjectBase::Release(f->locals);
    }
    return owned | locals;
}
inline bool VM_ReleaseCall(VMFrame* f, VMCallState* r) {
    VM_EndCallTries(f);
    return VM_ReleaseCallValues(f, r);
}

// The last steps: the frame runs the caller again (from r->returnOffset,
// which is the caller's to set). The caller's stack without the arguments.
inline uint8_t* VM_StepBack(VMFrame* f, VMCallState* r) {
    f->call = r->back;
    f->locals = r->callerLocals;
    --f->callDepth;
    return r->callerStack;
}

// The unlinked frames of the stack-trace chain (StackTraceHooks): the
// innermost call's frame of the run whose own frame is `linked` (null when
// `linked` is no run's or the run has no call open), and the frame of the
// call that made the call whose frame is `frame` (null for the run's
// outermost call, whose caller is the run itself).
const StackTraceFrame* VM_InnermostCallFrame(const StackTraceFrame* linked);
const StackTraceFrame* VM_OuterCallFrame(const StackTraceFrame* frame);

// Looks up the prepared code of the script a call names and keeps it in the
// call's record, and the script with the table's epoch in the record after
// it (VMFastRecord); false (the records emptied) when it has none.
bool VM_FindCallee(const CScript* script, VMFastRecord& site);

// The loop's call of a script: the call instruction (word, with its operand
// fn: 8 bytes) at byte offset `at`, whose record is site. The callee's code,
// which starts with the stack at sp and with the locals object `locals`, or
// null (nothing done) when the call takes its handler.
// The caller has made sure that no trace line, step limit or profiler
// marker is wanted (VM_PlainCalls); the argument count, from the word, is
// not negative (preparation gives no fast form otherwise).
inline const VMBuffer* VM_FastCallScript(VMFrame* f, uint8_t* sp, int32_t at, uint32_t word, int32_t fn,
                                         VMFastRecord& site, ZKObjectBase*& locals) {
    // The callee the call found last, while the script it came from holds
    // it and the table still leads to that script (in the same epoch, a
    // record with a script has a code object and its buffer).
    CCode* code = site.calleeCode;
    VMBuffer* b = site.calleeBuffer;
    const VMFastRecord& from = (&site)[1];
    if (__builtin_expect(from.calleeEpoch != ScriptSlots.epoch || from.calleeScript->GetCode() != code ||
                             code->m_pVMBuffer != b || !b->m_pHandlers,
                         0)) {
        if (!VM_FindCallee(Script_Get(fn - FUNCTION_INDEX_SCRIPT_BASE), site)) return nullptr;
        code = site.calleeCode;
        b = site.calleeBuffer;
    }
    if ((reinterpret_cast<uintptr_t>(sp) & 7) != 0 || f->recordBase + f->callDepth >= VMState.maxCallDepth ||
        sp - f->block < b->m_stackRoom)
        return nullptr;
    const int32_t argc = VM_Immediate(word);
    VMCallState* const r = VM_EnterCallRecord(f, code, b, argc, sp, sp + 16 * argc, at, at + 8);
    // The locals object as VM_EnterCall makes it, without one given.
    const bool keepsNone = (code->m_argFlags & kVMCodeKeepsNoLocals) != 0;
    r->localsSupplied = keepsNone ? 1 : 0;
    r->profiled = false;
    locals = keepsNone || (b->m_localsCount == 0 && !ScriptObjects.on) ? nullptr
                                                                       : CreateLocalsObject(b->m_localsCount);
    f->locals = locals;
    return b;
}

// Whether the loop's calls and returns need nothing of the handlers' own:
// no trace lines, no step limit, no profiler markers. Only a handler
// changes what this reads.
inline bool VM_PlainCalls() {
    return !VMState.trace && VMState.stepLimit <= 0 && !ProfilerMarkers.active;
}

// The loop's return of the value on top of the stack (an entry of `bytes`
// bytes, the only one on the called script's stack), whose halves as a
// value (as VM_TakeValue moves them) are payload and tail, from a called
// script: the caller's stack with the value on it, or null (nothing done)
// when the return takes its handler.
// The caller has made sure that no step limit is on (VM_PlainCalls), and
// goes on at `resume` in the caller's code, whose state is `caller` and
// whose locals object is `locals`. released tells whether anything was
// released on the way (VM_ReleaseCall).
inline uint8_t* VM_FastReturn(VMFrame* f, uint8_t* sp, int32_t bytes, uint64_t payload, uint64_t tail,
                              bool& released, intptr_t& resume, const VMCallState*& caller,
                              ZKObjectBase*& locals) {
    const int32_t depth = f->callDepth;
    VMCallState* const r = f->call;
    if (depth <= 0 || sp + bytes != r->stackBottom) return nullptr;
    if (r->profiled) return nullptr;
    // One test while no with-block or try block is open anywhere in the frame.
    if (__builtin_expect((f->withCount | f->tryCount) != 0, 0)) {
        if (f->withCount > 0 && f->withs[f->withCount - 1].callDepth >= depth) return nullptr;
        VM_EndCallTries(f);
    }
    released = VM_ReleaseCallValues(f, r);
    resume = r->returnOffset;
    caller = r->back;
    locals = r->callerLocals;
    uint8_t* const top = VM_StepBack(f, r) - 16;
    VM_Set(top, payload);
    VM_Set(top + 8, tail);
    return top;
}
