// Array objects over element stores.
#include "engine/objrt/js_array.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/objrt/js_call.h"
#include "engine/objrt/js_convert.h"
#include "engine/objrt/js_error.h"
#include "engine/objrt/js_name_slots.h"
#include "engine/objrt/js_object.h"
#include "engine/objrt/js_runtime.h"
#include "engine/runtime/gc_context.h"

namespace {


// Builds script arrays and routes element reads, writes and length changes to a separate element
// store. JS_NewArray makes the object, which counts as an array by its class name, installs the
// property hooks and the length accessor, and puts the store in its element slot; the constructor
// and the literal then write straight to the store. The hooks turn index names into store
// positions and leave other names to the default property code. Values read through PeekInto are
// bitwise copies that hold no reference of their own, so they must not be released.
bool IsArray(const ZKObjectBase* o) {
    return o && o->m_ClassName && std::strcmp(o->m_ClassName, "Array") == 0;
}

ZKObjectBase* Self(CInstance* self) {
    return reinterpret_cast<ZKObjectBase*>(self);
}

// A bitwise copy of a record into a hook's out (hooks hand out bitwise copies).
void PeekInto(RValue* out, const RValue* record) {
    out->v64 = record->v64;
    out->flags = record->flags;
    out->kind = record->kind;
}

void SetUnset(RValue* out) {
    out->v64 = 0;
    out->flags = 0;
    out->kind = VALUE_UNSET;
}

// The store's element read for the hooks: undefined at or past the length,
// else the record (unset for a hole), bitwise.
void PeekElement(ZKObjectBase* store, uint32_t index, RValue* out) {
    // With length 3 and only element 0 present, index 1 gives unset and index 3 gives undefined.
    if (index >= JS_StoreLength(store)) {
        out->v64 = 0;
        out->flags = 0;
        out->kind = VALUE_UNDEFINED;
        return;
    }
    const RValue* cell = JS_StoreCell(store, index);
    if (cell) {
        PeekInto(out, cell);
    } else {
        SetUnset(out);
    }
}

ZKObjectBase* ArrayStore(ZKObjectBase* o) {
    return IsArray(o) ? JS_ElementStore(o) : nullptr;
}

// Every new Array writes these two names.
JSNameSlot g_length{"length"};
JSNameSlot g_constructor{"constructor"};

RValue ObjectValue(ZKObjectBase* o) {
    RValue v;
    v.pObj = o;
    v.kind = VALUE_OBJECT;
    return v;
}

}  // namespace

// The array goes to result, while the return value is its store, which callers fill before they
// set the length.
ZKObjectBase* JS_NewArray(RValue* result, uint32_t capacity) {
    ZKObjectBase* a = JS_NewObject();
    JS_SetObjectValue(result, a);
    a->m_Prototype = JSRuntime.arrayPrototype;
    a->m_ClassName = "Array";
    // Hooks are kept as void pointers, so the compiler does not check their signatures; a change
    // to one must be matched wherever hooks are called.
    a->m_GetOwnPropertyHook = reinterpret_cast<void*>(&JS_ArrayGetOwnProperty);
    a->m_DefineOwnPropertyHook = reinterpret_cast<void*>(&JS_ArrayDefineOwnProperty);
    // Paired with the pop at the end; a return added in between would leave the array on the
    // context stack.
    GCContext_Push(a);
    // Made with the first array and shared by later ones: the accessor finds the right store
    // through self when it is called.
    if (!JSRuntime.arrayLength) JSRuntime.arrayLength = JS_CreateNativeAccessor(JS_ArrayLengthGetter, JS_ArrayLengthSetter);
    const RValue length = ObjectValue(JSRuntime.arrayLength);
    // Enumerable is left out of the attributes, so length does not show up when a script
    // enumerates the array.
    JS_AddOwnBySlot(a, &g_length, &length, JS_ATTR_CONFIGURABLE | JS_ATTR_WRITABLE);
    // The holder comes when the slot is first read (JS_ArrayFillHolder); the
    // cell is made now, unset, so that the map places every entry where it
    // did when the holder came with the Array.
    a->FindOrAllocVar(JS_KEY_PROTOTYPE_SLOT);
    ZKObjectBase* store = JS_NewElementStore(capacity, VALUE_UNSET);
    JS_SetObjectValue(JS_ElementSlot(a), store);
    GCContext_Pop();
    return store;
}

void JS_ArrayFillHolder(ZKObjectBase* a, RValue* cell) {
    // Only an unset cell is filled, so a second read keeps the same holder and a value already put
    // there is not replaced.
    if (!IsArray(a) || cell->Kind() != VALUE_UNSET) return;
    GCContext_Push(a);
    ZKObjectBase* holder = ZKObjectBase::Alloc(Object_NewSlotCount(), VALUE_UNSET, false);
    holder->m_Prototype = JSRuntime.objectPrototype;
    JS_SetDefaultHooks(holder);
    // The Array keeps the holder alive from here on, so it is placed
    // before the holder is given anything.
    const uint32_t flags = cell->flags;
    JS_SetObjectValue(cell, holder);
    // The saved flags go back so that placing the holder does not alter the slot's attributes.
    cell->flags = flags;
    const RValue array = ObjectValue(a);
    // The holder's constructor is the array itself, so the two refer to each other.
    JS_AddOwnBySlot(holder, &g_constructor, &array, JS_ATTR_CONFIGURABLE | JS_ATTR_WRITABLE);
    GCContext_Pop();
}

// False means that the container is no object or that a plain object has no such own property, and
// out is then untouched. For an array the answer is true even when nothing is found; out is then
// just cleared.
bool JS_ArrayGetElement(const RValue* container, const RValue* key, RValue* out) {
    if (container->Kind() != VALUE_OBJECT || !container->pObj) return false;
    ZKObjectBase* o = container->pObj;
    if (!IsArray(o)) {
        // A plain object is searched by the key's text, so the number 5 looks for "5", among its
        // own properties only.
        RValue text;
        if (JS_ToString(&text, key) != JS_OK || text.Kind() != VALUE_STRING) return false;
        RValue found;
        JS_DefaultGetOwnProperty(o, &found, text.pString->Text());
        if (found.Kind() == VALUE_UNSET) return false;
        *out = found;
        // The lookup gave a bitwise copy, so it is cleared without a release; releasing it would
        // drop a reference that was never taken.
        found.SetCleared();
        return true;
    }
    ZKObjectBase* store = JS_ElementStore(o);
    out->ReleaseAndClear();
    if (!store || key->Kind() == VALUE_UNDEFINED) return true;
    int64_t index = 0;
    if (key->Kind() == VALUE_INT32) index = key->v32;
    else if (key->Kind() == VALUE_INT64) index = key->v64;
    else if (key->Kind() == VALUE_REAL || key->Kind() == VALUE_BOOL) {
        // NaN and huge values are turned away before the cast, which is undefined for a double
        // outside the int64 range. Fractions are cut toward zero: 2.7 reads element 2.
        if (std::isnan(key->val) || std::fabs(key->val) >= 4294967296.0) return true;
        index = static_cast<int64_t>(key->val);
    }
    if (index < 0 || index >= JS_StoreLength(store)) return true;
    RValue peek;
    PeekElement(store, static_cast<uint32_t>(index), &peek);
    *out = peek;  // a proper copy of the record
    peek.SetCleared();
    return true;
}

void JS_ArrayGetOwnProperty(ZKObjectBase* o, RValue* out, const char* name) {
    // Unset stands for "no such property" unless a branch below finds one.
    SetUnset(out);
    int64_t index = 0;
    if (JS_IsIndexName(name, &index)) {
        if (!IsArray(o)) {
            JS_DefaultGetOwnProperty(o, out, name);
            return;
        }
        // Every element index reads the store, so a name past the length
        // reads undefined rather than going on up the prototype chain; a
        // larger value names an ordinary property.
        if (index > JS_MAX_ELEMENT_INDEX) {
            JS_DefaultGetOwnProperty(o, out, name);
            return;
        }
        ZKObjectBase* store = JS_ElementStore(o);
        if (!store) {
            out->kind = VALUE_UNDEFINED;
            return;
        }
        // A hole comes back unset, so it counts as absent.
        PeekElement(store, static_cast<uint32_t>(index), out);
        return;
    }
    JS_DefaultGetOwnProperty(o, out, name);
}

int32_t JS_ArrayDefineOwnProperty(ZKObjectBase* o, const char* name, const RValue* value, bool throwFlag) {
    int64_t index = 0;
    if (!JS_IsIndexName(name, &index)) return JS_DefaultDefineOwnProperty(o, name, value, throwFlag);
    // The store is null for an object that is not an array, and the write then becomes an ordinary
    // property.
    ZKObjectBase* store = ArrayStore(o);
    if (store && index <= JS_MAX_ELEMENT_INDEX) {
        JS_ArraySetElement(store, static_cast<uint32_t>(index), value);
    } else {
        JS_DefaultDefineOwnProperty(o, name, value, throwFlag);
    }
    return 1;
}

void JS_ArgumentsGetOwnProperty(ZKObjectBase* o, RValue* out, const char* name) {
    GCContext_Push(nullptr);
    int64_t index = 0;
    ZKObjectBase* store = JS_ElementStore(o);
    // The class name is not checked here: having an element store is enough. Unlike in the array
    // hook, an index past the length or a hole falls through to the default lookup.
    if (store && JS_IsIndexName(name, &index) && index < JS_StoreLength(store)) {
        if (const RValue* cell = JS_StoreCell(store, static_cast<uint32_t>(index))) {
            PeekInto(out, cell);
            GCContext_Pop();
            return;
        }
    }
    JS_DefaultGetOwnProperty(o, out, name);
    GCContext_Pop();
}

void JS_ArrayLengthGetter(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    ZKObjectBase* store = ArrayStore(Self(self));
    result.ReleaseAndClear();
    result.kind = VALUE_REAL;
    // A double holds every uint32_t exactly, so even length 4294967295 is reported without
    // rounding.
    result.val = store ? static_cast<double>(JS_StoreLength(store)) : 0.0;
}

void JS_ArrayLengthSetter(RValue& /*result*/, CInstance* self, CInstance*, int argc, RValue* args) {
    ZKObjectBase* store = ArrayStore(Self(self));
    if (!store) return;
    RValue n;
    n.kind = VALUE_REAL;
    // When the conversion fails, the array keeps its length and elements.
    if (argc > 0 && JS_ToUint32(&n, &args[0]) != JS_OK) return;
    JS_StoreResize(store, argc > 0 ? static_cast<uint32_t>(n.val) : 0u);
}

void JS_ArrayConstructor(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // A single number is a length and any other single argument is an element: 3 gives length 3
    // with no elements, while "3" gives one element.
    if (argc == 1) {
        const RValue& a = args[0];
        double n = -1.0;
        bool numeric = true;
        if (a.Kind() == VALUE_REAL) n = a.val;
        else if (a.Kind() == VALUE_INT32) n = a.v32;
        else if (a.Kind() == VALUE_INT64) n = static_cast<double>(a.v64);
        else numeric = false;
        if (numeric) {
            // The range test is negated so that NaN, which fails both comparisons, is refused too.
            // 3 passes; -1, 3.5 and 4294967296 throw before any array is made.
            if (!(n >= 0.0 && n <= 4294967295.0) || n != std::floor(n)) {
                JS_ThrowRangeError("NoMessage");
                return;
            }
            // The length alone: no record is made for an absent element.
            ZKObjectBase* store = JS_NewArray(&result, 0);
            JS_StoreSetRawLength(store, static_cast<uint32_t>(n));
            return;
        }
    }
    ZKObjectBase* store = JS_NewArray(&result, static_cast<uint32_t>(argc));
    for (int i = 0; i < argc; ++i) {
        if (!JS_StoreWrite(store, static_cast<uint32_t>(i), &args[i], 6u)) return;
    }
    JS_StoreSetRawLength(store, static_cast<uint32_t>(argc));
}

void JS_NewArrayLiteral(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const uint32_t count = static_cast<uint32_t>(argc > 0 ? argc : 0);
    // Small literals get room for 8 elements: 3 elements reserve 8 and 20 reserve 20. The capacity
    // is not the length.
    ZKObjectBase* store = JS_NewArray(&result, count > 8 ? count : 8);
    for (uint32_t i = 0; i < count; ++i) {
        if (!JS_StoreWrite(store, i, &args[i], JS_ATTR_ALL)) return;
    }
    // Set after the writes, so the length is the number of arguments; an empty literal skips the
    // loop and gets 0.
    JS_StoreSetRawLength(store, count);
}
