/*
 * Checks that resetting the collector's per-generation records empties them, and that the game-end
 * reset acts only while the script runtime is on. The records are global state that outlives a
 * test, so each test numbers them first, and Fill dirties them so that a reset has something to
 * undo.
 */
#include <gtest/gtest.h>

#include "engine/objrt/js_runtime.h"
#include "engine/runtime/memory_manager.h"
#include "engine/script/gc_generations.h"

namespace {

// Fills every record the way the generational collector would.
void Fill() {
    CGCGenerations& all = GC_GenerationsForTest();
    all.passCount = 3;
    all.promotionCount = 2;
    for (GCGeneration& g : all.records) {
        // Made-up addresses 0x100 to 0x1400 serve as distinct non-null keys. Twenty of them push
        // the map past its starting capacity, which the check on grown relies on.
        for (intptr_t k = 1; k <= 20; ++k) g.objects->Insert(reinterpret_cast<ZKObjectBase*>(k << 8), 1);
        // With 8-byte pointers, 64 bytes hold the eight entries that listCapacity states.
        g.list = static_cast<ZKObjectBase**>(MemoryManager::Alloc(64, __FILE__, __LINE__, true));
        g.listCount = 2;
        g.listCapacity = 8;
        g.firstSlot = 4;
        g.lastSlot = 9;
        g.collections = 5;
        g.promoted = 1;
    }
}

void ExpectEmpty() {
    const CGCGenerations& all = GC_Generations();
    EXPECT_EQ(all.passCount, 0);
    EXPECT_EQ(all.promotionCount, 0);
    for (int32_t i = 0; i < GC_GENERATION_COUNT; ++i) {
        const GCGeneration& g = all.records[i];
        EXPECT_EQ(g.number, i);
        ASSERT_NE(g.objects, nullptr);
        EXPECT_EQ(g.objects->Count(), 0) << i;
        EXPECT_EQ(g.list, nullptr) << i;
        EXPECT_EQ(g.listCount, 0) << i;
        EXPECT_GT(g.firstSlot, g.lastSlot) << i;  // an empty range
        EXPECT_EQ(g.collections, 0) << i;
        EXPECT_EQ(g.promoted, 0) << i;
    }
}

TEST(CollectorGenerations, NumberedAndResetToEmptyRecords) {
    GC_NumberGenerations();
    GC_ResetGenerations();
    ExpectEmpty();
    for (const GCGeneration& g : GC_Generations().records)
        EXPECT_EQ(g.objects->Capacity(), GC_GENERATION_MAP_CAPACITY);

    // A reset keeps the numbers and the capacity each map has grown to.
    Fill();
    const int32_t grown = GC_Generations().records[0].objects->Capacity();
    EXPECT_GT(grown, GC_GENERATION_MAP_CAPACITY);
    GC_ResetGenerations();
    ExpectEmpty();
    EXPECT_EQ(GC_Generations().records[0].objects->Capacity(), grown);
}

TEST(CollectorGenerations, GameEndResetsOnlyWhileTheScriptRuntimeIsOn) {
    GC_NumberGenerations();
    Fill();
    JS_SetRuntimeOn(false);
    GC_ResetGenerationsAtGameEnd();
    // 3 and 5 are the values Fill wrote: with the runtime off, the call left the records as they
    // were.
    EXPECT_EQ(GC_Generations().passCount, 3);
    EXPECT_EQ(GC_Generations().records[2].collections, 5);
    JS_SetRuntimeOn(true);
    GC_ResetGenerationsAtGameEnd();
    JS_SetRuntimeOn(false);
    ExpectEmpty();
}

}  // namespace
