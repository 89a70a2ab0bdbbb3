/*
 * Keeps grids in one growable array and hands out their indexes as handles. Creating, destroying
 * and freeing take the one mutex around their work, while marking walks the same array for the
 * collector under a lock its caller already holds. DS_FreeAll leaves an empty table, so the next
 * create starts again from handle 0.
 */
#include "engine/support/ds_handles_stub.h"

#include <mutex>

#include "engine/runtime/memory_manager.h"
#include "engine/runtime/mutex.h"
#include "engine/support/ds_grid_stub.h"

namespace {

constexpr int32_t kGridTableStep = 16;

struct GridTable {
    CDS_Grid** grids = nullptr;
    int32_t count = 0;
    ~GridTable() { Free(); }
    // Leaves the table empty, so the destructor running after DS_FreeAll finds nothing to release
    // a second time.
    void Free() {
        for (int32_t i = 0; i < count; ++i) delete grids[i];
        MemoryManager::Free(grids);
        grids = nullptr;
        count = 0;
    }
};

struct DsState {
    // "DsMutex", made on first use and never destroyed: worker threads lock it
    // too.
    Mutex* mutex = nullptr;
    std::once_flag mutexMade;
    GridTable grids;
};
DsState g_ds;

Mutex& DsMutex() {
    std::call_once(g_ds.mutexMade, [] { g_ds.mutex = new Mutex("DsMutex"); });
    return *g_ds.mutex;
}

}  // namespace

void DS_Lock() {
    DsMutex().Lock();
}

void DS_Unlock() {
    DsMutex().Unlock();
}

int32_t DS_CreateGrid(int32_t width, int32_t height) {
    DS_Lock();
    GridTable& t = g_ds.grids;
    int32_t handle = 0;
    while (handle < t.count && t.grids[handle]) ++handle;
    // With handles 0 to 15 all held the search stops at 16: the table grows to 32 entries, 16 to
    // 31 become null, and the new grid gets handle 16.
    if (handle == t.count) {
        const int32_t count = t.count + kGridTableStep;
        auto* grown = static_cast<CDS_Grid**>(MemoryManager::Realloc(
            t.grids, sizeof(CDS_Grid*) * static_cast<size_t>(count), __FILE__, __LINE__));
        if (!grown) {
            DS_Unlock();
            return -1;
        }
        t.grids = grown;
        for (int32_t i = t.count; i < count; ++i) t.grids[i] = nullptr;
        t.count = count;
    }
    t.grids[handle] = new CDS_Grid(width, height);
    DS_Unlock();
    return handle;
}

bool DS_DestroyGrid(int32_t handle) {
    DS_Lock();
    GridTable& t = g_ds.grids;
    const bool held = handle >= 0 && handle < t.count && t.grids[handle] != nullptr;
    if (held) {
        delete t.grids[handle];
        t.grids[handle] = nullptr;
    }
    DS_Unlock();
    return held;
}

CDS_Grid** DS_GetGridTable(int32_t* count) {
    *count = g_ds.grids.count;
    return g_ds.grids.grids;
}

void DS_FreeAll() {
    DS_Lock();
    g_ds.grids.Free();
    DS_Unlock();
}

void DS_MarkAll(DS_ValueMarker mark, uint32_t* bitmap, int32_t bitCount) {
    for (int32_t i = 0; i < g_ds.grids.count; ++i) {
        const CDS_Grid* grid = g_ds.grids.grids[i];
        if (!grid || !grid->m_Cells) continue;
        // The product is taken in 64 bits: 70000 x 70000 cells are 4,900,000,000, more than an
        // int32 holds.
        const int64_t cells = static_cast<int64_t>(grid->m_Width) * grid->m_Height;
        for (int64_t c = 0; c < cells; ++c) mark(&grid->m_Cells[c], bitmap, bitCount);
    }
}
