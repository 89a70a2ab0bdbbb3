/*
 * Pairs an ordered array with a stamp on each held instance: appending and removing test the stamp
 * first, then update both. Queues sharing a slot overwrite each other's stamps.
 */
#include "engine/runtime/instance_queue.h"

#include <atomic>

#include "engine/runtime/instance.h"
#include "engine/runtime/memory_manager.h"

namespace {

constexpr int32_t kInitialQueueCapacity = 32;

// A stamp no queue has used; never 0, the stamp of an instance in no queue.
uint32_t NextStamp() {
    static std::atomic<uint32_t> last{0};
    // fetch_add returns the old value, so the first stamp is 1; after 4294967295 the sum wraps to
    // 0 and the loop draws again.
    uint32_t stamp = last.fetch_add(1, std::memory_order_relaxed) + 1;
    while (stamp == 0) stamp = last.fetch_add(1, std::memory_order_relaxed) + 1;
    return stamp;
}

}  // namespace

InstanceQueue::InstanceQueue(int32_t slot) : m_slot(slot), m_stamp(NextStamp()) {}

InstanceQueue::~InstanceQueue() {
    MemoryManager::Free(m_items);
}

bool InstanceQueue::Contains(const CInstance* instance) const {
    return instance && instance->i_queuestamps[m_slot] == m_stamp;
}

void InstanceQueue::AppendOnce(CInstance* instance) {
    if (Contains(instance)) return;
    if (m_count == m_capacity) {
        const int32_t capacity = m_capacity == 0 ? kInitialQueueCapacity : m_capacity * 2;
        m_items = static_cast<CInstance**>(MemoryManager::Realloc(
            m_items, sizeof(CInstance*) * static_cast<size_t>(capacity), __FILE__, __LINE__));
        m_capacity = capacity;
    }
    instance->i_queuestamps[m_slot] = m_stamp;
    m_items[m_count++] = instance;
}

void InstanceQueue::Remove(CInstance* instance) {
    if (!Contains(instance)) return;
    instance->i_queuestamps[m_slot] = 0;
    int32_t kept = 0;
    // Closes the gap in place: removing B from A, B, C writes C to index 1 and leaves 2.
    for (int32_t i = 0; i < m_count; ++i) {
        if (m_items[i] != instance) m_items[kept++] = m_items[i];
    }
    m_count = kept;
}

void InstanceQueue::Clear() {
    m_count = 0;
    // The array stays allocated at its capacity for the next appends.
    m_stamp = NextStamp();
}
