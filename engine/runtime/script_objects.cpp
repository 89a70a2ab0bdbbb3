/*
 * Looks up a method by name and calls it through hooks that are null until installed.
 */
#include "engine/runtime/script_objects.h"

#include "engine/runtime/rvalue.h"

CScriptObjects ScriptObjects;

bool ScriptObjects_CallMethod(ZKObjectBase* object, const char* name, RValue* result) {
    if (!ScriptObjects.getProperty || !ScriptObjects.isCallable || !ScriptObjects.callValue)
        return false;
    // Starts as unset, so a lookup that writes nothing counts as not found.
    RValue method = RValue::Unset();
    ScriptObjects.getProperty(object, &method, name);
    if (method.kind == VALUE_UNSET || !ScriptObjects.isCallable(&method)) return false;
    ScriptObjects.callValue(object, reinterpret_cast<CInstance*>(object), result, &method, 0, nullptr);
    return true;
}
