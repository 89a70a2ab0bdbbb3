#include "engine/runtime/value_pool.h"

#include <cstdlib>
#include <cstring>

#include "engine/runtime/memory_manager.h"
#include "engine/runtime/rvalue.h"

namespace {

constexpr size_t kPageAllocation = ValuePool::kPageSize + 32;

uint8_t* FirstCell(uint8_t* page) {
    const auto start = reinterpret_cast<uintptr_t>(page) + 16;
    return page + ((start + 15) & ~static_cast<uintptr_t>(15)) - reinterpret_cast<uintptr_t>(page);
}

}  // namespace

ValuePool::~ValuePool() {
    while (m_pages) {
        uint8_t* previous;
        std::memcpy(&previous, m_pages, sizeof previous);
        std::free(m_pages);
        m_pages = previous;
    }
}

void ValuePool::MakePage() {
    MemoryManager::NotePageAlloc(kPageSize, sizeof(RValue));
    auto* page = static_cast<uint8_t*>(std::malloc(kPageAllocation));
    if (!page) std::abort();
    std::memcpy(page, &m_pages, sizeof m_pages);
    std::memset(page + 16, 0x78, kPageAllocation - 16);
    m_pages = page;
    ++m_pageCount;
    uint8_t* cell = FirstCell(page);
    for (int32_t i = 0; i < kCellsPerPage; ++i, cell += sizeof(RValue)) {
        std::memcpy(cell, &m_freeList, sizeof m_freeList);
        m_freeList = cell;
    }
    m_freeCount += kCellsPerPage;
}

bool ValuePool::InPage(const void* cell) const {
    const auto p = reinterpret_cast<uintptr_t>(cell);
    for (uint8_t* page = m_pages; page;) {
        const auto start = reinterpret_cast<uintptr_t>(page) + 16;
        if (p >= start && p < start + kPageSize) return true;
        std::memcpy(&page, page, sizeof page);
    }
    return false;
}

#if defined(VT_MM_PASSTHROUGH)

RValue* ValuePool::AllocCell() {
    ++m_usedCount;
    return static_cast<RValue*>(std::malloc(sizeof(RValue)));
}

void ValuePool::FreeCell(RValue* cell) {
    if (!cell) return;
    --m_usedCount;
    std::free(cell);
}

#else

RValue* ValuePool::AllocCell() {
    if (!m_freeList) MakePage();
    void* cell = m_freeList;
    std::memcpy(&m_freeList, cell, sizeof m_freeList);
    --m_freeCount;
    ++m_usedCount;
    return static_cast<RValue*>(cell);
}

void ValuePool::FreeCell(RValue* cell) {
    if (!cell || !InPage(cell)) return;
    std::memcpy(static_cast<void*>(cell), &m_freeList, sizeof m_freeList);
    m_freeList = cell;
    ++m_freeCount;
    --m_usedCount;
}

#endif

ValuePool& GetValuePool() {
    // Never destroyed: objects still listed at exit may hold cells.
    static ValuePool* pool = new ValuePool();
    return *pool;
}
