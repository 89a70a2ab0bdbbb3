// The bytecode machine's scope chain.
#include "engine/script/scope_chain.h"

#include <vector>

#include "engine/runtime/object_base.h"
#include "engine/runtime/ref_array.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/script_objects.h"
#include "engine/runtime/string_values.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/variable_names.h"

namespace {

constexpr int32_t kScopeChainNames = -11;
// The flags given to a variable first written through the chain. 7 & kDeletableFlag is 2, so such
// a variable can later be deleted.
constexpr uint32_t kFreshSlotFlags = 7u;
constexpr uint32_t kDeletableFlag = 2u;

// Built on first use and never destroyed, so it can be used during static initialisation and at
// exit. The objects in it are not deleted here.
std::vector<ZKObjectBase*>& Chain() {
    static auto* chain = new std::vector<ZKObjectBase*>();
    return *chain;
}

RValue* CellOf(ZKObjectBase* object, int32_t id) {
    if (!object || object->m_SlotCount == 0) return nullptr;
    return object->LocateSlot(id - VARIABLE_ID_USER_BASE);
}

bool IsAccessor(const RValue* value) {
    return value->Kind() == VALUE_OBJECT && value->pObj &&
           value->pObj->m_ObjectKind == OBJECT_KIND_ACCESSOR;
}

// A built-in function named like the variable, as a script reference.
bool BuiltinFallback(int32_t id, RValue* out) {
    const char* name = GetVariableOrBuiltinName(nullptr, kScopeChainNames, id);
    int32_t index = -1;
    BuiltinFunction function = nullptr;
    if (!FindBuiltinFunction(name, &index) ||
        !GetBuiltinFunctionInfo(index, nullptr, &function, nullptr, nullptr) || !function) {
        return false;
    }
    out->ReleaseAndClear();
    MakeScriptRefValue(out);
    static_cast<CScriptRef*>(out->pObj)->m_Builtin = function;
    return true;
}

}  // namespace

void ScopeChain_Reset(ZKObjectBase* first) {
    Chain().clear();
    if (first) Chain().push_back(first);
}

void ScopeChain_Append(ZKObjectBase* object) {
    if (object) Chain().push_back(object);
}

int32_t ScopeChain_Count() {
    return static_cast<int32_t>(Chain().size());
}

bool ScopeChainGetVariable(int32_t id, uint32_t arrayIndex, RValue* out) {
    out->ReleaseAndClear();
    out->kind = VALUE_UNSET;
    for (ZKObjectBase* object : Chain()) {
        RValue* cell = CellOf(object, id);
        if (!cell) continue;
        GetArrayElement(out, cell, static_cast<int32_t>(arrayIndex));
        if (out->Kind() == VALUE_UNSET) continue;
        if (!IsAccessor(out)) return true;
        // The pair is copied because the getter's result goes into out, which holds the pair
        // itself at this point.
        const RValue accessor = *out;
        if (ScriptObjects.callGetter) ScriptObjects.callGetter(object, out, &accessor);
        if (out->Kind() != VALUE_UNSET) return true;
        // A getter that gives nothing ends the search: later objects are not asked, and only the
        // built-in function lookup is left.
        break;
    }
    if (BuiltinFallback(id, out)) return true;
    out->ReleaseAndClear();
    out->kind = VALUE_UNSET;
    return false;
}

void ScopeChainSetVariable(int32_t id, uint32_t arrayIndex, const RValue* value) {
    ZKObjectBase* target = nullptr;
    RValue* cell = nullptr;
    for (ZKObjectBase* object : Chain()) {
        RValue* c = CellOf(object, id);
        // The whole slot is tested, not the element: a variable holding an array is chosen even
        // when it has no element at arrayIndex yet.
        if (c && c->Kind() != VALUE_UNSET) {
            target = object;
            cell = c;
            break;
        }
    }
    if (!cell) {
        // No object holds the variable, so it is created in the first one. With an empty chain, or
        // a first object that gives no slot, the write is dropped.
        target = Chain().empty() ? nullptr : Chain().front();
        cell = CellOf(target, id);
        if (!cell) return;
    }
    if (IsAccessor(cell)) {
        const RValue accessor = *cell;
        if (ScriptObjects.callSetter) ScriptObjects.callSetter(target, value, &accessor);
        return;
    }
    // Taken before the write: a variable that was unset gets the fresh flags and an existing one
    // keeps its own, whatever SetValueAtIndex leaves in the cell.
    const uint32_t flags = cell->Kind() == VALUE_UNSET ? kFreshSlotFlags : cell->flags;
    // The object that owns the slot is the context for the length of the write only; each push
    // needs its pop.
    GCContext_Push(target);
    SetValueAtIndex(cell, value, static_cast<int32_t>(arrayIndex));
    GCContext_Pop();
    cell->flags = flags;
}

bool ScopeChainDeleteVariable(int32_t id, uint32_t arrayIndex) {
    for (ZKObjectBase* object : Chain()) {
        RValue* cell = CellOf(object, id);
        if (!cell) continue;
        RValue element;
        GetArrayElement(&element, cell, static_cast<int32_t>(arrayIndex));
        if (element.Kind() == VALUE_UNSET) continue;
        // A protected variable stops the search, so one of the same name further down the chain is
        // not deleted in its place.
        if ((cell->flags & kDeletableFlag) == 0) return false;
        GCContext_Push(object);
        const RValue unset = RValue::Unset();
        SetValueAtIndex(cell, &unset, static_cast<int32_t>(arrayIndex));
        GCContext_Pop();
        return true;
    }
    return true;
}
