// DsMapNodePool: a ds map's nodes, carved from chunks it owns.
//
// Each node is one 64-byte record on a 64-byte boundary, so a lookup that
// reaches a node reads its key and value from a single cache line, and the
// nodes of a map lie together instead of between other allocations. The
// chunks are the memory manager's pool sizes, so that taking and freeing
// them never reaches the system allocator: the first kSmallChunks hold
// kSmallNodes nodes each (256 bytes, enough for the many small maps), every
// later one kLargeNodes (16 KiB). Heap blocks of growing sizes were tried
// first: a map built and freed over and over moved the top of the C heap up
// and down by more than its trim threshold each time, and every fill paid
// for returning the pages and faulting them in again.
//
// Nodes never move, so node pointers stay valid until the node is given back
// or the pool is reset. Given-back nodes are reused first, through a free
// list.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/runtime/rvalue.h"

struct alignas(64) DsMapNode {
    RValue key;
    RValue value;
    DsMapNode* prev;
    DsMapNode* next;
    DsMapNode* sameHash;  // the node's link in its index chain (ds_map_index.h)
    uint32_t hash;        // the stored hash (CRC), which picks the bucket
    uint32_t indexHash;   // the index's keyed hash of the key
};
static_assert(sizeof(DsMapNode) == 64, "a ds map node fills one cache line");

class DsMapNodePool {
public:
    static constexpr uint32_t kSmallNodes = 4;
    static constexpr uint32_t kSmallChunks = 16;
    static constexpr uint32_t kLargeNodes = 256;

    DsMapNodePool() = default;
    ~DsMapNodePool() { Reset(); }
    DsMapNodePool(const DsMapNodePool&) = delete;
    DsMapNodePool& operator=(const DsMapNodePool&) = delete;

    // A node with cleared key and value; null when no chunk can be had.
    DsMapNode* Take() {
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
        node->hash = node->indexHash = 0;
        return node;
    }
    // Returns a node whose key and value are already released.
    void Give(DsMapNode* node) {
        node->next = m_free;
        m_free = node;
    }
    // Calls f on every node taken since the last reset, in memory order,
    // given-back ones included (their key and value are cleared).
    template <typename F>
    void ForEachTaken(F f) const {
        for (uint32_t c = 0; c < m_chunkCount; ++c) {
            DsMapNode* n = FirstNode(c);
            DsMapNode* end = c + 1 == m_chunkCount ? m_fresh : n + NodesIn(c);
            for (; n != end; ++n) f(n);
        }
    }
    // Frees every chunk: every node taken is gone.
    void Reset();
    void Swap(DsMapNodePool& other);

private:
    static uint32_t NodesIn(uint32_t chunk) {
        return chunk < kSmallChunks ? kSmallNodes : kLargeNodes;
    }
    DsMapNode* FirstNode(uint32_t chunk) const;
    bool AddChunk();

    void** m_chunks = nullptr;  // each chunk's block, oldest first
    uint32_t m_chunkCount = 0;
    uint32_t m_chunkCapacity = 0;
    DsMapNode* m_free = nullptr;   // given-back nodes, linked through next
    DsMapNode* m_fresh = nullptr;  // the next never-used node of the newest chunk
    DsMapNode* m_freshEnd = nullptr;
};
