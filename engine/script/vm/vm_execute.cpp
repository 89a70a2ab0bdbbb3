// Bytecode execution: stack blocks, frames, the dispatch loop, script calls
// and returns inside one frame, and the machine's runtime errors.
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/runtime/bucket.h"
#include "engine/runtime/console.h"
#include "engine/runtime/gc_context.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/profiler_markers.h"
#include "engine/runtime/runtime_error.h"
#include "engine/runtime/script_objects.h"
#include "engine/runtime/string_values.h"
#include "engine/script/code.h"
#include "engine/script/scripts.h"
#include "engine/script/source_lines.h"
#include "engine/script/vm/vm_debug_run.h"
#include "engine/script/vm/vm_dispatch.h"
#include "engine/script/vm/vm_fast_calls.h"
#include "engine/script/vm/vm_handlers.h"
#include "engine/script/vm/vm_stack.h"

CVMState VMState;

namespace {

// A frame's first stack: the low half of one pooled block.
constexpr int32_t kFirstStackBytes = 16384;

CBucket<32768u, 1048576u, false> g_blocks;

uint8_t* Top(const VMFrame* f) {
    return VM_StackTop(f);
}
int32_t Distance(const VMFrame* f, const void* at) {
    return VM_Distance(f, at);
}

void ReleaseBlock(VMFrame* f) {
    if (f->pooled) {
        g_blocks.PushFree(f->block);
    } else {
        MemoryManager::Free(f->block);
    }
    f->block = nullptr;
}

}  // namespace

std::vector<std::unique_ptr<VMCallState[]>> VMRecordChunks;

// The frames of a run's script calls stand before the run's own linked
// frame, the running call's first; each call's caller follows it.
const StackTraceFrame* VM_InnermostCallFrame(const StackTraceFrame* linked) {
    for (const VMFrame* f = VMState.current; f; f = f->caller) {
        if (&f->trace == linked) return f->callDepth > 0 ? &f->call->trace : nullptr;
    }
    return nullptr;
}
const StackTraceFrame* VM_OuterCallFrame(const StackTraceFrame* frame) {
    const auto* call = reinterpret_cast<const VMCallState*>(reinterpret_cast<const uint8_t*>(frame) -
                                                            offsetof(VMCallState, trace));
    // The run's own state (which has no caller) follows as the linked frame.
    const VMCallState* const caller = call->back;
    return caller && caller->back ? &caller->trace : nullptr;
}

namespace {
[[maybe_unused]] const bool g_callFramesHooked = [] {
    StackTraceHooks.innermost = VM_InnermostCallFrame;
    StackTraceHooks.outer = VM_OuterCallFrame;
    return true;
}();
}  // namespace

__attribute__((noinline)) void VM_AddRecordChunks(size_t chunk) {
    while (VMRecordChunks.size() <= chunk) {
        auto records = std::make_unique<VMCallState[]>(kVMRecordsPerChunk);
        // Each record's next is the machine's next record.
        for (size_t i = 0; i + 1 < kVMRecordsPerChunk; ++i) records[i].nextRecord = &records[i + 1];
        if (!VMRecordChunks.empty()) VMRecordChunks.back()[kVMRecordsPerChunk - 1].nextRecord = &records[0];
        VMRecordChunks.push_back(std::move(records));
    }
}

__attribute__((noinline)) VMCallState* VM_LookUpNextRecord(VMFrame* f) {
    VMCallState* r = VM_RecordAt(f->recordBase + f->callDepth);
    // A record keeps it: its next is always the same record. The frame's own
    // state is new with every run.
    f->call->nextRecord = r;
    return r;
}

uint8_t* VM_EnsureRoom(VMFrame* f, uint8_t* sp, int32_t need) {
    if (sp - f->block >= need) return sp;
    const int32_t used = Distance(f, sp);
    const int64_t least = static_cast<int64_t>(used) + need;
    if (least > VMState.maxBlockSize) {
        VMRuntimeError(f, "Bytecode stack overflow (%d bytes in use)", used);
        return nullptr;
    }
    // The block doubles (deep recursion moves the stack a logarithmic number
    // of times) and is not cleared: every entry is written before it is read.
    int64_t wanted = 2 * static_cast<int64_t>(f->blockSize);
    while (wanted < least + kFirstStackBytes) wanted *= 2;
    if (wanted > VMState.maxBlockSize) wanted = VMState.maxBlockSize;
    const auto size = static_cast<int32_t>(wanted);
    auto* block = static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<size_t>(size), __FILE__, __LINE__, false));
    std::memcpy(block + size - used, sp, static_cast<size_t>(used));
    ++VMState.stackMoves;
    uint8_t* const oldTop = Top(f);
    uint8_t* const newTop = block + size;
    // A position in the old block, in the new one.
    auto moved = [oldTop, newTop](uint8_t* at) { return at ? newTop - (oldTop - at) : nullptr; };
    // Every code of the frame keeps its stack positions: they move with it.
    for (VMCallState* c = f->call; c; c = c->back) {
        c->stackBottom = moved(c->stackBottom);
        c->callerStack = moved(c->callerStack);
    }
    VM_PublishArguments(f);
    sp = moved(sp);
    ReleaseBlock(f);
    f->block = block;
    f->blockSize = size;
    f->pooled = false;
    return sp;
}

namespace {

// Frees the instance lists of the with-blocks opened at the depth or deeper.
void CloseWiths(VMFrame* f, int32_t depth) {
    while (f->withCount > 0 && f->withs[f->withCount - 1].callDepth >= depth) {
        VMWithRecord& w = f->withs[--f->withCount];
        MemoryManager::Free(w.list);
        f->call->self = w.savedSelf;
        f->call->other = w.savedOther;
    }
}

// The source line of a code offset, or -1 without debug entries.
int32_t LineOf(const CCode* code, int32_t offset) {
    if (!code || !code->m_pVMDebug) return -1;
    const VMBuffer* d = code->m_pVMDebug;
    const VMDebugEntry* entry = VM_FindDebugEntry(d->m_pCode, d->m_length, offset);
    return entry ? VM_GetSourceLine(entry, code->m_pSource, nullptr) : -1;
}

// Every code of the frame names the line it is at in its trace frame: the
// running one the instruction it runs, every other the call it made.
void SetTraceLines(VMFrame* f) {
    int32_t offset = f->current;
    for (VMCallState* c = f->call; c; c = c->back) {
        c->trace.line = LineOf(c->codeObject, offset);
        offset = c->returnOffset - 4;
    }
}

// Releases what the running instruction left on the stack, down to `keep`
// bytes above the stack bottom. The instruction left either the stack it
// makes or the one it started with, or part of it.
void ReleaseInstructionStack(VMFrame* f, uint8_t* sp, int32_t keep) {
    if (!VM_ReleaseEntries(f, f->pc, sp, false, keep)) VM_ReleaseEntries(f, f->current, sp, true, keep);
}

// After an error stopped the frame: what every call's stack still holds.
// The stopping handler left either the stack its instruction makes or the
// one it started with, or part of it.
void ReleaseStoppedStacks(VMFrame* f, uint8_t* sp) {
    int32_t offset = f->current;
    ReleaseInstructionStack(f, sp, 0);
    while (f->callDepth > 0) {
        offset = f->call->callOffset;
        sp = VMReturnFromCall(f);
        // The caller's stack without the call's arguments.
        VM_ReleaseEntries(f, offset, sp, true);
    }
}

}  // namespace

// A thrown exception reached this frame's try handler: close the calls made
// inside the try, release their stacks and the try's own entries, and go on
// at the handler with the thrown value on the try's stack.
uint8_t* VM_DeliverException(VMFrame* f, uint8_t* sp) {
    const VMTryRecord r = VMState.catchTry;
    int32_t offset = f->current;
    bool exact = true;  // the live stack is the one the instruction left
    while (f->callDepth > r.callDepth) {
        if (exact) {
            ReleaseInstructionStack(f, sp, 0);
        } else {
            VM_ReleaseEntries(f, offset, sp, true);
        }
        offset = f->call->callOffset;
        sp = VMReturnFromCall(f);
        exact = false;
    }
    uint8_t* const resume = Top(f) - r.stackDistance;
    const auto keep = static_cast<int32_t>(f->call->stackBottom - resume);
    if (exact) {
        ReleaseInstructionStack(f, sp, keep);
    } else {
        VM_ReleaseEntries(f, offset, sp, true, keep);
    }
    while (f->withCount > r.withCount) {
        VMWithRecord& w = f->withs[--f->withCount];
        MemoryManager::Free(w.list);
        f->call->self = w.savedSelf;
        f->call->other = w.savedOther;
    }
    RValue value = VMState.thrown ? RValue(*VMState.thrown) : RValue();
    sp = VM_PushValue(resume, &value);
    f->pc = VMState.catchOffset;
    f->next = f->call->buffer->m_pOffsetMap[f->pc / 4];
    VMState.unwinding = false;
    VMState.catchFrame = nullptr;
    return sp;
}

bool VM_FindCallee(const CScript* script, VMFastRecord& site) {
    CCode* const code = script ? script->GetCode() : nullptr;
    VMBuffer* const b = code ? code->m_pVMBuffer : nullptr;
    const bool found = b && b->m_pHandlers;
    site.calleeCode = found ? code : nullptr;
    site.calleeBuffer = found ? b : nullptr;
    VMFastRecord& from = (&site)[1];
    from.calleeScript = found ? script : nullptr;
    from.calleeEpoch = found ? ScriptSlots.epoch : 0;
    return found;
}

__attribute__((noinline)) void VM_FreeValues(RValue* v, int32_t count) {
    for (int32_t i = 0; i < count; ++i)
        if (v[i].OwnsMemory()) v[i].Free();
}

bool VM_ReleaseEntries(const VMFrame* f, int32_t offset, const uint8_t* sp, bool trim, int32_t keep) {
    const VMBuffer* b = f->call->buffer;
    if (offset < 0 || offset > b->m_length || b->m_entryState.empty()) return false;
    const int32_t index = offset == b->m_length ? b->m_instructionCount : b->m_pOffsetMap[offset / 4];
    int32_t node = b->m_entryState[static_cast<size_t>(index)];
    if (node == VM_UNREACHED) return false;
    const auto live = static_cast<int32_t>(f->call->stackBottom - sp);
    auto depth = [&](int32_t n) { return n < 0 ? 0 : b->m_nodeDepth[static_cast<size_t>(n)]; };
    while (trim && depth(node) > live) node = b->m_nodeBelow[static_cast<size_t>(node)];
    if (depth(node) != live) return false;
    for (const uint8_t* at = sp; node >= 0 && depth(node) > keep; node = b->m_nodeBelow[static_cast<size_t>(node)]) {
        const uint32_t type = b->m_nodeType[static_cast<size_t>(node)];
        VM_DropEntry(at, type);
        at += VM_StackBytes(type);
    }
    return true;
}

void VM_KeepTopAsResult(VMFrame* f, int32_t offset, const uint8_t* sp) {
    const VMBuffer* b = f->call->buffer;
    const int32_t index = offset == b->m_length ? b->m_instructionCount : b->m_pOffsetMap[offset / 4];
    const int32_t node = b->m_entryState.empty() ? VM_UNREACHED : b->m_entryState[static_cast<size_t>(index)];
    const auto live = static_cast<int32_t>(f->call->stackBottom - sp);
    if (node < 0 || b->m_nodeDepth[static_cast<size_t>(node)] != live) {
        VM_ReleaseEntries(f, offset, sp, false);
        return;
    }
    const uint32_t type = b->m_nodeType[static_cast<size_t>(node)];
    RValue top;
    VM_TakeAsValue(sp, type, &top);
    const uint8_t* at = sp + VM_StackBytes(type);
    for (int32_t below = b->m_nodeBelow[static_cast<size_t>(node)]; below >= 0;
         below = b->m_nodeBelow[static_cast<size_t>(below)]) {
        const uint32_t t = b->m_nodeType[static_cast<size_t>(below)];
        VM_DropEntry(at, t);
        at += VM_StackBytes(t);
    }
    f->result.ReleaseAndClear();
    f->result = top;
    f->returned = true;
}

void VM_Init() {
    VMState = CVMState{};
}

RefString* VM_NewString(const char* text) {
    RValue v;
    MakeStringValue(&v, text);
    RefString* s = v.pString;
    v.SetCleared();
    return s;
}

void VM_StringValue(RValue* out, RefString* s) {
    if (s) {
        out->pString = s;
        out->flags = 0;
        out->kind = VALUE_STRING;
    } else {
        MakeStringValue(out, nullptr);
    }
}

// Slot 0 is where the call's code and the functions made in it find the
// Arguments object.
void VM_StoreArgumentsObject(ZKObjectBase* locals, ZKObjectBase* arguments) {
    if (!ScriptObjects.on || !locals) return;
    GCContext_Push(locals);
    RValue* cell = locals->LocateSlot(0);
    cell->ReleaseAndClear();
    cell->pObj = arguments;
    cell->flags = 5;
    cell->kind = VALUE_OBJECT;
    if (arguments) GC_RecordReference(locals, arguments);
    GCContext_Pop();
}

ZKObjectBase* VM_NewCallLocals(const CCode* code, ZKObjectBase* scopeParent) {
    const VMBuffer* b = code ? code->m_pVMBuffer : nullptr;
    ZKObjectBase* locals = CreateLocalsObject(b ? b->m_localsCount : 0);
    locals->m_ScopeParent = scopeParent;
    return locals;
}

bool VMExecute(CCode* code, CInstance* self, CInstance* other, RValue* result, ZKObjectBase* locals,
               int32_t argc, RValue* args, ZKObjectBase* argumentsObject, bool releaseLocals) {
    VMBuffer* b = code ? code->m_pVMBuffer : nullptr;
    if (!b) return false;
    if (!VMPrepareCode(b)) {
        VMRuntimeError(nullptr, "%s: %s", code->m_pName ? code->m_pName : "<code>", b->m_error.c_str());
        return false;
    }
    if (VMState.frameDepth >= VMState.maxFrameDepth) {
        // Runs nested through natives (the object runtime's calls) recurse
        // on the host stack as well.
        VMRuntimeError(VMState.current, "Bytecode stack overflow (%d runs nested)", VMState.frameDepth);
        return false;
    }
    if (VMState.trace) ErrorConsole.Output("script = %s\n", code->m_pName ? code->m_pName : "");
    if (!args || argc < 0) argc = 0;

    VMFrame f;
    const int64_t need = 16 + 16 * static_cast<int64_t>(argc) + b->m_maxStack + kVMStackSlack;
    if (need <= kFirstStackBytes) {
        f.block = static_cast<uint8_t*>(g_blocks.Alloc());
        f.blockSize = kFirstStackBytes;
        f.pooled = f.block != nullptr;
    }
    if (!f.block) {
        if (need > VMState.maxBlockSize) {
            VMRuntimeError(nullptr, "Bytecode stack overflow (%d arguments)", argc);
            return false;
        }
        f.blockSize = static_cast<int32_t>((need + kFirstStackBytes - 1) / kFirstStackBytes * kFirstStackBytes);
        f.block = static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<size_t>(f.blockSize), __FILE__, __LINE__, false));
    }
    // The arguments, copied: the last one ends 16 bytes below the top.
    uint8_t* argBase = Top(&f) - 16 - 16 * argc;
    for (int32_t i = 0; i < argc; ++i) {
        RValue copy(args[i]);
        VM_PutValue(argBase + 16 * i, &copy);
    }
    const ScriptArguments savedArguments = Script_CurrentArguments();
    f.call->stackBottom = argBase;
    f.call->argumentCount = argc;
    VM_PublishArguments(&f);

    f.caller = VMState.current;
    if (f.caller) {
        f.caller->callee = &f;
        f.recordBase = f.caller->recordBase + f.caller->callDepth;
    }
    VMState.current = &f;
    ++VMState.frameDepth;
    VM_SwitchTo(&f, code, b, b->m_entryOffset);
    VM_SetNextHandler(&f);
    f.call->self = self;
    f.call->other = other;
    if (locals) {
        f.locals = locals;
        f.call->localsSupplied = 1;
    } else {
        f.locals = CreateLocalsObject(b->m_localsCount);
    }
    VM_StoreArgumentsObject(f.locals, argumentsObject);
    // The run links its own frame; its calls' frames are found from it.
    StackTrace_Push(&f.trace, code->m_pName);

    // One test per run: the debug run only while a tool holds breakpoints or a step.
    uint8_t* sp = VMDebug.on ? VMRunDebug(&f, f.call->stackBottom) : VM_Dispatch(&f, f.call->stackBottom);
    // An error stops the frame wherever it was: unwind every call.
    if (f.stopped || f.leaving) ReleaseStoppedStacks(&f, sp);
    CloseWiths(&f, 0);
    MemoryManager::Free(f.withs);
    MemoryManager::Free(f.tries);
    *StackTrace.top = f.trace.previous;
    if (result && f.returned) {
        result->ReleaseAndClear();
        *result = f.result;
    }
    f.result.ReleaseAndClear();
    uint8_t* copies = Top(&f) - 16 - 16 * argc;
    for (int32_t i = 0; i < argc; ++i) VM_DropValue(copies + 16 * i);
    ReleaseBlock(&f);
    Script_SetCurrentArguments(savedArguments);
    if (!f.call->localsSupplied || releaseLocals) VM_ReleaseLocals(&f);
    if (f.caller) f.caller->callee = nullptr;
    VMState.current = f.caller;
    --VMState.frameDepth;
    VMState.stepsCounted += f.steps;
    return !f.stopped && !f.leaving;
}

uint8_t* VMCallScript(CScript* script, int32_t argc, uint8_t* sp, VMFrame* f, ZKObjectBase* locals,
                      ZKObjectBase* argumentsObject) {
    if (!script) {
        VMRuntimeError(f, "call to non-existent script\n");
        return sp;
    }
    return VM_CallCode(script->GetCode(), script->m_pName, argc, sp, f, locals, argumentsObject);
}

uint8_t* VM_CallCode(CCode* code, const char* name, int32_t argc, uint8_t* sp, VMFrame* f, ZKObjectBase* locals,
                     ZKObjectBase* argumentsObject) {
    VMBuffer* b = code ? code->m_pVMBuffer : nullptr;
    if (!b) {
        // A script without bytecode gives the number 0.
        for (int32_t i = 0; i < argc; ++i) VM_DropValue(sp + 16 * i);
        sp += 16 * argc;
        RValue zero = RValue::Real(0);
        return VM_PushValue(sp, &zero);
    }
    if (!b->m_pHandlers && !VMPrepareCode(b)) {
        VMRuntimeError(f, "%s: %s", name ? name : "<script>", b->m_error.c_str());
        return sp;
    }
    if (f->recordBase + f->callDepth >= VMState.maxCallDepth) {
        // Each call keeps a record and a locals object: recursion is bounded
        // even when it moves no stack.
        VMRuntimeError(f, "Bytecode stack overflow (%d calls deep)", f->recordBase + f->callDepth);
        for (int32_t i = 0; i < argc; ++i) VM_DropValue(sp + 16 * i);
        return sp + 16 * argc;
    }
    if (VMState.trace) ErrorConsole.Output("script call = %s\n", name ? name : "");
    const int32_t callerStack = Distance(f, sp + 16 * argc);
    // Arguments are used as values in place: they start on an 8-byte boundary.
    if (reinterpret_cast<uintptr_t>(sp) & 7) {
        std::memmove(sp - 4, sp, static_cast<size_t>(16 * argc));
        sp -= 4;
    }
    uint8_t* room = VM_EnsureRoom(f, sp, b->m_maxStack + kVMStackSlack);
    if (!room) {
        for (int32_t i = 0; i < argc; ++i) VM_DropValue(sp + 16 * i);
        return Top(f) - callerStack;
    }
    sp = room;

    VM_EnterCall(f, code, b, argc, sp, Top(f) - callerStack, locals, argumentsObject);
    VM_SetNextHandler(f);
    return sp;
}

uint8_t* VMReturnFromCall(VMFrame* f) {
    if (f->callDepth <= 0) return f->call->stackBottom;
    VMCallState* r = f->call;
    if (r->profiled && ProfilerMarkers.pop) ProfilerMarkers.pop();
    CloseWiths(f, f->callDepth);
    VM_ReleaseCall(f, r);
    uint8_t* const sp = VM_StepBack(f, r);
    f->pc = r->returnOffset;
    VM_SetNextHandler(f);
    return sp;
}

void VMRuntimeError(VMFrame* frame, const char* fmt, ...) {
    RuntimeErrors.flag = true;
    if (frame) frame->stopped = true;
    if (RuntimeErrors.suppress) return;
    char message[1024];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(message, sizeof message, fmt, args);
    va_end(args);
    for (VMFrame* f = frame; f; f = f->caller) SetTraceLines(f);

    if (RuntimeErrors.policy == RuntimeErrorPolicy::Record) RuntimeErrors.messages.emplace_back(message);
    if (RuntimeErrors.sink.raise) {
        RuntimeErrors.sink.raise(message, true);
    } else {
        ErrorConsole.Output("FATAL ERROR: %s\n", message);
    }
    if (RuntimeErrors.policy == RuntimeErrorPolicy::Record) return;
    if (RuntimeErrors.launchedGame && RuntimeErrors.sink.endLaunchedGame) {
        RuntimeErrors.sink.endLaunchedGame();
        return;
    }
    std::exit(255);
}

const VMHandler VM_Handlers[VM_OP_COUNT] = {
    VM_Push,   VM_PushLocal,      VM_PushGlobal,     VM_PushBuiltin, VM_PushShort,
    VM_Pop,    VM_Dup,            VM_Conv,           VM_Binary,      VM_Binary,
    VM_Binary, VM_Binary,         VM_Binary,         VM_Binary,      VM_Binary,
    VM_Binary, VM_Binary,         VM_Unary,          VM_Unary,       VM_Binary,
    VM_Binary, VM_Compare,        VM_Branch,         VM_BranchTrue,  VM_BranchFalse,
    VM_Call,   VM_PushWith,       VM_PopWith,        VM_Return,      VM_Exit,
    VM_PopNullOrBreak, VM_PopNullOrBreak};
