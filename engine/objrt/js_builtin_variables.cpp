// Built-in variables as properties.
#include "engine/objrt/js_builtin_variables.h"

#include "engine/objrt/js_call.h"
#include "engine/objrt/js_environment.h"
#include "engine/objrt/js_object.h"
#include "engine/objrt/js_runtime.h"
#include "engine/runtime/gc_context.h"
#include "engine/runtime/object_base.h"
#include "engine/script/builtin_variables.h"
#include "engine/script/scope_chain.h"

namespace {

// One accessor pair per instance built-in variable, shared by every
// instance: a pair holds no state of its own, its getter and setter reach
// the instance through this.
constexpr const char* kHolderName = "[[InstanceAccessors]]";

}  // namespace

// Makes the global object the head of the scope chain with the vt object after it, then builds the
// shared accessor pairs. It has to run before instances are made, since JS_AddInstanceAccessors
// adds nothing while JSRuntime.instanceAccessors is null. Without a global object it does nothing.
void JS_LinkBuiltinVariables() {
    ZKObjectBase* g = JSRuntime.global;
    if (!g) return;
    ScopeChain_Reset(g);
    ScopeChain_Append(JSRuntime.vt);

    ZKObjectBase* holder = JS_NewObject();
    JSRuntime.instanceAccessors = holder;
    GCContext_Push(g);
    g->AddObject(kHolderName, holder, 0);
    GCContext_Pop();
    GCContext_Push(holder);
    for (int32_t id = 0; id < BuiltinVariableCount(); ++id) {
        const BuiltinVariableEntry* e = GetBuiltinVariable(id);
        // Exposed names are left out because they live on the vt object; the loop in
        // JS_AddInstanceAccessors applies the same test, so both cover the same set.
        if (!e || !e->name || JS_IsExposedBuiltinVariable(e->name)) continue;
        holder->AddObject(e->name,
                          JS_CreateBuiltinAccessor(reinterpret_cast<void*>(e->getter), reinterpret_cast<void*>(e->setter)),
                          JS_ATTR_ENUMERABLE);
    }
    GCContext_Pop();
}

void JS_AddInstanceAccessors(ZKObjectBase* instance) {
    ZKObjectBase* holder = JSRuntime.instanceAccessors;
    if (!instance || !holder) return;
    GCContext_Push(instance);
    for (int32_t id = 0; id < BuiltinVariableCount(); ++id) {
        const BuiltinVariableEntry* e = GetBuiltinVariable(id);
        if (!e || !e->name || JS_IsExposedBuiltinVariable(e->name)) continue;
        RValue pair;
        JS_GetOwnPropertyViaHook(holder, &pair, e->name);
        // The own-property read gives the pair object itself, not a value from its getter, so
        // instances end up pointing at one pair per name.
        if (pair.Kind() == VALUE_OBJECT && pair.pObj) instance->AddObject(e->name, pair.pObj, JS_ATTR_ENUMERABLE);
        pair.SetCleared();
    }
    GCContext_Pop();
}
