// Object's static functions and Object.prototype's members.
#include "engine/objrt/js_lib_object.h"

#include <cstring>
#include <string>
#include <vector>

#include "engine/objrt/js_array.h"
#include "engine/objrt/js_call.h"
#include "engine/objrt/js_convert.h"
#include "engine/objrt/js_descriptor.h"
#include "engine/objrt/js_element_store.h"
#include "engine/objrt/js_error.h"
#include "engine/objrt/js_for_in.h"
#include "engine/objrt/js_lib_members.h"
#include "engine/objrt/js_object.h"
#include "engine/objrt/js_property.h"
#include "engine/objrt/js_runtime.h"
#include "engine/runtime/console.h"
#include "engine/runtime/gc_context.h"
#include "engine/runtime/runtime_error.h"
#include "engine/runtime/string_values.h"

namespace {

// Bounds the walk in ProtoIsPrototypeOf, so a prototype chain that loops back on itself ends after
// this many steps instead of hanging.
constexpr int kMaxChain = 4096;

ZKObjectBase* SelfObject(CInstance* self) {
    return reinterpret_cast<ZKObjectBase*>(self);
}

void SetBool(RValue& result, bool b) {
    result.ReleaseAndClear();
    result = RValue::Bool(b);
}

// Argument 0 as the object a static function works on; null, with the
// TypeError thrown, when it is not one.
ZKObjectBase* ObjectArgument(int argc, RValue* args) {
    // A value of object kind can still carry a null pointer; it is refused here so that callers
    // may use the returned pointer without a further kind check.
    if (argc < 1 || args[0].Kind() != VALUE_OBJECT || !args[0].pObj) {
        JS_ThrowTypeError("NoMessage");
        return nullptr;
    }
    return args[0].pObj;
}

// A property name from a value; false when the member must stop (an
// exception thrown by the conversion, or the TypeError with the text given).
bool NameOf(const RValue& v, const char* failure, std::string* name) {
    RValue text;
    const int32_t status = JS_ToString(&text, &v);
    // An exception is already on its way, so no second one is thrown on top of it. Any other
    // failure gets the TypeError with the caller's text.
    if (status == JS_UNWINDING) return false;
    if (status != JS_OK || text.Kind() != VALUE_STRING) {
        JS_ThrowTypeError(failure);
        return false;
    }
    *name = text.pString ? text.pString->Text() : "";
    return true;
}

// The own property's current value through the nearest hook, as a proper
// copy; unset when absent.
RValue OwnValue(ZKObjectBase* o, const char* name) {
    // Callers use both the kind and the attribute flags of the returned value. Unset is distinct
    // from undefined, so a property that holds undefined can be told from a missing one.
    RValue found;
    JS_GetOwnPropertyViaHook(o, &found, name);
    // The bits must be taken before found is cleared; the returned copy is then built from them
    // and not from the lookup's own value.
    const RValueBits bits = RValue::TakeCopy(found);
    found.SetCleared();
    RValue copy = RValue::Unset();
    copy.PlaceCopy(bits);
    return copy;
}

// The own names of an object with the attribute mask (1 enumerable only,
// 0 all), internal names left out.
std::vector<std::string> OwnNames(ZKObjectBase* o, uint32_t mask) {
    // All names are gathered before the caller sees the first one, so callers such as Restrict can
    // redefine properties while going through the list without disturbing a running iterator. The
    // strings are copies and outlive the iterator freed below.
    std::vector<std::string> names;
    ForInIterator* walk = ForInIterator_New(o, mask, false, false);
    std::string key;
    while (ForInIterator_Next(walk, &key)) names.push_back(key);
    ForInIterator_Free(walk);
    return names;
}

void SetObject(RValue& result, ZKObjectBase* o) {
    JS_SetObjectValue(&result, o);
}

// Defines the enumerable own properties of a descriptor map on o. Every
// descriptor is converted before anything is defined; definitions made
// before a rejected one stay.
bool DefineFromMap(ZKObjectBase* o, const RValue& properties) {
    switch (properties.Kind()) {
        case VALUE_OBJECT:
            // Only a non-null object leaves the switch; an object value with a null pointer falls
            // through and is treated like undefined and null.
            if (properties.pObj) break;
            [[fallthrough]];
        case VALUE_UNDEFINED:
        case VALUE_NULL:
            JS_ThrowTypeError("NoMessage");
            return false;
        // Numbers and strings are not wrapped: a line goes to the console and the caller gets the
        // same TypeError as for null.
        case VALUE_REAL:
        case VALUE_INT32:
        case VALUE_INT64:
            DebugConsole.Output("should be converting this to a Boolean or Number but they don't exist yet\n");
            JS_ThrowTypeError("NoMessage");
            return false;
        case VALUE_STRING:
            DebugConsole.Output("should be converting this to a String but they don't exist yet\n");
            JS_ThrowTypeError("NoMessage");
            return false;
        default:
            // A bool too: it has no wrapper path here.
            RuntimeError("unhandled type for F_JS_ToObject");
            JS_ThrowTypeError("NoMessage");
            return false;
    }
    ZKObjectBase* map = properties.pObj;
    struct Entry {
        std::string name;
        RValue descriptor;
    };
    // Holds the converted descriptors until the whole map has been read, so a bad entry late in
    // the map is found while o is still unchanged.
    std::vector<Entry> entries;
    for (const std::string& name : OwnNames(map, JS_ATTR_ENUMERABLE)) {
        RValue field = RValue::Unset();
        // Reading the field can itself throw; that exception is passed on without adding a
        // TypeError.
        if (JS_Get(map, &field, name.c_str()) == JS_UNWINDING) return false;
        // A name from the list that yields no value is skipped instead of being converted as a
        // descriptor.
        if (field.Kind() == VALUE_UNSET) continue;
        Entry e{name, RValue::Unset()};
        if (JS_ToPropertyDescriptor(&e.descriptor, &field) != JS_OK) {
            JS_ThrowTypeError("NoMessage");
            return false;
        }
        entries.push_back(std::move(e));
    }
    GCContext_Push(o);
    for (const Entry& e : entries) {
        // Status 2 is the one result treated as a rejection; other results let the loop go on to
        // the next entry.
        if (JS_DefineOwnProperty(o, e.name.c_str(), &e.descriptor, true) == 2) {
            // The early exit has to pop as well, or the push above would stay unmatched.
            GCContext_Pop();
            JS_ThrowTypeError("NoMessage");
            return false;
        }
    }
    GCContext_Pop();
    return true;
}

void GetPrototypeOf(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ZKObjectBase* o = ObjectArgument(argc, args);
    if (!o) return;
    if (o->m_Prototype) {
        SetObject(result, o->m_Prototype);
        return;
    }
    // Reached for an object without a prototype, such as one made by create(null); the answer is
    // then the null value, not undefined.
    result.ReleaseAndClear();
    result.kind = VALUE_NULL;
}

void GetOwnPropertyDescriptor(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ZKObjectBase* o = ObjectArgument(argc, args);
    if (!o) return;
    std::string name;
    // RValue() stands for undefined, so a missing name is converted in the same way as an explicit
    // undefined.
    if (!NameOf(argc > 1 ? args[1] : RValue(), "Could not convert property name to a string", &name)) return;
    const RValue value = OwnValue(o, name.c_str());
    // An absent property is not sorted out here: the unset value goes to the conversion as well,
    // which decides what result becomes.
    JS_FromPropertyDescriptor(&result, &value);
}

// Shared body of getOwnPropertyNames and keys, which differ only in the mask. The array is filled
// in the order OwnNames returns.
void Names(RValue& result, int argc, RValue* args, uint32_t mask) {
    ZKObjectBase* o = ObjectArgument(argc, args);
    if (!o) return;
    const std::vector<std::string> names = OwnNames(o, mask);
    ZKObjectBase* store = JS_NewArray(&result, static_cast<uint32_t>(names.size()));
    // The new array stays pushed while its text elements are created and written, and is popped
    // only after the last one.
    GCContext_Push(store);
    for (size_t i = 0; i < names.size(); ++i) {
        RValue text;
        SetStringValue(&text, names[i].c_str());
        JS_StoreWrite(store, static_cast<uint32_t>(i), &text, JS_ATTR_ALL);
    }
    GCContext_Pop();
    // The length is set to the number of names once all elements are in place.
    JS_StoreSetRawLength(store, static_cast<uint32_t>(names.size()));
}

void GetOwnPropertyNames(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Names(result, argc, args, 0);
}

void Keys(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Names(result, argc, args, JS_ATTR_ENUMERABLE);
}

void Create(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // A missing prototype counts as undefined and is refused; only an explicit null asks for an
    // object without a prototype.
    const uint32_t kind = argc > 0 ? args[0].Kind() : VALUE_UNDEFINED;
    if (kind != VALUE_NULL && !(kind == VALUE_OBJECT && args[0].pObj)) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    ZKObjectBase* o = JS_NewObject();
    o->m_Prototype = kind == VALUE_OBJECT ? args[0].pObj : nullptr;
    // The object goes into result before the map is processed. If DefineFromMap then throws,
    // result already holds the object, with the properties defined up to that point.
    SetObject(result, o);
    // An undefined descriptor map is the same as none.
    if (argc > 1 && args[1].Kind() != VALUE_UNDEFINED) DefineFromMap(o, args[1]);
}

void DefineProperty(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ZKObjectBase* o = ObjectArgument(argc, args);
    if (!o) return;
    std::string name;
    // The name is converted first, then the descriptor, and only then is anything defined, so a
    // failing conversion leaves the object as it was.
    if (!NameOf(argc > 1 ? args[1] : RValue(), "NoMessage", &name)) return;
    RValue descriptor = RValue::Unset();
    const RValue undefined;
    // A missing third argument is handed to the conversion as undefined, and the status decides
    // whether that is a TypeError.
    if (JS_ToPropertyDescriptor(&descriptor, argc > 2 ? &args[2] : &undefined) != JS_OK) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    GCContext_Push(o);
    const int32_t defined = JS_DefineOwnProperty(o, name.c_str(), &descriptor, true);
    GCContext_Pop();
    // On a rejected definition result is not set; on success it is the object passed in, not a
    // copy.
    if (defined == 2) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    SetObject(result, o);
}

void DefineProperties(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ZKObjectBase* o = ObjectArgument(argc, args);
    if (!o) return;
    // Unlike create, which skips an undefined map, a missing or undefined one ends in a TypeError
    // here.
    if (!DefineFromMap(o, argc > 1 ? args[1] : RValue())) return;
    SetObject(result, o);
}

// seal and freeze: every own property loses the cleared bits, then the
// object its extensibility.
void Restrict(RValue& result, int argc, RValue* args, uint32_t cleared) {
    ZKObjectBase* o = ObjectArgument(argc, args);
    if (!o) return;
    GCContext_Push(o);
    // May be null, in which case every name takes the general path through OwnValue and
    // JS_DefineOwnProperty.
    ZKObjectBase* store = JS_ElementStore(o);
    for (const std::string& name : OwnNames(o, 0)) {
        // Elements keep their attributes in the store, which a definition
        // through the Array hook would reset: they change in place.
        int64_t index = 0;
        // A name takes this path only if it is an index below the store's length and has a cell.
        // On an array, "0" is handled here, while a name like "length" is not an index and goes on
        // to the redefinition below.
        if (store && JS_IsIndexName(name.c_str(), &index) && index < JS_StoreLength(store)) {
            if (RValue* cell = JS_StoreCell(store, static_cast<uint32_t>(index))) {
                cell->flags &= ~cleared;
                continue;
            }
        }
        RValue value = OwnValue(o, name.c_str());
        // A name without a value is skipped: defining from an unset value would have no property
        // to restrict.
        if (value.Kind() == VALUE_UNSET) continue;
        // Only the bits in the mask are taken away. The value and its remaining attributes are
        // defined again unchanged.
        value.flags &= ~cleared;
        if (JS_DefineOwnProperty(o, name.c_str(), &value, true) == 2) {
            // Leaving here keeps the properties restricted so far as they are, and the object
            // stays extensible because that flag is cleared only after the loop.
            GCContext_Pop();
            JS_ThrowTypeError("NoMessage");
            return;
        }
    }
    GCContext_Pop();
    o->m_Flags &= ~OBJECT_FLAG_EXTENSIBLE;
    SetObject(result, o);
}

void Seal(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // Clears just the configurable bit, so the values of a sealed object can still be written.
    Restrict(result, argc, args, JS_ATTR_CONFIGURABLE);
}

void Freeze(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // Also clears the writable bit, which is what separates a frozen object from a sealed one in
    // Inspect.
    Restrict(result, argc, args, JS_ATTR_CONFIGURABLE | JS_ATTR_WRITABLE);
}

void PreventExtensions(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ZKObjectBase* o = ObjectArgument(argc, args);
    if (!o) return;
    // Existing properties keep their attributes; only the object's own flag changes.
    o->m_Flags &= ~OBJECT_FLAG_EXTENSIBLE;
    SetObject(result, o);
}

// isSealed and isFrozen look at the enumerable own properties only.
void Inspect(RValue& result, int argc, RValue* args, bool frozen) {
    ZKObjectBase* o = ObjectArgument(argc, args);
    if (!o) return;
    for (const std::string& name : OwnNames(o, JS_ATTR_ENUMERABLE)) {
        const RValue value = OwnValue(o, name.c_str());
        if (value.Kind() == VALUE_UNSET) continue;
        // Writability counts for data properties only; an accessor does not keep an object from
        // being frozen.
        const bool writableData = JS_IsDataDescriptor(&value) && (value.flags & JS_ATTR_WRITABLE) != 0;
        // After seal on an object with one plain property a, the configurable bit is gone but a is
        // still writable: isSealed passes this test, while isFrozen stops with false.
        if ((value.flags & JS_ATTR_CONFIGURABLE) != 0 || (frozen && writableData)) {
            SetBool(result, false);
            return;
        }
    }
    // Reached when no property objected. An object without enumerable properties is therefore
    // sealed and frozen as soon as it is not extensible.
    SetBool(result, !o->IsExtensible());
}

void IsSealed(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Inspect(result, argc, args, false);
}

void IsFrozen(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Inspect(result, argc, args, true);
}

void IsExtensible(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ZKObjectBase* o = ObjectArgument(argc, args);
    if (!o) return;
    SetBool(result, o->IsExtensible());
}

void ProtoToString(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    ZKObjectBase* o = SelfObject(self);
    // A null this gives "[object Undefined]" and an object without a class name "[object Object]";
    // otherwise the class name is used, as in "[object Number]".
    const char* cls = !o ? "Undefined" : o->m_ClassName ? o->m_ClassName : "Object";
    std::string text = "[object ";
    text += cls;
    text += "]";
    SetStringValue(&result, text.c_str());
}

void ProtoToLocaleString(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    ZKObjectBase* o = SelfObject(self);
    if (!o) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    RValue f;
    JS_GetProperty(o, &f, "toString");
    // Same steps as in OwnValue: take the bits, clear the looked-up value, then place a copy, so f
    // holds its own copy during the call below.
    const RValueBits bits = RValue::TakeCopy(f);
    f.SetCleared();
    f.PlaceCopy(bits);
    const uint32_t kind = f.Kind();
    if (kind == VALUE_OBJECT && JS_IsCallable(&f)) {
        // The found function runs with o as this and without arguments, and its return value
        // becomes the result directly.
        JS_CallValue(o, &result, &f, 0, nullptr);
        return;
    }
    // Absent values, objects that cannot be called and primitives get only the TypeError; a kind
    // outside these is reported as a runtime error first.
    if (kind != VALUE_UNSET && kind != VALUE_OBJECT && !JS_IsPrimitiveKind(kind)) {
        RuntimeError("unhandled type for JS_IsCallable %d", static_cast<int>(kind));
    }
    JS_ThrowTypeError("NoMessage");
}

void ProtoValueOf(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    ZKObjectBase* o = SelfObject(self);
    if (!o) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    // Returns this object itself, not a primitive value.
    SetObject(result, o);
}

// The own value of the name argument 0 converts to; false when the member
// must stop.
bool OwnOfArgument(CInstance* self, int argc, RValue* args, RValue* value) {
    ZKObjectBase* o = SelfObject(self);
    std::string name;
    // The name is converted even when this is null, so a failing conversion still throws. A null
    // this then counts as having no properties.
    if (!NameOf(argc > 0 ? args[0] : RValue(), "NoMessage", &name)) return false;
    *value = o ? OwnValue(o, name.c_str()) : RValue::Unset();
    return true;
}

void ProtoHasOwnProperty(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    RValue value = RValue::Unset();
    if (!OwnOfArgument(self, argc, args, &value)) return;
    // A property that holds undefined still counts as present; only unset means absent.
    SetBool(result, value.Kind() != VALUE_UNSET);
}

void ProtoPropertyIsEnumerable(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    RValue value = RValue::Unset();
    if (!OwnOfArgument(self, argc, args, &value)) return;
    const bool present = value.Kind() != VALUE_UNSET && value.Kind() != VALUE_UNDEFINED;
    SetBool(result, present && (value.flags & JS_ATTR_ENUMERABLE) != 0);
}

void ProtoIsPrototypeOf(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    ZKObjectBase* o = SelfObject(self);
    bool found = false;
    if (argc > 0 && args[0].kind == VALUE_OBJECT && args[0].pObj) {
        int depth = 0;
        // The walk starts at the argument's prototype, not at the argument, so an object is not
        // reported as its own prototype. A null this matches nothing, because p is not null inside
        // the loop.
        for (ZKObjectBase* p = args[0].pObj->m_Prototype; p && depth < kMaxChain; p = p->m_Prototype, ++depth) {
            if (p == o) {
                found = true;
                break;
            }
        }
    }
    // An argument that is missing or not an object gives false instead of a TypeError.
    SetBool(result, found);
}

// Added to the constructor by JS_InitObjectLibrary. The number is the function's declared
// "length"; the bodies check argc themselves and do not rely on it.
const JSMember kStatics[] = {
    {"getPrototypeOf", GetPrototypeOf, 1},
    {"getOwnPropertyDescriptor", GetOwnPropertyDescriptor, 2},
    {"getOwnPropertyNames", GetOwnPropertyNames, 1},
    {"create", Create, 2},
    {"defineProperty", DefineProperty, 3},
    {"defineProperties", DefineProperties, 2},
    {"seal", Seal, 1},
    {"freeze", Freeze, 1},
    {"preventExtensions", PreventExtensions, 1},
    {"isSealed", IsSealed, 1},
    {"isFrozen", IsFrozen, 1},
    {"isExtensible", IsExtensible, 1},
    {"keys", Keys, 1},
};

// Added to Object.prototype, so these work on this, whereas the statics take their object from
// argument 0.
const JSMember kPrototypeMembers[] = {
    {"toString", ProtoToString, 0},
    {"toLocaleString", ProtoToLocaleString, 0},
    {"valueOf", ProtoValueOf, 0},
    {"hasOwnProperty", ProtoHasOwnProperty, 0},
    {"isPrototypeOf", ProtoIsPrototypeOf, 0},
    {"propertyIsEnumerable", ProtoPropertyIsEnumerable, 0},
};

}  // namespace

void JS_ObjectCall(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const uint32_t kind = argc > 0 ? args[0].Kind() : VALUE_UNDEFINED;
    if (kind == VALUE_UNDEFINED || kind == VALUE_NULL) {
        SetObject(result, JS_NewObject());
        return;
    }
    // Other kinds are converted straight into result; any status but JS_OK ends in the TypeError.
    if (JS_ToObjectForCall(&result, &args[0]) != JS_OK) JS_ThrowTypeError("NoMessage");
}

void JS_ObjectConstruct(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const uint32_t kind = argc > 0 ? args[0].Kind() : VALUE_UNDEFINED;
    switch (kind) {
        case VALUE_REAL:
        case VALUE_STRING:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL:
            // Primitives are converted to an object. The failure text differs from that of the
            // plain call in JS_ObjectCall.
            if (F_JS_ToObject(&result, &args[0]) != JS_OK) {
                JS_ThrowTypeError("Could not convert argument to new Object");
            }
            return;
        case VALUE_OBJECT:
            if (args[0].pObj) {
                // An object passed in is handed back as the same object, not cloned.
                result = args[0];
                return;
            }
            // An object value with a null pointer is treated like undefined and null and gets a
            // fresh empty object.
            break;
        default:
            break;
    }
    SetObject(result, JS_NewObject());
}

void JS_InitObjectLibrary(ZKObjectBase* objectConstructor, ZKObjectBase* objectPrototype) {
    // Without the enumerable bit the members stay out of keys and other enumerable walks, yet
    // scripts can replace or remove them.
    constexpr uint32_t kMember = JS_ATTR_CONFIGURABLE | JS_ATTR_WRITABLE;
    if (objectConstructor) JS_AddMembers(objectConstructor, kStatics, kMember);
    if (objectPrototype) JS_AddMembers(objectPrototype, kPrototypeMembers, kMember);
}
