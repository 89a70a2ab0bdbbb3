// The runtime's record and switch.
#include "engine/objrt/js_runtime.h"

#include "engine/objrt/js_error.h"
#include "engine/objrt/js_for_in.h"
#include "engine/runtime/script_objects.h"
#include "engine/script/scope_chain.h"
#include "engine/script/vm/vm_frame.h"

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
    JS_ForInFreeAll();
    // The chain names the environment's objects: none outlive it.
    ScopeChain_Reset(nullptr);
    JSHandlerSearch.find = JS_FindTryHandler;
    VMState.unwinding = false;
    VMState.catchFrame = nullptr;
}
