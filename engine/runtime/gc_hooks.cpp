/*
 * Implements the context stack as a growing pointer array, with the epoch and the dispose switch
 * as separate statics beside it. Push asks JS_RuntimeOn() first and drops the object when that is
 * false; the other calls do not ask. Nothing here takes a lock.
 */
#include "engine/runtime/gc_hooks.h"

#include "engine/objrt/js_hooks.h"
#include "engine/runtime/memory_manager.h"

namespace {

struct GCContextStack {
    ZKObjectBase** items = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
    // Frees the array only; the stacked objects are not owned.
    ~GCContextStack() { MemoryManager::Free(items); }
};

GCContextStack g_contextStack;
uint32_t g_epoch = 0;
bool g_releaseDispose = true;

}  // namespace

void GCContext_Push(ZKObjectBase* object) {
    if (!JS_RuntimeOn()) return;
    GCContextStack& s = g_contextStack;
    // Capacities run 1, 2, 4, 8, so the fifth nested push reallocates. Pop never shrinks the
    // array.
    if (s.count == s.capacity) {
        const int32_t capacity = s.capacity == 0 ? 1 : s.capacity * 2;
        s.items = static_cast<ZKObjectBase**>(MemoryManager::Realloc(
            s.items, sizeof(ZKObjectBase*) * static_cast<size_t>(capacity), __FILE__, __LINE__));
        s.capacity = capacity;
    }
    s.items[s.count++] = object;
}

void GCContext_Pop() {
    if (g_contextStack.count > 0) --g_contextStack.count;
}

ZKObjectBase* GCContext_Top() {
    // Null means an empty stack, or that null itself was pushed last.
    return g_contextStack.count > 0 ? g_contextStack.items[g_contextStack.count - 1] : nullptr;
}

int32_t GCContext_Count() {
    return g_contextStack.count;
}

uint32_t GC_Epoch() {
    return g_epoch;
}
void GC_AdvanceEpoch() {
    ++g_epoch;
}
bool GC_ReleaseDisposeOn() {
    return g_releaseDispose;
}
void GC_SetReleaseDispose(bool on) {
    g_releaseDispose = on;
}
