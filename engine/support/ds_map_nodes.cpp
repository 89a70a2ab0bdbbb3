// The ds map's node chunks: taking, alignment and release.
#include "engine/support/ds_map_nodes.h"

#include <cstring>
#include <utility>

#include "engine/runtime/memory_manager.h"

namespace {

// Supplies DsMapNodePool with aligned node storage and gives it back. When Take has neither a
// given-back nor a fresh node, AddChunk obtains one block and makes it the fresh range. Blocks are
// kept at the address the allocator gave, which Free needs, and FirstNode works out the aligned
// start again.
constexpr uintptr_t kAlign = alignof(DsMapNode);

bool Aligned(const void* p) {
    return (reinterpret_cast<uintptr_t>(p) & (kAlign - 1)) == 0;
}

DsMapNode* AlignUp(void* p) {
    // With 64-byte alignment, 0x1010 + 63 is 0x104F, and clearing the low six bits gives 0x1040;
    // an aligned address stays as it is.
    return reinterpret_cast<DsMapNode*>((reinterpret_cast<uintptr_t>(p) + kAlign - 1) & ~(kAlign - 1));
}

}  // namespace

DsMapNode* DsMapNodePool::FirstNode(uint32_t chunk) const {
    return AlignUp(m_chunks[chunk]);
}

bool DsMapNodePool::AddChunk() {
    if (m_chunkCount == m_chunkCapacity) {
        const uint32_t capacity = m_chunkCapacity ? m_chunkCapacity * 2 : 16;
        auto* chunks = static_cast<void**>(
            MemoryManager::Alloc(sizeof(void*) * capacity, __FILE__, __LINE__, false));
        if (!chunks) return false;
        if (m_chunkCount) std::memcpy(chunks, m_chunks, sizeof(void*) * m_chunkCount);
        MemoryManager::Free(m_chunks);
        m_chunks = chunks;
        m_chunkCapacity = capacity;
    }
    const uint32_t count = NodesIn(m_chunkCount);
    const size_t bytes = sizeof(DsMapNode) * count;
    // Pool elements lie on their own size's boundary; a heap block (pools
    // off) is asked again with room to reach the nodes' boundary.
    void* block = MemoryManager::Alloc(bytes, __FILE__, __LINE__, false);
    if (block && !Aligned(block)) {
        MemoryManager::Free(block);
        // The first node may start up to 63 bytes in, so this much more room keeps the last node
        // inside the block.
        block = MemoryManager::Alloc(bytes + kAlign - 1, __FILE__, __LINE__, false);
    }
    if (!block) return false;
    m_chunks[m_chunkCount++] = block;
    m_fresh = AlignUp(block);
    m_freshEnd = m_fresh + count;
    return true;
}

void DsMapNodePool::Reset() {
    // Keys and values are not released here, so whatever they hold must be released before.
    for (uint32_t c = 0; c < m_chunkCount; ++c) MemoryManager::Free(m_chunks[c]);
    MemoryManager::Free(m_chunks);
    m_chunks = nullptr;
    m_chunkCount = m_chunkCapacity = 0;
    m_free = m_fresh = m_freshEnd = nullptr;
}

void DsMapNodePool::Swap(DsMapNodePool& other) {
    std::swap(m_chunks, other.m_chunks);
    std::swap(m_chunkCount, other.m_chunkCount);
    std::swap(m_chunkCapacity, other.m_chunkCapacity);
    std::swap(m_free, other.m_free);
    std::swap(m_fresh, other.m_fresh);
    std::swap(m_freshEnd, other.m_freshEnd);
}
