// The generational collector's four generation records. The collector that
// runs here marks and sweeps the whole slot table at once (gc_collector.h),
// so nothing ever files an object into a generation; the records are kept
// numbered and are cleared at game end so that their state is defined for
// every game the process runs.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/runtime/hash_map.h"

class ZKObjectBase;

constexpr int32_t GC_GENERATION_COUNT = 4;
// The capacity every generation's object map is made (and rebuilt) with.
constexpr int32_t GC_GENERATION_MAP_CAPACITY = 16;

struct GCGeneration {
    int32_t number = 0;
    // Object -> its index in the list.
    std::unique_ptr<CHashMap<ZKObjectBase*, int32_t>> objects;
    // The objects of the generation (a growable array of the memory manager).
    ZKObjectBase** list = nullptr;
    int32_t listCount = 0;
    int32_t listCapacity = 0;
    // The slot table range the generation covers; empty is first > last.
    int32_t firstSlot = 0;
    int32_t lastSlot = -1;
    // Collections of the generation and objects promoted out of it.
    int32_t collections = 0;
    int32_t promoted = 0;
};

// The records and the collector's two counters of generational passes.
struct CGCGenerations {
    GCGeneration records[GC_GENERATION_COUNT];
    int32_t passCount = 0;
    int32_t promotionCount = 0;
};

// Makes the records when they do not exist yet and numbers them 0 .. 3
// (before each data load).
void GC_NumberGenerations();
// Game end: both counters 0; every record's map rebuilt at its capacity, its
// list emptied (the block freed), its range and counters cleared. The numbers
// stay.
void GC_ResetGenerations();
// The game-end step: GC_ResetGenerations while the script object runtime is
// on, nothing otherwise.
void GC_ResetGenerationsAtGameEnd();

const CGCGenerations& GC_Generations();
// Tests fill records to check that a reset empties them.
CGCGenerations& GC_GenerationsForTest();
