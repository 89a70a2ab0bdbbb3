#include "engine/support/ds_handles_stub.h"

#include "engine/runtime/memory_manager.h"
#include "engine/runtime/mutex.h"
#include "engine/support/ds_grid_stub.h"

namespace {

constexpr int32_t kGridTableStep = 16;

Mutex& DsMutex() {
    static Mutex mutex("DsMutex");
    return mutex;
}

struct GridTable {
    CDS_Grid** grids = nullptr;
    int32_t count = 0;
    ~GridTable() { Free(); }
    void Free() {
        for (int32_t i = 0; i < count; ++i) delete grids[i];
        MemoryManager::Free(grids);
        grids = nullptr;
        count = 0;
    }
};
GridTable g_grids;

}  // namespace

void DS_Lock() {
    DsMutex().Lock();
}

void DS_Unlock() {
    DsMutex().Unlock();
}

int32_t DS_CreateGrid(int32_t width, int32_t height) {
    DS_Lock();
    GridTable& t = g_grids;
    int32_t handle = 0;
    while (handle < t.count && t.grids[handle]) ++handle;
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
    GridTable& t = g_grids;
    const bool held = handle >= 0 && handle < t.count && t.grids[handle] != nullptr;
    if (held) {
        delete t.grids[handle];
        t.grids[handle] = nullptr;
    }
    DS_Unlock();
    return held;
}

CDS_Grid** DS_GetGridTable(int32_t* count) {
    *count = g_grids.count;
    return g_grids.grids;
}

void DS_FreeAll() {
    DS_Lock();
    g_grids.Free();
    DS_Unlock();
}

void DS_MarkAll(DS_ValueMarker mark, uint32_t* bitmap, int32_t bitCount) {
    for (int32_t i = 0; i < g_grids.count; ++i) {
        const CDS_Grid* grid = g_grids.grids[i];
        if (!grid || !grid->m_Cells) continue;
        const int64_t cells = static_cast<int64_t>(grid->m_Width) * grid->m_Height;
        for (int64_t c = 0; c < cells; ++c) mark(&grid->m_Cells[c], bitmap, bitCount);
    }
}
