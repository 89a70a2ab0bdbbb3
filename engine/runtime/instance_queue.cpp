#include "engine/runtime/instance_queue.h"

#include "engine/runtime/memory_manager.h"

namespace {
constexpr int32_t kInitialQueueCapacity = 32;
}

InstanceQueue::~InstanceQueue() {
    MemoryManager::Free(m_items);
}

bool InstanceQueue::Contains(const CInstance* instance) const {
    for (int32_t i = 0; i < m_count; ++i) {
        if (m_items[i] == instance) return true;
    }
    return false;
}

void InstanceQueue::AppendOnce(CInstance* instance) {
    if (Contains(instance)) return;
    if (m_count == m_capacity) {
        const int32_t capacity = m_capacity == 0 ? kInitialQueueCapacity : m_capacity * 2;
        m_items = static_cast<CInstance**>(MemoryManager::Realloc(
            m_items, sizeof(CInstance*) * static_cast<size_t>(capacity), __FILE__, __LINE__));
        m_capacity = capacity;
    }
    m_items[m_count++] = instance;
}

void InstanceQueue::Remove(const CInstance* instance) {
    int32_t kept = 0;
    for (int32_t i = 0; i < m_count; ++i) {
        if (m_items[i] != instance) m_items[kept++] = m_items[i];
    }
    m_count = kept;
}
