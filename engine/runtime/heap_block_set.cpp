/*
 * Stores block addresses in an open-addressing table with linear probing, where 0 marks an empty
 * slot. Insert keeps the table at most half full, so each probe meets an empty slot and ends.
 * Erase closes gaps instead of leaving markers, which lets Contains stop at the first empty slot.
 */
#include "engine/runtime/heap_block_set.h"

#include <cstdlib>

size_t CHeapBlockSet::Home(uintptr_t key) const {
    // Fibonacci hashing: the multiply spreads the low (alignment) bits upward.
    return static_cast<size_t>((static_cast<uint64_t>(key) * 0x9E3779B97F4A7C15ull) >> m_shift);
}

bool CHeapBlockSet::Grow() {
    const size_t capacity = m_capacity == 0 ? kInitialCapacity : m_capacity * 2;
    auto* slots = static_cast<uintptr_t*>(std::calloc(capacity, sizeof(uintptr_t)));
    // Members are still untouched here, so a failed allocation leaves the old table usable.
    if (slots == nullptr) return false;
    uintptr_t* old = m_slots;
    const size_t oldCapacity = m_capacity;
    m_slots = slots;
    m_capacity = capacity;
    m_shift = 64 - static_cast<unsigned>(__builtin_ctzll(capacity));
    for (size_t i = 0; i < oldCapacity; ++i) {
        if (old[i] == 0) continue;
        size_t at = Home(old[i]);
        while (m_slots[at] != 0) at = (at + 1) & (m_capacity - 1);
        m_slots[at] = old[i];
    }
    std::free(old);
    return true;
}

bool CHeapBlockSet::Insert(const void* block) {
    // Growth comes before the probe because it moves every slot. A capacity of 16 holds 8 blocks;
    // the next insert doubles it first.
    if ((m_count + 1) * 2 > m_capacity && !Grow()) return false;
    const auto key = reinterpret_cast<uintptr_t>(block);
    size_t at = Home(key);
    while (m_slots[at] != 0) {
        if (m_slots[at] == key) return true;
        at = (at + 1) & (m_capacity - 1);
    }
    m_slots[at] = key;
    ++m_count;
    return true;
}

bool CHeapBlockSet::Contains(const void* block) const {
    // Home needs an allocated table, and an empty set may not have one yet.
    if (m_count == 0) return false;
    const auto key = reinterpret_cast<uintptr_t>(block);
    for (size_t at = Home(key); m_slots[at] != 0; at = (at + 1) & (m_capacity - 1)) {
        if (m_slots[at] == key) return true;
    }
    return false;
}

bool CHeapBlockSet::Erase(const void* block) {
    if (m_count == 0) return false;
    const auto key = reinterpret_cast<uintptr_t>(block);
    const size_t mask = m_capacity - 1;
    size_t hole = Home(key);
    while (m_slots[hole] != key) {
        if (m_slots[hole] == 0) return false;
        hole = (hole + 1) & mask;
    }
    // Shift back every later entry of the run whose home does not lie
    // cyclically in (hole, at]: such an entry could no longer be reached.
    for (size_t at = (hole + 1) & mask; m_slots[at] != 0; at = (at + 1) & mask) {
        const size_t home = Home(m_slots[at]);
        // The second form handles a run that wraps. With capacity 16, hole 15 and at 1, homes 0
        // and 1 stay, while home 14 moves into the hole.
        const bool reachable =
            hole <= at ? (hole < home && home <= at) : (hole < home || home <= at);
        if (!reachable) {
            m_slots[hole] = m_slots[at];
            hole = at;
        }
    }
    m_slots[hole] = 0;
    --m_count;
    return true;
}
