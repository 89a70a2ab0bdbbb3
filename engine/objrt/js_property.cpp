// Reads and writes of script code.
#include "engine/objrt/js_property.h"

#include <cstring>

#include "engine/objrt/js_array.h"
#include "engine/objrt/js_call.h"
#include "engine/objrt/js_element_store.h"
#include "engine/objrt/js_error.h"
#include "engine/objrt/js_name_slots.h"
#include "engine/objrt/js_object.h"
#include "engine/objrt/js_runtime.h"
#include "engine/runtime/gc_context.h"
#include "engine/runtime/object_base.h"
#include "engine/script/variable_names.h"

namespace {

bool HasClass(const ZKObjectBase* o, const char* cls) {
    return o->m_ClassName && o->m_ClassName[0] == cls[0] && std::strcmp(o->m_ClassName, cls) == 0;
}

bool HasSetter(const RValue* pair) {
    const RValue* setter = JS_AccessorHalf(pair, JS_KEY_SETTER);
    return setter && setter->Kind() != VALUE_UNSET && setter->Kind() != VALUE_UNDEFINED &&
           !(setter->Kind() == VALUE_OBJECT && !setter->pObj);
}

int32_t DefineThroughHook(ZKObjectBase* o, const RValue* d, const char* name, bool throwFlag) {
    return JS_DefineOwnProperty(o, name, d, throwFlag);
}

// Whether a write to an own writable data property of the object needs no
// more than the property's cell: an object that the default hooks read and
// define, not an Array or Arguments object (whose index names reach the
// element store). For such a property the write test passes and the
// definition, given the value with the property's own attributes, always
// writes: nothing else can differ.
inline bool WritesThroughCells(ZKObjectBase* o) {
    if (!o || (!o->m_Slots && !o->m_VarMap)) return false;
    // An object the runtime made holds its own hooks; others find theirs up
    // the prototype chain.
    const void* read = o->m_GetOwnPropertyHook;
    const void* define = o->m_DefineOwnPropertyHook;
    if (!read) read = reinterpret_cast<const void*>(JS_FindGetOwnPropertyHook(o));
    if (!define) define = reinterpret_cast<const void*>(JS_FindDefineOwnPropertyHook(o));
    if (read != reinterpret_cast<const void*>(&JS_DefaultGetOwnProperty) ||
        define != reinterpret_cast<const void*>(&JS_DefaultDefineOwnProperty))
        return false;
    return !HasClass(o, "Array") && !HasClass(o, "Arguments");
}

inline bool IsAccessorPair(const RValue* v) {
    return v->Kind() == VALUE_OBJECT && v->pObj && v->pObj->m_ObjectKind == OBJECT_KIND_ACCESSOR;
}

// The cell of an own writable data property at the slot of such an object;
// null when the write needs the whole algorithm (a property that is absent,
// undefined, read-only or an accessor).
inline RValue* WritableCellAt(ZKObjectBase* o, int32_t slot) {
    if (slot < 0) return nullptr;
    RValue* cell = nullptr;
    if (o->m_Slots && slot < o->m_SlotCount) {
        cell = &o->m_Slots[slot];
    } else if (o->m_VarMap) {
        RValue** found = o->m_VarMap->Find(slot);
        cell = found ? *found : nullptr;
    }
    if (!cell || cell->Kind() == VALUE_UNSET || cell->Kind() == VALUE_UNDEFINED) return nullptr;
    if (!(cell->flags & JS_ATTR_WRITABLE) || IsAccessorPair(cell)) return nullptr;
    return cell;
}

// A value the cells can take as it is: not unset, not an accessor pair.
inline bool PlainValue(const RValue* value) {
    return value->Kind() != VALUE_UNSET && !IsAccessorPair(value);
}

// The write to such a cell: the value with the property's own attributes.
inline void WriteCell(ZKObjectBase* o, RValue* cell, const RValue* value) {
    GCContext_Push(o);
    const uint32_t attributes = cell->flags;
    const RValueBits bits = RValue::TakeCopy(*value);
    cell->ReleaseAndClear();
    cell->PlaceCopy(bits);
    cell->flags = attributes;
    GCContext_Pop();
}

}  // namespace

int32_t JS_Get(ZKObjectBase* object, RValue* out, const char* name) {
    RValue found;
    JS_GetProperty(object, &found, name);
    if (JS_IsAccessorDescriptor(&found)) {
        const RValue pair = found;
        found.SetCleared();
        const RValue* getter = JS_AccessorHalf(&pair, JS_KEY_GETTER);
        out->ReleaseAndClear();
        if (getter->Kind() != VALUE_UNDEFINED && getter->Kind() != VALUE_UNSET) {
            return JS_CallGetter(object, out, &pair);
        }
        return JS_OK;
    }
    // The lookup's copy is bitwise: take proper references for out.
    const RValueBits bits = RValue::TakeCopy(found);
    found.SetCleared();
    out->ReleaseAndClear();
    out->PlaceCopy(bits);
    return JS_OK;
}

bool JS_CanPut(ZKObjectBase* o, const char* name) {
    RValue own;
    JS_GetOwnPropertyViaHook(o, &own, name);
    bool answer;
    if (own.Kind() != VALUE_UNSET && own.Kind() != VALUE_UNDEFINED) {
        answer = JS_IsAccessorDescriptor(&own) ? HasSetter(&own) : (own.flags & JS_ATTR_WRITABLE) != 0;
        own.SetCleared();
        return answer;
    }
    own.SetCleared();
    if (!o->m_Prototype) return o->IsExtensible();
    RValue inherited;
    JS_GetProperty(o, &inherited, name);
    if (inherited.Kind() == VALUE_UNSET || inherited.Kind() == VALUE_UNDEFINED) {
        answer = o->IsExtensible();
    } else if (JS_IsAccessorDescriptor(&inherited)) {
        answer = HasSetter(&inherited);
    } else {
        answer = (inherited.flags & JS_ATTR_WRITABLE) != 0;
    }
    inherited.SetCleared();
    return answer;
}

int32_t JS_Put(ZKObjectBase* o, const RValue* value, const char* name, bool throwFlag) {
    // An own writable data property is written in one lookup of its name.
    if (PlainValue(value) && WritesThroughCells(o)) {
        if (RValue* cell = WritableCellAt(o, FindVariableSlot(o, name))) {
            WriteCell(o, cell, value);
            return 1;
        }
    }
    if (!JS_CanPut(o, name)) {
        if (!throwFlag) return 0;
        JS_ThrowTypeError("NoMessage");
        return JS_FAILED;
    }
    RValue own;
    JS_GetOwnPropertyViaHook(o, &own, name);
    if (own.Kind() == VALUE_UNSET || JS_IsAccessorDescriptor(&own)) {
        own.SetCleared();
        RValue found;
        JS_GetProperty(o, &found, name);
        if (JS_IsAccessorDescriptor(&found)) {
            RValue pair = found;
            found.SetCleared();
            return JS_CallSetter(o, value, &pair);
        }
        found.SetCleared();
        RValue d = *value;
        d.flags = JS_ATTR_ALL;
        return DefineThroughHook(o, &d, name, throwFlag);
    }
    RValue d = *value;
    d.flags = own.flags;
    own.SetCleared();
    if (HasClass(o, "Array")) {
        JS_ArrayPutByName(o, &d, name);
        return 0;
    }
    if (HasClass(o, "Arguments")) return JS_ArgumentsPutByName(o, &d, name);
    return DefineThroughHook(o, &d, name, throwFlag);
}

int32_t JS_GetKnown(ZKObjectBase* o, RValue* out, JSNameSlot* name) {
    if (o && JS_NameSlotsServe(o) && o->m_VarMap && JS_FindGetOwnPropertyHook(o) == &JS_DefaultGetOwnProperty) {
        const int32_t slot = JS_FoundNameSlot(name, o);
        RValue** found = slot >= 0 ? o->m_VarMap->Find(slot) : nullptr;
        const RValue* cell = found ? *found : nullptr;
        if (cell && cell->Kind() != VALUE_UNSET && !JS_IsAccessorDescriptor(cell)) {
            const RValueBits bits = RValue::TakeCopy(*cell);
            out->ReleaseAndClear();
            out->PlaceCopy(bits);
            return JS_OK;
        }
    }
    return JS_Get(o, out, name->name);
}

int32_t JS_PutKnown(ZKObjectBase* o, const RValue* value, JSNameSlot* name, bool throwFlag) {
    if (PlainValue(value) && o && JS_NameSlotsServe(o) && WritesThroughCells(o)) {
        if (RValue* cell = WritableCellAt(o, JS_FoundNameSlot(name, o))) {
            WriteCell(o, cell, value);
            return 1;
        }
    }
    return JS_Put(o, value, name->name, throwFlag);
}

void JS_ArrayPutByName(ZKObjectBase* a, const RValue* d, const char* name) {
    int64_t index = 0;
    if (JS_IsIndexName(name, &index) && HasClass(a, "Array") && index <= JS_MAX_ELEMENT_INDEX) {
        if (ZKObjectBase* store = JS_ElementStore(a)) {
            JS_ArraySetElement(store, static_cast<uint32_t>(index), d);
            return;
        }
    }
    DefineThroughHook(a, d, name, false);
}

int32_t JS_ArgumentsPutByName(ZKObjectBase* a, const RValue* d, const char* name) {
    int64_t index = 0;
    ZKObjectBase* store = JS_ElementStore(a);
    if (!JS_IsIndexName(name, &index) || !store || index >= JS_StoreLength(store)) {
        // Beyond the cells the Arguments object was made with, an index is
        // an ordinary property.
        return DefineThroughHook(a, d, name, false);
    }
    GCContext_Push(store);
    RValue* cell = JS_StoreCell(store, static_cast<uint32_t>(index));
    if (cell) {
        const RValueBits bits = RValue::TakeCopy(*d);
        cell->ReleaseAndClear();
        cell->PlaceCopy(bits);
    }
    GCContext_Pop();
    return 1;
}
