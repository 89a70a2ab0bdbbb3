#include "engine/support/ds_grid.h"

#include "engine/runtime/memory_manager.h"

CDS_Grid::CDS_Grid(int32_t width, int32_t height)
    : m_Cells(nullptr), m_Width(width > 0 ? width : 0), m_Height(height > 0 ? height : 0) {
    const size_t count = static_cast<size_t>(m_Width) * static_cast<size_t>(m_Height);
    if (count > 0) {
        m_Cells = static_cast<RValue*>(
            MemoryManager::Alloc(sizeof(RValue) * count, __FILE__, __LINE__, true));
    }
}

CDS_Grid::~CDS_Grid() {
    const size_t count = static_cast<size_t>(m_Width) * static_cast<size_t>(m_Height);
    for (size_t i = 0; m_Cells && i < count; ++i) m_Cells[i].ReleaseAndClear();
    MemoryManager::Free(m_Cells);
}

namespace {

struct GridTable {
    CDS_Grid** grids = nullptr;
    int32_t count = 0;
};

GridTable& Grids() {
    static GridTable table;
    return table;
}

}  // namespace

int32_t DS_CreateGrid(int32_t width, int32_t height) {
    GridTable& t = Grids();
    int32_t index = 0;
    while (index < t.count && t.grids[index] != nullptr) ++index;
    if (index == t.count) {
        void* block = t.grids;
        MemoryManager::Resize(&block, sizeof(CDS_Grid*) * static_cast<size_t>(t.count + 16),
                              __FILE__, __LINE__);
        if (block == nullptr) return -1;
        t.grids = static_cast<CDS_Grid**>(block);
        for (int32_t i = t.count; i < t.count + 16; ++i) t.grids[i] = nullptr;
        t.count += 16;
    }
    t.grids[index] = new CDS_Grid(width, height);
    return index;
}

CDS_Grid** DS_GetGridTable(int32_t* count) {
    if (count) *count = Grids().count;
    return Grids().grids;
}

bool DS_DestroyGrid(int32_t index) {
    GridTable& t = Grids();
    if (index < 0 || index >= t.count || t.grids[index] == nullptr) return false;
    delete t.grids[index];
    t.grids[index] = nullptr;
    return true;
}
