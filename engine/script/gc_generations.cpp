// Numbering and resetting the generation records.
#include "engine/script/gc_generations.h"

#include "engine/runtime/memory_manager.h"
#include "engine/runtime/script_objects.h"

namespace {

CGCGenerations g_generations;

// Empties a record but leaves its number. Only the list's block is freed, not the objects it
// points to.
void ClearRecord(GCGeneration& g) {
    // Read before the old map is replaced, so the new one gets the same capacity.
    const int32_t capacity = g.objects ? g.objects->Capacity() : GC_GENERATION_MAP_CAPACITY;
    g.objects = std::make_unique<CHashMap<ZKObjectBase*, int32_t>>(capacity);
    MemoryManager::Free(g.list);
    g.list = nullptr;
    g.listCount = 0;
    g.listCapacity = 0;
    g.firstSlot = 0;
    g.lastSlot = -1;
    g.collections = 0;
    g.promoted = 0;
}

}  // namespace

void GC_NumberGenerations() {
    for (int32_t i = 0; i < GC_GENERATION_COUNT; ++i) {
        GCGeneration& g = g_generations.records[i];
        g.number = i;
        // A map that exists is kept with its contents, so repeated calls before later data loads
        // only write the numbers again.
        if (!g.objects)
            g.objects = std::make_unique<CHashMap<ZKObjectBase*, int32_t>>(GC_GENERATION_MAP_CAPACITY);
    }
}

void GC_ResetGenerations() {
    g_generations.passCount = 0;
    g_generations.promotionCount = 0;
    for (GCGeneration& g : g_generations.records) ClearRecord(g);
}

void GC_ResetGenerationsAtGameEnd() {
    if (ScriptObjects.on) GC_ResetGenerations();
}

const CGCGenerations& GC_Generations() {
    return g_generations;
}

CGCGenerations& GC_GenerationsForTest() {
    return g_generations;
}
