/*
 * Keeps the context stack, the epoch counter and the dispose switch in one static state object.
 * Push is gated by ScriptObjects.on, while Pop, Top and Count work on whatever the stack holds.
 * Nothing here takes a lock.
 */
#include "engine/runtime/gc_context.h"

#include "engine/runtime/memory_manager.h"
#include "engine/runtime/script_objects.h"

namespace {

// Owns the items array but not the objects in it: the destructor frees the array alone.
struct GCContextState {
    // The stack of objects receiving values.
    ZKObjectBase** items = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
    uint32_t epoch = 0;
    bool releaseDispose = true;
    ~GCContextState() { MemoryManager::Free(items); }
};
GCContextState g_gc;

}  // namespace

void GCContext_Push(ZKObjectBase* object) {
    if (!ScriptObjects.on) return;
    GCContextState& s = g_gc;
    if (s.count == s.capacity) {
        // Pushing onto a full stack of 4 makes room for 8.
        const int32_t capacity = s.capacity == 0 ? 1 : s.capacity * 2;
        s.items = static_cast<ZKObjectBase**>(MemoryManager::Realloc(
            s.items, sizeof(ZKObjectBase*) * static_cast<size_t>(capacity), __FILE__, __LINE__));
        s.capacity = capacity;
    }
    s.items[s.count++] = object;
}

void GCContext_Pop() {
    // Popping an empty stack does nothing, so a Pop may follow a Push that was skipped.
    if (g_gc.count > 0) --g_gc.count;
}

ZKObjectBase* GCContext_Top() {
    return g_gc.count > 0 ? g_gc.items[g_gc.count - 1] : nullptr;
}

int32_t GCContext_Count() {
    return g_gc.count;
}

uint32_t GC_Epoch() {
    return g_gc.epoch;
}
void GC_AdvanceEpoch() {
    ++g_gc.epoch;
}
bool GC_ReleaseDisposeOn() {
    return g_gc.releaseDispose;
}
void GC_SetReleaseDispose(bool on) {
    g_gc.releaseDispose = on;
}
