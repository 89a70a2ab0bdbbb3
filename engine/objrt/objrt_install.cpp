#include "engine/objrt/objrt_install.h"

#include "engine/objrt/js_stub.h"
#include "engine/runtime/script_objects.h"

void JS_Install() {
    ScriptObjects.getProperty = JS_GetProperty;
    ScriptObjects.isCallable = JS_IsCallable;
    ScriptObjects.callValue = JS_CallValue;
    ScriptObjects.callGetter = JS_CallGetter;
    ScriptObjects.callSetter = JS_CallSetter;
    ScriptObjects.isFunctionObject = JS_IsFunctionObject;
    ScriptObjects.toNumber = JS_ToNumber;
}
