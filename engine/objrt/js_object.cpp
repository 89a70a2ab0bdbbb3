// Objects, internal cells, the default property hooks and the chain lookups.
#include "engine/objrt/js_object.h"

#include <cstring>

#include "engine/objrt/js_array.h"
#include "engine/objrt/js_element_store.h"
#include "engine/objrt/js_error.h"
#include "engine/runtime/gc_context.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/string_values.h"
#include "engine/script/global_object.h"
#include "engine/script/variable_names.h"

namespace {

// Bounds every prototype walk: a chain made circular by a damaged program
// must not hang the runner.
constexpr int kMaxChainDepth = 4096;

// The cell of a key without making one: the slot array first (game
// instances keep their variables there), then the variable map.
RValue* FindCell(ZKObjectBase* object, int32_t key) {
    if (!object) return nullptr;
    if (object->m_Slots && key >= 0 && key < object->m_SlotCount) return &object->m_Slots[key];
    if (!object->m_VarMap) return nullptr;
    RValue** cell = object->m_VarMap->Find(key);
    return cell ? *cell : nullptr;
}

// A cell's record, bitwise, into a hook's out; nothing for no cell.
void PeekCell(const RValue* cell, RValue* out) {
    if (!cell) return;
    out->v64 = cell->v64;
    out->flags = cell->flags;
    out->kind = cell->kind;
}

// What JS_GetProperty has before it has looked the name up.
constexpr int32_t kNotLookedUp = -2;

// Whether the object keeps a name under the slot every plain object
// without a slot array keeps it under (instances, the global object and
// objects with a slot array keep theirs by other rules).
bool SharesPlainSlots(const ZKObjectBase* o) {
    return o->m_ObjectKind == OBJECT_KIND_PLAIN && !o->m_Slots && o != g_pGlobal;
}

ZKObjectBase* ObjectIn(const RValue* cell) {
    if (!cell || cell->Kind() != VALUE_OBJECT) return nullptr;
    return cell->pObj;
}

template <typename Hook>
Hook FindHook(ZKObjectBase* object, void* ZKObjectBase::*field) {
    int depth = 0;
    for (ZKObjectBase* o = object; o && depth < kMaxChainDepth; o = o->m_Prototype, ++depth) {
        if (o->*field) return reinterpret_cast<Hook>(o->*field);
    }
    return nullptr;
}

void SetUnset(RValue* out) {
    out->v64 = 0;
    out->flags = 0;
    out->kind = VALUE_UNSET;
}

// Equal values for the define algorithm's "already has it" tests.
bool SameDefineValue(const RValue* a, const RValue* b) {
    switch (a->Kind()) {
        case VALUE_REAL:
        case VALUE_BOOL:
            return a->val == b->val;
        case VALUE_INT32:
            return a->v32 == b->v32;
        case VALUE_INT64:
            return a->v64 == b->v64;
        case VALUE_STRING:
            return std::strcmp(a->pString ? a->pString->Text() : "",
                               b->pString ? b->pString->Text() : "") == 0;
        case VALUE_UNDEFINED:
        case VALUE_NULL:
            return true;
        case VALUE_OBJECT:
            return a->pObj == b->pObj;
        default:
            return false;
    }
}

// Writes the descriptor's value with the attributes into the named property.
int32_t WriteProperty(ZKObjectBase* o, const char* name, const RValue* d, uint32_t attributes) {
    const int32_t slot = FindVariableSlot(o, name);
    if (slot < 0) {
        o->AddValue(name, d, attributes);
        return 1;
    }
    RValue* cell = o->LocateSlot(slot);
    if (!cell) return 1;
    const RValueBits bits = RValue::TakeCopy(*d);
    cell->ReleaseAndClear();
    cell->PlaceCopy(bits);
    cell->flags = attributes;
    return 1;
}

}  // namespace

ZKObjectBase* JS_NewObject() {
    RValue v;
    MakeObjectValue(&v);
    ZKObjectBase* o = v.pObj;
    o->m_Prototype = JSRuntime.objectPrototype;
    o->m_ClassName = "Object";
    o->m_Flags |= OBJECT_FLAG_EXTENSIBLE;
    JS_SetDefaultHooks(o);
    return o;
}

void JS_SetDefaultHooks(ZKObjectBase* o) {
    o->m_GetOwnPropertyHook = reinterpret_cast<void*>(&JS_DefaultGetOwnProperty);
    o->m_DeletePropertyHook = reinterpret_cast<void*>(&JS_DefaultDelete);
    o->m_DefineOwnPropertyHook = reinterpret_cast<void*>(&JS_DefaultDefineOwnProperty);
}

void JS_SetObjectValue(RValue* out, ZKObjectBase* object) {
    out->ReleaseAndClear();
    out->pObj = object;
    out->kind = VALUE_OBJECT;
    if (object) GC_RecordReference(GCContext_Top(), object);
}

ZKObjectBase* JS_NewAccessorPair(ZKObjectBase* getter, ZKObjectBase* setter) {
    ZKObjectBase* pair = ZKObjectBase::Alloc(2, VALUE_UNSET, false);
    pair->m_ObjectKind = OBJECT_KIND_ACCESSOR;
    GCContext_Push(pair);
    JS_SetObjectValue(pair->FindOrAllocVar(JS_KEY_GETTER), getter);
    JS_SetObjectValue(pair->FindOrAllocVar(JS_KEY_SETTER), setter);
    GCContext_Pop();
    return pair;
}

bool JS_IsAccessorDescriptor(const RValue* value) {
    return value && value->Kind() == VALUE_OBJECT && value->pObj &&
           value->pObj->m_ObjectKind == OBJECT_KIND_ACCESSOR;
}

bool JS_IsDataDescriptor(const RValue* value) {
    return value && value->Kind() != VALUE_UNSET && !JS_IsAccessorDescriptor(value);
}

bool JS_IsGenericDescriptor(const RValue* value) {
    return value && value->Kind() == VALUE_UNSET;
}

RValue* JS_AccessorHalf(const RValue* accessor, int32_t key) {
    if (!JS_IsAccessorDescriptor(accessor)) return nullptr;
    return accessor->pObj->FindOrAllocVar(key);
}

RValue* JS_PrototypeSlot(ZKObjectBase* object) {
    if (!object) return nullptr;
    RValue* cell = object->FindOrAllocVar(JS_KEY_PROTOTYPE_SLOT);
    if (cell->Kind() == VALUE_UNSET) JS_ArrayFillHolder(object, cell);
    return cell;
}

RValue* JS_ElementSlot(ZKObjectBase* object) {
    return object ? object->FindOrAllocVar(JS_KEY_ELEMENT_SLOT) : nullptr;
}

ZKObjectBase* JS_PrototypeSlotObject(ZKObjectBase* object) {
    RValue* cell = FindCell(object, JS_KEY_PROTOTYPE_SLOT);
    if (cell && cell->Kind() == VALUE_UNSET) JS_ArrayFillHolder(object, cell);
    return ObjectIn(cell);
}

ZKObjectBase* JS_ElementStore(ZKObjectBase* object) {
    return ObjectIn(FindCell(object, JS_KEY_ELEMENT_SLOT));
}

JSGetOwnPropertyHook JS_FindGetOwnPropertyHook(ZKObjectBase* object) {
    return FindHook<JSGetOwnPropertyHook>(object, &ZKObjectBase::m_GetOwnPropertyHook);
}
JSDeleteHook JS_FindDeleteHook(ZKObjectBase* object) {
    return FindHook<JSDeleteHook>(object, &ZKObjectBase::m_DeletePropertyHook);
}
JSDefineOwnPropertyHook JS_FindDefineOwnPropertyHook(ZKObjectBase* object) {
    return FindHook<JSDefineOwnPropertyHook>(object, &ZKObjectBase::m_DefineOwnPropertyHook);
}

void JS_GetOwnPropertyViaHook(ZKObjectBase* object, RValue* out, const char* name) {
    SetUnset(out);
    // Objects made outside the runtime (game instances among them) are read
    // like ordinary objects, as JS_GetProperty reads them.
    JSGetOwnPropertyHook hook = JS_FindGetOwnPropertyHook(object);
    (hook ? hook : JS_DefaultGetOwnProperty)(object, out, name);
}

void JS_GetProperty(ZKObjectBase* object, RValue* out, const char* name) {
    SetUnset(out);
    // A name has one slot in every plain object without a slot array (the
    // runtime's objects and prototypes, but the global object): the default
    // hook's lookup by name is made once for all of them on the chain.
    int32_t plainSlot = kNotLookedUp;
    int indexName = -1;  // 1 when the name is an index name, -1 before it is known
    int64_t index = 0;
    int depth = 0;
    for (ZKObjectBase* o = object; o && depth < kMaxChainDepth; o = o->m_Prototype, ++depth) {
        // Objects made outside the runtime have no hooks anywhere on their
        // chain: they are read like ordinary objects.
        JSGetOwnPropertyHook hook = JS_FindGetOwnPropertyHook(o);
        if (!hook) hook = JS_DefaultGetOwnProperty;
        // An Array's hook reads a name that is no index as the default hook
        // does, so such a name is looked up once for Arrays too.
        if (hook == JS_ArrayGetOwnProperty && SharesPlainSlots(o)) {
            if (indexName < 0) indexName = name && !JS_IsIndexName(name, &index) ? 0 : 1;
            if (indexName == 0) hook = JS_DefaultGetOwnProperty;
        }
        if (hook == JS_DefaultGetOwnProperty && SharesPlainSlots(o)) {
            if (!o->m_VarMap) continue;
            if (plainSlot == kNotLookedUp) plainSlot = name ? FindVariableSlot(o, name) : -1;
            // A name without a slot is no plain object's property; an object
            // further up with a hook of its own may still answer it.
            if (plainSlot < 0) continue;
            PeekCell(FindCell(o, plainSlot), out);
        } else {
            hook(o, out, name);
        }
        if (out->Kind() != VALUE_UNSET) return;
    }
    SetUnset(out);
}

bool JS_HasProperty(ZKObjectBase* object, const char* name) {
    RValue found;
    JS_GetProperty(object, &found, name);
    const bool has = found.Kind() != VALUE_UNSET;
    found.SetCleared();  // a bitwise copy owns nothing
    return has;
}

int32_t JS_DefineOwnProperty(ZKObjectBase* object, const char* name, const RValue* descriptor,
                             bool throwFlag) {
    JSDefineOwnPropertyHook hook = JS_FindDefineOwnPropertyHook(object);
    if (!hook) hook = JS_DefaultDefineOwnProperty;
    return hook(object, name, descriptor, throwFlag);
}

bool JS_DeleteProperty(ZKObjectBase* object, const char* name, bool strict) {
    JSDeleteHook hook = JS_FindDeleteHook(object);
    if (!hook) hook = JS_DefaultDelete;
    RValue out;
    hook(object, &out, name, strict);
    return out.Kind() == VALUE_BOOL && out.val != 0.0;
}

void JS_DefaultGetOwnProperty(ZKObjectBase* object, RValue* out, const char* name) {
    SetUnset(out);
    if (!object || (!object->m_VarMap && !object->m_Slots)) return;
    // A name that has no slot yet cannot name a property of any object, so
    // the lookup does not enter it in the name table: reading many distinct
    // absent names must not grow the table.
    const int32_t slot = FindVariableSlot(object, name);
    if (slot < 0) return;
    PeekCell(FindCell(object, slot), out);
}

void JS_DefaultDelete(ZKObjectBase* object, RValue* out, const char* name, bool strict) {
    out->ReleaseAndClear();
    out->kind = VALUE_BOOL;
    out->val = 1.0;
    int64_t index = 0;
    const char* cls = object->m_ClassName ? object->m_ClassName : "";
    if (name && *name && JS_IsIndexName(name, &index) && index <= JS_MAX_ELEMENT_INDEX &&
        (std::strcmp(cls, "Array") == 0 || std::strcmp(cls, "Arguments") == 0)) {
        ZKObjectBase* store = JS_ElementStore(object);
        const uint32_t length = store ? static_cast<uint32_t>(store->m_SlotCount) : 0;
        if (index >= static_cast<int64_t>(length) || !store) {
            out->val = 0.0;
            return;
        }
        RValue undefined;
        JS_StoreWrite(store, static_cast<uint32_t>(index), &undefined, 0);
        return;
    }
    const int32_t slot = FindVariableSlot(object, name);
    if (slot < 0) return;
    RValue* cell = FindCell(object, slot);
    if (!cell || cell->Kind() == VALUE_UNSET) return;
    if (!(cell->flags & JS_ATTR_CONFIGURABLE)) {
        if (strict) JS_ThrowTypeError("Trying to delete a non-configurable variable in a strict mode script.");
        out->val = 0.0;
        return;
    }
    cell->ReleaseAndClear();
    cell->kind = VALUE_UNSET;
}

int32_t JS_DefaultDefineOwnProperty(ZKObjectBase* o, const char* name, const RValue* d,
                                    bool throwFlag) {
    const int32_t reject = throwFlag ? 2 : 0;
    GCContext_Push(o);
    RValue current;
    JS_GetOwnPropertyViaHook(o, &current, name);
    int32_t result = 1;
    uint32_t attributes = d->flags;
    if (current.Kind() == VALUE_UNSET || current.Kind() == VALUE_UNDEFINED) {
        // An absent property, or one whose value is undefined, is (re)defined
        // freely whatever its attributes.
        if (!o->IsExtensible()) {
            result = reject;
        } else {
            const int32_t slot = GetOrAddVariableSlot(o, name);
            if (RValue* cell = slot >= 0 ? o->LocateSlot(slot) : nullptr) {
                const RValueBits bits = RValue::TakeCopy(*d);
                cell->ReleaseAndClear();
                cell->PlaceCopy(bits);
                cell->flags = d->flags;
            }
        }
        current.SetCleared();
        GCContext_Pop();
        return result;
    }
    const uint32_t cflags = current.flags;
    bool write = true;
    if (d->Kind() == VALUE_UNSET) {
        write = false;
    } else if (d->Kind() == current.Kind() && SameDefineValue(d, &current) && d->flags == cflags) {
        write = false;
    } else if (!(cflags & JS_ATTR_CONFIGURABLE) &&
               ((d->flags & JS_ATTR_CONFIGURABLE) ||
                ((d->flags & JS_ATTR_ENUMERABLE) && !(cflags & JS_ATTR_ENUMERABLE)))) {
        result = reject;
        write = false;
    } else if (JS_IsAccessorDescriptor(d)) {
        attributes = d->flags;
    } else if (JS_IsAccessorDescriptor(&current)) {
        if (!(cflags & JS_ATTR_CONFIGURABLE)) {
            result = reject;
            write = false;
        } else {
            attributes = d->flags & (cflags | ~3u);
        }
    } else if (!(cflags & (JS_ATTR_CONFIGURABLE | JS_ATTR_WRITABLE))) {
        const uint32_t k = current.Kind();
        const bool comparable = k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64 ||
                                k == VALUE_STRING || k == VALUE_UNDEFINED || k == VALUE_NULL ||
                                k == VALUE_BOOL || k == VALUE_OBJECT;
        if ((d->flags & JS_ATTR_WRITABLE) || d->Kind() != k || !comparable ||
            !SameDefineValue(d, &current)) {
            result = reject;
            write = false;
        }
    }
    current.SetCleared();
    if (write) result = WriteProperty(o, name, d, attributes);
    GCContext_Pop();
    return result;
}

bool JS_SameValue(const RValue* a, const RValue* b) {
    if (a->Kind() != b->Kind()) return false;
    switch (a->Kind()) {
        case VALUE_REAL:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_STRING:
        case VALUE_UNDEFINED:
        case VALUE_NULL:
        case VALUE_OBJECT:
            return SameDefineValue(a, b);
        default:
            return false;
    }
}

bool JS_IsIndexName(const char* name, int64_t* index) {
    int64_t value = 0;
    for (const char* p = name ? name : ""; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        // Saturates well above every valid index: "00000000000000000000001"
        // is still 1, a hundred nines is simply too large.
        if (value < (int64_t{1} << 40)) value = value * 10 + (*p - '0');
    }
    if (index) *index = value;
    return true;
}
