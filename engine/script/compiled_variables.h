// Variable access from compiled code. A compiled function names each
// variable through its CompiledVariableRef and reads the id from it at every
// use, so a rebinding (another data file) never leaves a stale id behind:
//
//   static CompiledVariableRef ref_x = {"x", -1};
//   static CompiledVariableRef ref_hp = {"hp", 3};
//   Var(self, ref_x) = Var(self, ref_x) + 4;
//   Var(self, ref_hp) -= 1;
//   SetVar(self, ref_hp, value);
//   RValue first = Var(self, ref_list, 0);          // element 0
//   RValue hp = VarOf(self, other, 100004, ref_hp);  // (100004).hp
//
// Reads that find nothing give undefined; writes to read-only built-ins are
// refused silently (variable_access.h).
#pragma once

#include <cstdint>

#include "engine/runtime/instance.h"
#include "engine/runtime/ref_array.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_variables.h"
#include "engine/script/compiled_link.h"
#include "engine/script/global_object.h"
#include "engine/script/variable_access.h"
#include "engine/script/variable_names.h"

// The out-of-range error of a failed element write, worded as the bytecode
// machine's, from ArrayErrorInfo.
void CompiledVar_ReportIndexError(const ZKObjectBase* object, const CompiledVariableRef& ref, uint32_t index);

// A variable of one object (and, optionally, one element of it) as an
// assignable value.
class CompiledVar {
public:
    CompiledVar(ZKObjectBase* object, const CompiledVariableRef& ref, uint32_t index)
        : m_object(object), m_ref(ref), m_index(index) {}

    RValue Get() const {
        RValue value;
        if (RValue* cell = GlobalCell()) {
            // As a read of the global object by id: the cell copied, or its
            // element.
            if (m_index == BUILTIN_NO_INDEX && !cell->IsArray())
                value = *cell;
            else
                GetArrayElement(&value, cell, static_cast<int32_t>(m_index));
            return value;
        }
        GetVariableById(m_object, m_ref.id, m_index, &value);
        return value;
    }
    operator RValue() const { return Get(); }
    // An element index outside the array (a negative one) writes nothing
    // and is the bytecode machine's out-of-range error.
    bool Set(const RValue& value) const {
        ArrayErrorInfo.failed = false;
        bool written = true;
        if (RValue* cell = GlobalCell()) {
            SetValueAtIndex(cell, &value, static_cast<int32_t>(m_index));
        } else {
            written = SetVariableById(m_object, m_ref.id, m_index, &value);
        }
        if (!ArrayErrorInfo.failed) return written;
        CompiledVar_ReportIndexError(m_object, m_ref, m_index);
        return false;
    }

    const CompiledVar& operator=(const RValue& value) const {
        Set(value);
        return *this;
    }
    const CompiledVar& operator=(const CompiledVar& other) const { return *this = other.Get(); }
    const CompiledVar& operator=(double value) const { return *this = RValue::Real(value); }
    const CompiledVar& operator=(int value) const { return *this = RValue::Real(value); }
    const CompiledVar& operator=(const char* text) const { return *this = RValue::Text(text); }

    // Read, combine with the value operators, write back.
    template <typename T>
    const CompiledVar& operator+=(const T& right) const {
        return *this = Get() + right;
    }
    template <typename T>
    const CompiledVar& operator-=(const T& right) const {
        return *this = Get() - right;
    }
    template <typename T>
    const CompiledVar& operator*=(const T& right) const {
        return *this = Get() * right;
    }
    template <typename T>
    const CompiledVar& operator/=(const T& right) const {
        return *this = Get() / right;
    }

private:
    // The global object's cell of a user variable, found once per global
    // object; null for anything else (instances and built-ins go by id).
    RValue* GlobalCell() const {
        if (m_object != g_pGlobal || !m_object || m_ref.id < VARIABLE_ID_USER_BASE) return nullptr;
        if (!m_ref.globalCell || m_ref.globalGeneration != g_globalGeneration) {
            m_ref.globalCell = GlobalObject_Cell(m_ref.id);
            m_ref.globalGeneration = g_globalGeneration;
        }
        return m_ref.globalCell;
    }

    ZKObjectBase* m_object;
    const CompiledVariableRef& m_ref;
    uint32_t m_index;
};

inline CompiledVar Var(ZKObjectBase* object, const CompiledVariableRef& ref) {
    return CompiledVar(object, ref, BUILTIN_NO_INDEX);
}
inline CompiledVar Var(ZKObjectBase* object, const CompiledVariableRef& ref, int32_t index) {
    return CompiledVar(object, ref, static_cast<uint32_t>(index));
}
// global.name
inline CompiledVar GlobalVar(const CompiledVariableRef& ref) {
    return CompiledVar(g_pGlobal, ref, BUILTIN_NO_INDEX);
}

inline RValue GetVar(ZKObjectBase* object, const CompiledVariableRef& ref) {
    return Var(object, ref).Get();
}
inline bool SetVar(ZKObjectBase* object, const CompiledVariableRef& ref, const RValue& value) {
    return Var(object, ref).Set(value);
}

// target.name: -1 self, -2 other, -5 global and -7 the locals object (when
// the function has one) are objects; -3, object indices and instance ids go
// through the target operations.
inline ZKObjectBase* CompiledTargetObject(CInstance* self, CInstance* other, int32_t target,
                                          ZKObjectBase* locals, bool* isObject) {
    *isObject = true;
    switch (target) {
        case -1:
            return self;
        case -2:
            return other;
        case -5:
            return g_pGlobal;
        case -7:
            return locals;
        default:
            *isObject = false;
            return nullptr;
    }
}

inline RValue VarOf(CInstance* self, CInstance* other, int32_t target,
                    const CompiledVariableRef& ref, ZKObjectBase* locals = nullptr) {
    RValue value;
    bool isObject = false;
    ZKObjectBase* object = CompiledTargetObject(self, other, target, locals, &isObject);
    if (isObject) {
        GetVariableById(object, ref.id, BUILTIN_NO_INDEX, &value);
    } else {
        GetVariableOfTarget(target, ref.id, BUILTIN_NO_INDEX, &value);
    }
    return value;
}

inline bool SetVarOf(CInstance* self, CInstance* other, int32_t target,
                     const CompiledVariableRef& ref, const RValue& value,
                     ZKObjectBase* locals = nullptr) {
    bool isObject = false;
    ZKObjectBase* object = CompiledTargetObject(self, other, target, locals, &isObject);
    if (isObject) return SetVariableById(object, ref.id, BUILTIN_NO_INDEX, &value);
    return SetVariableOfTarget(target, ref.id, BUILTIN_NO_INDEX, &value);
}
