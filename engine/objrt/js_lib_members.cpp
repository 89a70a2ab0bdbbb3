// Adding member tables to holders.
#include "engine/objrt/js_lib_members.h"

#include "engine/objrt/js_call.h"
#include "engine/runtime/gc_context.h"

void JS_AddMemberList(ZKObjectBase* holder, const JSMember* table, size_t count, uint32_t attributes) {
    // Each pass creates a new function object, so the holder stays pushed on the GC context until
    // the last one is added.
    GCContext_Push(holder);
    for (size_t i = 0; i < count; ++i) {
        holder->AddObject(table[i].name, JS_CreateNativeFunction(table[i].body, table[i].length, false),
                          attributes);
    }
    GCContext_Pop();
}
