// Calls of script function objects through a value. The call runs in the
// calling frame as a script call does (a call record, no nested run), so
// recursion through such calls is bounded by the machine's call depth and a
// thrown exception unwinds through the frame's own try list. Of a function
// object the machine reads the code (m_RuntimeExtra[0]), the closure scope
// (m_Callable) and the bound this (m_BoundSelf); the object runtime gives
// the bound arguments and the Arguments object.
#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/runtime/object_base.h"
#include "engine/runtime/script_objects.h"
#include "engine/script/code.h"
#include "engine/script/variable_names.h"
#include "engine/script/vm/vm_handlers.h"
#include "engine/script/vm/vm_stack.h"

namespace {

// Code flags of a script function's code object.
constexpr int32_t kCodeUsesArguments = 1;
constexpr int32_t kCodeKeepsLocals = 2;
constexpr int32_t kCodeKeepsNoLocals = 4;
// The declared count comes from the data file: bounded, so that a bad one
// cannot ask for a huge padded stack.
constexpr double kMaxDeclared = 65536;

ZKObjectBase* ObjectIn(const RValue& v) {
    return v.Kind() == VALUE_OBJECT ? v.pObj : nullptr;
}

// The count a function's arguments are padded up to.
int32_t DeclaredCount(CScriptRef* function) {
    const double n = VM_FunctionOwnLength(function);
    return n > 0 ? static_cast<int32_t>(std::min(n, kMaxDeclared)) : 0;
}

// Drops the argc values at sp: the call did not happen.
uint8_t* DropArguments(uint8_t* sp, int32_t argc) {
    for (int32_t i = 0; i < argc; ++i) VM_DropValue(sp + 16 * i);
    return sp + 16 * argc;
}

}  // namespace

// Function objects keep their "length" in their variable map under the one id
// the name has in every object without a slot array; the id is looked up by
// name once while the names stay the same (VMState) and the function's own
// cell is read by it.
double VM_FunctionOwnLength(CScriptRef* function) {
    const uint32_t epoch = Variable_NamesEpoch();
    if (VMState.functionLengthId < 0 || VMState.functionLengthEpoch != epoch) {
        VMState.functionLengthId = FindVariableSlot(function, "length");
        VMState.functionLengthEpoch = epoch;
    }
    const int32_t id = VMState.functionLengthId;
    if (id < 0 || !function->m_VarMap) return 0;
    RValue** cell = function->m_VarMap->Find(id);
    if (!cell || !*cell) return 0;
    if ((*cell)->Kind() == VALUE_REAL) return (*cell)->val;
    if ((*cell)->Kind() == VALUE_INT32) return (*cell)->v32;
    return 0;
}

uint8_t* VM_CallScriptFunction(CScriptRef* function, ZKObjectBase* thisObject, int32_t argc, uint8_t* sp,
                               VMFrame* f) {
    auto* code = static_cast<CCode*>(function->m_RuntimeExtra[0]);
    if (ZKObjectBase* bound = ObjectIn(function->m_BoundSelf)) thisObject = bound;
    // Bound arguments go before the call's own; missing ones up to the
    // declared count are undefined. The call's arguments move down to make
    // room at both ends: the last argument still ends where it ended.
    std::vector<RValue> boundArgs;
    if (ObjectIn(function->m_BoundSelf) && ScriptObjects.boundArguments) {
        const int count = ScriptObjects.boundArguments(function, nullptr, 0);
        boundArgs.resize(static_cast<size_t>(std::max(count, 0)));
        ScriptObjects.boundArguments(function, boundArgs.data(), static_cast<int>(boundArgs.size()));
    }
    const auto front = static_cast<int32_t>(boundArgs.size());
    const int32_t padding = std::max(0, DeclaredCount(function) - front - argc);
    if (front + padding > 0) {
        uint8_t* room = VM_EnsureRoom(f, sp, 16 * (front + padding));
        if (!room) return DropArguments(sp, argc);
        sp = room;
        std::memmove(sp - 16 * padding, sp, static_cast<size_t>(16 * argc));
        sp -= 16 * (front + padding);
        for (int32_t i = 0; i < front; ++i) VM_PutValue(sp + 16 * i, &boundArgs[static_cast<size_t>(i)]);
        for (int32_t i = 0; i < padding; ++i) {
            RValue undefined;
            VM_PutValue(sp + 16 * (front + argc + i), &undefined);
        }
        argc += front + padding;
    }

    const int32_t flags = code->m_argFlags;
    ZKObjectBase* locals = nullptr;
    if (!(flags & kCodeKeepsNoLocals)) locals = VM_NewCallLocals(code, ObjectIn(function->m_Callable));
    const int32_t depth = f->callDepth;
    sp = VM_CallCode(code, code->m_pName, argc, sp, f, locals, nullptr);
    if (f->callDepth == depth) {
        // Refused (an error, or code without bytecode giving 0).
        if (locals) ZKObjectBase::Release(locals);
        return sp;
    }
    // The arguments in place, as the callee reads them.
    if (locals && (flags & kCodeUsesArguments) && ScriptObjects.createArguments) {
        VM_StoreArgumentsObject(locals, ScriptObjects.createArguments(function, f->call->argumentCount, VM_Arguments(f->call)));
    }
    // A locals object the code does not keep (by its flags) is released on
    // return, unless a function made during the call captured it.
    if (locals && !(flags & (kCodeUsesArguments | kCodeKeepsLocals))) f->call->localsSupplied = 0;
    // Self may be any object of the runtime, kept where instances are kept.
    f->call->self = reinterpret_cast<CInstance*>(thisObject);
    return sp;
}
