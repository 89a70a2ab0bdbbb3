// The value storage of ds lists and stacks.
#include "engine/support/ds_slots.h"

#include <cstring>

#include "engine/runtime/memory_manager.h"
#include "engine/support/ds_storage.h"

// A block that already holds n slots is kept as it is; a negative n ends in the same test and
// gives false. When roomy, 16 held slots asked for 20 become 24 (16 + 8), while asked for 32 they
// become exactly 32.
bool DsSlots::Reserve(int64_t n, bool roomy) {
    if (n <= held) return n >= 0;
    constexpr auto kMostSlots = static_cast<int64_t>(MemoryManager::kMaxBlockBytes / sizeof(RValue));
    if (n > kMostSlots) return false;
    const int64_t slots = roomy ? DsRoomySlots(held, n) : n;
    void* block =
        MemoryManager::Alloc(sizeof(RValue) * static_cast<size_t>(slots), __FILE__, __LINE__, false);
    if (!block) return false;
    // Records move whole, as the memory manager's growth moves them.
    if (ready > 0) std::memcpy(block, data, sizeof(RValue) * static_cast<size_t>(ready));
    // The old block goes only after the copy, so a failed allocation leaves data, held and ready
    // as they were.
    MemoryManager::Free(data);
    data = static_cast<RValue*>(block);
    held = DsSlotsHeld(data);
    return true;
}

void DsSlots::PlaceAt(int32_t i, const RValue* value) {
    if (PlaceBitsAt(i, value)) return;
    // The assignment below releases what the slot held before, so a slot never written must first
    // be cleared to a number.
    ReadyTo(static_cast<int64_t>(i) + 1);
    data[i] = *value;
}

void DsSlots::ReadyTo(int64_t n) {
    if (n <= ready) return;
    std::memset(static_cast<void*>(data + ready), 0, sizeof(RValue) * static_cast<size_t>(n - ready));
    ready = static_cast<int32_t>(n);
}

void DsSlots::UnreadyFrom(int64_t n) {
    if (n < 0 || n >= ready) return;
    DsReleaseSlots(data + n, ready - n);
    ready = static_cast<int32_t>(n);
}

void DsSlots::Free(int64_t count) {
    DsReleaseForFree(data, count);
    MemoryManager::Free(data);
    data = nullptr;
    held = 0;
    ready = 0;
}

void DsSlots::Adopt(RValue* block, int32_t n) {
    data = block;
    held = DsSlotsHeld(block);
    ready = block ? n : 0;
}

void DsSlots::CopyFrom(const DsSlots& source, int64_t n) {
    const int64_t written = n < source.ready ? n : source.ready;
    // With n 16 and source.ready 5, slots 0 to 4 are assigned and 5 to 15 become 0. The target's
    // first n slots must be ready already, since assignment reads their old contents.
    for (int64_t i = 0; i < written; ++i) data[i] = source.data[i];
    for (int64_t i = written; i < n; ++i) data[i] = RValue::Real(0);
}
