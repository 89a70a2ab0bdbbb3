#include "engine/graphics/batch.h"

#include <cstring>
#include <vector>

#include "engine/graphics/gl_caps.h"
#include "engine/graphics/gl_texture.h"
#include "engine/graphics/matrices.h"
#include "engine/graphics/opaque_draw.h"
#include "engine/graphics/render_state.h"
#include "engine/graphics/shader.h"
#include "engine/graphics/vertex_format.h"
#include "engine/graphics/window_clear.h"
#include "engine/runtime/console.h"
#include "platform/video/gl_dispatch.h"

CBatch Batch;

namespace {

// The batches' stream: one buffer object whose storage every flush
// specifies anew with its own vertices (orphaning). The draws of earlier
// batches keep the storage they were given until the driver is done with it,
// so a flush never writes where a draw still queued may read: appending to
// storage a draw has read would make the driver finish that draw first
// (llvmpipe flushes its scene and waits for its rasteriser threads), and a
// frame of several batches would wait on itself and on the frame before.
struct CBatchStream {
    GLuint buffer = 0;
};
CBatchStream BatchStream;

// Uploads bytes of vertices as the stream's whole storage, which is left
// bound; false without buffer objects.
bool StreamUpload(const void* data, int64_t bytes) {
    if (!GLCaps.vbo) return false;
    CBatchStream& s = BatchStream;
    if (!s.buffer) {
        vtgl::GenBuffers(1, &s.buffer);
        if (!s.buffer) return false;
    }
    vtgl::BindBuffer(GL_ARRAY_BUFFER, s.buffer);
    vtgl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), data, GL_STREAM_DRAW);
    return true;
}

GLenum ModeOf(int32_t kind) {
    switch (kind) {
        case kPrimPointList:
            return GL_POINTS;
        case kPrimLineList:
            return GL_LINES;
        case kPrimLineStrip:
            return GL_LINE_STRIP;
        case kPrimTriangleStrip:
            return GL_TRIANGLE_STRIP;
        case kPrimTriangleFan:
            return GL_TRIANGLE_FAN;
        default:
            return GL_TRIANGLES;
    }
}

void CopyVertex(int32_t to, int32_t from) {
    CBatch& b = Batch;
    std::memmove(b.store.data() + static_cast<size_t>(to) * b.stride,
                 b.store.data() + static_cast<size_t>(from) * b.stride,
                 static_cast<size_t>(b.stride));
}

// Degenerate vertices link two strip pieces: the last vertex of the earlier
// piece, then the first of the new one (twice when the join is odd, so the
// new piece starts on an even index and keeps its winding).
void FillJoin() {
    CBatch& b = Batch;
    const int32_t j = b.join;
    if (j <= 0) return;
    CopyVertex(j, j - 1);
    if (j % 2 == 0) {
        if (j + 2 < b.count) CopyVertex(j + 1, j + 2);
    } else if (j + 3 < b.count) {
        CopyVertex(j + 1, j + 3);
        CopyVertex(j + 2, j + 3);
    }
}

}  // namespace

int32_t GR_Vertex_Stride(uint32_t format) {
    if (format == 16 || format == 24 || format == 36) return static_cast<int32_t>(format);
    if (format & kVertexFormatIdBit) {
        const ZKVertexFormat* f = VertexFormat_Find(format);
        return f ? f->stride : 0;
    }
    return 0;
}

void* GR_Batch_Alloc(int32_t kind, GLTexture* texture, uint32_t format, int32_t n) {
    CBatch& b = Batch;
    if (n < 0 || n > kBatchMaxVertices) return nullptr;
    int32_t stride = GR_Vertex_Stride(format);
    const bool unknown = stride == 0;
    if (unknown) stride = 1;
    if (static_cast<int64_t>(n) * stride > kBatchMaxBytes) return nullptr;
    // The store also bounds the merge: formats wider than 36 bytes would
    // overrun it before the vertex limit.
    const int64_t bytesAfter = (static_cast<int64_t>(b.count) + n + 3) * stride;
    if (kind != b.kind || texture != b.texture || format != b.format || kind == kPrimLineStrip ||
        kind == kPrimTriangleFan || b.count + n > kBatchMergeLimit || bytesAfter > kBatchMaxBytes ||
        RenderStateManager.Dirty() || Shader_Change_Pending()) {
        GR_Batch_Flush();
        b.kind = kind;
        b.texture = texture;
        b.format = format;
        b.stride = stride;
        if (unknown) ReleaseConsole.Output("Invalid vertex format: 0x%x\n", format);
    }
    if (kind == kPrimTriangleStrip) {
        FillJoin();
        if (b.count > 0) {
            b.join = b.count;
            b.count += b.count % 2 == 0 ? 2 : 3;
        }
    }
    void* at = b.store.data() + static_cast<size_t>(b.count) * b.stride;
    b.count += n;
    return at;
}

void GR_Batch_Flush() {
    CBatch& b = Batch;
    ++b.flushCalls;
    if (b.kind != -1) {
        if (b.kind == kPrimTriangleStrip) FillJoin();
        GR_GL_Set_Texture(b.stage, b.texture);
        if (b.drawObserver && b.count > 0) b.drawObserver(b);
        if (b.count > 0) {
            if (StreamUpload(b.store.data(), static_cast<int64_t>(b.count) * b.stride)) {
                GR_GL_Draw_Vertices(b.kind, b.count, nullptr, b.format);
                vtgl::BindBuffer(GL_ARRAY_BUFFER, 0);
            } else {
                GR_GL_Draw_Vertices(b.kind, b.count, b.store.data(), b.format);
            }
        }
        b.kind = -1;
        b.count = 0;
        b.join = 0;
        ++b.batchesFlushed;
    }
    RenderStateManager.Flush();
    Shader_Use_Pending_Program();
}

void GR_Batch_Reset() {
    Batch.kind = -1;
    Batch.count = 0;
    Batch.join = 0;
    Batch.texture = nullptr;
}

void GR_Batch_Release_Stream() {
    if (BatchStream.buffer) vtgl::DeleteBuffers(1, &BatchStream.buffer);
    BatchStream = CBatchStream{};
}

void GR_Batch_Forget_Stream() {
    BatchStream = CBatchStream{};
}

void GR_Batch_Unreserve(int32_t n) {
    if (n <= 0) return;
    Batch.count = n > Batch.count ? 0 : Batch.count - n;
}

void GR_Batch_Forget_Texture(const GLTexture* texture) {
    if (Batch.texture == texture) Batch.texture = nullptr;
}

namespace {

// opaqueInputs: every vertex colour and every texel of the base texture has
// alpha 255.
// colourAlphaFloor, texelAlphaFloor: the least alphas of the vertex colours
// and of the base texture's texels, 0 when unknown (alpha_test_draw.h).
void DrawVertices(int32_t kind, int32_t count, const void* data, uint32_t format, bool opaqueInputs,
                  const VertexBoxes* boxes = nullptr, uint8_t colourAlphaFloor = 0,
                  uint8_t texelAlphaFloor = 0) {
    const ShaderProgram* p = GR_GL_Select_Program(format, colourAlphaFloor, texelAlphaFloor);
    if (!p) return;
    // The ranges sent: all of them but where the boxes show what the view
    // cannot reach (draw_bounds.h). Main thread only, like every GL call.
    static std::vector<DrawRange> ranges;
    ranges.assign(1, DrawRange{0, count});
    if (boxes && p->positionIsWorldViewProjection &&
        (kind == kPrimTriangleList || kind == kPrimTriangleStrip || kind == kPrimTriangleFan)) {
        GR_Visible_Ranges(*boxes, kind == kPrimTriangleList, count,
                          MatrixState.slots[kMatrixWorldViewProjection], &ranges);
        if (ranges.empty()) {
            ++Batch.culledDraws;
            GR_GL_Disable_Attributes();
            return;
        }
    }
    // With a buffer object bound, data is null and each attribute's pointer
    // is its byte offset into the buffer, so the addresses are summed as
    // integers (an offset added to a null pointer is undefined).
    const uintptr_t base = reinterpret_cast<uintptr_t>(data);
    auto point = [base](GLint location, GLint size, GLenum type, bool norm, GLsizei stride,
                        uintptr_t offset) {
        if (location >= 0)
            vtgl::VertexAttribPointer(static_cast<GLuint>(location), size, type,
                                      norm ? GL_TRUE : GL_FALSE, stride,
                                      reinterpret_cast<const void*>(base + offset));
    };
    if (format == 16) {
        point(p->aPosition, 3, GL_FLOAT, false, 16, 0);
        point(p->aColour, 4, GL_UNSIGNED_BYTE, true, 16, 12);
    } else if (format == 24) {
        point(p->aPosition, 3, GL_FLOAT, false, 24, 0);
        point(p->aColour, 4, GL_UNSIGNED_BYTE, true, 24, 12);
        point(p->aTexcoord, 2, GL_FLOAT, false, 24, 16);
    } else if (format == 36) {
        point(p->aPosition, 3, GL_FLOAT, false, 36, 0);
        point(p->aNormal, 3, GL_FLOAT, false, 36, 12);
        point(p->aColour, 4, GL_UNSIGNED_BYTE, true, 36, 24);
        point(p->aTexcoord, 2, GL_FLOAT, false, 36, 28);
    } else if (const ZKVertexFormat* f = VertexFormat_Find(format)) {
        if (!p->attributes.empty()) {
            for (const ShaderAttribute& a : p->attributes) {
                for (const VertexElement& e : f->elements) {
                    if (e.usage != a.usage || e.usageIndex != a.usageIndex) continue;
                    point(a.location, e.components, e.glType, e.normalised, f->stride, e.offset);
                    break;
                }
            }
        } else {
            for (const VertexElement& e : f->elements) {
                const GLint location = e.usage == kUsagePosition   ? p->aPosition
                                       : e.usage == kUsageColour   ? p->aColour
                                       : e.usage == kUsageNormal   ? p->aNormal
                                       : e.usage == kUsageTexcoord ? p->aTexcoord
                                                                   : -1;
                point(location, e.components, e.glType, e.normalised, f->stride, e.offset);
            }
        }
    } else {
        GR_GL_Disable_Attributes();
        return;
    }
    GR_GL_Settle_Window_Clear();
    // Alpha 1 from every fragment: the source-over blend would write the
    // source unchanged, which an unblended draw does without reading the
    // destination.
    const bool unblended =
        opaqueInputs && p->alphaIsColourTimesTexel && GR_GL_Blend_Is_Source_Over();
    if (unblended) vtgl::Disable(GL_BLEND);
    for (const DrawRange& r : ranges) vtgl::DrawArrays(ModeOf(kind), r.first, r.count);
    if (unblended) vtgl::Enable(GL_BLEND);
    ++Batch.drawCalls;
    GR_GL_Disable_Attributes();
}

}  // namespace

void GR_GL_Draw_Vertices(int32_t kind, int32_t count, const void* data, uint32_t format) {
    DrawVertices(kind, count, data, format, false);
}

bool GR_VBO_Create(GLVertexBufferObject* r, uint32_t format, int32_t count, uint32_t flags) {
    r->format = format;
    r->stride =
        (format & kVertexFormatIdBit) ? GR_Vertex_Stride(format) : static_cast<int32_t>(format);
    r->count = count;
    r->flags = flags;
    r->opaqueColours = false;  // until its uploader has looked
    r->colourAlphaFloor = 0;
    r->boxes = VertexBoxes{};
    if (!GLCaps.vbo) return false;
    GR_VBO_Release(r);
    vtgl::GenBuffers(1, &r->buffer);
    return true;
}

void GR_VBO_Upload(GLVertexBufferObject* r, const void* data, int64_t bytes) {
    if (!GLCaps.vbo || !r->buffer || bytes < 0) return;
    r->opaqueColours = false;  // new vertices: their uploader looks again
    r->colourAlphaFloor = 0;
    r->boxes = VertexBoxes{};
    vtgl::BindBuffer(GL_ARRAY_BUFFER, r->buffer);
    vtgl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), data,
                     (r->flags & 2) ? GL_STREAM_DRAW : GL_STATIC_DRAW);
    vtgl::BindBuffer(GL_ARRAY_BUFFER, 0);
}

bool GR_VBO_Has_Buffer(const GLVertexBufferObject* r) {
    return GLCaps.vbo && r && r->buffer != 0;
}

void GR_VBO_Release(GLVertexBufferObject* r) {
    if (r->buffer) vtgl::DeleteBuffers(1, &r->buffer);
    r->buffer = 0;
}

void GR_GL_Draw_Vertex_Buffer(int32_t kind, int32_t count, uint32_t format, GLTexture* texture,
                              const GLVertexBufferObject* r) {
    if (count <= 0 || !GR_VBO_Has_Buffer(r)) return;
    GR_Batch_Flush();
    GR_GL_Set_Texture(Batch.stage, texture);
    vtgl::BindBuffer(GL_ARRAY_BUFFER, r->buffer);
    // The base texture is the one set on the program's base stage.
    const bool baseTexture = texture && texture->name && Batch.stage >= 0;
    const bool opaqueTexture = baseTexture && (texture->flags & kGLTexOpaque);
    DrawVertices(kind, count, nullptr, format, r->opaqueColours && opaqueTexture, &r->boxes,
                 r->colourAlphaFloor, baseTexture ? texture->alphaFloor : uint8_t{0});
    vtgl::BindBuffer(GL_ARRAY_BUFFER, 0);
}
