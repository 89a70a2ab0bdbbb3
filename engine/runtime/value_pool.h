// The value pool: the 16-byte cells that hold the variables of variable maps.
//
// Cells come from a CBucket<16u, 1048576u, false>: pages of 1 MiB that the
// pool makes itself when its free list is empty, 65535 cells each. Pages are
// never given back; cells circulate through the free list. With
// VT_MM_PASSTHROUGH every cell is its own heap block, so the sanitizers see
// each one.
#pragma once

#include <cstdint>

#include "engine/runtime/bucket.h"

struct RValue;

class ValuePool {
public:
    using Bucket = CBucket<16u, 1048576u, false>;

    // A cell with unspecified content.
    RValue* AllocCell();
    // Gives a cell back; a cell that lies in none of the pool's pages is
    // ignored.
    void FreeCell(RValue* cell);

    int32_t UsedCount() const { return m_bucket.UsedCount(); }
    int32_t FreeCount() const { return m_bucket.FreeCount(); }
    int32_t PageCount() const { return m_pageCount; }

private:
    Bucket m_bucket;
    int32_t m_pageCount = 0;
};

// The one value pool of the process.
ValuePool& GetValuePool();
