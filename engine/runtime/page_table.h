// Internal header of the memory manager.
//
// The memory manager's page table: the address range of every page of its
// pools, kept sorted by first address, and beside it an index that finds a
// block's page in constant time without taking the manager's lock.
//
// The index cuts the address space into 128 KiB granules. Every manager page
// is larger than a granule, so at most two pages touch one granule; each
// granule's slot holds their ranges. A granule touched by more pages (only
// tables with smaller pages, as tests make) is marked crowded and answered by
// a binary search of the sorted table. Slots live in second-level tables of
// 8192 granules (1 GiB of addresses), made on demand and never freed, as
// pages are never removed.
//
// Lock-free reads: a slot's range is written first address before last
// address (release), and read last before first (acquire), so a reader never
// pairs a new last address with an old first one. A block of a page reaches
// any thread only after the page was entered (through the manager's lock),
// so its own slot is always seen complete.
#pragma once

#include <atomic>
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

    // Enters [page, page + bytes), keeping the order by first address, with
    // a tag of 0-7 that FindFast hands back (pages are at least 8-byte
    // aligned, so the tag rides in the low bits of the index's first
    // address). The storage grows by half when count + 1 reaches the
    // capacity; false (and the table unchanged) when it or the index cannot
    // grow. Under the manager's lock.
    bool Insert(const void* page, size_t bytes, uint32_t tag = 0);

    // The page holding block (first < block <= last), or null; a page's first
    // byte is its header, never a block. Constant time for manager pages.
    // Under the manager's lock.
    void* Find(const void* block) const;

    // What FindFast answers without the lock.
    struct FastResult {
        void* page;    // the page holding block, or null
        uint32_t tag;  // the page's tag
        bool unknown;  // true: only Find (under the lock) can tell
    };
    FastResult FindFast(const void* block) const {
        const auto address = reinterpret_cast<uintptr_t>(block);
        if ((address >> kAddressBits) != 0) return FastResult{nullptr, 0, true};
        const Slot* slots = m_regions[address >> kRegionShift].load(std::memory_order_acquire);
        if (slots == nullptr) return FastResult{nullptr, 0, false};
        const Slot& slot = slots[(address >> kGranuleShift) & (kGranulesPerRegion - 1)];
        // Both ranges are tested without branches: which of them holds the
        // block changes from one call to the next. An empty range (last 0)
        // holds nothing, since no block lies at address 0.
        const uintptr_t last0 = slot.last[0].load(std::memory_order_acquire);
        const uintptr_t last1 = slot.last[1].load(std::memory_order_acquire);
        const uintptr_t tagged0 = slot.first[0].load(std::memory_order_relaxed);
        const uintptr_t tagged1 = slot.first[1].load(std::memory_order_relaxed);
        const bool in0 = ((tagged0 & ~kLowBits) < address) & (address <= last0);
        const bool in1 = ((tagged1 & ~kLowBits) < address) & (address <= last1);
        const uintptr_t tagged = in0 ? tagged0 : (in1 ? tagged1 : 0);
        if (tagged == 0) {
            // A crowded granule may hold the block in a page its slot lacks.
            return FastResult{nullptr, 0, (tagged0 & kCrowded) != 0};
        }
        return FastResult{reinterpret_cast<void*>(tagged & ~kLowBits),
                          static_cast<uint32_t>(tagged & kTagMask), false};
    }

    int32_t Count() const { return m_count; }
    int32_t Capacity() const { return m_capacity; }
    Entry At(int32_t i) const { return Entry{m_bounds[2 * i], m_bounds[2 * i + 1]}; }

private:
    static constexpr int32_t kInitialCapacity = 16;
    static constexpr int kGranuleShift = 17;
    static constexpr int kRegionShift = 30;
    static constexpr int kAddressBits = 47;
    static constexpr size_t kGranulesPerRegion = size_t{1} << (kRegionShift - kGranuleShift);
    static constexpr size_t kRegionCount = size_t{1} << (kAddressBits - kRegionShift);

    // Both ranges in 32 bytes; bit 3 of the first range's first address marks
    // a crowded granule (pages are at least 16-byte aligned).
    struct Slot {
        std::atomic<uintptr_t> first[2];
        std::atomic<uintptr_t> last[2];
    };
    static constexpr uintptr_t kCrowded = 8;
    static constexpr uintptr_t kLowBits = 15;

    // The binary search of the sorted run first0, last0, first1, last1 ...:
    // the first address not below block sits at an odd position exactly when
    // block lies inside that entry.
    void* Search(const void* block) const;
    // Makes every second-level table [first, last] needs; false when one
    // cannot be made.
    bool MakeRegions(uintptr_t first, uintptr_t last);
    void IndexPage(uintptr_t first, uintptr_t last, uint32_t tag);
    static constexpr uintptr_t kTagMask = 7;

    // The entries stored flat, first0, last0, first1, last1 ..., so the
    // search runs over one sorted array.
    uintptr_t* m_bounds = nullptr;
    int32_t m_count = 0;
    int32_t m_capacity = 0;
    std::atomic<Slot*> m_regions[kRegionCount] = {};
};
