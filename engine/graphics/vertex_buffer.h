// Script vertex buffers: a block of vertex bytes built element by element in
// a vertex format between a begin and an end, optionally frozen into a GPU
// buffer object, and submitted through the primitive batcher.
//
// Two writers fill a build. The validating writer finds, for each value, the
// first element of the format with the value's usage and type that the
// current vertex has not had yet, so the elements of a vertex may come in
// any order. The fast writer stores at the write offset in the order the
// calls come, counting elements per vertex; it keeps only the tests that
// stop it writing outside the block (a build must be open).
//
// Buffer ids are table slots; a freed slot is reused, lowest first.
#pragma once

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
// The buffer of an id; null for an id outside the table or an empty slot.
// Inline: every write of the direct entry points looks its buffer up.
inline CVertexBuffer* GetVertexBuffer(int32_t id) {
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

// The fast writer. Writes nothing unless a build is open on an unfrozen
// buffer: the one test that keeps it inside the block.
//
// The fields are read once into locals and written back once: the copy into
// the block is a byte store the compiler must assume may touch them.
inline void VertexBuffer_WriteFast(CVertexBuffer* b, const void* value, uint32_t size) {
    const uint32_t stride = b->buildStride;
    uint8_t* data = b->data;
    if (stride == 0 || !data) return;
    uint32_t offset = b->writeOffset;
    uint32_t capacity = b->capacity;
    if (capacity < offset + stride) {
        VertexBuffer_Reserve(b, stride);
        data = b->data;
        capacity = b->capacity;
    }
    // A call that would pass the vertex's end (more elements than the format
    // has, or wider ones) is dropped.
    if (offset + size > capacity) return;
    const uint32_t element = b->elementCounter + 1;
    const uint32_t perVertex = b->elementsPerVertex;
    std::memcpy(data + offset, value, size);
    b->writeOffset = offset + size;
    if (element >= perVertex) {
        b->elementCounter = 0;
        ++b->vertexCount;
    } else {
        b->elementCounter = element;
    }
}

// The vertex colour word: colour's low 24 bits (red lowest) with alpha
// (0 .. 1, truncated to 0 .. 255) in the top byte.
uint32_t Vertex_ColourWord(uint32_t colour, double alpha);
// 0xAARRGGBB to the vertex colour word: red and blue change places.
inline uint32_t Vertex_ArgbWord(uint32_t argb) {
    return (argb & 0xFF00FF00u) | ((argb & 0xFFu) << 16) | ((argb >> 16) & 0xFFu);
}

VertexStatus VertexBuffer_Freeze(int32_t id);
// Draws the last finished build as primitive kind 1..6 (1..5 once frozen).
// Unfrozen buffers past one batch are drawn in slices for point, line and
// triangle lists; larger strips and fans draw nothing.
VertexStatus VertexBuffer_Submit(int32_t id, int32_t kind, GLTexture* texture);
// The vertices of one batch slice for a list of the kind and stride.
int32_t VertexBuffer_SliceSize(int32_t kind, int32_t stride);

// A new buffer of blockSize zero bytes holding a finished build in the format
// (the caller fills the bytes); -1 when the format does not exist.
int32_t VertexBuffer_CreateFinished(uint32_t blockSize, uint32_t writeOffset, uint32_t formatId,
                                    int32_t vertexCount);
