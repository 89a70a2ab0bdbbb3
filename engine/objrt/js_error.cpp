// Error objects, throws and the report of an exception nothing catches.
#include "engine/objrt/js_error.h"

#include <string>

#include "engine/objrt/js_convert.h"
#include "engine/objrt/js_object.h"
#include "engine/objrt/js_runtime.h"
#include "engine/runtime/gc_context.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/runtime_error.h"
#include "engine/runtime/string_values.h"
#include "engine/script/builtin_args.h"
#include "engine/script/vm/vm_frame.h"

CJSHandlerSearch JSHandlerSearch{JS_FindTryHandler};

namespace {

const char* const kTypeNames[JS_ERROR_TYPE_COUNT] = {
    "EvalError", "RangeError", "ReferenceError", "SyntaxError", "TypeError", "URIError",
};

void ThrowOfType(JSErrorType type, const char* message) {
    RValue text;
    SetStringValue(&text, message);
    RValue error;
    JS_CreateErrorObject(kTypeNames[type], JSRuntime.errorTypePrototypes[type], &error, 1, &text);
    JS_Throw(&error);
}

// The text an uncaught exception is reported with. A value whose conversion
// fails is still reported, by its class, rather than vanishing.
std::string ExceptionText(const RValue* value) {
    RValue text;
    const int32_t status = JS_ToString(&text, value);
    if (status == JS_OK && text.Kind() == VALUE_STRING && text.pString) return text.pString->Text();
    const char* cls = "value";
    if (value->Kind() == VALUE_OBJECT && value->pObj && value->pObj->m_ClassName) {
        cls = value->pObj->m_ClassName;
    }
    return std::string("<exception of class ") + cls + ">";
}

std::string CallstackText(const RValue* value) {
    if (value->Kind() != VALUE_OBJECT || !value->pObj) return "NO CALLSTACK";
    RValue stack;
    JS_GetOwnPropertyViaHook(value->pObj, &stack, "callstack");
    std::string text = "NO CALLSTACK";
    if (stack.Kind() == VALUE_STRING && stack.pString) text = stack.pString->Text();
    stack.SetCleared();
    return text;
}

}  // namespace

const char* JS_ErrorTypeName(JSErrorType type) {
    return type >= 0 && type < JS_ERROR_TYPE_COUNT ? kTypeNames[type] : "Error";
}

int32_t JS_CreateErrorObject(const char* name, ZKObjectBase* prototype, RValue* result, int argc,
                             RValue* args) {
    ZKObjectBase* error = JS_NewObject();
    JS_SetObjectValue(result, error);
    error->m_Prototype = prototype;
    error->m_ClassName = "Error";
    RValue message;
    SetStringValue(&message, "");
    if (argc > 0) {
        // The message is the argument's text as the built-in argument reader
        // gives it: a string as it is; reals, integers, bools and objects in
        // the runner's text form (1.5 is "1.50", true is "1"); any other kind,
        // undefined and null included, is the reader's runtime error and
        // leaves the message empty. No script code runs here.
        BuiltinTextScope texts;
        if (const char* text = GetArgString(args, 0)) SetStringValue(&message, text);
    }
    GCContext_Push(error);
    error->AddValue("message", &message, 0);
    error->AddString("name", name, 0);
    error->AddString("callstack", "", 0);
    ZKObjectBase* holder = JS_NewObject();
    GCContext_Push(holder);
    holder->AddObject("constructor", error, JS_ATTR_CONFIGURABLE | JS_ATTR_WRITABLE);
    GCContext_Pop();
    RValue* slot = JS_PrototypeSlot(error);
    JS_SetObjectValue(slot, holder);
    slot->flags = JS_ATTR_CONFIGURABLE | JS_ATTR_WRITABLE;
    GCContext_Pop();
    return JS_OK;
}

void JS_Throw(const RValue* value) {
    JSRuntime.pendingException = *value;
    JSRuntime.exceptionRaised = true;
    JS_FindExceptionHandler();
}

void JS_ThrowTypeError(const char* message) {
    ThrowOfType(JS_ERROR_TYPE, message);
}
void JS_ThrowReferenceError(const char* message) {
    ThrowOfType(JS_ERROR_REFERENCE, message);
}
void JS_ThrowSyntaxError(const char* message) {
    ThrowOfType(JS_ERROR_SYNTAX, message);
}
void JS_ThrowRangeError(const char* message) {
    ThrowOfType(JS_ERROR_RANGE, message);
}

bool JS_Unwinding() {
    return VMState.unwinding;
}

bool JS_FindTryHandler() {
    return VM_FindTryHandler(&JSRuntime.pendingException);
}

void JS_FindExceptionHandler() {
    if (JSHandlerSearch.find && JSHandlerSearch.find()) {
        VMState.unwinding = true;
        return;
    }
    VMState.unwinding = false;
    if (JSRuntime.reportingUncaught) return;
    JSRuntime.reportingUncaught = true;
    const RValue pending = JSRuntime.pendingException;
    const std::string text = ExceptionText(&pending);
    const std::string stack = CallstackText(&pending);
    JSRuntime.reportingUncaught = false;
    RuntimeError("Unable to find a handler for exception %s\n%s\n", text.c_str(), stack.c_str());
}
