// Adding member tables to holders.
#include "engine/objrt/js_lib_members.h"

#include "engine/objrt/js_call.h"
#include "engine/objrt/js_object.h"
#include "engine/objrt/js_runtime.h"
#include "engine/runtime/gc_context.h"

void JS_AddMemberList(ZKObjectBase* holder, const JSMember* table, size_t count, uint32_t attributes) {
    GCContext_Push(holder);
    for (size_t i = 0; i < count; ++i) {
        holder->AddObject(table[i].name, JS_CreateNativeFunction(table[i].body, table[i].length, false),
                          attributes);
    }
    GCContext_Pop();
}

ZKObjectBase* JS_GlobalObjectNamed(const char* name) {
    if (!JSRuntime.global) return nullptr;
    RValue v;
    JS_GetOwnPropertyViaHook(JSRuntime.global, &v, name);
    ZKObjectBase* o = v.Kind() == VALUE_OBJECT ? v.pObj : nullptr;
    v.SetCleared();
    return o;
}
