// The runtime's record and switch.
#include "engine/objrt/js_runtime.h"

#include "engine/runtime/script_objects.h"

CJSRuntime JSRuntime;

bool JS_RuntimeOn() {
    return ScriptObjects.on;
}

void JS_SetRuntimeOn(bool on) {
    ScriptObjects.on = on;
}

void JS_ResetRuntime() {
    JSRuntime.pendingException = RValue();
    JSRuntime = CJSRuntime();
}
