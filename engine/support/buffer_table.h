// The buffer table: the slots that give buffers their script indices.
//
// A slot is empty, reserved (between reservation and the store of its
// buffer) or holds a buffer. Slots are never removed; a freed slot is reused,
// lowest index first. The table grows to 32 slots the first time and doubles
// afterwards. Only reservation takes the lock "Buffer_Alloc"; filling a slot,
// lookups and deletion are main-thread work.
//
// Each stored buffer gets a serial number, so that work queued for later (an
// asynchronous load) finds out whether its slot still holds the same buffer.
//
// The renderer reaches buffers through the hooks: surfaces for the pixel
// transfers and vertex buffers for the copies from vertex data. Until the
// renderer fills them, no surface and no vertex buffer exists.
#pragma once

#include <cstdint>
#include <mutex>

class IBuffer;
class Mutex;
struct RValue;

// A vertex buffer's bytes as the buffer copies read them.
struct VertexBufferView {
    const uint8_t* data = nullptr;
    int32_t vertexCount = 0;
    int32_t vertexSize = 0;  // bytes per vertex; 0 when the format is missing
    bool frozen = false;
    bool formatFinished = false;
};

struct CBufferHooks {
    // False when the surface does not exist.
    bool (*surfaceSize)(int32_t surface, int32_t* width, int32_t* height) = nullptr;
    // width * height * 4 bytes of 8-bit RGBA, rows from the top.
    bool (*readSurface)(int32_t surface, uint8_t* rgba) = nullptr;
    bool (*writeSurface)(int32_t surface, const uint8_t* rgba) = nullptr;
    // False when the vertex buffer does not exist.
    bool (*vertexBuffer)(int32_t vertexBuffer, VertexBufferView* view) = nullptr;
};

struct CBufferTable {
    int32_t count = 0;
    IBuffer** slots = nullptr;
    uint64_t* serials = nullptr;  // of the buffer each slot holds
    uint64_t nextSerial = 1;
    // "Buffer_Alloc": made on first use and never destroyed.
    Mutex* lock = nullptr;
    std::once_flag lockMade;
    CBufferHooks hooks;
};
extern CBufferTable Buffers;

// The buffer in a slot; null for an index outside the table, an empty or a
// reserved slot.
IBuffer* GetBuffer(int32_t index);
// The serial of the buffer a slot holds (0 for none).
uint64_t GetBufferSerial(int32_t index);
// A newly reserved slot; -1 when the table cannot grow.
int32_t ReserveBufferSlot();
// Puts a buffer into a reserved slot (the table owns it from then on).
void StoreBuffer(int32_t index, IBuffer* buffer);
// Reserves a slot and stores the buffer in it; -1 (and the buffer deleted)
// when there is no slot.
int32_t AddBuffer(IBuffer* buffer);
// A new buffer of the kind (fast buffers are Buffer_Fast), not in the table;
// null for an unknown kind.
IBuffer* NewBuffer(int32_t size, int32_t kind, int32_t alignment);
// A new buffer in a new slot; an unknown kind raises "Unknown buffer type,
// should be one of ..." and gives -1.
int32_t CreateBuffer(int32_t size, int32_t kind, int32_t alignment);
// Deletes the slot's buffer and empties the slot (engine owners: no use-count
// check).
void FreeBufferSlot(int32_t index);
// The buffer's typed write, or -1 after "Illegal Buffer Index %d".
int32_t WriteToBuffer(int32_t index, int32_t type, const RValue* value);
// Shutdown: every buffer deleted, the table back to no slots.
void FreeAllBuffers();
