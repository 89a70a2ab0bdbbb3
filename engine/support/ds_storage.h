// Internal header of the ds structures: the growable value storage they share.
//
// Storage comes from the memory manager, whose growth zero-fills, so a slot
// never written reads as the number 0. Values move between slots as whole
// records (no reference changes) unless a copy is asked for.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/runtime/memory_manager.h"
#include "engine/runtime/rvalue.h"

// Grows *slots to hold at least n values (zero-filled past the old end).
// False, with the storage untouched, when n is out of range or memory runs out.
inline bool DsGrowSlots(RValue** slots, int64_t n) {
    if (n < 0 || n > static_cast<int64_t>(MemoryManager::kMaxBlockBytes / sizeof(RValue)))
        return false;
    if (n == 0) return true;
    void* block = MemoryManager::Realloc(*slots, sizeof(RValue) * static_cast<size_t>(n),
                                         __FILE__, __LINE__);
    if (!block) return false;
    *slots = static_cast<RValue*>(block);
    return true;
}

// The slots a block of `held` slots that must hold n takes when its
// structure grows a step at a time: half as many again as it held (at most
// the largest block), or n when that is more. Appending n values then costs
// a few copies of each in all, not one copy a step.
inline int64_t DsRoomySlots(int64_t held, int64_t n) {
    constexpr auto kMostSlots = static_cast<int64_t>(MemoryManager::kMaxBlockBytes / sizeof(RValue));
    const int64_t roomy = held + held / 2;
    return n < roomy ? (roomy < kMostSlots ? roomy : kMostSlots) : n;
}

// Grows *slots to hold at least n values for such a structure. Its own
// capacity is not changed: the room beyond it is zero-filled like any
// growth, and a later step that fits in it keeps the block, as Realloc does.
inline bool DsGrowSlotsWithRoom(RValue** slots, int64_t n) {
    const auto held = static_cast<int64_t>(MemoryManager::SizeOf(*slots) / sizeof(RValue));
    if (n <= held) return n >= 0;
    return DsGrowSlots(slots, DsRoomySlots(held, n));
}

// Releases n slots (each becomes undefined).
inline void DsReleaseSlots(RValue* slots, int64_t n) {
    for (int64_t i = 0; slots && i < n; ++i) slots[i].ReleaseAndClear();
}

// The slots a block of storage holds (its capacity in the memory manager).
inline int32_t DsSlotsHeld(const RValue* slots) {
    return static_cast<int32_t>(MemoryManager::SizeOf(slots) / sizeof(RValue));
}

// Releases what n slots hold, leaving the slots as they are: for storage
// about to be freed.
inline void DsReleaseForFree(RValue* slots, int64_t n) {
    for (int64_t i = 0; slots && i < n; ++i)
        if (slots[i].OwnsMemory()) slots[i].Free();
}

// Releases n slots past a structure's capacity and leaves them as storage
// never used reads (the number 0): a structure that shrinks to a smaller
// capacity and grows again shows zero-filled slots, as a fresh block would.
inline void DsVacateSlots(RValue* slots, int64_t n) {
    for (int64_t i = 0; slots && i < n; ++i) {
        slots[i].ReleaseAndClear();
        std::memset(static_cast<void*>(&slots[i]), 0, sizeof(RValue));
    }
}

// Releases n slots and frees the storage.
inline void DsFreeSlots(RValue** slots, int64_t n) {
    DsReleaseSlots(*slots, n);
    MemoryManager::Free(*slots);
    *slots = nullptr;
}

// Copies n source slots over n target slots (the targets' old references
// released).
inline void DsCopySlots(RValue* target, const RValue* source, int64_t n) {
    for (int64_t i = 0; i < n; ++i) target[i] = source[i];
}

// An array remembers the value that owns it by address (its writes go in
// place, every other holder copies first), so a record that moves takes the
// ownership along.
inline void DsMoveRecord(RValue* target, RValue* source) {
    std::memcpy(static_cast<void*>(target), source, sizeof(RValue));
    if (target->Kind() == VALUE_ARRAY && target->pArray && target->pArray->m_Owner == source)
        target->pArray->m_Owner = target;
}

// Moves a record whole; the source slot is left cleared, so that nothing
// owns it twice.
inline void DsMoveSlot(RValue* target, RValue* source) {
    DsMoveRecord(target, source);
    source->SetCleared();
}

// Around a sort that moves records through a temporary block: arrays owned
// by their own slot are set aside, then owned by the slot they end in.
inline RValue* DsSortOwnerMark() {
    return reinterpret_cast<RValue*>(alignof(RValue));
}
inline void DsReleaseOwners(RValue* slots, int64_t n) {
    for (int64_t i = 0; i < n; ++i)
        if (slots[i].Kind() == VALUE_ARRAY && slots[i].pArray &&
            slots[i].pArray->m_Owner == &slots[i])
            slots[i].pArray->m_Owner = DsSortOwnerMark();
}
inline void DsRestoreOwners(RValue* slots, int64_t n) {
    for (int64_t i = 0; i < n; ++i)
        if (slots[i].Kind() == VALUE_ARRAY && slots[i].pArray &&
            slots[i].pArray->m_Owner == DsSortOwnerMark())
            slots[i].pArray->m_Owner = &slots[i];
}

// Stable merge sort of n records with a temporary block of n records.
// before(a, b) says that b, later in the input, goes in front of a. Any
// predicate is safe: the merge never leaves its runs. For a consistent order
// the result is that of an insertion sort swapping while before() holds.
template <typename T, typename Before>
void DsMergeSort(T* items, int64_t n, T* temp, Before before) {
    for (int64_t width = 1; width < n; width *= 2) {
        for (int64_t lo = 0; lo < n; lo += 2 * width) {
            const int64_t mid = lo + width < n ? lo + width : n;
            const int64_t hi = lo + 2 * width < n ? lo + 2 * width : n;
            int64_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi) {
                if (before(items[i], items[j]))
                    std::memcpy(static_cast<void*>(&temp[k++]), &items[j++], sizeof(T));
                else
                    std::memcpy(static_cast<void*>(&temp[k++]), &items[i++], sizeof(T));
            }
            while (i < mid) std::memcpy(static_cast<void*>(&temp[k++]), &items[i++], sizeof(T));
            while (j < hi) std::memcpy(static_cast<void*>(&temp[k++]), &items[j++], sizeof(T));
        }
        std::memcpy(static_cast<void*>(items), temp, sizeof(T) * static_cast<size_t>(n));
    }
}
