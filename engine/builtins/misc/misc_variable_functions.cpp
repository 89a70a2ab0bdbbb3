// Variables by name: the global variables and those of instances, read and
// written through the same variable layer compiled code uses. A name is a
// built-in variable first, then a user variable of the object; names found
// nowhere and instances that do not exist give undefined or false, never an
// error.
#include <cstdint>

#include "engine/builtins/misc/misc_builtins.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/ref_array.h"
#include "engine/script/builtin_args.h"
#include "engine/script/builtin_variables.h"
#include "engine/script/global_object.h"
#include "engine/script/variable_access.h"
#include "engine/script/variable_names.h"
#include "engine/script/with_iterator.h"

namespace {

bool IsInstanceBuiltin(int32_t id) {
    return id >= 0 && id < BuiltinVariables_FirstGlobal();
}

// The global variable of that name into out; false (out untouched) for an
// instance built-in's name or a name found in neither space. An unset slot
// named like a built-in function reads as a method value for it.
bool ReadGlobal(const char* name, RValue* out) {
    if (!name || !g_pGlobal) return false;
    const int32_t builtin = FindBuiltinVariable(name);
    if (builtin >= 0) {
        // A global built-in ignores the object it is read for: none is given.
        if (IsInstanceBuiltin(builtin)) return false;
        return GetVariableById(nullptr, builtin, BUILTIN_NO_INDEX, out);
    }
    const int32_t slot = FindVariableSlot(g_pGlobal, name);
    if (slot < 0) return false;
    return GetGlobalVariable(VARIABLE_ID_USER_BASE + slot, BUILTIN_NO_INDEX, out);
}

// A variable of one instance; false when the name is found in neither space.
bool ReadInstance(CInstance* instance, const char* name, RValue* out) {
    if (!name) return false;
    const int32_t builtin = FindBuiltinVariable(name);
    if (builtin >= 0) return GetVariableById(instance, builtin, BUILTIN_NO_INDEX, out);
    // The instance's own cell: an instance holds any name given to it, also
    // one the data file never listed.
    if (FindVariableSlot(instance, name) < 0) return false;
    const RValue* cell = instance->FindVarByName(name);
    if (!cell) return false;
    *out = *cell;
    return true;
}

bool HoldsValue(const RValue& value) {
    return value.Kind() != VALUE_UNSET;
}

// The instance an id names; keywords and object indices name none.
CInstance* InstanceOfId(RValue* args, int n) {
    const int32_t id = GetArgInt32(args, n);
    return id < 0 ? nullptr : Instance_FindById(id);
}

void SetUndefinedUnlessHeld(RValue& result, bool found) {
    if (!found || !HoldsValue(result)) result.ReleaseAndClear();
}

}  // namespace

MISC_BUILTIN(F_VariableGlobalExists) {
    RValue value;
    const bool found = ReadGlobal(GetArgString(args, 0), &value);
    result = RValue::Bool(found && HoldsValue(value));
}

MISC_BUILTIN(F_VariableGlobalGet) {
    result.ReleaseAndClear();
    SetUndefinedUnlessHeld(result, ReadGlobal(GetArgString(args, 0), &result));
}

MISC_BUILTIN(F_VariableGlobalSet) {
    const char* name = GetArgString(args, 0);
    if (!name || !g_pGlobal) return;
    const int32_t builtin = FindBuiltinVariable(name);
    if (builtin >= 0) {
        // An instance built-in has no global to write; a read-only global
        // built-in refuses the write itself.
        if (!IsInstanceBuiltin(builtin))
            SetVariableById(nullptr, builtin, BUILTIN_NO_INDEX, &args[1]);
        return;
    }
    const int32_t slot = GetOrAddVariableSlot(g_pGlobal, name);
    if (slot >= 0) SetGlobalVariable(VARIABLE_ID_USER_BASE + slot, BUILTIN_NO_INDEX, &args[1]);
}

MISC_BUILTIN(F_VariableInstanceExists) {
    const int32_t target = GetArgInt32(args, 0);
    const char* name = GetArgString(args, 1);
    bool exists = false;
    CInstance* visited = self;
    CInstance* visitedOther = other;
    WithIterator it;
    if (WithIteratorBegin(&it, &visited, &visitedOther, target) > 0) {
        do {
            if (visited->i_marked || visited->i_deactivated) continue;
            RValue value;
            if (ReadInstance(visited, name, &value) && HoldsValue(value)) {
                exists = true;
                break;
            }
        } while (WithIteratorNext(&it, &visited));
    }
    WithIteratorEnd(&it, &visited, &visitedOther);
    result = RValue::Bool(exists);
}

MISC_BUILTIN(F_VariableInstanceGet) {
    CInstance* instance = InstanceOfId(args, 0);
    const char* name = GetArgString(args, 1);
    result.ReleaseAndClear();
    if (instance) SetUndefinedUnlessHeld(result, ReadInstance(instance, name, &result));
}

MISC_BUILTIN(F_VariableInstanceSet) {
    CInstance* instance = InstanceOfId(args, 0);
    const char* name = GetArgString(args, 1);
    if (!instance || !name) return;
    const int32_t builtin = FindBuiltinVariable(name);
    if (builtin >= 0) {
        SetVariableById(instance, builtin, BUILTIN_NO_INDEX, &args[2]);
        return;
    }
    if (RValue* cell = instance->GetOrCreateVarByName(name)) *cell = args[2];
}

MISC_BUILTIN(F_VariableInstanceGetNames) {
    CInstance* instance = InstanceOfId(args, 0);
    result.ReleaseAndClear();
    result.kind = VALUE_ARRAY;
    result.pArray = CreateArray(&result);
    if (!instance || !instance->m_VarMap) return;
    // The variable table in its storage order; cells never assigned are
    // unset and left out.
    const CVariableMap* map = instance->m_VarMap;
    int32_t position = 0;
    for (int32_t i = 0; i < map->Capacity(); ++i) {
        const CVariableMap::Entry& entry = map->Entries()[i];
        if (entry.hash == 0 || !entry.value || !HoldsValue(*entry.value)) continue;
        const char* text = Variable_InstanceSlotName(entry.key);
        if (!text) continue;
        RValue name;
        name = text;
        SetArrayElement(&result, &name, position++);
    }
}
