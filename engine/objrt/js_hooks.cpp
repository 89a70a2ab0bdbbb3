/*
 * Answers property lookups and calls for the runtime core with plain variables and built-in
 * function pointers. A lookup climbs from the object through its prototypes and copies the first
 * match. A call goes through only when the value is a script reference holding a built-in;
 * otherwise the result stays as it was. The on/off flag is only stored here and gates neither
 * path.
 */
#include "engine/objrt/js_hooks.h"

#include "engine/runtime/object_base.h"

namespace {
bool g_runtimeOn = false;
// Bounds a prototype walk that a damaged chain could make endless.
constexpr int kMaxPrototypeDepth = 1024;
}  // namespace

bool JS_RuntimeOn() {
    return g_runtimeOn;
}
void JS_SetRuntimeOn(bool on) {
    g_runtimeOn = on;
}

void JS_GetProperty(ZKObjectBase* object, RValue* result, const char* name) {
    result->ReleaseAndClear();
    result->kind = VALUE_UNSET;
    int depth = 0;
    for (ZKObjectBase* o = object; o && depth < kMaxPrototypeDepth; o = o->m_Prototype, ++depth) {
        if (!o->HasVar(name)) continue;
        *result = *o->FindVarByName(name);
        return;
    }
}

bool JS_IsCallable(const RValue* value) {
    return value->Kind() == VALUE_OBJECT && value->pObj &&
           value->pObj->m_ObjectKind == OBJECT_KIND_SCRIPTREF;
}

void JS_CallValue(ZKObjectBase* self, RValue* result, const RValue* function, int argc,
                  RValue* args) {
    if (!JS_IsCallable(function)) return;
    auto* ref = static_cast<CScriptRef*>(function->pObj);
    if (!ref->m_Builtin) return;
    RValue scratch;
    ref->m_Builtin(result ? *result : scratch, reinterpret_cast<CInstance*>(self), nullptr, argc,
                   args);
}
