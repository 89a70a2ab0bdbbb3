// Reads and writes of script code.
#include "engine/objrt/js_property.h"

#include <cstring>

#include "engine/objrt/js_array.h"
#include "engine/objrt/js_call.h"
#include "engine/objrt/js_element_store.h"
#include "engine/objrt/js_error.h"
#include "engine/objrt/js_object.h"
#include "engine/objrt/js_runtime.h"
#include "engine/runtime/gc_context.h"
#include "engine/runtime/object_base.h"
#include "engine/script/variable_names.h"

namespace {

bool HasClass(const ZKObjectBase* o, const char* cls) {
    return o->m_ClassName && std::strcmp(o->m_ClassName, cls) == 0;
}

bool HasSetter(const RValue* pair) {
    const RValue* setter = JS_AccessorHalf(pair, JS_KEY_SETTER);
    return setter && setter->Kind() != VALUE_UNSET && setter->Kind() != VALUE_UNDEFINED &&
           !(setter->Kind() == VALUE_OBJECT && !setter->pObj);
}

int32_t DefineThroughHook(ZKObjectBase* o, const RValue* d, const char* name, bool throwFlag) {
    return JS_DefineOwnProperty(o, name, d, throwFlag);
}

// The cell of an own writable data property of an object that the default
// hooks read and define, found with one lookup of the name; null when the
// write needs the whole algorithm (other hooks, an Array or Arguments
// object, a property that is absent, undefined, read-only or an accessor).
// For such a property the write test passes and the definition, given the
// value with the property's own attributes, always writes: nothing else
// can differ.
RValue* OwnWritableCell(ZKObjectBase* o, const char* name) {
    if (!o || (!o->m_Slots && !o->m_VarMap)) return nullptr;
    if (JS_FindGetOwnPropertyHook(o) != &JS_DefaultGetOwnProperty ||
        JS_FindDefineOwnPropertyHook(o) != &JS_DefaultDefineOwnProperty)
        return nullptr;
    if (HasClass(o, "Array") || HasClass(o, "Arguments")) return nullptr;
    const int32_t slot = FindVariableSlot(o, name);
    if (slot < 0) return nullptr;
    RValue* cell = nullptr;
    if (o->m_Slots && slot < o->m_SlotCount) {
        cell = &o->m_Slots[slot];
    } else if (o->m_VarMap) {
        RValue** found = o->m_VarMap->Find(slot);
        cell = found ? *found : nullptr;
    }
    if (!cell || cell->Kind() == VALUE_UNSET || cell->Kind() == VALUE_UNDEFINED) return nullptr;
    if (!(cell->flags & JS_ATTR_WRITABLE) || JS_IsAccessorDescriptor(cell)) return nullptr;
    return cell;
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
    if (value->Kind() != VALUE_UNSET && !JS_IsAccessorDescriptor(value)) {
        if (RValue* cell = OwnWritableCell(o, name)) {
            GCContext_Push(o);
            const uint32_t attributes = cell->flags;
            const RValueBits bits = RValue::TakeCopy(*value);
            cell->ReleaseAndClear();
            cell->PlaceCopy(bits);
            cell->flags = attributes;
            GCContext_Pop();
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
