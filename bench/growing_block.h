// Appending value records to a block that grows by half whenever it is full
// (the first block holds 8): the loop a growable array of the engine runs,
// with the growth step handed in, so the memory manager's Realloc and the C
// library's realloc are timed doing the same work.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "engine/runtime/memory_manager.h"
#include "engine/runtime/rvalue.h"

// The capacity after `capacity` when the block is full.
inline size_t NextGrowingCapacity(size_t capacity) {
    return capacity < 8 ? 8 : capacity + capacity / 2;
}

// Appends n numbers, growing through grow(block, old bytes, new bytes), which
// returns the grown block with the new bytes zero; returns the block.
template <typename Grow>
RValue* AppendGrowing(long n, Grow grow) {
    RValue* records = nullptr;
    size_t capacity = 0;
    for (long i = 0; i < n; ++i) {
        if (static_cast<size_t>(i) == capacity) {
            const size_t grown = NextGrowingCapacity(capacity);
            records = static_cast<RValue*>(
                grow(records, capacity * sizeof(RValue), grown * sizeof(RValue)));
            capacity = grown;
        }
        records[i] = RValue::Real(static_cast<double>(i));
    }
    return records;
}

// The memory manager's growth (the block is freed with MemoryManager::Free).
inline RValue* AppendThroughManager(long n) {
    return AppendGrowing(n, [](void* block, size_t, size_t bytes) {
        return MemoryManager::Realloc(block, bytes, __FILE__, __LINE__);
    });
}

// The C library's, with the new bytes cleared as the manager's are (freed
// with free).
inline RValue* AppendThroughSystem(long n) {
    return AppendGrowing(n, [](void* block, size_t old, size_t bytes) {
        auto* grown = static_cast<unsigned char*>(std::realloc(block, bytes));
        std::memset(grown + old, 0, bytes - old);
        return static_cast<void*>(grown);
    });
}
