// The error types: their prototypes and constructors, and the text of an
// error object.
#include <string>

#include "engine/objrt/js_call.h"
#include "engine/objrt/js_convert.h"
#include "engine/objrt/js_error.h"
#include "engine/objrt/js_object.h"
#include "engine/objrt/js_property.h"
#include "engine/objrt/js_runtime.h"
#include "engine/runtime/gc_context.h"
#include "engine/runtime/string_values.h"

namespace {

// Makes the error prototypes and constructors and turns an error object into text.
// JS_CreateErrorType builds one prototype and constructor pair around a body, which is
// JS_ErrorBody or an instance of TypedBody. A body ignores its self argument and has
// JS_CreateErrorObject fill result with a new error, taking the prototype from JSRuntime at call
// time, so that slot must be filled before the body first runs.
template <int Type>
void TypedBody(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    JS_CreateErrorObject(JS_ErrorTypeName(static_cast<JSErrorType>(Type)), JSRuntime.errorTypePrototypes[Type],
                         &result, argc, args);
}

// The text of a property through JS_Get and JS_ToString; false when it threw.
bool PropertyText(ZKObjectBase* o, const char* name, std::string* text) {
    RValue v;
    if (JS_Get(o, &v, name) == JS_UNWINDING) return false;
    // A missing property leaves *text alone and is no failure, so the caller's empty string stands
    // for it.
    if (v.Kind() == VALUE_UNSET) return true;
    RValue s;
    const int32_t status = JS_ToString(&s, &v);
    if (status == JS_UNWINDING) return false;
    if (status == JS_OK && s.Kind() == VALUE_STRING && s.pString) *text = s.pString->Text();
    return true;
}

}  // namespace

// Indexed by JSErrorType, so entry t must be TypedBody<t>; an entry left out at the end would
// compile as a null body.
const ScriptRefNative JS_ErrorTypeBodies[JS_ERROR_TYPE_COUNT] = {
    TypedBody<JS_ERROR_EVAL>,   TypedBody<JS_ERROR_RANGE>,  TypedBody<JS_ERROR_REFERENCE>,
    TypedBody<JS_ERROR_SYNTAX>, TypedBody<JS_ERROR_TYPE>,   TypedBody<JS_ERROR_URI>,
};

void JS_ErrorBody(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    JS_CreateErrorObject("Error", JSRuntime.errorPrototype, &result, argc, args);
}

CScriptRef* JS_CreateErrorType(const char* name, ScriptRefNative body, ZKObjectBase** prototype,
                               ZKObjectBase* parent) {
    ZKObjectBase* p = JS_NewObject();
    p->m_ClassName = "[[Error]]";
    p->m_Prototype = parent;
    *prototype = p;
    GCContext_Push(p);
    p->AddString("name", name, JS_ATTR_CONFIGURABLE | JS_ATTR_WRITABLE);
    p->AddString("message", "", JS_ATTR_CONFIGURABLE | JS_ATTR_WRITABLE);
    p->AddObject("toString", JS_CreateNativeFunction(JS_ErrorToString, 0, false),
                 JS_ATTR_CONFIGURABLE | JS_ATTR_WRITABLE);
    CScriptRef* constructor = JS_CreateNativeFunction(body, 0, false);
    JS_SetConstructHook(constructor, body);
    p->AddObject("constructor", constructor, 0);
    GCContext_Pop();
    GCContext_Push(constructor);
    RValue* slot = JS_PrototypeSlot(constructor);
    JS_SetObjectValue(slot, p);
    slot->flags = JS_ATTR_CONFIGURABLE | JS_ATTR_WRITABLE;
    GCContext_Pop();
    return constructor;
}

void JS_ErrorToString(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    auto* o = reinterpret_cast<ZKObjectBase*>(self);
    // Error instances have class "Error" but the prototypes have "[[Error]]", so calling this on a
    // prototype itself throws.
    if (!o || !o->m_ClassName || std::string(o->m_ClassName) != "Error") {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    std::string name;
    std::string message;
    // name is read first; if that throws, message is not read and result stays untouched.
    if (!PropertyText(o, "name", &name) || !PropertyText(o, "message", &message)) return;
    // For example "RangeError" and "bad index" give "RangeError: bad index"; with both empty the
    // text is empty.
    std::string text = name.empty() ? message : message.empty() ? name : name + ": " + message;
    SetStringValue(&result, text.c_str());
}
