/*
 * Unrolls primitives into triangle, line and point lists, then replays them under a shifted world
 * matrix. Triangles are uploaded in chunks at the first draw and reused until a recolour or
 * release drops them; lines and points pass through the batcher each time. The vertex lists stay
 * in memory after the upload, because recolouring and rebuilding both start from them.
 */
#include "engine/graphics/graphics_recorder.h"

#include <algorithm>
#include <cstring>

#include "engine/graphics/gl_caps.h"
#include "engine/graphics/gl_texture.h"
#include "engine/graphics/matrices.h"
#include "engine/graphics/matrix_math.h"
#include "engine/graphics/render_state_frontend.h"
#include "engine/graphics/viewport.h"
#include "platform/video/gl_dispatch.h"

// Deletes GL buffers, so the context that made them must still be current.
GraphicsRecorder::~GraphicsRecorder() {
    GraphicsRecorder_ReleaseVBOs(this);
}

void GraphicsRecorder_AddPrimitive(GraphicsRecorder* r, int32_t kind, int32_t n,
                                   const Vertex36* p) {
    if (n <= 0) return;
    switch (kind) {
        case kPrimLineList:
            r->lines.insert(r->lines.end(), p, p + n);
            break;
        case kPrimLineStrip:
            // A strip of 4 points becomes 3 separate segments, 6 vertices in all; a single point
            // adds nothing.
            for (int32_t i = 0; i + 1 < n; ++i) {
                r->lines.push_back(p[i]);
                r->lines.push_back(p[i + 1]);
            }
            break;
        case kPrimTriangleList:
            r->triangles.insert(r->triangles.end(), p, p + n);
            break;
        case kPrimTriangleStrip:
            // Every other triangle is turned round, as a strip draws it.
            for (int32_t i = 0; i + 2 < n; ++i) {
                // With 4 vertices the triangles are p0 p1 p2 and then p3 p2 p1, so both keep the
                // same winding.
                const bool even = i % 2 == 0;
                r->triangles.push_back(even ? p[i] : p[i + 2]);
                r->triangles.push_back(p[i + 1]);
                r->triangles.push_back(even ? p[i + 2] : p[i]);
            }
            break;
        case kPrimTriangleFan:
            // Each triangle shares p[0]: 5 vertices give 3 triangles, and fewer than 3 give none.
            for (int32_t i = 1; i + 1 < n; ++i) {
                r->triangles.push_back(p[0]);
                r->triangles.push_back(p[i]);
                r->triangles.push_back(p[i + 1]);
            }
            break;
        default:
            r->points.insert(r->points.end(), p, p + n);
            break;
    }
}

void GraphicsRecorder_Recolour(GraphicsRecorder* r, uint32_t colour) {
    // An odd key means no vertex took the draw colour. Real keys are even, as bit 0 is cleared:
    // 0xFFFFFFFF is stored as 0xFFFFFFFE.
    if (r->colourKey & 1u) return;
    const uint32_t c = colour & ~1u;
    for (std::vector<Vertex36>* list : {&r->triangles, &r->lines, &r->points})
        for (Vertex36& v : *list)
            if (v.colour == r->colourKey) v.colour = c;
    GraphicsRecorder_ReleaseVBOs(r);
    // The key follows the vertices, or the next recolour would find none to match.
    r->colourKey = c;
}

// For 1,500,000 vertices this gives chunks of 999,999 and 500,001, both whole triangles. Without
// buffer objects the chunks are still listed, but with buffer 0, which the draw takes as its sign
// to use the batcher. The caller owns the buffers.
std::vector<RecorderChunk> GraphicsRecorder_BuildVBOs(const Vertex36* vertices, int64_t count) {
    std::vector<RecorderChunk> chunks;
    for (int64_t done = 0; done < count; done += kRecorderChunkVertices) {
        RecorderChunk c;
        c.count = static_cast<int32_t>(std::min<int64_t>(kRecorderChunkVertices, count - done));
        if (GLCaps.vbo) {
            vtgl::GenBuffers(1, &c.buffer);
            vtgl::BindBuffer(GL_ARRAY_BUFFER, c.buffer);
            vtgl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(c.count) * 36,
                             vertices + done, GL_STATIC_DRAW);
            vtgl::BindBuffer(GL_ARRAY_BUFFER, 0);
        }
        chunks.push_back(c);
    }
    return chunks;
}

void GraphicsRecorder_ReleaseVBOs(GraphicsRecorder* r) {
    for (RecorderChunk& c : r->chunks)
        if (c.buffer) vtgl::DeleteBuffers(1, &c.buffer);
    r->chunks.clear();
    // Makes the next draw upload the triangles again.
    r->chunksBuilt = false;
}

namespace {

// A list through the batcher in slices of whole primitives; a final unfinished
// primitive is not drawn.
void BatchList(int32_t kind, GLTexture* texture, const std::vector<Vertex36>& list) {
    const int32_t per = kind == kPrimTriangleList ? 3 : kind == kPrimLineList ? 2 : 1;
    int64_t left = static_cast<int64_t>(list.size());
    left -= left % per;
    for (int64_t done = 0; done < left;) {
        int32_t n = static_cast<int32_t>(std::min<int64_t>(GR_Batch_Max_Vertices(), left - done));
        // Keeps a primitive from being split between slices: a limit of 1000 vertices would give
        // triangle slices of 999.
        n -= n % per;
        void* to = GR_Batch_Alloc(kind, texture, 36, n);
        // Without room from the batcher the rest of the list is dropped.
        if (!to) break;
        std::memcpy(to, list.data() + done, sizeof(Vertex36) * static_cast<size_t>(n));
        done += n;
    }
}

}  // namespace

void GraphicsRecorder_Draw(GraphicsRecorder* r, float x, float y, float z) {
    float world[16], move[16], moved[16];
    GR_D3D_Get_Matrix(kMatrixWorld, world);
    Matrix_Identity(move);
    move[12] = x;
    move[13] = y;
    move[14] = z;
    // The shift comes first and the world matrix after it, so x, y and z are turned and scaled
    // with the model.
    Matrix_Multiply(moved, move, world);
    GR_D3D_Set_Matrix(kMatrixWorld, moved);
    GR_D3D_Invalidate_View_Bounds();
    const bool repeat = GR_Texture_Get_Repeat();
    GR_Texture_Set_Repeat(true);
    GR_Batch_Flush();

    if (!r->triangles.empty()) {
        if (!r->chunksBuilt) {
            r->triangles.shrink_to_fit();
            r->chunks = GraphicsRecorder_BuildVBOs(r->triangles.data(),
                                                   static_cast<int64_t>(r->triangles.size()));
            r->chunksBuilt = true;
        }
        // The first chunk speaks for all, since either every chunk was given a buffer or none was.
        if (r->chunks.empty() || !r->chunks[0].buffer) {
            // No buffer objects: the triangles go through the batcher too.
            BatchList(kPrimTriangleList, r->texture, r->triangles);
        } else {
            GR_GL_Set_Texture(Batch.stage, r->texture);
            for (const RecorderChunk& c : r->chunks) {
                vtgl::BindBuffer(GL_ARRAY_BUFFER, c.buffer);
                // With a buffer bound, the null pointer means offset 0 inside it.
                GR_GL_Draw_Vertices(kPrimTriangleList, c.count, nullptr, 36);
            }
            GR_GL_Disable_Attributes();
            // Later draws from plain memory need no buffer bound, or GL would read their pointers
            // as offsets.
            vtgl::BindBuffer(GL_ARRAY_BUFFER, 0);
        }
    }
    BatchList(kPrimLineList, r->texture, r->lines);
    BatchList(kPrimPointList, r->texture, r->points);

    // Batched vertices must be drawn while the moved matrix and texture repeat still hold, so this
    // comes before both are restored.
    GR_Batch_Flush();
    GR_Texture_Set_Repeat(repeat);
    GR_D3D_Set_Matrix(kMatrixWorld, world);
    GR_D3D_Invalidate_View_Bounds();
}
