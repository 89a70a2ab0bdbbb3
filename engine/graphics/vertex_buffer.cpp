/*
 * Keeps vertex buffers in a table of slots, fills them in system memory and draws them through the
 * batcher or, once frozen, from a GL buffer. A build runs from begin, which picks a format and
 * rewinds the buffer, through the writes to end, which records the format that freezing and
 * submitting require. Writes go either through VertexBuffer_Write, which finds the element by type
 * and usage, or through the one shared cursor, which holds a working copy of a buffer's position.
 * While the cursor is attached, the buffer's own counters lag until a flush.
 */
#include "engine/graphics/vertex_buffer.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/graphics/alpha_test_draw.h"
#include "engine/graphics/opaque_draw.h"
#include "engine/runtime/memory_manager.h"

CVertexBuffers VertexBuffers;
CVertexCursor VertexCursor;

CVertexBuffer::~CVertexBuffer() {
    // Nothing to write back into a buffer going away.
    if (VertexCursor.buffer == this) VertexCursor = CVertexCursor{};
    VT_FREE(data);
    // The unique_ptr frees only the record, so the GL side is released first.
    if (gpu) GR_VBO_Release(gpu.get());
}

// [the table] -----------------------------------------------------------------

int32_t VertexBuffer_Create(uint32_t size) {
    auto& slots = VertexBuffers.slots;
    // The lowest empty slot is taken, so ids of deleted buffers come back into use.
    size_t id = 0;
    while (id < slots.size() && slots[id]) ++id;
    // Here id is the old size, the first of the new slots: a full table of 32 grows to 64 and
    // hands out 32. Only the owning pointers move, so a buffer's address held by the cursor stays
    // good.
    if (id == slots.size()) slots.resize(slots.empty() ? 32 : slots.size() * 2);
    auto b = std::make_unique<CVertexBuffer>();
    b->data = static_cast<uint8_t*>(VT_ALLOC(size));
    b->capacity = size;
    slots[id] = std::move(b);
    return static_cast<int32_t>(id);
}

bool VertexBuffer_Delete(int32_t id) {
    if (!GetVertexBuffer(id)) return false;
    // The destructor detaches the cursor if it is on this buffer.
    VertexBuffers.slots[static_cast<size_t>(id)].reset();
    return true;
}

void VertexBuffer_FreeAll() {
    VertexBuffers.slots.clear();
}

void VertexBuffer_ReleaseAllGPU() {
    // The gpu records and frozen flags stay; only the GL side is let go.
    for (auto& b : VertexBuffers.slots)
        if (b && b->gpu) GR_VBO_Release(b->gpu.get());
}

// [the cursor] ----------------------------------------------------------------

namespace {

// The widest value a writer stores: four floats.
constexpr uint64_t kWidestValue = 16;

// Points the cursor into the buffer's current block and works out the last addresses where a write
// may start. With capacity 100 and stride 24, limit lies 76 bytes in and vertexLimit, which leaves
// two vertices, 52 bytes in. A block too small for the margin gets 0, which no write position can
// be at or below.
void TakeBlock(CVertexCursor& c, CVertexBuffer* b, uint32_t offset) {
    c.base = b->data;
    c.write = b->data + offset;
    c.end = b->data + b->capacity;
    const uint64_t margin = std::max(c.stride, kWidestValue);
    c.limit = b->capacity >= margin ? reinterpret_cast<uintptr_t>(c.end) - margin : 0;
    c.vertexLimit =
        b->capacity >= 2 * c.stride ? reinterpret_cast<uintptr_t>(c.end) - 2 * c.stride : 0;
}

}  // namespace

void VertexCursor_Flush() {
    CVertexCursor& c = VertexCursor;
    if (CVertexBuffer* b = c.buffer) {
        b->writeOffset = static_cast<uint32_t>(c.write - c.base);
        // The cursor counts elements left down; the buffer stores how many of the current vertex
        // are done.
        b->elementCounter = static_cast<uint32_t>(c.perVertex - c.left);
        b->vertexCount = static_cast<int32_t>(c.vertices);
    }
    c = CVertexCursor{};
}

bool VertexCursor_Attach(int32_t id) {
    // Done even when the same id is attached again, as the buffer's stored offset would otherwise
    // be behind the cursor. If the new id is then refused, the cursor stays detached.
    if (VertexCursor.buffer) VertexCursor_Flush();
    const auto& slots = VertexBuffers.slots;
    if (id < 0 || static_cast<size_t>(id) >= slots.size()) return false;
    CVertexBuffer* b = slots[static_cast<size_t>(id)].get();
    // A buildStride of 0 means the buffer is not between begin and end.
    if (!b || b->frozen || !b->data || b->buildStride == 0) return false;
    CVertexCursor& c = VertexCursor;
    c.buffer = b;
    c.id = id;
    // The bits of the id as a double: id 3 gives 0x4008000000000000.
    c.idReal = std::bit_cast<uint64_t>(static_cast<double>(id));
    c.stride = b->buildStride;
    // At least 1, so that perVertex - 1 below cannot wrap.
    c.perVertex = std::max<uint32_t>(b->elementsPerVertex, 1);
    // Resumes inside a part-written vertex: with 3 elements and 1 done, 2 are left. The clamp
    // keeps left at 1 or more.
    c.left = c.perVertex - std::min<uint64_t>(b->elementCounter, c.perVertex - 1);
    c.vertices = static_cast<uint64_t>(b->vertexCount);
    // Comes after the stride is set, because the limits depend on it.
    TakeBlock(c, b, b->writeOffset);
    return true;
}

bool VertexCursor_Room(uint32_t size) {
    CVertexCursor& c = VertexCursor;
    // Growth is asked for by whole strides, while the answer below is about the size of the one
    // write.
    if (static_cast<uint64_t>(c.end - c.write) < c.stride) {
        CVertexBuffer* b = c.buffer;
        const uint32_t offset = static_cast<uint32_t>(c.write - c.base);
        // VertexBuffer_Reserve measures from the buffer's own offset, which is behind while the
        // cursor is attached.
        b->writeOffset = offset;
        VertexBuffer_Reserve(b, static_cast<uint32_t>(c.stride));
        // The block may have moved, so every pointer is taken afresh. If growth failed, this
        // restores the same ones.
        TakeBlock(c, b, offset);
    }
    return static_cast<uint64_t>(c.end - c.write) >= size;
}

void VertexCursor_PutElements(int32_t id, const uint32_t* words, const uint8_t* sizes,
                              int32_t count) {
    // Sizes count 32-bit words and the values lie back to back: sizes 3, 1, 2 start at words 0, 3
    // and 4. The pointer advances by the element just written before k moves on.
    for (int32_t k = 0; k < count; words += sizes[k], ++k) {
        switch (sizes[k]) {
            case 1:
                VertexCursor_Put(id, *reinterpret_cast<const uint32_t(*)[1]>(words));
                break;
            case 2:
                VertexCursor_Put(id, *reinterpret_cast<const uint32_t(*)[2]>(words));
                break;
            case 3:
                VertexCursor_Put(id, *reinterpret_cast<const uint32_t(*)[3]>(words));
                break;
            default:
                VertexCursor_Put(id, *reinterpret_cast<const uint32_t(*)[4]>(words));
                break;
        }
    }
}

// [building] ------------------------------------------------------------------

namespace {

// Gate for begin, end and freeze: a frozen buffer is treated like a missing one.
CVertexBuffer* Unfrozen(int32_t id) {
    CVertexBuffer* b = GetVertexBuffer(id);
    return b && !b->frozen ? b : nullptr;
}

}  // namespace

VertexStatus VertexBuffer_Begin(int32_t id, uint32_t formatId) {
    CVertexBuffer* b = Unfrozen(id);
    if (!b) return VertexStatus::NoBuffer;
    const ZKVertexFormat* f = VertexFormat_Find(formatId);
    if (!f) return VertexStatus::NoFormat;
    // Rewinds without giving up the block, so a rebuild overwrites the old vertices in memory
    // already held.
    b->writtenMask = 0;
    b->buildingFormat = formatId;
    b->writeOffset = 0;
    b->vertexCount = 0;
    b->elementCounter = 0;
    b->elementsPerVertex = static_cast<uint32_t>(f->elements.size());
    b->buildStride = static_cast<uint32_t>(f->stride);
    return VertexStatus::Ok;
}

VertexStatus VertexBuffer_End(int32_t id) {
    CVertexBuffer* b = Unfrozen(id);
    if (!b) return VertexStatus::NoBuffer;
    // Some elements of the current vertex are still unwritten; the buffer stays in its building
    // state so they can be supplied.
    if (b->writtenMask != 0) return VertexStatus::PartVertex;
    b->lastFormat = b->buildingFormat;
    b->buildingFormat = -1;
    // Closes the buffer to VertexCursor_Attach.
    b->buildStride = 0;
    return VertexStatus::Ok;
}

// Makes room for one more vertex at writeOffset, growing by half plus a stride: capacity 100,
// offset 90 and stride 24 need 114 and get 174. It reports nothing, so callers test the bound
// themselves.
void VertexBuffer_Reserve(CVertexBuffer* b, uint32_t stride) {
    if (b->capacity >= b->writeOffset + stride) return;
    const uint32_t grown = b->capacity + b->capacity / 2 + stride;
    // The old size is kept past the new end of a wrapped sum: the write is
    // then refused by the caller's bound test.
    if (grown <= b->capacity) return;
    // Stored only after the null test, so a failed growth leaves the old block and capacity in
    // force.
    auto* block = static_cast<uint8_t*>(VT_REALLOC(b->data, grown));
    if (!block) return;
    b->data = block;
    b->capacity = grown;
}

VertexStatus VertexBuffer_Write(CVertexBuffer* b, int32_t usage, int32_t type, const void* value,
                                uint32_t size) {
    if (!b || b->frozen || !b->data) return VertexStatus::NoBuffer;
    if (b->buildingFormat < 0) return VertexStatus::NotBuilding;
    // Looked up again: the format may have been deleted since the begin.
    const ZKVertexFormat* f = VertexFormat_Find(static_cast<uint32_t>(b->buildingFormat));
    if (!f) return VertexStatus::NoFormat;
    const uint32_t stride = static_cast<uint32_t>(f->stride);
    // Needed only at the first element, since a whole vertex is reserved at once.
    if (b->writtenMask == 0) VertexBuffer_Reserve(b, stride);
    bool matched = false;
    for (const VertexElement& e : f->elements) {
        // Usage 0 accepts an element of any usage as long as the type matches.
        if (e.type != type || (usage != 0 && e.usage != usage)) continue;
        matched = true;
        // Moves on to the next match, so two elements of the same type and usage are filled in
        // format order by successive writes.
        if (b->writtenMask & e.bit) continue;
        const uint32_t at = b->writeOffset + static_cast<uint32_t>(e.offset);
        // Also catches a growth that failed above.
        if (at + size > b->capacity) return VertexStatus::NoBuffer;
        b->writtenMask |= e.bit;
        std::memcpy(b->data + at, value, size);
        // Elements may arrive in any order, as each has its own offset; the vertex counts once
        // every bit is set.
        if (b->writtenMask == f->elementMask) {
            b->writtenMask = 0;
            b->writeOffset += stride;
            ++b->vertexCount;
        }
        return VertexStatus::Ok;
    }
    return matched ? VertexStatus::AlreadyWritten : VertexStatus::NoSuchElement;
}

// [freezing and drawing] ------------------------------------------------------

VertexStatus VertexBuffer_Freeze(int32_t id) {
    CVertexBuffer* b = Unfrozen(id);
    if (!b) return VertexStatus::NoBuffer;
    // A build is still open; end must come first.
    if (b->buildingFormat >= 0) return VertexStatus::NotBuilding;
    if (b->lastFormat < 0) return VertexStatus::NotEnded;
    b->gpu = std::make_unique<GLVertexBufferObject>();
    GR_VBO_Create(b->gpu.get(), static_cast<uint32_t>(b->lastFormat), b->vertexCount, 0);
    GR_VBO_Upload(b->gpu.get(), b->data, b->writeOffset);
    // These scans read the system memory copy, so they must run before it is freed below. If the
    // format has since been deleted, they are skipped.
    if (const ZKVertexFormat* f = VertexFormat_Find(static_cast<uint32_t>(b->lastFormat))) {
        b->gpu->opaqueColours =
            GR_Vertex_Colours_Opaque(b->data, b->writeOffset, b->vertexCount, *f);
        b->gpu->boxes = GR_Vertex_Boxes(b->data, b->writeOffset, b->vertexCount, *f);
        b->gpu->colourAlphaFloor =
            GR_Vertex_Colours_Alpha_Floor(b->data, b->writeOffset, b->vertexCount, *f);
    }
    b->frozen = true;
    VT_FREE(b->data);
    b->data = nullptr;
    return VertexStatus::Ok;
}

// The most vertices one batch takes within both the vertex and byte limits, cut to whole
// primitives: a limit of 1000 gives 999 for a triangle list.
int32_t VertexBuffer_SliceSize(int32_t kind, int32_t stride) {
    const int32_t perPrimitive = kind == kPrimTriangleList ? 3 : kind == kPrimLineList ? 2 : 1;
    int32_t slice = std::min(GR_Batch_Max_Vertices(), GR_Batch_Max_Bytes() / std::max(stride, 1));
    return slice - slice % perPrimitive;
}

VertexStatus VertexBuffer_Submit(int32_t id, int32_t kind, GLTexture* texture) {
    CVertexBuffer* b = GetVertexBuffer(id);
    if (!b) return VertexStatus::NoBuffer;
    if (b->lastFormat < 0) return VertexStatus::NotEnded;
    // The GL object of a frozen buffer draws any of the six kinds; refusing
    // a fan on a frozen buffer is the validating built-in's own rule. Only a
    // kind with no GL mode is dropped here.
    if (kind < kPrimPointList || kind > kPrimTriangleFan) return VertexStatus::BadKind;
    const uint32_t formatId = static_cast<uint32_t>(b->lastFormat);
    if (b->frozen) {
        GR_GL_Draw_Vertex_Buffer(kind, b->vertexCount, formatId, texture, b->gpu.get());
        return VertexStatus::Ok;
    }
    const ZKVertexFormat* f = VertexFormat_Find(formatId);
    if (!f) return VertexStatus::NoFormat;
    const int64_t stride = f->stride;
    int64_t count = b->vertexCount;
    // Never past the bytes written, whatever the counters say.
    if (stride <= 0 || count <= 0) return VertexStatus::Ok;
    // An offset of 100 with stride 24 allows 4 whole vertices.
    count = std::min<int64_t>(count, b->writeOffset / stride);
    const uint8_t* from = b->data;
    if (count < GR_Batch_Max_Vertices() && count * stride < GR_Batch_Max_Bytes()) {
        void* to = GR_Batch_Alloc(kind, texture, formatId, static_cast<int32_t>(count));
        if (to) std::memcpy(to, from, static_cast<size_t>(count * stride));
        return VertexStatus::Ok;
    }
    // Strips and fans share vertices between neighbouring primitives, so they cannot simply be cut
    // into slices; one too big for a single batch draws nothing and still returns Ok.
    if (kind != kPrimPointList && kind != kPrimLineList && kind != kPrimTriangleList)
        return VertexStatus::Ok;
    const int32_t slice = VertexBuffer_SliceSize(kind, static_cast<int32_t>(stride));
    if (slice <= 0) return VertexStatus::Ok;
    // With a slice of 999, 2500 vertices go out as 999, 999 and 502, and no primitive straddles
    // two slices.
    for (int64_t done = 0; done < count;) {
        const int32_t n = static_cast<int32_t>(std::min<int64_t>(slice, count - done));
        void* to = GR_Batch_Alloc(kind, texture, formatId, n);
        if (!to) break;
        std::memcpy(to, from + done * stride, static_cast<size_t>(n * stride));
        done += n;
    }
    return VertexStatus::Ok;
}

int32_t VertexBuffer_CreateFinished(uint32_t blockSize, uint32_t writeOffset, uint32_t formatId,
                                    int32_t vertexCount) {
    // Tested before creating, so a refusal leaves no buffer behind in the table.
    if (!VertexFormat_Find(formatId)) return -1;
    const int32_t id = VertexBuffer_Create(blockSize);
    CVertexBuffer* b = GetVertexBuffer(id);
    // Keeps the offset inside the block, which bounds what a later submit or freeze reads. The
    // block's contents are not filled here.
    b->writeOffset = std::min(writeOffset, blockSize);
    b->vertexCount = vertexCount;
    b->lastFormat = formatId;
    return id;
}
