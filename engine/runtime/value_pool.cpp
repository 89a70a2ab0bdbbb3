/*
 * Takes cells from the bucket's free list first and adds a page only when that list is empty, then
 * pops again from the new page. A page that can't be had ends the process, whereas the passthrough
 * branch returns whatever malloc gives, null included.
 */
#include "engine/runtime/value_pool.h"

#include <cstdlib>

#include "engine/runtime/memory_manager.h"
#include "engine/runtime/rvalue.h"

static_assert(ValuePool::Bucket::kElementsPerPage == 65535, "65535 cells per page");

#if defined(VT_MM_PASSTHROUGH)

RValue* ValuePool::AllocCell() {
    return static_cast<RValue*>(std::malloc(sizeof(RValue)));
}

void ValuePool::FreeCell(RValue* cell) {
    std::free(cell);
}

#else

RValue* ValuePool::AllocCell() {
    if (void* cell = m_bucket.PopFree()) return static_cast<RValue*>(cell);
    MemoryManager::NotePageAlloc(1048576, sizeof(RValue));
    if (!m_bucket.AllocPage()) std::abort();
    ++m_pageCount;
    return static_cast<RValue*>(m_bucket.PopFree());
}

void ValuePool::FreeCell(RValue* cell) {
    if (cell) m_bucket.Free(cell);
}

#endif

ValuePool& GetValuePool() {
    // Never destroyed: objects still listed at exit may hold cells.
    static ValuePool* pool = new ValuePool();
    return *pool;
}
