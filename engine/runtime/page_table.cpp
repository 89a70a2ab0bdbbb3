/*
 * Records page address ranges twice, in a flat array sorted by address and in a granule index, and
 * finds the page that holds a block. Insert first secures room in the array and the index's
 * second-level tables, and only then writes to either. Find asks the index and searches the array
 * when the index cannot tell. Insert may move the array, so both calls need the manager's lock.
 */
#include "engine/runtime/page_table.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {
constexpr size_t kBoundsPerEntry = 2;
}  // namespace

bool CPageTable::Create() {
    if (m_bounds != nullptr) return true;
    m_bounds = static_cast<uintptr_t*>(
        std::malloc(sizeof(uintptr_t) * kBoundsPerEntry * kInitialCapacity));
    if (m_bounds == nullptr) return false;
    m_capacity = kInitialCapacity;
    m_count = 0;
    return true;
}

// The index covers addresses below 2^47 (the whole user space of four-level
// paging); a page reaching beyond marks the granules it has below as crowded,
// so its blocks are searched for.
bool CPageTable::MakeRegions(uintptr_t first, uintptr_t last) {
    if ((first >> kAddressBits) != 0) return true;
    last = std::min(last, (uintptr_t{1} << kAddressBits) - 1);
    // A page can straddle regions: one from 0x3FFF0000 to 0x4000FFFF needs regions 0 and 1. Tables
    // made before a failure stay, empty and ready for later pages.
    for (uintptr_t r = first >> kRegionShift; r <= last >> kRegionShift; ++r) {
        if (m_regions[r].load(std::memory_order_relaxed) != nullptr) continue;
        // Zeroed memory makes each slot empty, since a last address of 0 marks an unused range.
        auto* slots = static_cast<Slot*>(std::calloc(kGranulesPerRegion, sizeof(Slot)));
        if (slots == nullptr) return false;
        m_regions[r].store(slots, std::memory_order_release);
    }
    return true;
}

void CPageTable::IndexPage(uintptr_t first, uintptr_t last, uint32_t tag) {
    if ((first >> kAddressBits) != 0) return;
    const bool beyond = (last >> kAddressBits) != 0;
    if (beyond) last = (uintptr_t{1} << kAddressBits) - 1;
    for (uintptr_t g = first >> kGranuleShift; g <= last >> kGranuleShift; ++g) {
        // Granule 8195, for example, is slot 3 of region 1. MakeRegions must have run, as the
        // table pointer is not tested.
        Slot& slot = m_regions[g >> (kRegionShift - kGranuleShift)].load(
            std::memory_order_relaxed)[g & (kGranulesPerRegion - 1)];
        int k = 0;
        while (k < 2 && slot.last[k].load(std::memory_order_relaxed) != 0) ++k;
        if (k == 2 || beyond) {
            slot.first[0].fetch_or(kCrowded, std::memory_order_release);
            continue;
        }
        // A page reaching beyond the index can mark a slot crowded while its ranges are still
        // free, so the mark must survive this store.
        const uintptr_t keep = slot.first[k].load(std::memory_order_relaxed) & kCrowded;
        slot.first[k].store(first | (tag & kTagMask) | keep, std::memory_order_relaxed);
        slot.last[k].store(last, std::memory_order_release);
    }
}

bool CPageTable::Insert(const void* page, size_t bytes, uint32_t tag) {
    if (!Create()) return false;
    // The first growth comes with 15 entries, from 16 to 24.
    if (m_count + 1 >= m_capacity) {
        const int32_t grown = m_capacity * 3 / 2;
        void* moved = std::realloc(
            m_bounds, sizeof(uintptr_t) * kBoundsPerEntry * static_cast<size_t>(grown));
        if (moved == nullptr) return false;
        m_bounds = static_cast<uintptr_t*>(moved);
        m_capacity = grown;
    }
    const auto first = reinterpret_cast<uintptr_t>(page);
    const uintptr_t last = first + bytes - 1;
    // Everything that can fail comes before the first write: a page that is
    // not entered must leave no trace in the index.
    if (!MakeRegions(first, last)) return false;
    IndexPage(first, last, tag);
    int32_t at = 0;
    while (at < m_count && m_bounds[kBoundsPerEntry * at] <= first) ++at;
    std::memmove(&m_bounds[kBoundsPerEntry * (at + 1)], &m_bounds[kBoundsPerEntry * at],
                 sizeof(uintptr_t) * kBoundsPerEntry * static_cast<size_t>(m_count - at));
    m_bounds[kBoundsPerEntry * at] = first;
    m_bounds[kBoundsPerEntry * at + 1] = last;
    ++m_count;
    return true;
}

void* CPageTable::Find(const void* block) const {
    const FastResult fast = FindFast(block);
    return fast.unknown ? Search(block) : fast.page;
}

void* CPageTable::Search(const void* block) const {
    const auto address = reinterpret_cast<uintptr_t>(block);
    size_t low = 0;
    size_t high = kBoundsPerEntry * static_cast<size_t>(m_count);
    while (low < high) {
        const size_t mid = low + (high - low) / 2;
        if (m_bounds[mid] < address)
            low = mid + 1;
        else
            high = mid;
    }
    // With pages 100-199 and 300-399, block 150 stops at 199 (position 1, odd) and yields 100;
    // block 250 stops at position 2 and yields null.
    if ((low & 1) == 0) return nullptr;
    return reinterpret_cast<void*>(m_bounds[low - 1]);
}
