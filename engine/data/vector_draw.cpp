// Vector sprite drawing: display lists, stencil masks, fills (solid, gradient,
// bitmap), lines and the anti-aliasing fringe, sent as triangle lists.
#include "engine/data/vector_draw.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>

#include "engine/data/sprite.h"
#include "engine/graphics/batch.h"
#include "engine/graphics/matrices.h"
#include "engine/graphics/render_state.h"
#include "engine/graphics/shader.h"
#include "engine/graphics/texture_table.h"
#include "engine/graphics/viewport.h"
#include "engine/runtime/console.h"

// Draws vector sprites by transforming the points of pre-cut triangles and handing them in batches
// to the functions in VectorDraw.output. A timeline frame or a single shape goes through the same
// path: the matrices and colour terms are combined, DrawShapeItem picks a fill or line style for
// each subshape, and DrawPart emits the fringe and the interior. Masks are counted in the stencil
// buffer: drawing one increments, drawing it again decrements, and other objects pass where the
// count equals the number of masks stacked. VectorDraw also carries the mask queue and saved
// render states of the shape calls from one call to the next, so those calls must run in order:
// save, draw, finish.
CVectorDraw VectorDraw;

// Queued masks, saved states and settings go back to their initial values, while the output
// functions are carried over so that drawing still has somewhere to go.
void VectorDraw_Reset() {
    CVectorDraw fresh;
    fresh.output = VectorDraw.output;
    VectorDraw = std::move(fresh);
}

// The vertex layout is the batcher's textured one.
static_assert(sizeof(SwfVertex) == sizeof(Vertex24) && offsetof(SwfVertex, colour) == 12 &&
              offsetof(SwfVertex, u) == 16);

int32_t VectorDraw_GetRenderState(int32_t state) {
    return static_cast<int32_t>(RenderStateManager.GetRenderState(state));
}
void VectorDraw_SetRenderState(int32_t state, int32_t value) {
    RenderStateManager.SetRenderState(state, static_cast<uint32_t>(value));
}
int32_t VectorDraw_GetSamplerState(int32_t stage, int32_t state) {
    return static_cast<int32_t>(RenderStateManager.GetSamplerState(stage, state));
}
void VectorDraw_SetSamplerState(int32_t stage, int32_t state, int32_t value) {
    RenderStateManager.SetSamplerState(stage, state, static_cast<uint32_t>(value));
}
// The count is in vertices, not triangles. A negative texture means untextured.
void VectorDraw_Triangles(const SwfVertex* vertices, int32_t count, int32_t texture) {
    if (count <= 0) return;
    GLTexture* t = texture >= 0 ? GR_Texture_Get(texture) : nullptr;
    // A fill whose texture went is not drawn white.
    if (texture >= 0 && !t) return;
    // The batcher may give no room, in which case these triangles are dropped.
    void* at = GR_Batch_Alloc(kPrimTriangleList, t, 24, count);
    if (at) std::memcpy(at, vertices, static_cast<size_t>(count) * sizeof(SwfVertex));
}

namespace {

constexpr float kPixelsPerUnit = 0.05f;
constexpr float kDegreesToRadians = 0.017453292f;
// The point buffers of a subshape hold this many points.
constexpr size_t kMaxPoints = 65536;
// Stencil functions and pass operations.
constexpr int32_t kAlways = 8, kEqual = 3, kKeep = 1, kIncrement = 7, kDecrement = 8;
// The order matters: DrawVector and DrawShape read entries 4 and 5 of the saved values as the
// caller's colour write and depth write.
constexpr int32_t kSavedStates[6] = {VRS_STENCIL_REF,  VRS_STENCIL_ENABLE, VRS_STENCIL_FUNC,
                                     VRS_STENCIL_PASS, VRS_COLOUR_WRITE,   VRS_DEPTH_WRITE};

using Channels = std::array<int32_t, 4>;  // r, g, b, a

// Without an output function a state reads as 0 and SetState does nothing.
int32_t GetState(int32_t s) {
    const auto& o = VectorDraw.output;
    return o.getRenderState ? o.getRenderState(s) : 0;
}
void SetState(int32_t s, int32_t v) {
    if (VectorDraw.output.setRenderState) VectorDraw.output.setRenderState(s, v);
}

// Red is the lowest byte and alpha the highest: 0x80FF0010 gives r 16, g 0, b 255, a 128.
Channels Bytes(uint32_t c) {
    return {int32_t(c & 0xff), int32_t((c >> 8) & 0xff), int32_t((c >> 16) & 0xff),
            int32_t(c >> 24)};
}
// Colour adds can push a channel outside a byte. Clamping here keeps 300 at 255 and -20 at 0
// instead of letting them spill into the neighbouring channels.
uint32_t Pack(const Channels& c) {
    uint32_t out = 0;
    for (int k = 0; k < 4; ++k) out |= uint32_t(std::clamp(c[k], 0, 255)) << (8 * k);
    return out;
}

// The draw and add terms come in two sets, one for the shape itself and one for the outer rim of
// its fringe; multiply is shared by both.
struct ObjectColours {
    Channels draw, fringeDraw, multiply, add, fringeAdd;
};

// The linear part of a matrix applied to a vector.
SwfPoint Linear(const SwfMatrix& m, float x, float y) {
    // The translation is left out because fringe vectors are offsets, not positions.
    return {m.a * x + m.c * y, m.b * x + m.d * y};
}

SwfMatrix Scale(float sx, float sy) {
    SwfMatrix m;
    m.a = sx;
    m.d = sy;
    return m;
}
SwfMatrix Translate(float x, float y) {
    SwfMatrix m;
    m.tx = x;
    m.ty = y;
    return m;
}
// Counter-clockwise on screen (y down) for positive degrees.
SwfMatrix Rotate(float degrees) {
    const float a = degrees * kDegreesToRadians;
    SwfMatrix m;
    m.a = std::cos(a);
    m.c = std::sin(a);
    // With y down, 90 degrees takes (1, 0) to (0, -1), which is up on screen.
    m.b = -std::sin(a);
    m.d = std::cos(a);
    return m;
}

// Sends triangles in batches of at most the output's vertex limit.
class TriangleSink {
public:
    explicit TriangleSink(int32_t texture) : m_texture(texture) {
        // A multiple of 6 keeps both triangles of a fringe quad in one batch and never splits a
        // triangle. A limit of 100 becomes 96, and anything below 6 becomes 6.
        const int32_t max = std::max(VectorDraw.output.maxBatchVertices, 6);
        m_limit = static_cast<size_t>(max - max % 6);
    }
    // Whatever is still buffered goes out when the sink leaves scope, so DrawPart needs no final
    // flush.
    ~TriangleSink() { Flush(); }
    void Add(const SwfVertex& a, const SwfVertex& b, const SwfVertex& c) {
        // Flushing before the insert keeps the buffer from ever exceeding the limit.
        if (m_vertices.size() + 3 > m_limit) Flush();
        m_vertices.insert(m_vertices.end(), {a, b, c});
    }
    void Flush() {
        if (!m_vertices.empty() && VectorDraw.output.drawTriangles)
            VectorDraw.output.drawTriangles(m_vertices.data(),
                                            static_cast<int32_t>(m_vertices.size()), m_texture);
        m_vertices.clear();
    }

private:
    int32_t m_texture;
    size_t m_limit;
    std::vector<SwfVertex> m_vertices;
};

// How a fill's vertices get their texture: its texture and texture matrix
// (or the page mapping of a bitmap on a page).
struct FillTexture {
    int32_t texture = -1;
    SwfMatrix matrix;
    bool pageBitmap = false;
    SwfMatrix bitmapMatrix;
    float rx = 1, ry = 1, pageX = 0, pageY = 0, tw = 1, th = 1;

    SwfPoint UV(float x, float y) const {
        // The input is an untransformed shape point. For a page bitmap it becomes a bitmap pixel,
        // is scaled to the size stored on the page, moved to the entry's corner and divided by the
        // page size. A bitmap 100 wide stored 50 wide at x 10 on a 200 wide page maps pixel 40 to
        // (40 * 0.5 + 10) / 200 = 0.15.
        if (!pageBitmap) return {matrix.X(x, y), matrix.Y(x, y)};
        const float bx = bitmapMatrix.X(x, y), by = bitmapMatrix.Y(x, y);
        return {(bx * rx + pageX) / tw, (by * ry + pageY) / th};
    }
};

// Null for an index out of range, an empty entry or a page texture without a usable size. The size
// outputs are written only on success.
const ZKTPageEntry* SpritePage(const CSprite& sprite, int32_t index, float* tw, float* th) {
    if (index < 0 || static_cast<size_t>(index) >= sprite.m_ppTPE.size()) return nullptr;
    const ZKTPageEntry* e = sprite.m_ppTPE[static_cast<size_t>(index)];
    int32_t w = 0, h = 0;
    // Callers divide by the page size, so zero must be turned away here.
    if (!e || !GR_Texture_GetSize(e->texturePage, &w, &h) || w <= 0 || h <= 0) return nullptr;
    *tw = static_cast<float>(w);
    *th = static_cast<float>(h);
    return e;
}

// These are the two sampler states that DrawVector reads at its start and puts back at its end.
void SetAddressing(int32_t mode) {
    if (!VectorDraw.output.setSamplerState) return;
    VectorDraw.output.setSamplerState(0, 2, mode);
    VectorDraw.output.setSamplerState(0, 3, mode);
}

// The texture a gradient or bitmap fill needs; false when it is missing.
bool FillTextureOf(const CSprite& sprite, const SwfData& data, const SwfFillStyle& fill,
                   FillTexture* out) {
    // The gradient square -16384..16384 onto 0..1.
    const SwfMatrix g = Scale(1.0f / 32768.0f, 1.0f / 32768.0f).Then(Translate(0.5f, 0.5f));
    if (fill.type == SWF_FILL_GRADIENT) {
        if (fill.pageEntry < 0) {
            // A gradient off the page depends on a texture having been made for it beforehand;
            // none is created while drawing.
            if (fill.texture < 0) return false;
            out->texture = fill.texture;
            out->matrix = fill.matrix.Then(g);
            return true;
        }
        float tw = 0, th = 0;
        const ZKTPageEntry* e = SpritePage(sprite, fill.pageEntry, &tw, &th);
        if (!e) return false;
        out->texture = e->texturePage;
        // The 0..1 gradient square is shrunk to the entry's extent less one texel, then moved to
        // its corner. An entry 64 wide at x 128 on a 256 wide page covers u from 0.5 to 0.5 + 63 /
        // 256, about 0.746.
        out->matrix = fill.matrix.Then(g)
                          .Then(Scale((e->width - 1) / tw, (e->height - 1) / th))
                          .Then(Translate(e->x / tw, e->y / th));
        SetAddressing(1);
        return true;
    }
    if (fill.bitmapIndex < 0) return false;
    const SwfItem& bitmap = data.items[static_cast<size_t>(fill.bitmapIndex)];
    // Kinds 0 and 2 select mode 0 and every other kind mode 1: 2 | 2 is 2, but 1 | 2 is 3.
    SetAddressing((fill.bitmapFillKind | 2) != 2 ? 1 : 0);
    if (bitmap.pageEntry < 0) {
        if (bitmap.texture < 0 || bitmap.width <= 0 || bitmap.height <= 0) return false;
        out->texture = bitmap.texture;
        // The fill matrix yields bitmap pixels, so dividing by the bitmap's size brings them to
        // 0..1.
        out->matrix = fill.matrix.Then(Scale(1.0f / bitmap.width, 1.0f / bitmap.height));
        return true;
    }
    const ZKTPageEntry* e = SpritePage(sprite, bitmap.pageEntry, &out->tw, &out->th);
    // The original size is the divisor of the rx and ry ratios below, so zero is refused.
    if (!e || e->originalWidth == 0 || e->originalHeight == 0) return false;
    out->texture = e->texturePage;
    out->pageBitmap = true;
    out->bitmapMatrix = fill.matrix;
    out->rx = float(e->width) / float(e->originalWidth);
    out->ry = float(e->height) / float(e->originalHeight);
    out->pageX = e->x;
    out->pageY = e->y;
    return true;
}

// Lets fills and lines share DrawPart. The pointers are borrowed from the subshape and must stay
// valid for the call.
struct PartInput {
    const std::vector<SwfPoint>* points;
    const std::vector<SwfTriangle>* triangles;
    const std::vector<SwfPair>* fringeEdges;
    const std::vector<SwfPoint>* fringeVectors;
};

// One fill or line part: the fringe first, then the triangles.
void DrawPart(const PartInput& in, const SwfMatrix& m, float fringe, bool aa, uint32_t inner,
              uint32_t outer, const FillTexture* tex) {
    // The 16-bit indices reach at most 65535, so points beyond the cap could not be referenced
    // anyway.
    const size_t n = std::min(in.points->size(), kMaxPoints);
    std::vector<SwfVertex> vi(n), vo;
    const float z = MatrixState.depth;
    for (size_t i = 0; i < n; ++i) {
        const SwfPoint p = (*in.points)[i];
        // Texture coordinates come from the shape point before m is applied, so the texture moves,
        // scales and turns with the shape.
        const SwfPoint uv = tex ? tex->UV(p.x, p.y) : SwfPoint{};
        vi[i] = {m.X(p.x, p.y), m.Y(p.x, p.y), z, inner, uv.x, uv.y};
    }
    TriangleSink sink(tex ? tex->texture : -1);
    // The fringe needs a vector for each point used. If there are too few it is left out, and the
    // interior is still drawn.
    if (aa && !in.fringeVectors->empty() && in.fringeVectors->size() >= n) {
        vo.resize(n);
        for (size_t i = 0; i < n; ++i) {
            const SwfPoint fv = (*in.fringeVectors)[i];
            // The vector is scaled in shape units first and then transformed, so the rim follows
            // the object's scale and rotation.
            const SwfPoint d = Linear(m, fv.x * fringe, fv.y * fringe);
            const SwfPoint p = (*in.points)[i];
            const SwfPoint uv =
                tex ? tex->UV(p.x + fv.x * fringe, p.y + fv.y * fringe) : SwfPoint{};
            vo[i] = {vi[i].x + d.x, vi[i].y + d.y, z, outer, uv.x, uv.y};
        }
        for (const SwfPair& e : *in.fringeEdges) {
            if (e[0] >= n || e[1] >= n) continue;
            // Each edge becomes a quad of two triangles between the inner points and their
            // pushed-out copies. Colour runs from inner to outer across it, which gives the soft
            // border.
            sink.Add(vi[e[0]], vi[e[1]], vo[e[0]]);
            sink.Add(vo[e[0]], vi[e[1]], vo[e[1]]);
        }
        // Sends the fringe in batches of its own, so the interior starts with an empty buffer and
        // lands after it.
        sink.Flush();
    }
    for (const SwfTriangle& t : *in.triangles)
        if (t[0] < n && t[1] < n && t[2] < n) sink.Add(vi[t[0]], vi[t[1]], vi[t[2]]);
}

Channels SolidChannels(uint32_t fill, const Channels& draw, const Channels& mul,
                       const Channels& add) {
    const Channels f = Bytes(fill);
    Channels c;
    // Each product is shifted down by 8, so 256 is exactly one but 255 is slightly less: 255 * 255
    // >> 8 is 254, and a multiply of 256 leaves it at 254. The add comes last and may leave the
    // byte range, which Pack then clamps.
    for (int k = 0; k < 4; ++k) c[k] = ((f[k] * draw[k] >> 8) * mul[k] >> 8) + add[k];
    return c;
}

Channels TexturedChannels(const Channels& draw, const Channels& mul, const Channels& add) {
    Channels c;
    // The fill's own colour is in the texture, so only the draw colour, multiply and add are
    // combined: 256 * 255 / 256 stays 255.
    for (int k = 0; k < 4; ++k) c[k] = mul[k] * draw[k] / 256 + add[k];
    return c;
}

// solid: the texture solid fills and lines are sent with (null: untextured).
void DrawShapeItem(const CSprite& sprite, const SwfData& data, const SwfItem& item,
                   const SwfMatrix& m, bool aa, float fringe, const ObjectColours& oc,
                   const FillTexture* solid = nullptr) {
    // An object that refers to a bitmap item draws nothing; bitmaps appear only through fills.
    if (item.type != SWF_ITEM_SHAPE) return;
    for (const SwfStyleGroup& group : item.groups) {
        for (const SwfSubshape& s : group.subshapes) {
            if (s.fillStyle >= 0 && !s.fillTriangles.empty()) {
                if (s.fillPoints.size() > kMaxPoints) {
                    ErrorConsole.Output("SWF subshape has too many verts!!\n");
                    // This skips the subshape's lines as well as its fill.
                    continue;
                }
                if (aa && s.fillFringeVectors.size() > kMaxPoints) {
                    ErrorConsole.Output("SWF subshape has too many aa verts!!\n");
                    continue;
                }
                const SwfFillStyle& fill = group.fills[static_cast<size_t>(s.fillStyle)];
                const PartInput in{&s.fillPoints, &s.fillTriangles, &s.fillFringeEdges,
                                   &s.fillFringeVectors};
                if (fill.type == SWF_FILL_SOLID) {
                    DrawPart(
                        in, m, fringe, aa,
                        Pack(SolidChannels(fill.colour, oc.draw, oc.multiply, oc.add)),
                        Pack(SolidChannels(fill.colour, oc.fringeDraw, oc.multiply, oc.fringeAdd)),
                        solid);
                } else if (fill.type == SWF_FILL_GRADIENT || fill.type == SWF_FILL_BITMAP) {
                    FillTexture tex;
                    // Without its texture the rest of the group is not drawn.
                    if (!FillTextureOf(sprite, data, fill, &tex)) break;
                    DrawPart(
                        in, m, fringe, aa, Pack(TexturedChannels(oc.draw, oc.multiply, oc.add)),
                        Pack(TexturedChannels(oc.fringeDraw, oc.multiply, oc.fringeAdd)), &tex);
                }
            }
            // Lines come after the fill of the same subshape and so lie over it.
            if (s.lineStyle >= 0 && !s.lineTriangles.empty()) {
                const uint32_t line = group.lineColours[static_cast<size_t>(s.lineStyle)];
                const PartInput in{&s.linePoints, &s.lineTriangles, &s.lineFringeEdges,
                                   &s.lineFringeVectors};
                // Too many fringe vectors only turn the fringe off for a line; the line itself is
                // still drawn, unlike a fill, which is skipped.
                DrawPart(in, m, fringe, aa && s.lineFringeVectors.size() <= kMaxPoints,
                         Pack(SolidChannels(line, oc.draw, oc.multiply, oc.add)),
                         Pack(SolidChannels(line, oc.fringeDraw, oc.multiply, oc.fringeAdd)),
                         solid);
            }
        }
    }
}

// The fringe width in shape units: the anti-aliasing level in screen pixels.
// Shape space goes through the object matrix, then the world, view and
// projection matrices and the perspective divide; clip space spans 2 across
// the viewport, so 2 / P is one pixel.
float FringeWidth(const SwfMatrix& m, bool aa) {
    // DrawPart doesn't use the width when anti-aliasing is off, so any value serves.
    if (!aa) return 1.0f;
    const float* t = MatrixState.slots[kMatrixWorldViewProjection];
    const float z = MatrixState.depth;
    auto project = [&](float sx, float sy, float* px, float* py) {
        const float x = m.X(sx, sy), y = m.Y(sx, sy);
        const float cx = x * t[0] + y * t[4] + z * t[8] + t[12];
        const float cy = x * t[1] + y * t[5] + z * t[9] + t[13];
        const float cw = x * t[3] + y * t[7] + z * t[11] + t[15];
        // A zero w cannot be divided by; the width then falls back to one shape unit times the
        // level.
        if (cw == 0.0f) return false;
        *px = cx / cw;
        *py = cy / cw;
        return true;
    };
    float ox = 0, oy = 0, ax = 0, ay = 0, bx = 0, by = 0;
    float p = 0.0f;
    // Projects the shape origin and one unit along each axis to see how far a unit travels on
    // screen. At 0.05 pixels per unit in an 800 pixel wide viewport, a unit moves 0.000125 in clip
    // space, times 800 is 0.1, and 2 / 0.1 gives 20 units for one pixel.
    if (project(0, 0, &ox, &oy) && project(1, 0, &ax, &ay) && project(0, 1, &bx, &by)) {
        const auto w = static_cast<float>(Viewport.width), h = static_cast<float>(Viewport.height);
        // The longer axis decides, so under uneven scaling the fringe is no wider along the other
        // axis.
        p = std::max(std::hypot((ax - ox) * w, (ay - oy) * h),
                     std::hypot((bx - ox) * w, (by - oy) * h));
    }
    return (p > 0 && std::isfinite(p) ? 2.0f / p : 1.0f) * VectorDraw.antialiasLevel;
}

void DrawObject(const CSprite& sprite, const SwfData& data, const SwfObject& o,
                const SwfMatrix& world, const Channels& draw, const Channels& fringeDraw, bool aa) {
    if (!o.drawFlag) return;
    // The object's own placement applies first, then the placement of the whole sprite.
    const SwfMatrix m = o.matrix.Then(world);
    const ObjectColours oc{draw, fringeDraw, o.colourMultiply, o.colourAdd, o.fringeColourAdd};
    // A game shader may sample the sprite's page: solid fills then carry the
    // first page's texture, every vertex at the page entry's corner.
    FillTexture page;
    float tw = 0, th = 0;
    const ZKTPageEntry* first = Shaders.user ? SpritePage(sprite, 0, &tw, &th) : nullptr;
    if (first) {
        page.texture = first->texturePage;
        // With a zero linear part every point gets the same coordinates: an entry at (64, 32) on a
        // 256 x 256 page gives (0.25, 0.125).
        page.matrix = SwfMatrix{0, 0, first->x / tw, 0, 0, first->y / th};
    }
    DrawShapeItem(sprite, data, data.items[static_cast<size_t>(o.dictionaryIndex)], m, aa,
                  FringeWidth(m, aa), oc, first ? &page : nullptr);
}

// The stencil passes around masks. A mask drawn again decrements where it
// covers; objects under stacked masks pass where every mask covers.
void DrawAsMask() {
    // Adds one to the stencil wherever the mask covers and leaves colour and depth untouched. The
    // counts are later compared with the plain number of masks, so they rely on the stencil
    // starting at 0.
    SetState(VRS_STENCIL_ENABLE, 1);
    SetState(VRS_STENCIL_FUNC, kAlways);
    SetState(VRS_STENCIL_PASS, kIncrement);
    SetState(VRS_COLOUR_WRITE, 0);
    SetState(VRS_DEPTH_WRITE, 0);
}
// The stencil test is not switched on here: it is still on from DrawAsMask, since it is only
// turned off when no mask is left.
void UndrawMask() {
    SetState(VRS_STENCIL_FUNC, kAlways);
    SetState(VRS_STENCIL_PASS, kDecrement);
    SetState(VRS_COLOUR_WRITE, 0);
    SetState(VRS_DEPTH_WRITE, 0);
}
// With two masks stacked the reference is 2, so only pixels covered by both pass. The colour and
// depth writes that the mask pass turned off return to the caller's values.
void TestAgainstMasks(size_t stacked, int32_t colourWrite, int32_t depthWrite) {
    SetState(VRS_STENCIL_REF, static_cast<int32_t>(stacked));
    SetState(VRS_STENCIL_FUNC, kEqual);
    SetState(VRS_STENCIL_PASS, kKeep);
    SetState(VRS_COLOUR_WRITE, colourWrite);
    SetState(VRS_DEPTH_WRITE, depthWrite);
}

// Alpha comes from the float alone and the top byte of colour is ignored; 0.5 becomes 127.
Channels DrawChannels(uint32_t colour, float alpha) {
    const int32_t a = std::clamp(static_cast<int32_t>(alpha * 255.0f), 0, 255);
    return {int32_t(colour & 0xff), int32_t((colour >> 8) & 0xff), int32_t((colour >> 16) & 0xff),
            a};
}

}  // namespace

void CSprite::DrawVector(int32_t frame, uint32_t colour, float xorigin, float yorigin, float x,
                         float y, float xscale, float yscale, float angle, float alpha) const {
    const SwfData* data = m_vectorData.get();
    if (!data || data->timeline.frames.empty()) return;
    const auto& out = VectorDraw.output;
    // Fills change the addressing as they go, so the caller's values are read before anything is
    // drawn.
    int32_t samplers[2] = {};
    if (out.getSamplerState)
        samplers[0] = out.getSamplerState(0, 2), samplers[1] = out.getSamplerState(0, 3);
    int32_t saved[6];
    for (int i = 0; i < 6; ++i) saved[i] = GetState(kSavedStates[i]);
    const int32_t colourWrite = saved[4], depthWrite = saved[5];

    // The origin is given in pixels and divided into shape units, so 10 becomes 200. It is moved
    // to zero before scaling and rotating, which makes it the pivot that ends up at (x, y).
    const SwfMatrix world = Translate(-xorigin / kPixelsPerUnit, -yorigin / kPixelsPerUnit)
                                .Then(Scale(xscale * kPixelsPerUnit, yscale * kPixelsPerUnit))
                                .Then(Rotate(angle))
                                .Then(Translate(x, y));
    const Channels draw = DrawChannels(colour, alpha);
    Channels fringeDraw = draw;
    // Alpha 0 at the rim makes the fringe fade out, apart from what the alpha add contributes.
    fringeDraw[3] = 0;
    const auto count = static_cast<int32_t>(data->timeline.frames.size());
    // Wraps in both directions, negatives included: with 10 frames, 12 gives 2 and -1 gives 9.
    const int32_t f = ((frame % count) + count) % count;
    const SwfFrame& fr = data->timeline.frames[static_cast<size_t>(f)];
    // Masks in force, as pointers into the frame, which does not change during the draw.
    std::vector<const SwfObject*> masks;
    masks.reserve(fr.objects.size());
    for (const SwfObject& o : fr.objects) {
        for (auto it = masks.begin(); it != masks.end();) {
            // A mask holds for depths up to and including its clip depth: with clip depth 5 it
            // covers an object at depth 5 and is undone before one at depth 6.
            if ((*it)->clipDepth >= o.depth) {
                ++it;
                continue;
            }
            UndrawMask();
            // The redraw must cover exactly the pixels of the first pass, so it uses the same
            // matrix and also goes without a fringe. Otherwise stray counts would stay in the
            // stencil.
            DrawObject(*this, *data, **it, world, draw, fringeDraw, false);
            // The mask is removed before the test is set, so the reference counts only the masks
            // that remain.
            it = masks.erase(it);
            TestAgainstMasks(masks.size(), colourWrite, depthWrite);
        }
        const bool mask = o.clipDepth > 0;
        if (mask) {
            masks.push_back(&o);
            DrawAsMask();
        }
        if (masks.empty()) SetState(VRS_STENCIL_ENABLE, 0);
        // Masks get no fringe because the stencil counts a faded pixel as fully covered.
        DrawObject(*this, *data, o, world, draw, fringeDraw, VectorDraw.antialias && !mask);
        if (mask) TestAgainstMasks(masks.size(), colourWrite, depthWrite);
    }
    // Masks that reach the end of the frame are taken back out of the stencil, so their counts
    // don't affect what is drawn next.
    for (const SwfObject* m : masks) {
        UndrawMask();
        DrawObject(*this, *data, *m, world, draw, fringeDraw, false);
    }
    for (int i = 0; i < 6; ++i) SetState(kSavedStates[i], saved[i]);
    if (out.setSamplerState)
        out.setSamplerState(0, 2, samplers[0]), out.setSamplerState(0, 3, samplers[1]);
}

// Shape id -1 saves the render states, ordinary ids draw or add a mask, and -2 undoes the queued
// masks and restores the states. The -1 call has to come first, because the later calls take their
// colour and depth write values from what it saved.
void CSprite::DrawShape(int32_t shapeId, int32_t depth, int32_t clipDepth, uint32_t colour,
                        uint32_t colour2, float x, float y, float xscale, float yscale, float angle,
                        float alpha) const {
    const SwfData* data = m_vectorData.get();
    if (!data) return;
    CVectorDraw& vd = VectorDraw;
    if (shapeId == -1) {
        for (int i = 0; i < 6; ++i)
            vd.shapeSavedStates[static_cast<size_t>(i)] = GetState(kSavedStates[i]);
        return;
    }
    const Channels draw = DrawChannels(colour, alpha);
    Channels fringeDraw = draw;
    fringeDraw[3] = 0;
    // Used as the multiply term, where 256 would be one, so it darkens very slightly: 255 * 255 /
    // 256 is 254.
    const Channels full = {255, 255, 255, 255};
    const int32_t colourWrite = vd.shapeSavedStates[4], depthWrite = vd.shapeSavedStates[5];
    // Masks are looked up by id in the sprite of the current call, so a mask must be undone
    // through the same sprite that drew it. The first item with the id is used.
    const auto drawMask = [&](const CVectorDraw::ShapeMask& m) {
        for (const SwfItem& item : data->items)
            if (item.id == m.shapeId) {
                Channels fd = m.drawColour;
                fd[3] = 0;
                const ObjectColours oc{m.drawColour, fd, full, m.colourAdd, m.colourAdd};
                DrawShapeItem(*this, *data, item, m.matrix, false, 1.0f, oc);
                return;
            }
    };
    if (shapeId == -2) {
        for (const CVectorDraw::ShapeMask& m : vd.shapeMasks) {
            UndrawMask();
            drawMask(m);
        }
        vd.shapeMasks.clear();
        for (int i = 0; i < 6; ++i)
            SetState(kSavedStates[i], vd.shapeSavedStates[static_cast<size_t>(i)]);
        return;
    }
    // There is no origin here: the shape's own (0, 0) lands on (x, y) and is the pivot.
    const SwfMatrix world = Scale(xscale * kPixelsPerUnit, yscale * kPixelsPerUnit)
                                .Then(Rotate(angle))
                                .Then(Translate(x, y));
    const Channels add = {int32_t(colour2 & 0xff), int32_t((colour2 >> 8) & 0xff),
                          int32_t((colour2 >> 16) & 0xff), draw[3]};
    // Masks end by the same depth rule as in DrawVector, but across calls, so shapes should arrive
    // in rising depth.
    for (auto it = vd.shapeMasks.begin(); it != vd.shapeMasks.end();) {
        if (it->clipDepth >= depth) {
            ++it;
            continue;
        }
        UndrawMask();
        drawMask(*it);
        it = vd.shapeMasks.erase(it);
        TestAgainstMasks(vd.shapeMasks.size(), colourWrite, depthWrite);
    }
    // Keeps the matrix and colours by value, because the mask is drawn again in a later call that
    // has different arguments.
    const CVectorDraw::ShapeMask record{shapeId, depth, clipDepth, world, draw, add};
    if (clipDepth > 0) {
        // A fixed queue: further masks are refused rather than written past it.
        if (vd.shapeMasks.size() >= CVectorDraw::kMaxShapeMasks) {
            ReleaseConsole.Output("draw_shape: more than %zu masks queued, mask refused\n",
                                  CVectorDraw::kMaxShapeMasks);
            // Leaving before the stencil is touched keeps its counts equal to the length of the
            // queue.
            return;
        }
        // Queued before the test is set, so that the reference includes this mask.
        vd.shapeMasks.push_back(record);
        DrawAsMask();
        drawMask(record);
        TestAgainstMasks(vd.shapeMasks.size(), colourWrite, depthWrite);
        return;
    }
    if (vd.shapeMasks.empty()) SetState(VRS_STENCIL_ENABLE, 0);
    // Only the first item with the id is drawn; an unknown id draws nothing.
    for (const SwfItem& item : data->items)
        if (item.id == shapeId) {
            const ObjectColours oc{draw, fringeDraw, full, add, add};
            DrawShapeItem(*this, *data, item, world, vd.antialias, FringeWidth(world, vd.antialias),
                          oc);
            break;
        }
}

void DrawShapeString() {}
