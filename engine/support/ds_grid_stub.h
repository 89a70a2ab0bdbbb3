// The ds grid (stand-in until the ds structures are built in this folder):
// width x height values, row-major, cell (x, y) at x + y * width; new cells
// are the number 0.
#pragma once

#include <cstdint>

#include "engine/runtime/rvalue.h"

class CDS_Grid {
public:
    CDS_Grid(int32_t width, int32_t height);
    ~CDS_Grid();
    CDS_Grid(const CDS_Grid&) = delete;
    CDS_Grid& operator=(const CDS_Grid&) = delete;

    RValue* m_Cells;
    int32_t m_Width;
    int32_t m_Height;
};

// Releases cell (x, y) and stores a copy of value. The caller has checked x
// and y against the grid's size.
void DsGrid_SetCell(CDS_Grid* grid, int32_t x, int32_t y, const RValue* value);

// Binds ds_grid_get and ds_grid_set to their validating forms (checking) or
// their fast ones. Nothing to bind until the grid built-ins exist; replaced
// by the ds grid family.
void DS_BindGridAccessors(bool checking);
