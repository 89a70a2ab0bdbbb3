// The primitive batcher: every piece of geometry is appended to one batch of
// vertices sharing a primitive kind, a texture and a vertex format, drawn
// with one glDrawArrays when any of them changes, when it would overflow,
// when render state is pending, or when a caller flushes. Separate triangle
// strips are joined through degenerate vertices; line strips and fans are
// always drawn alone.
//
// Vertex codes: 16 (x, y, z floats; colour), 24 (x, y, z; colour; u, v),
// 36 (x, y, z; normal; colour; u, v), or a vertex format id. Colours are four
// bytes red, green, blue, alpha (the word 0xAABBGGRR).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/graphics/draw_bounds.h"
#include "platform/video/gl_functions.h"

struct GLTexture;

enum PrimitiveKind : int32_t {
    kPrimPointList = 1,
    kPrimLineList = 2,
    kPrimLineStrip = 3,
    kPrimTriangleList = 4,
    kPrimTriangleStrip = 5,
    kPrimTriangleFan = 6,
};

constexpr int32_t kBatchMaxVertices = 16384;
constexpr int32_t kBatchMaxBytes = 589824;
// A batch starts over past this count: three vertices stay free for the join
// of a triangle-strip piece.
constexpr int32_t kBatchMergeLimit = 16381;

struct Vertex16 {
    float x, y, z;
    uint32_t colour;
};
struct Vertex24 {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
struct Vertex36 {
    float x, y, z;
    float nx, ny, nz;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(Vertex16) == 16 && sizeof(Vertex24) == 24 && sizeof(Vertex36) == 36);

struct CBatch {
    int32_t kind = -1;
    GLTexture* texture = nullptr;
    uint32_t format = 0;
    int32_t stride = 0;
    int32_t count = 0;
    int32_t join = 0;
    // The texture stage the batch binds its texture on.
    int32_t stage = 0;
    std::vector<uint8_t> store = std::vector<uint8_t>(kBatchMaxBytes);
    // Statistics the debug overlay clears at frame start.
    int64_t batchesFlushed = 0;
    int64_t drawCalls = 0;
    // Draws of frozen buffers left out as out of view (draw_bounds.h); never
    // cleared.
    int64_t culledDraws = 0;
    // Every flush request, whether or not it drew; never cleared.
    int64_t flushCalls = 0;
    // Called with each batch just before it is drawn (tests watch the
    // vertices the shapes produce); null when nobody watches.
    void (*drawObserver)(const CBatch& batch) = nullptr;
};
extern CBatch Batch;

// Room for n vertices of the code's stride; null (nothing reserved) for a
// request larger than one batch can take. The pointer is valid until the
// next batcher call.
void* GR_Batch_Alloc(int32_t kind, GLTexture* texture, uint32_t format, int32_t n);
void GR_Batch_Flush();
inline int64_t GR_Batch_FlushCount() {
    return Batch.flushCalls;
}
void GR_Batch_Reset();
void GR_Batch_Unreserve(int32_t n);
// The buffer object batches stream through: deleted with the device's other
// objects, or forgotten with a context already gone.
void GR_Batch_Release_Stream();
void GR_Batch_Forget_Stream();
inline int32_t GR_Batch_Max_Vertices() {
    return kBatchMaxVertices;
}
inline int32_t GR_Batch_Max_Bytes() {
    return kBatchMaxBytes;
}
// A freed texture stops being the batch's (the next flush binds white).
void GR_Batch_Forget_Texture(const GLTexture* texture);
// Stride of a vertex code; 0 for an unknown format id.
int32_t GR_Vertex_Stride(uint32_t format);

// Draws count vertices at data (memory, or an offset into the bound buffer).
void GR_GL_Draw_Vertices(int32_t kind, int32_t count, const void* data, uint32_t format);
void GR_GL_Disable_Attributes();

// The GL side of a frozen vertex buffer.
struct GLVertexBufferObject {
    uint32_t format = 0;
    int32_t stride = 0;
    int32_t count = 0;
    uint32_t flags = 0;  // bit 1: streaming use
    GLuint buffer = 0;   // 0: none
    // Every vertex uploaded has colour alpha 255 (opaque_draw.h): set by the
    // uploader after it looked, cleared by a new creation or upload.
    bool opaqueColours = false;
    // The least colour alpha of its vertices (alpha_test_draw.h), set and
    // cleared with opaqueColours; 0 while unknown.
    uint8_t colourAlphaFloor = 0;
    // The boxes of its positions (draw_bounds.h): set by the uploader after
    // it looked, unknown after a new creation or upload.
    VertexBoxes boxes;
};
bool GR_VBO_Create(GLVertexBufferObject* record, uint32_t format, int32_t count, uint32_t flags);
void GR_VBO_Upload(GLVertexBufferObject* record, const void* data, int64_t bytes);
bool GR_VBO_Has_Buffer(const GLVertexBufferObject* record);
void GR_VBO_Release(GLVertexBufferObject* record);
inline bool GR_VBO_Supported() {
    return true;
}
void GR_GL_Draw_Vertex_Buffer(int32_t kind, int32_t count, uint32_t format, GLTexture* texture,
                              const GLVertexBufferObject* record);
