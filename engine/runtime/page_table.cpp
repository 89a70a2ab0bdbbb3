#include "engine/runtime/page_table.h"

#include <cstdlib>
#include <cstring>

namespace {
constexpr size_t kBoundsPerEntry = 2;
constexpr size_t kCountedBounds = 32;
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

bool CPageTable::Insert(const void* page, size_t bytes) {
    if (!Create()) return false;
    if (m_count + 1 >= m_capacity) {
        const int32_t grown = m_capacity * 3 / 2;
        void* moved = std::realloc(
            m_bounds, sizeof(uintptr_t) * kBoundsPerEntry * static_cast<size_t>(grown));
        if (moved == nullptr) return false;
        m_bounds = static_cast<uintptr_t*>(moved);
        m_capacity = grown;
    }
    const auto first = reinterpret_cast<uintptr_t>(page);
    int32_t at = 0;
    while (at < m_count && m_bounds[kBoundsPerEntry * at] <= first) ++at;
    std::memmove(&m_bounds[kBoundsPerEntry * (at + 1)], &m_bounds[kBoundsPerEntry * at],
                 sizeof(uintptr_t) * kBoundsPerEntry * static_cast<size_t>(m_count - at));
    m_bounds[kBoundsPerEntry * at] = first;
    m_bounds[kBoundsPerEntry * at + 1] = first + bytes - 1;
    ++m_count;
    return true;
}

void* CPageTable::Find(const void* block) const {
    const auto address = reinterpret_cast<uintptr_t>(block);
    const size_t n = kBoundsPerEntry * static_cast<size_t>(m_count);
    if (n == 0) return nullptr;
    // Lower bound without data-dependent branches (a branch here would
    // mispredict on every lookup that alternates between pools). Halving
    // steps narrow the run to at most kCountedBounds addresses; in that window
    // the position is the number of addresses below the block, counted with
    // independent loads instead of a chain of dependent ones.
    size_t base = 0;
    size_t length = n;
    while (length > kCountedBounds) {
        const size_t half = length / 2;
        base += static_cast<size_t>(m_bounds[base + half - 1] < address) * half;
        length -= half;
    }
    size_t position = base;
    for (size_t i = 0; i < length; ++i)
        position += static_cast<size_t>(m_bounds[base + i] < address);
    if ((position & 1) == 0) return nullptr;
    return reinterpret_cast<void*>(m_bounds[position - 1]);
}
