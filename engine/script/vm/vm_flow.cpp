// Flow instructions: branches, calls (built-ins, scripts, extension
// functions, callable values), with-blocks, returns and exits.
#include <cstdio>
#include <cstring>

#include "engine/runtime/instance.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/profiler_markers.h"
#include "engine/runtime/script_objects.h"
#include "engine/script/builtin_args.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/compiled_calls.h"
#include "engine/script/scripts.h"
#include "engine/script/variable_names.h"
#include "engine/script/vm/vm_handlers.h"
#include "engine/script/vm/vm_stack.h"
#include "engine/script/with_iterator.h"

namespace {

int32_t BranchTarget(const VMFrame* f, uint32_t word) {
    return f->current + 4 * VM_BranchOffset(word);
}

// The argc values at sp, moved down 4 bytes when they do not start on an
// 8-byte boundary, so that they can be used as values in place.
RValue* AlignedArguments(uint8_t* sp, int32_t argc) {
    if (reinterpret_cast<uintptr_t>(sp) & 7) {
        std::memmove(sp - 4, sp, static_cast<size_t>(16 * argc));
        sp -= 4;
    }
    return reinterpret_cast<RValue*>(sp);
}

// Releases the argc arguments and puts the result in their place: the new
// stack pointer (the stack without the arguments, plus the result).
uint8_t* ReplaceArguments(uint8_t* sp, RValue* args, int32_t argc, RValue* result) {
    for (int32_t i = 0; i < argc; ++i) args[i].ReleaseAndClear();
    return VM_PushValue(sp + 16 * argc, result);
}

// The end of a call out of the machine. While a script exception is pending
// the stack stays as the call found it, the arguments back where they were
// pushed (the exception's delivery releases them); otherwise the arguments
// are replaced by the result.
uint8_t* FinishCall(uint8_t* sp, RValue* args, int32_t argc, RValue* result) {
    if (!VMState.unwinding) return ReplaceArguments(sp, args, argc, result);
    if (reinterpret_cast<uint8_t*>(args) != sp) std::memmove(sp, args, static_cast<size_t>(16 * argc));
    return sp;
}

uint8_t* CallBuiltin(int32_t index, int32_t argc, uint8_t* sp, VMFrame* f) {
    const BuiltinFunctionEntry* entry = GetBuiltinFunctionEntry(index);
    RValue* args = AlignedArguments(sp, argc);
    RValue result;
    {
        ProfilerScope marker(PROFILE_CATEGORY_BUILTIN, index);
        const VMContextScope context(nullptr);
        StackTraceFrame trace;
        StackTrace_Push(&trace, entry->name);
        trace.line = -1;
        Builtin_CallWithCopies(index, f->call->self, f->call->other, &result, argc, args);
        *StackTrace.top = trace.previous;
    }
    VMState.current = f;
    return FinishCall(sp, args, argc, &result);
}

uint8_t* CallExtension(int32_t id, int32_t argc, uint8_t* sp, VMFrame* f) {
    RValue* args = AlignedArguments(sp, argc);
    RValue result = RValue::Real(0);
    if (!BuiltinFunctions.callExtensionFunction || !BuiltinFunctions.callExtensionFunction(id, argc, args, &result))
        VMRuntimeError(f, "Extension function %d is not available", id);
    VMState.current = f;
    return FinishCall(sp, args, argc, &result);
}

// A call through a value that cannot be made: the error (a ReferenceError or
// TypeError of the object runtime while it is on, else the machine's own)
// and an undefined result in place of the arguments, so that the stack
// keeps its shape for code that goes on after an exception no handler took.
uint8_t* FailedCall(VMFrame* f, uint8_t* sp, RValue* args, int32_t argc, bool reference, const char* text) {
    if (text) {
        if (ScriptObjects.on && ScriptObjects.throwError) {
            ScriptObjects.throwError(reference, text);
        } else {
            VMRuntimeError(f, "%s", text);
        }
    }
    RValue undefined;
    return ReplaceArguments(sp, args, argc, &undefined);
}

// A function object with neither a native body nor a script cannot run.
bool FunctionWithoutBody(const RValue& callee) {
    if (callee.Kind() != VALUE_OBJECT || !callee.pObj || callee.pObj->m_ObjectKind != OBJECT_KIND_SCRIPTREF)
        return false;
    const auto* ref = static_cast<const CScriptRef*>(callee.pObj);
    return !ref->m_Builtin && !ref->m_RuntimeExtra[0];
}

bool IsNative(const RValue& callee) {
    if (callee.Kind() != VALUE_OBJECT || !callee.pObj || callee.pObj->m_ObjectKind != OBJECT_KIND_SCRIPTREF)
        return false;
    return static_cast<const CScriptRef*>(callee.pObj)->m_Builtin != nullptr;
}

// A function object whose body is bytecode, or null.
CScriptRef* ScriptFunction(const RValue& callee) {
    if (callee.Kind() != VALUE_OBJECT || !callee.pObj || callee.pObj->m_ObjectKind != OBJECT_KIND_SCRIPTREF)
        return nullptr;
    auto* ref = static_cast<CScriptRef*>(callee.pObj);
    return !ref->m_Builtin && ref->m_RuntimeExtra[0] ? ref : nullptr;
}

bool IsBound(const RValue& callee) {
    if (callee.Kind() != VALUE_OBJECT || !callee.pObj || callee.pObj->m_ObjectKind != OBJECT_KIND_SCRIPTREF)
        return false;
    const auto* ref = static_cast<const CScriptRef*>(callee.pObj);
    return ref->m_BoundSelf.Kind() == VALUE_OBJECT && ref->m_BoundSelf.pObj;
}

// A call through a value: the callee on top, the "this" value below it, the
// arguments below that. A bound function calls with the object it was bound
// to; otherwise "this" is the value itself when it is an object or a
// pointer, else (while the object runtime is on) its object conversion. A
// native body gets the frame's other as its other.
uint8_t* CallValue(int32_t argc, uint8_t* sp, VMFrame* f) {
    uint8_t* const start = sp;
    RValue callee;
    RValue thisValue;
    VM_TakeValue(sp, &callee);
    VM_TakeValue(sp + 16, &thisValue);
    sp += 32;
    RValue* args = AlignedArguments(sp, argc);
    if (callee.Kind() == VALUE_UNSET) return FailedCall(f, sp, args, argc, true, "Invalid callv target");
    if (FunctionWithoutBody(callee)) return FailedCall(f, sp, args, argc, false, "Invalid callv target #1");
    if (!ScriptObjects.isCallable || !ScriptObjects.callValue || !ScriptObjects.isCallable(&callee)) {
        // The bad-references switch lets a call of something else give undefined.
        return FailedCall(f, sp, args, argc, false, VMState.ignoreBadRefs ? nullptr : "Invalid callv target #2");
    }
    ZKObjectBase* self = nullptr;
    RValue converted;
    if (thisValue.Kind() == VALUE_OBJECT || thisValue.Kind() == VALUE_PTR) {
        self = thisValue.pObj;
    } else if (ScriptObjects.on && ScriptObjects.toObject && !IsBound(callee)) {
        if (ScriptObjects.toObject(&converted, &thisValue) != 0 || converted.Kind() != VALUE_OBJECT) {
            if (VMState.unwinding) return FailedCall(f, sp, args, argc, false, nullptr);
            char text[64];
            std::snprintf(text, sizeof text, "could not convert rvalue of kind=%d to object",
                          static_cast<int>(thisValue.Kind()));
            return FailedCall(f, sp, args, argc, false, text);
        }
        self = converted.pObj;
    }
    if (CScriptRef* script = ScriptFunction(callee)) {
        // The call runs in this frame, with its arguments where they were pushed.
        if (reinterpret_cast<uint8_t*>(args) != sp) std::memmove(sp, args, static_cast<size_t>(16 * argc));
        return VM_CallScriptFunction(script, self, argc, sp, f);
    }
    RValue result;
    const bool native = IsNative(callee);
    {
        const VMContextScope context(nullptr, native);
        ScriptObjects.callValue(self, f->call->other, &result, &callee, argc, args);
    }
    VMState.current = f;
    if (VMState.unwinding && native) {
        // The stack as the call found it: callee, "this" and the arguments.
        FinishCall(sp, args, argc, &result);
        VM_PutValue(start, &callee);
        VM_PutValue(start + 16, &thisValue);
        return start;
    }
    return ReplaceArguments(sp, args, argc, &result);
}

VMWithRecord* OpenWith(VMFrame* f) {
    if (f->withCount == f->withCapacity) {
        const int32_t capacity = f->withCapacity ? 2 * f->withCapacity : 8;
        auto* grown = static_cast<VMWithRecord*>(MemoryManager::Alloc(
            sizeof(VMWithRecord) * static_cast<size_t>(capacity), __FILE__, __LINE__, false));
        if (f->withCount) std::memcpy(grown, f->withs, sizeof(VMWithRecord) * static_cast<size_t>(f->withCount));
        MemoryManager::Free(f->withs);
        f->withs = grown;
        f->withCapacity = capacity;
    }
    VMWithRecord* w = &f->withs[f->withCount++];
    *w = VMWithRecord{f->call->self, f->call->other, nullptr, nullptr, f->callDepth};
    return w;
}

void CloseWith(VMFrame* f) {
    VMWithRecord& w = f->withs[--f->withCount];
    MemoryManager::Free(w.list);
    f->call->self = w.savedSelf;
    f->call->other = w.savedOther;
}

}  // namespace

uint8_t* VM_Branch(uint32_t w, uint8_t* sp, const uint8_t*, VMFrame* f) {
    VM_Goto(f, BranchTarget(f, w));
    return sp;
}

uint8_t* VM_BranchTrue(uint32_t w, uint8_t* sp, const uint8_t*, VMFrame* f) {
    if (VM_Get<int32_t>(sp) != 0) VM_Goto(f, BranchTarget(f, w));
    return sp + 4;
}

uint8_t* VM_BranchFalse(uint32_t w, uint8_t* sp, const uint8_t*, VMFrame* f) {
    if (VM_Get<int32_t>(sp) == 0) VM_Goto(f, BranchTarget(f, w));
    return sp + 4;
}

uint8_t* VM_Call(uint32_t w, uint8_t* sp, const uint8_t* op, VMFrame* f) {
    int32_t argc = VM_Immediate(w);
    const uint32_t type = VM_Type1(w);
    if (type == VM_TYPE_VALUE) return CallValue(argc, sp, f);
    if (type != VM_TYPE_INT32) {
        VMRuntimeError(f, "DoCall :: Execution Engine type error");
        return sp;
    }
    const int32_t index = VM_Get<int32_t>(op);
    if (index < FUNCTION_INDEX_SCRIPT_BASE) return CallBuiltin(index, argc, sp, f);
    if (index > FUNCTION_INDEX_EXTENSION_BASE)
        return CallExtension(index - FUNCTION_INDEX_EXTENSION_BASE, argc, sp, f);
    int32_t script = index - FUNCTION_INDEX_SCRIPT_BASE;
    if (index == VM_CALL_SCRIPT_EXECUTE) {
        // Argument 0 names the script; the others are its arguments.
        RValue* args = AlignedArguments(sp, argc);
        script = GetArgInt32(args, 0);
        if (reinterpret_cast<uint8_t*>(args) != sp) std::memmove(sp, args, static_cast<size_t>(16 * argc));
        VM_DropValue(sp);
        sp += 16;
        --argc;
        if (!Script_Get(script)) {
            for (int32_t i = 0; i < argc; ++i) VM_DropValue(sp + 16 * i);
            sp += 16 * argc;
            RValue zero = RValue::Real(0);
            sp = VM_PushValue(sp, &zero);
            VMRuntimeError(f, "call to non-existent script\n");
            return sp;
        }
    }
    return VMCallScript(Script_Get(script), argc, sp, f, nullptr, nullptr);
}

uint8_t* VM_CallBuiltinDirect(uint32_t w, uint8_t* sp, const uint8_t* op, VMFrame* f) {
    return CallBuiltin(VM_Get<int32_t>(op), VM_Immediate(w), sp, f);
}

uint8_t* VM_CallScriptDirect(uint32_t w, uint8_t* sp, const uint8_t* op, VMFrame* f) {
    return VMCallScript(Script_Get(VM_Get<int32_t>(op) - FUNCTION_INDEX_SCRIPT_BASE), VM_Immediate(w), sp, f,
                        nullptr, nullptr);
}

uint8_t* VM_PushWith(uint32_t w, uint8_t* sp, const uint8_t*, VMFrame* f) {
    if (w & (1u << 23)) {
        // With over an object value: the block runs once with it as self.
        RValue value;
        VM_TakeValue(sp, &value);
        sp += 16;
        if (value.Kind() != VALUE_OBJECT || !value.pObj) {
            VMRuntimeError(f, "FOo");
            return sp;
        }
        OpenWith(f);
        f->call->other = f->call->self;
        // Self may be any object of the runtime. The frame keeps it where it
        // keeps instances, not converted (it is no instance, and a downcast
        // would claim it is); what reads an instance's fields of self tests
        // the object's kind first.
        f->call->self = reinterpret_cast<CInstance*>(value.pObj);
        return sp;
    }
    const int32_t target = VM_Get<int32_t>(sp);
    sp += 4;
    if (target == -5 || target == -7) {
        VMRuntimeError(f, target == -5 ? "Cannot use global in with statement"
                                       : "Cannot use local in with statement");
        return sp;
    }
    VMWithRecord* record = OpenWith(f);
    WithIterator it;
    const int32_t count = WithIteratorBegin(&it, &f->call->self, &f->call->other, target);
    record->list = it.list;
    record->cursor = it.cursor;
    if (count <= 0) {
        VM_Goto(f, BranchTarget(f, w));
    } else if (count == 2) {
        // Two instances run in the order they were collected.
        CInstance* first = it.list[1];
        it.list[1] = f->call->self;
        f->call->self = first;
    }
    return sp;
}

uint8_t* VM_PopWith(uint32_t w, uint8_t* sp, const uint8_t*, VMFrame* f) {
    if (VM_TypeByte(w) == 0xF0) {
        CloseWith(f);
        return sp;
    }
    VMWithRecord& record = f->withs[f->withCount - 1];
    WithIterator it{record.savedSelf, record.savedOther, record.list, record.cursor};
    if (WithIteratorNext(&it, &f->call->self)) {
        record.cursor = it.cursor;
        VM_Goto(f, BranchTarget(f, w));
        return sp;
    }
    CloseWith(f);
    return sp;
}

uint8_t* VM_Return(uint32_t w, uint8_t* sp, const uint8_t*, VMFrame* f) {
    const uint32_t type = VM_Type1(w);
    RValue value;
    if (sp < f->call->stackBottom) {
        VM_TakeAsValue(sp, type, &value);
    } else {
        value.SetCleared();
    }
    // What the code leaves below its result is released, never dropped.
    const uint8_t* below = sp + (type == VM_TYPE_SHORT ? 0 : VM_StackBytes(type));
    if (below < f->call->stackBottom) VM_ReleaseEntries(f, f->current, below, true);
    if (f->callDepth == 0) {
        f->result.ReleaseAndClear();
        f->result = value;
        f->returned = true;
        f->pc = f->call->buffer->m_length;
        return f->call->stackBottom;
    }
    sp = VMReturnFromCall(f);
    return VM_PushValue(sp, &value);
}

uint8_t* VM_Exit(uint32_t, uint8_t* sp, const uint8_t*, VMFrame* f) {
    if (f->callDepth == 0) {
        // The outermost code ends with its stack as it is: the top is its result.
        VM_KeepTopAsResult(f, f->current, sp);
        f->pc = f->call->buffer->m_length;
        return f->call->stackBottom;
    }
    VM_ReleaseEntries(f, f->current, sp, false);
    sp = VMReturnFromCall(f);
    RValue zero = RValue::Real(0);
    return VM_PushValue(sp, &zero);
}
