// DsMapNodePool: a ds map's nodes, carved from chunks it owns.
//
// Each node is one 64-byte record on a 64-byte boundary, so a lookup that
// reaches a node reads its key and value from a single cache line, and the
// nodes of a map lie together instead of between other allocations. A chunk
// holds twice the nodes of the one before (up to kMostPerChunk); nodes never
// move, so node pointers stay valid until the node is given back or the pool
// is reset. Given-back nodes are reused first, through a free list.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/runtime/rvalue.h"

struct alignas(64) DsMapNode {
    RValue key;
    RValue value;
    DsMapNode* prev;
    DsMapNode* next;
    DsMapNode* sameHash;  // the next node of the same stored hash, in bucket order
    uint32_t hash;
};
static_assert(sizeof(DsMapNode) == 64, "a ds map node fills one cache line");

class DsMapNodePool {
public:
    DsMapNodePool() = default;
    ~DsMapNodePool() { Reset(); }
    DsMapNodePool(const DsMapNodePool&) = delete;
    DsMapNodePool& operator=(const DsMapNodePool&) = delete;

    // A node with cleared key and value; null when no chunk can be had.
    DsMapNode* Take();
    // Returns a node whose key and value are already released.
    void Give(DsMapNode* node);
    // Frees every chunk: every node taken is gone.
    void Reset();
    void Swap(DsMapNodePool& other);

private:
    bool AddChunk();

    void* m_chunks = nullptr;      // newest first; each starts with the previous one's address
    DsMapNode* m_free = nullptr;   // given-back nodes, linked through next
    DsMapNode* m_fresh = nullptr;  // the next never-used node of the newest chunk
    DsMapNode* m_freshEnd = nullptr;
    uint32_t m_lastChunk = 0;  // nodes in the newest chunk
};
