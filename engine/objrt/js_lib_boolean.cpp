// Boolean.prototype's members: both read the wrapper's "[[PrimitiveValue]]".
#include "engine/objrt/js_lib_boolean.h"

#include <cstring>

#include "engine/objrt/js_error.h"
#include "engine/objrt/js_lib_members.h"
#include "engine/objrt/js_object.h"
#include "engine/runtime/string_values.h"

namespace {

// Answers toString and valueOf for Boolean wrapper objects. Both methods test the class name first
// and throw a TypeError for anything else, then fetch the wrapped value through Primitive.
// JS_InitBooleanLibrary attaches them from the kMembers table.
bool IsBooleanObject(CInstance* self) {
    auto* o = reinterpret_cast<ZKObjectBase*>(self);
    return o && o->m_ClassName && std::strcmp(o->m_ClassName, "Boolean") == 0;
}

// The wrapped value's cell copied bitwise; unset when the object has none.
RValue Primitive(CInstance* self) {
    RValue v;
    JS_DefaultGetOwnProperty(reinterpret_cast<ZKObjectBase*>(self), &v, "[[PrimitiveValue]]");
    RValue bits = RValue::Unset();
    bits.v64 = v.v64;
    // Whatever kind the property held, its bits are relabelled as a Boolean, so the callers have
    // only unset left to test for.
    bits.kind = v.Kind() == VALUE_UNSET ? VALUE_UNSET : VALUE_BOOL;
    v.SetCleared();
    return bits;
}

const JSMember kMembers[] = {
    {"toString", JS_BooleanToString, 0},
    {"valueOf", JS_BooleanValueOf, 0},
};

}  // namespace

void JS_BooleanToString(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    if (!IsBooleanObject(self)) {
        JS_ThrowTypeError("Boolean.toString : object is not a Boolean");
        return;
    }
    const RValue v = Primitive(self);
    if (v.Kind() == VALUE_UNSET) {
        SetStringValue(&result, "unknown-bool");
        return;
    }
    SetStringValue(&result, v.val != 0.0 ? "true" : "false");
}

void JS_BooleanValueOf(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    if (!IsBooleanObject(self)) {
        JS_ThrowTypeError("Boolean.valueOf : object is not a Boolean");
        return;
    }
    const RValue v = Primitive(self);
    // A wrapper without the property leaves result as the caller passed it, where toString has a
    // fallback text.
    if (v.Kind() == VALUE_UNSET) return;
    result.ReleaseAndClear();
    result = RValue::Bool(v.v64 != 0);
}

void JS_InitBooleanLibrary(ZKObjectBase* booleanPrototype) {
    // A null prototype is skipped, so nothing is installed.
    if (booleanPrototype) JS_AddMembers(booleanPrototype, kMembers, 0);
}
