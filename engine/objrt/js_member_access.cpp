// Member reads, writes and deletes of the bytecode machine on objects of the
// runtime (o.name and o[key]). An Array read by an element index number goes
// straight to its element store; every other key is read by its string
// form through the object's hooks, so "length", methods and index names
// all reach what a property read would.
#include "engine/objrt/js_member_access.h"

#include <cmath>
#include <string_view>

#include "engine/objrt/js_array.h"
#include "engine/objrt/js_convert.h"
#include "engine/objrt/js_element_store.h"
#include "engine/objrt/js_error.h"
#include "engine/objrt/js_object.h"
#include "engine/objrt/js_property.h"
#include "engine/objrt/js_runtime.h"
#include "engine/runtime/gc_context.h"

namespace {

bool IsArrayObject(const ZKObjectBase* o) {
    return o->m_ClassName && std::string_view(o->m_ClassName) == "Array";
}

// A number that is an element index. Any other number (negative, past the
// last index, or with a fraction) names an ordinary property by its text,
// as a write of it does.
bool ElementNumber(const RValue* key) {
    switch (key->Kind()) {
        case VALUE_INT32:
            return key->v32 >= 0;
        case VALUE_INT64:
            return key->v64 >= 0 && key->v64 <= JS_MAX_ELEMENT_INDEX;
        case VALUE_REAL:
            return key->val >= 0 && key->val <= JS_MAX_ELEMENT_INDEX && key->val == std::trunc(key->val);
        default:
            return false;
    }
}

// The key's string form; false after the TypeError of a key that has none
// or when its conversion threw.
bool KeyText(const RValue* key, RValue* text, int32_t* status) {
    *status = JS_ToString(text, key);
    if (*status == JS_OK && text->Kind() == VALUE_STRING && text->pString) return true;
    if (*status != JS_UNWINDING) {
        JS_ThrowTypeError("could not convert array-style access key to a string");
        *status = JS_UNWINDING;
    }
    return false;
}

int32_t Outcome(int32_t status) {
    return status == JS_UNWINDING || JS_Unwinding() ? JS_UNWINDING : JS_OK;
}

}  // namespace

int JS_MemberGet(const RValue* object, const RValue* key, RValue* out) {
    out->ReleaseAndClear();
    if (object->Kind() != VALUE_OBJECT || !object->pObj) return JS_FAILED;
    ZKObjectBase* o = object->pObj;
    if (IsArrayObject(o) && ElementNumber(key)) {
        JS_ArrayGetElement(object, key, out);
    } else {
        RValue text;
        int32_t status;
        if (!KeyText(key, &text, &status)) return status;
        status = JS_Get(o, out, text.pString->Text());
        if (status != JS_OK) return Outcome(status);
    }
    if (out->Kind() == VALUE_UNSET) out->ReleaseAndClear();
    return JS_OK;
}

int JS_MemberPut(const RValue* object, const RValue* key, const RValue* value) {
    if (object->Kind() != VALUE_OBJECT || !object->pObj) return JS_FAILED;
    RValue text;
    int32_t status;
    if (!KeyText(key, &text, &status)) return status;
    // Copied object references are recorded against the object written.
    GCContext_Push(object->pObj);
    status = JS_Put(object->pObj, value, text.pString->Text(), false);
    GCContext_Pop();
    return Outcome(status);
}

int JS_MemberDelete(const RValue* object, const RValue* key, bool* deleted) {
    *deleted = false;
    if (object->Kind() != VALUE_OBJECT || !object->pObj) return JS_FAILED;
    RValue text;
    int32_t status;
    if (!KeyText(key, &text, &status)) return status;
    *deleted = JS_DeleteProperty(object->pObj, text.pString->Text(), false);
    return Outcome(JS_OK);
}

void JS_MemberThrow(bool reference, const char* message) {
    if (reference) {
        JS_ThrowReferenceError(message);
    } else {
        JS_ThrowTypeError(message);
    }
}
