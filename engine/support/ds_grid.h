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

// The grid handle table: one pointer per handle, null for a free handle.
// A new grid takes the first free handle; the table grows by 16 when full.
int32_t DS_CreateGrid(int32_t width, int32_t height);
// The handle array; *count receives its length.
CDS_Grid** DS_GetGridTable(int32_t* count);
// Frees one grid and its handle (false for a handle that holds none).
bool DS_DestroyGrid(int32_t index);
