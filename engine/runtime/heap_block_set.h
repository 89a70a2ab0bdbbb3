// Internal header of the memory manager.
//
// The set of live heap blocks (the addresses the memory manager handed out
// with a header in front). It is the manager's proof that a pointer is a heap
// block before it reads the header: a pointer that is not in the set is never
// probed, so foreign pointers (data-file bytes, static data, memory from the
// system allocator) cause no read before their start.
//
// Open addressing with linear probing over a power-of-two array kept at most
// half full; removal shifts the following run back, so no tombstones build up.
// Storage comes from the system allocator, never from the manager itself.
#pragma once

#include <cstddef>
#include <cstdint>

class CHeapBlockSet {
public:
    constexpr CHeapBlockSet() = default;

    // False when the set had to grow and the system could not supply room.
    bool Insert(const void* block);
    bool Contains(const void* block) const;
    // False when block was not in the set.
    bool Erase(const void* block);
    size_t Count() const { return m_count; }

private:
    static constexpr size_t kInitialCapacity = 1024;

    size_t Home(uintptr_t key) const;
    bool Grow();

    uintptr_t* m_slots = nullptr;  // 0 marks an empty slot
    size_t m_capacity = 0;         // power of two
    size_t m_count = 0;
    unsigned m_shift = 64;  // 64 - log2(capacity)
};
