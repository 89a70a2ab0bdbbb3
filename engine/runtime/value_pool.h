// The value pool: the 16-byte cells that hold the variables of variable maps.
//
// Cells come from pages of 1 MiB that the pool makes itself when its free
// list is empty (one allocation of 1 MiB + 32 bytes: an 8-byte link to the
// previous page, then the cells from the first 16-byte boundary at or above
// page + 16, 65535 of them). Pages are never given back; cells circulate
// through the free list (the first 8 bytes of a free cell link the next).
//
// This is a local free list until the memory manager's pool class is used
// for it. With VT_MM_PASSTHROUGH every cell is its own heap block, so the
// sanitizers see each one.
#pragma once

#include <cstdint>

struct RValue;

class ValuePool {
public:
    static constexpr uint32_t kPageSize = 1048576;
    static constexpr int32_t kCellsPerPage = 65535;

    ValuePool() = default;
    ~ValuePool();
    ValuePool(const ValuePool&) = delete;
    ValuePool& operator=(const ValuePool&) = delete;

    // A cell with unspecified content.
    RValue* AllocCell();
    // Gives a cell back; a cell that lies in none of the pool's pages is
    // ignored.
    void FreeCell(RValue* cell);

    int32_t UsedCount() const { return m_usedCount; }
    int32_t FreeCount() const { return m_freeCount; }
    int32_t PageCount() const { return m_pageCount; }

private:
    void MakePage();
    bool InPage(const void* cell) const;

    uint8_t* m_pages = nullptr;  // newest page; its first 8 bytes link the previous
    void* m_freeList = nullptr;
    int32_t m_usedCount = 0;
    int32_t m_freeCount = 0;
    int32_t m_pageCount = 0;
};

// The one value pool of the process.
ValuePool& GetValuePool();
