/*
 * Gives out the integer indices by which buffers are named, and owns the buffer behind each one.
 * CreateBuffer builds the object first, then AddBuffer reserves a slot under the lock and stores
 * the pointer with a fresh serial. Lookups go through GetBuffer, which hides a reserved slot until
 * its buffer arrives. The slot and serial arrays run in parallel and share the one count in
 * Buffers.
 */
#include "engine/support/buffer_table.h"

#include "engine/runtime/memory_manager.h"
#include "engine/runtime/mutex.h"
#include "engine/runtime/runtime_error.h"
#include "engine/support/buffer.h"

CBufferTable Buffers;

namespace {

// The marker of a reserved slot: never dereferenced, never a real buffer.
char g_reservedMark;
// Non-null, so the search for an empty slot passes over it, and distinct from the address of any
// real buffer.
IBuffer* const kReserved = reinterpret_cast<IBuffer*>(&g_reservedMark);

Mutex& AllocLock() {
    std::call_once(Buffers.lockMade, [] { Buffers.lock = new Mutex("Buffer_Alloc"); });
    return *Buffers.lock;
}

bool Grow() {
    const int32_t grown = Buffers.count == 0 ? 32 : Buffers.count * 2;
    if (grown <= Buffers.count) return false;
    // Realloc zero-fills the new part: the new slots read as empty.
    void* slots = MemoryManager::Realloc(Buffers.slots, sizeof(IBuffer*) * static_cast<size_t>(grown),
                                         __FILE__, __LINE__);
    if (!slots) return false;
    // Stored before the second Realloc: if that one fails, count still has its old value and the
    // longer slot array is simply resized again next time.
    Buffers.slots = static_cast<IBuffer**>(slots);
    void* serials = MemoryManager::Realloc(
        Buffers.serials, sizeof(uint64_t) * static_cast<size_t>(grown), __FILE__, __LINE__);
    if (!serials) return false;
    Buffers.serials = static_cast<uint64_t*>(serials);
    // Raised last, so count never exceeds the length of either array.
    Buffers.count = grown;
    return true;
}

}  // namespace

IBuffer* GetBuffer(int32_t index) {
    if (index < 0 || index >= Buffers.count) return nullptr;
    IBuffer* b = Buffers.slots[index];
    return b == kReserved ? nullptr : b;
}

uint64_t GetBufferSerial(int32_t index) {
    // GetBuffer also checks the range, so serials is not read for a bad index.
    return GetBuffer(index) ? Buffers.serials[index] : 0;
}

int32_t ReserveBufferSlot() {
    MutexLock lock(AllocLock());
    for (int32_t i = 0; i < Buffers.count; ++i) {
        if (!Buffers.slots[i]) {
            Buffers.slots[i] = kReserved;
            return i;
        }
    }
    // The old count is the first new index: a full table of 32 gives 32 here, and Grow makes it
    // 64.
    const int32_t index = Buffers.count;
    if (!Grow()) return -1;
    Buffers.slots[index] = kReserved;
    return index;
}

void StoreBuffer(int32_t index, IBuffer* buffer) {
    if (index < 0 || index >= Buffers.count) return;
    Buffers.slots[index] = buffer;
    // Serials keep rising from 1, so a reused slot gets a different number; 0 is left to mean no
    // buffer.
    Buffers.serials[index] = buffer ? Buffers.nextSerial++ : 0;
}

int32_t AddBuffer(IBuffer* buffer) {
    const int32_t index = ReserveBufferSlot();
    if (index < 0) {
        // The buffer is consumed even on failure, so the caller must not use it after -1.
        delete buffer;
        return -1;
    }
    StoreBuffer(index, buffer);
    return index;
}

IBuffer* NewBuffer(int32_t size, int32_t kind, int32_t alignment) {
    switch (kind) {
        case buffer_fixed:
        case buffer_grow:
        case buffer_wrap:
        case buffer_vbuffer:
            return new Buffer_Standard(size, kind, alignment);
        case buffer_fast:
            return new Buffer_Fast(size, alignment);
        default:
            return nullptr;
    }
}

int32_t CreateBuffer(int32_t size, int32_t kind, int32_t alignment) {
    IBuffer* buffer = NewBuffer(size, kind, alignment);
    if (!buffer) {
        RuntimeError(
            "Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, "
            "buffer_fast, buffer_vbuffer");
        return -1;
    }
    return AddBuffer(buffer);
}

void FreeBufferSlot(int32_t index) {
    // Null for a reserved slot, so the delete below never receives the marker.
    IBuffer* buffer = GetBuffer(index);
    if (index < 0 || index >= Buffers.count) return;
    Buffers.slots[index] = nullptr;
    Buffers.serials[index] = 0;
    delete buffer;
}

int32_t WriteToBuffer(int32_t index, int32_t type, const RValue* value) {
    IBuffer* buffer = GetBuffer(index);
    if (!buffer) {
        RuntimeError("Illegal Buffer Index %d", index);
        return -1;
    }
    return buffer->Write(type, value);
}

void FreeAllBuffers() {
    for (int32_t i = 0; i < Buffers.count; ++i) FreeBufferSlot(i);
    MemoryManager::Free(Buffers.slots);
    MemoryManager::Free(Buffers.serials);
    Buffers.slots = nullptr;
    Buffers.serials = nullptr;
    Buffers.count = 0;
}
