// Script vertex buffers: a block of vertex bytes built element by element in
// a vertex format between a begin and an end, optionally frozen into a GPU
// buffer object, and submitted through the primitive batcher.
//
// Two writers fill a build. The validating writer finds, for each value, the
// first element of the format with the value's usage and type that the
// current vertex has not had yet, so the elements of a vertex may come in
// any order. The fast writer stores at the write offset in the order the
// calls come, counting elements per vertex, through a cursor (below); it
// keeps only the tests that stop it writing outside the block (a build must
// be open).
//
// Buffer ids are table slots; a freed slot is reused, lowest first.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/graphics/batch.h"
#include "engine/graphics/vertex_format.h"

struct GLTexture;

struct CVertexBuffer {
    uint8_t* data = nullptr;  // null once frozen
    uint32_t capacity = 0;
    uint32_t writeOffset = 0;
    uint32_t elementCounter = 0;  // fast writer: elements of the current vertex
    uint32_t elementsPerVertex = 0;
    uint32_t writtenMask = 0;  // validating writer: elements of the current vertex
    int32_t vertexCount = 0;
    bool frozen = false;
    int64_t buildingFormat = -1;  // format id of the open build, -1 for none
    int64_t lastFormat = -1;      // format of the last finished build
    // Stride of the open build's format; 0 while no build is open.
    uint32_t buildStride = 0;
    std::unique_ptr<GLVertexBufferObject> gpu;
    ~CVertexBuffer();
};

struct CVertexBuffers {
    std::vector<std::unique_ptr<CVertexBuffer>> slots;
};
extern CVertexBuffers VertexBuffers;

// A new buffer's block sizes: the default and the smallest for a sized one.
constexpr uint32_t kVertexBufferDefaultSize = 32768;
constexpr uint32_t kVertexBufferMinSize = 256;
// No block above this is made from a script size (the largest byte buffer).
constexpr int64_t kVertexBufferMaxSize = INT32_MAX - 2048;

// Outcomes of the checked operations; the built-ins turn them into messages.
enum class VertexStatus {
    Ok,
    NoBuffer,        // no such buffer, or it is frozen
    NoFormat,        // the format named does not exist
    NotBuilding,     // no build open
    PartVertex,      // a vertex is only partly written
    NoSuchElement,   // the format has no element of the value's kind
    AlreadyWritten,  // every element of that kind is written for this vertex
    BadKind,         // primitive kind outside what the buffer can draw
    NotEnded,        // no finished build to draw or freeze
};

int32_t VertexBuffer_Create(uint32_t size);
// False when the id names no buffer.
bool VertexBuffer_Delete(int32_t id);
// The fast writers' cursor: the writing state of the one buffer a run of fast
// writes goes to, kept apart from the buffer so that a run of writes reads and
// advances this record only. While the cursor holds a buffer, the buffer's
// write offset and counters are stale: every other use of a buffer goes
// through GetVertexBuffer, which writes them back and lets the buffer go
// first; a growing block has the offset written back before it moves.
//
// The counters and the id are 64-bit and the writers store typed float and
// 32-bit words, so that the compiler may take no value store as touching the
// record and keeps its fields in registers between the stores.
struct CVertexCursor {
    uint8_t* write = nullptr;  // the next byte of the build
    // The highest write address with room for a whole vertex and for the
    // widest value (16 bytes) both: a write at or below it needs no other
    // test. 0 when the block has not that much room.
    uintptr_t limit = 0;
    // The highest write address from which a whole vertex and, past its
    // last element, one more vertex fit (two strides): a vertex written
    // whole from at or below it is one no element writer would grow the
    // block for. 0 when the block has not that much room.
    uintptr_t vertexLimit = 0;
    uint8_t* end = nullptr;   // one past the block
    uint8_t* base = nullptr;  // the block
    CVertexBuffer* buffer = nullptr;
    // The buffer held; for none, a value no 32-bit id equals, so that an id
    // of -1 is never taken for the empty cursor's (whose write is null).
    int64_t id = INT64_MIN;
    // The bits of the id as a real: the fast built-ins take a buffer argument
    // with exactly these bits as naming the buffer held without converting
    // it. Trusted only with a write position (the empty cursor has none).
    uint64_t idReal = ~uint64_t{0};
    uint64_t stride = 0;
    uint64_t left = 0;       // elements still to write in the current vertex
    uint64_t perVertex = 0;  // at least 1
    uint64_t vertices = 0;   // vertices of the build
};
extern CVertexCursor VertexCursor;

// Writes the cursor's offset and counters back to its buffer and lets it go.
void VertexCursor_Flush();
// Takes the buffer of the id; false (and no cursor) unless it has a build
// open on an unfrozen block.
bool VertexCursor_Attach(int32_t id);
// The writers' room test past the limit: grows the block when less than a
// vertex is left past the write offset (writing the offset back before the
// block moves); false when a value of size bytes still does not fit.
bool VertexCursor_Room(uint32_t size);

// The buffer of an id; null for an id outside the table or an empty slot.
// The fast writers' state goes back to the buffers first.
inline CVertexBuffer* GetVertexBuffer(int32_t id) {
    if (VertexCursor.buffer) VertexCursor_Flush();
    const auto& slots = VertexBuffers.slots;
    if (id < 0 || static_cast<size_t>(id) >= slots.size()) return nullptr;
    return slots[static_cast<size_t>(id)].get();
}
void VertexBuffer_FreeAll();
// Graphics shutdown: every GPU buffer object goes (the bytes stay).
void VertexBuffer_ReleaseAllGPU();

VertexStatus VertexBuffer_Begin(int32_t id, uint32_t formatId);
VertexStatus VertexBuffer_End(int32_t id);

// Makes room for one vertex past the write offset: the block grows by half
// its size plus one vertex.
void VertexBuffer_Reserve(CVertexBuffer* b, uint32_t stride);

// The validating writer: size bytes of value for the first unwritten element
// of the usage (any usage for usage 0) and type.
VertexStatus VertexBuffer_Write(CVertexBuffer* b, int32_t usage, int32_t type, const void* value,
                                uint32_t size);

// The fast writer: the values at the write offset of the buffer of the id, in
// the order the calls come, counting elements per vertex. Writes nothing
// unless a build is open on an unfrozen buffer of that id: the one test that
// keeps it inside the block. T is float or uint32_t.
template <typename T, int kCount>
inline void VertexCursor_Put(int32_t id, const T (&value)[kCount]) {
    static_assert(sizeof(T) == 4, "the writers store 4-byte values");
    CVertexCursor& c = VertexCursor;
    if (c.id != id && !VertexCursor_Attach(id)) return;
    // A call that would pass the block's end (more elements than the format
    // has, or wider ones, on a block that could not grow) is dropped.
    if (reinterpret_cast<uintptr_t>(c.write) > c.limit && !VertexCursor_Room(sizeof value)) return;
    // Every element is a whole number of 4-byte values on a 4-byte aligned
    // block, so the stores are aligned.
    T* to = reinterpret_cast<T*>(c.write);
    for (int i = 0; i < kCount; ++i) to[i] = value[i];
    c.write += sizeof value;
    if (--c.left == 0) {
        c.left = c.perVertex;
        ++c.vertices;
    }
}

// The vertex colour word: colour's low 24 bits (red lowest) with alpha
// (0 .. 1, truncated to 0 .. 255) in the top byte.
inline uint32_t Vertex_ColourWord(uint32_t colour, double alpha) {
    const float scaled = static_cast<float>(alpha) * 255.0f;
    // Compared as a float so that NaN and huge values cannot reach the
    // conversion.
    const uint32_t a = scaled >= 255.0f ? 255u : scaled > 0.0f ? static_cast<uint32_t>(scaled) : 0u;
    return (colour & 0xFFFFFFu) | a << 24;
}
// 0xAARRGGBB to the vertex colour word: red and blue change places.
inline uint32_t Vertex_ArgbWord(uint32_t argb) {
    // Turning the word by 16 bits swaps those two bytes and leaves the other
    // two where they were.
    return (argb & 0xFF00FF00u) | std::rotl(argb & 0x00FF00FFu, 16);
}

VertexStatus VertexBuffer_Freeze(int32_t id);
// Draws the last finished build as primitive kind 1..6, frozen or not (the
// validating vertex_submit refuses a fan on a frozen buffer before this).
// Unfrozen buffers past one batch are drawn in slices for point, line and
// triangle lists; larger strips and fans draw nothing.
VertexStatus VertexBuffer_Submit(int32_t id, int32_t kind, GLTexture* texture);
// The vertices of one batch slice for a list of the kind and stride.
int32_t VertexBuffer_SliceSize(int32_t kind, int32_t stride);

// A new buffer of blockSize zero bytes holding a finished build in the format
// (the caller fills the bytes); -1 when the format does not exist.
int32_t VertexBuffer_CreateFinished(uint32_t blockSize, uint32_t writeOffset, uint32_t formatId,
                                    int32_t vertexCount);
