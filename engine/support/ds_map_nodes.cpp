// The ds map's node chunks: carving, reuse and release.
#include "engine/support/ds_map_nodes.h"

#include <utility>

#include "engine/runtime/memory_manager.h"

namespace {

constexpr uint32_t kFirstPerChunk = 16;
constexpr uint32_t kMostPerChunk = 4096;  // 256 KiB of nodes

}  // namespace

bool DsMapNodePool::AddChunk() {
    const uint32_t count = m_lastChunk == 0              ? kFirstPerChunk
                           : m_lastChunk >= kMostPerChunk ? kMostPerChunk
                                                          : m_lastChunk * 2;
    // The link to the previous chunk, then up to 63 bytes of padding to the
    // first node's 64-byte boundary.
    const size_t bytes = sizeof(void*) + alignof(DsMapNode) + sizeof(DsMapNode) * count;
    void* chunk = MemoryManager::Alloc(bytes, __FILE__, __LINE__, false);
    if (!chunk) return false;
    *static_cast<void**>(chunk) = m_chunks;
    m_chunks = chunk;
    auto first = reinterpret_cast<uintptr_t>(chunk) + sizeof(void*);
    first = (first + alignof(DsMapNode) - 1) & ~static_cast<uintptr_t>(alignof(DsMapNode) - 1);
    m_fresh = reinterpret_cast<DsMapNode*>(first);
    m_freshEnd = m_fresh + count;
    m_lastChunk = count;
    return true;
}

DsMapNode* DsMapNodePool::Take() {
    DsMapNode* node = m_free;
    if (node) {
        m_free = node->next;
    } else {
        if (m_fresh == m_freshEnd && !AddChunk()) return nullptr;
        node = m_fresh++;
    }
    node->key.SetCleared();
    node->value.SetCleared();
    node->prev = node->next = node->sameHash = nullptr;
    node->hash = 0;
    return node;
}

void DsMapNodePool::Give(DsMapNode* node) {
    node->next = m_free;
    m_free = node;
}

void DsMapNodePool::Reset() {
    while (m_chunks) {
        void* previous = *static_cast<void**>(m_chunks);
        MemoryManager::Free(m_chunks);
        m_chunks = previous;
    }
    m_free = m_fresh = m_freshEnd = nullptr;
    m_lastChunk = 0;
}

void DsMapNodePool::Swap(DsMapNodePool& other) {
    std::swap(m_chunks, other.m_chunks);
    std::swap(m_free, other.m_free);
    std::swap(m_fresh, other.m_fresh);
    std::swap(m_freshEnd, other.m_freshEnd);
    std::swap(m_lastChunk, other.m_lastChunk);
}
