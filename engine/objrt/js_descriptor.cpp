// Descriptor objects and descriptor values.
#include "engine/objrt/js_descriptor.h"

#include "engine/objrt/js_call.h"
#include "engine/objrt/js_convert.h"
#include "engine/objrt/js_object.h"
#include "engine/objrt/js_runtime.h"
#include "engine/runtime/gc_context.h"

namespace {

// A field read without calling accessors; the copy owns its references.
bool Field(ZKObjectBase* d, const char* name, RValue* out) {
    // Presence is tested separately so that a field holding undefined still counts as given.
    if (!JS_HasProperty(d, name)) return false;
    RValue found;
    JS_GetProperty(d, &found, name);
    const RValueBits bits = RValue::TakeCopy(found);
    // found is cleared without a release, because the references taken for the copy now belong to
    // out.
    found.SetCleared();
    out->ReleaseAndClear();
    out->PlaceCopy(bits);
    return true;
}

// get or set: a function object or undefined, into the pair's half.
bool AccessorField(ZKObjectBase* d, const char* name, int32_t key, bool dataFields, RValue* out) {
    RValue f;
    // An absent field is valid, so true means "no conflict", not "found".
    if (!Field(d, name, &f)) return true;
    const bool function = f.Kind() == VALUE_OBJECT && JS_IsFunctionObject(f.pObj);
    // Once a data field was seen, even an undefined accessor is refused: {value: 1, get:
    // undefined} fails.
    if (dataFields || (!function && f.Kind() != VALUE_UNDEFINED)) return false;
    // The first accessor found builds the pair and the second reuses it. The flags are carried
    // over because they already hold the attribute bits gathered by JS_ToPropertyDescriptor.
    if (!JS_IsAccessorDescriptor(out)) {
        const uint32_t flags = out->flags;
        JS_SetObjectValue(out, JS_NewAccessorPair(nullptr, nullptr));
        out->flags = flags;
    }
    GCContext_Push(out->pObj);
    JS_SetObjectValue(JS_AccessorHalf(out, key), function ? f.pObj : nullptr);
    GCContext_Pop();
    return true;
}

void Define(ZKObjectBase* o, const char* name, RValue value, uint32_t flags, int32_t* result) {
    // value is a by-value copy, so the caller's property keeps its own flags.
    value.flags = flags;
    *result = JS_DefineOwnProperty(o, name, &value, false);
}

}  // namespace

int32_t JS_ToPropertyDescriptor(RValue* out, const RValue* descriptorObject) {
    if (descriptorObject->Kind() != VALUE_OBJECT || !descriptorObject->pObj) return JS_FAILED;
    ZKObjectBase* d = descriptorObject->pObj;
    // Failures after this point leave out changed, possibly partly filled, so callers must not use
    // it unless JS_OK comes back.
    out->ReleaseAndClear();
    bool dataFields = false;
    RValue value;
    if (Field(d, "value", &value)) {
        *out = value;
        // The copy may bring along the flags of the "value" field itself, which must not mix with
        // the bits ORed in below.
        out->flags = 0;
        dataFields = true;
    }
    const struct {
        const char* name;
        uint32_t bit;
    } bits[] = {{"enumerable", JS_ATTR_ENUMERABLE}, {"configurable", JS_ATTR_CONFIGURABLE}, {"writable", JS_ATTR_WRITABLE}};
    for (const auto& b : bits) {
        RValue v;
        if (!Field(d, b.name, &v)) continue;
        // A false field and an absent one both leave the bit clear, so the result cannot tell them
        // apart.
        if (JS_ToBoolean(&v)) out->flags |= b.bit;
        // Its presence counts, not its truth: writable: false also rules out get and set.
        if (b.bit == JS_ATTR_WRITABLE) dataFields = true;
    }
    // The accessors come last because they need the final dataFields and the finished attribute
    // bits.
    if (!AccessorField(d, "get", JS_KEY_GETTER, dataFields, out)) return JS_FAILED;
    if (!AccessorField(d, "set", JS_KEY_SETTER, dataFields, out)) return JS_FAILED;
    return JS_OK;
}

int32_t JS_FromPropertyDescriptor(RValue* out, const RValue* property) {
    out->ReleaseAndClear();
    if (property->Kind() == VALUE_UNSET || property->Kind() == VALUE_UNDEFINED) return JS_OK;
    ZKObjectBase* o = JS_NewObject();
    JS_SetObjectValue(out, o);
    int32_t result = 1;
    if (JS_IsAccessorDescriptor(property)) {
        for (int32_t key : {JS_KEY_GETTER, JS_KEY_SETTER}) {
            const RValue* half = JS_AccessorHalf(property, key);
            RValue f;
            if (half->Kind() == VALUE_OBJECT && half->pObj) JS_SetObjectValue(&f, half->pObj);
            Define(o, key == JS_KEY_GETTER ? "get" : "set", f, JS_ATTR_ALL, &result);
        }
    } else {
        // JS_ATTR_ALL applies to the new field only; the property's own attributes are reported as
        // the bools that follow.
        Define(o, "value", *property, JS_ATTR_ALL, &result);
        Define(o, "writable", RValue::Bool((property->flags & JS_ATTR_WRITABLE) != 0), JS_ATTR_ALL, &result);
    }
    Define(o, "enumerable", RValue::Bool((property->flags & JS_ATTR_ENUMERABLE) != 0), JS_ATTR_ALL, &result);
    Define(o, "configurable", RValue::Bool((property->flags & JS_ATTR_CONFIGURABLE) != 0), JS_ATTR_ALL, &result);
    return result;
}
