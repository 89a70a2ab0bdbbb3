// Internal header of the memory manager.
//
// The memory manager's page table: the address range of every page of its
// pools, kept sorted by first address so a block's page is found by binary
// search. Entries are never removed (pool pages live for the run).
#pragma once

#include <cstddef>
#include <cstdint>

class CPageTable {
public:
    struct Entry {
        uintptr_t first;  // first byte of the page allocation
        uintptr_t last;   // last byte: first + allocation size - 1
    };

    constexpr CPageTable() = default;

    // Makes the table's first storage (room for 16 entries); false when the
    // system cannot supply it.
    bool Create();
    bool Created() const { return m_bounds != nullptr; }

    // Enters [page, page + bytes), keeping the order by first address. The
    // storage grows by half when count + 1 reaches the capacity; false (and
    // the table unchanged) when it cannot grow.
    bool Insert(const void* page, size_t bytes);

    // The page holding block (first < block <= last), or null. Seen as the
    // sorted address run first0, last0, first1, last1 ..., the first address
    // not below block sits at an odd position exactly when block lies inside
    // that entry; a page's first byte is its header, never a block.
    void* Find(const void* block) const;

    int32_t Count() const { return m_count; }
    int32_t Capacity() const { return m_capacity; }
    Entry At(int32_t i) const { return Entry{m_bounds[2 * i], m_bounds[2 * i + 1]}; }

private:
    static constexpr int32_t kInitialCapacity = 16;

    // The entries stored flat, first0, last0, first1, last1 ..., so the
    // search runs over one sorted array.
    uintptr_t* m_bounds = nullptr;
    int32_t m_count = 0;
    int32_t m_capacity = 0;
};
