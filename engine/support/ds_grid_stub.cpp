/*
 * Allocates, fills and frees a row-major array of values whose size is fixed at construction. A
 * zero or negative size leaves the cell array null, which the destructor's loop allows for.
 * Binding the accessors does nothing here.
 */
#include "engine/support/ds_grid_stub.h"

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
    // Values are released one by one first, because freeing the block runs no RValue code.
    for (size_t i = 0; m_Cells && i < count; ++i) m_Cells[i].ReleaseAndClear();
    MemoryManager::Free(m_Cells);
}

void DsGrid_SetCell(CDS_Grid* grid, int32_t x, int32_t y, const RValue* value) {
    RValue& cell = grid->m_Cells[static_cast<size_t>(x) +
                                 static_cast<size_t>(y) * static_cast<size_t>(grid->m_Width)];
    cell = *value;
}

void DS_BindGridAccessors(bool) {}
