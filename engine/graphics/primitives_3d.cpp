/*
 * Gathers 3D vertices in one shared store and hands them, as runs of one primitive kind, to the
 * batcher or to a recording in progress. Control runs through Start and SetTexture in either
 * order, then Add for each vertex, then GR_3D_Primitive_End, which emits what is left. The solid
 * shapes take the same path inside a ShapeScope, which sets the texture once and keeps repeat on
 * until their vertices are flushed. Since shapes use the same store, one drawn between a Begin and
 * its End discards the vertices still waiting there.
 */
#include "engine/graphics/primitives_3d.h"
#include "engine/graphics/draw_colour.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/graphics/graphics_recorder.h"
#include "engine/graphics/render_state_frontend.h"
#include "engine/graphics/texture_table.h"
#include "engine/graphics/texture_values.h"

Primitive3DState Primitive3D;

// Region and store keep their old contents: the region is read only while mapped is set, the store
// only below count. Capacity 0 makes Add drop vertices until the next Start.
void GR_3D_Primitive_Reset() {
    Primitive3D.kind = 0;
    Primitive3D.texture = -1;
    Primitive3D.mapped = false;
    Primitive3D.count = 0;
    Primitive3D.capacity = 0;
    Primitive3D.recording = nullptr;
}

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;

// Whole triangles for lists; everything else fills the store.
int32_t CapacityOf(int32_t kind) {
    // 999 is 333 whole triangles, so a full store never splits one. Line lists rely on
    // kPrimitive3DStore being even for the same reason. A kind outside the range gets 0, which
    // makes Add ignore its vertices.
    if (kind == kPrimTriangleList) return 999;
    return kind >= kPrimPointList && kind <= kPrimTriangleFan ? kPrimitive3DStore : 0;
}

// Leaves count alone, because EmitFull still needs it to find the last vertices; the callers reset
// it.
void Emit() {
    Primitive3DState& p = Primitive3D;
    if (p.kind < kPrimPointList || p.kind > kPrimTriangleFan || p.count <= 0) return;
    // A recording receives the kind and the vertices but not the texture; mapped coordinates have
    // already been converted by Add.
    if (p.recording) {
        GraphicsRecorder_AddPrimitive(p.recording, p.kind, p.count, p.store);
        return;
    }
    // The stride of 36 must match sizeof(Vertex36), which sizes the copy below. When no room is
    // given, this slice is dropped.
    void* to = GR_Batch_Alloc(p.kind, GR_Texture_Get(p.texture), 36, p.count);
    if (to) std::memcpy(to, p.store, sizeof(Vertex36) * static_cast<size_t>(p.count));
}

// A full store is emitted, keeping what the next slice needs to continue a
// strip or fan where this one ended.
void EmitFull() {
    Primitive3DState& p = Primitive3D;
    Emit();
    const int32_t n = p.count;
    Vertex36* s = p.store;
    switch (p.kind) {
        case kPrimLineStrip:
            // The last point starts the next slice, so the segment across the split is still
            // drawn.
            s[0] = s[n - 1];
            p.count = 1;
            break;
        case kPrimTriangleFan:
            // The hub is still in s[0], so only the last rim vertex has to move.
            s[1] = s[n - 1];
            p.count = 2;
            break;
        case kPrimTriangleStrip:
            // Strip winding alternates with the vertex index. After 1000 vertices the next
            // triangle would be number 998, an even one, and it becomes number 0 of the new slice,
            // so its facing is kept.
            if (n % 2 == 0) {
                s[0] = s[n - 2];
                s[1] = s[n - 1];
                p.count = 2;
            } else {
                // An odd count flips the winding: the second-to-last twice
                // keeps every later triangle facing as before.
                const Vertex36 a = s[n - 2], b = s[n - 1];
                s[0] = a;
                s[1] = a;
                s[2] = b;
                p.count = 3;
            }
            break;
        default:
            // Points and lists end on a whole primitive here, so nothing is carried over.
            p.count = 0;
            break;
    }
}

void Add(const Vertex36& v) {
    Primitive3DState& p = Primitive3D;
    if (p.capacity <= 0) return;
    // Emitting waits until one more vertex arrives. A primitive of exactly the capacity therefore
    // goes out in one piece from End, and a slice after a split always holds at least one new
    // vertex.
    if (p.count >= p.capacity) EmitFull();
    Vertex36& to = p.store[p.count++];
    to = v;
    // On a page entry, 0..1 spans the entry's region of its page.
    if (p.mapped) {
        // With a region from 0.25 to 0.5 across, u = 0.5 becomes 0.25 + 0.5 * 0.25 = 0.375.
        to.u = p.region[0] + v.u * (p.region[2] - p.region[0]);
        to.v = p.region[1] + v.v * (p.region[3] - p.region[1]);
    }
}

// Read anew for each vertex, so a change of draw colour affects only the vertices added after it.
// Bit 0 is the lowest bit of red, so the mark costs at most one level of red.
uint32_t DrawWord() {
    return DrawColour.colour & ~1u;
}

// The texture the primitive draws with: a live handle, the page of a live
// texture value (its region mapped), or none for -1 and for anything that
// names no texture (a stale value, a made-up number, a freed handle).
void SetTexture(int64_t texture) {
    Primitive3DState& p = Primitive3D;
    // Cleared first, so each path that finds no texture, including an entry whose region can't be
    // read, ends untextured and unmapped.
    p.texture = -1;
    p.mapped = false;
    const CTextureRef ref = GR_TextureValue_Resolve(texture);
    if (ref.kind == TextureValueKind::Handle) {
        p.texture = ref.handle;
    } else if (ref.kind == TextureValueKind::Entry &&
               GR_TextureValue_EntryUVs(ref.entry, p.region)) {
        p.texture = ref.handle;
        p.mapped = true;
    }
}

// The frame every shape draws in: the batch flushed, texture repeat on.
class ShapeScope {
public:
    explicit ShapeScope(int64_t texture) : m_repeat(GR_Texture_Get_Repeat()) {
        // Flushing before the change lets vertices already batched draw with the repeat setting
        // they were added under.
        GR_Batch_Flush();
        GR_Texture_Set_Repeat(true);
        SetTexture(texture);
    }
    ~ShapeScope() {
        // The shape must be flushed while repeat is still on; restoring first would draw it with
        // the caller's setting.
        GR_Batch_Flush();
        GR_Texture_Set_Repeat(m_repeat);
    }
    // A copy would flush and restore a second time when destroyed.
    ShapeScope(const ShapeScope&) = delete;
    ShapeScope& operator=(const ShapeScope&) = delete;

private:
    bool m_repeat;
};

// Leaves the texture alone, so a shape made of several primitives calls SetTexture once and Start
// for each part.
void Start(int32_t kind) {
    Primitive3D.kind = kind;
    Primitive3D.count = 0;
    Primitive3D.capacity = CapacityOf(kind);
}

void Put(float x, float y, float z, float nx, float ny, float nz, float u, float v) {
    Add({x, y, z, nx, ny, nz, DrawWord(), u, v});
}

struct Ring {
    // 128 steps plus the closing point, which repeats the first angle so that the seam can carry
    // its own texture coordinate.
    float c[129];
    float s[129];
    int32_t steps;
};

Ring MakeRing(int32_t steps) {
    Ring r;
    r.steps = std::clamp(steps, 3, 128);
    for (int32_t i = 0; i <= r.steps; ++i) {
        const float a = static_cast<float>(i) * kTwoPi / static_cast<float>(r.steps);
        r.c[i] = std::cos(a);
        r.s[i] = std::sin(a);
    }
    return r;
}

// The base of a cylinder or cone at z1, facing down.
void BaseFan(const Ring& r, float cx, float cy, float rx, float ry, float z1) {
    Start(kPrimTriangleFan);
    Put(cx, cy, z1, 0, 0, -1, 0, 0);
    // Runs backwards, against the direction of the cylinder's top fan, so that the winding agrees
    // with the downward normal.
    for (int32_t i = r.steps; i >= 0; --i)
        Put(cx + rx * r.c[i], cy + ry * r.s[i], z1, 0, 0, -1, 0, 0);
    GR_3D_Primitive_End();
}

}  // namespace

uint32_t GR_3D_Own_Colour(uint32_t colour, float alpha) {
    // The fraction is cut off: alpha 0.5 gives 127, so colour 0x0000FE becomes 0x7F0000FF. Bits of
    // the colour above the low 24 are dropped.
    const float a = std::clamp(alpha, 0.0f, 1.0f) * 255.0f;
    return ((colour | 1u) & 0xFFFFFFu) | static_cast<uint32_t>(a) << 24;
}

void GR_3D_Primitive_Begin(int32_t kind, int64_t texture) {
    Start(kind);
    SetTexture(texture);
}

void GR_3D_Primitive_End() {
    Emit();
    Primitive3D.count = 0;
}

// In this family, a normal or texture coordinate that isn't given is stored as zero.
void GR_3D_Vertex(float x, float y, float z) {
    Add({x, y, z, 0, 0, 0, DrawWord(), 0, 0});
}
void GR_3D_Vertex_Colour(float x, float y, float z, uint32_t colour, float alpha) {
    Add({x, y, z, 0, 0, 0, GR_3D_Own_Colour(colour, alpha), 0, 0});
}
void GR_3D_Vertex_Texture(float x, float y, float z, float u, float v) {
    Add({x, y, z, 0, 0, 0, DrawWord(), u, v});
}
void GR_3D_Vertex_Texture_Colour(float x, float y, float z, float u, float v, uint32_t colour,
                                 float alpha) {
    Add({x, y, z, 0, 0, 0, GR_3D_Own_Colour(colour, alpha), u, v});
}
void GR_3D_Vertex_Normal(float x, float y, float z, float nx, float ny, float nz) {
    Add({x, y, z, nx, ny, nz, DrawWord(), 0, 0});
}
void GR_3D_Vertex_Normal_Colour(float x, float y, float z, float nx, float ny, float nz,
                                uint32_t colour, float alpha) {
    Add({x, y, z, nx, ny, nz, GR_3D_Own_Colour(colour, alpha), 0, 0});
}
void GR_3D_Vertex_Normal_Texture(float x, float y, float z, float nx, float ny, float nz, float u,
                                 float v) {
    Add({x, y, z, nx, ny, nz, DrawWord(), u, v});
}
void GR_3D_Vertex_Normal_Texture_Colour(float x, float y, float z, float nx, float ny, float nz,
                                        float u, float v, uint32_t colour, float alpha) {
    Add({x, y, z, nx, ny, nz, GR_3D_Own_Colour(colour, alpha), u, v});
}

// Sends 36 vertices, two triangles per face. The normals are constants, so they point outwards
// only when each first coordinate is below its second.
void GR_3D_Draw_Block(int64_t texture, float x1, float y1, float z1, float x2, float y2, float z2,
                      float hrepeat, float vrepeat) {
    ShapeScope scope(texture);
    Start(kPrimTriangleList);
    struct Face {
        float n[3];
        float c[4][3];  // corners A, B, C, D
    };
    const Face faces[6] = {
        {{0, 0, -1}, {{x1, y1, z1}, {x1, y2, z1}, {x2, y2, z1}, {x2, y1, z1}}},
        {{0, 0, 1}, {{x1, y1, z2}, {x1, y2, z2}, {x2, y2, z2}, {x2, y1, z2}}},
        {{0, 1, 0}, {{x1, y2, z1}, {x1, y2, z2}, {x2, y2, z2}, {x2, y2, z1}}},
        {{1, 0, 0}, {{x2, y2, z1}, {x2, y2, z2}, {x2, y1, z2}, {x2, y1, z1}}},
        {{0, -1, 0}, {{x2, y1, z1}, {x2, y1, z2}, {x1, y1, z2}, {x1, y1, z1}}},
        {{-1, 0, 0}, {{x1, y1, z1}, {x1, y1, z2}, {x1, y2, z2}, {x1, y2, z1}}},
    };
    // Indexed by corner, not by drawing order, so the reversed face keeps the same mapping. On the
    // four sides, v runs along z.
    const float uv[4][2] = {{0, 0}, {0, vrepeat}, {hrepeat, vrepeat}, {hrepeat, 0}};
    // A, B, C, C, D, A; the second face runs the other way round.
    static const int kOrder[6] = {0, 1, 2, 2, 3, 0};
    static const int kReversed[6] = {0, 3, 2, 2, 1, 0};
    for (int f = 0; f < 6; ++f) {
        const int* order = f == 1 ? kReversed : kOrder;
        for (int k = 0; k < 6; ++k) {
            const int i = order[k];
            const float* c = faces[f].c[i];
            Put(c[0], c[1], c[2], faces[f].n[0], faces[f].n[1], faces[f].n[2], uv[i][0], uv[i][1]);
        }
    }
    GR_3D_Primitive_End();
}

void GR_3D_Draw_Cylinder(int64_t texture, bool closed, int32_t steps, float x1, float y1, float z1,
                         float x2, float y2, float z2, float hrepeat, float vrepeat) {
    ShapeScope scope(texture);
    const Ring r = MakeRing(steps);
    const float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2, rx = (x2 - x1) / 2, ry = (y2 - y1) / 2;
    if (closed) {
        Start(kPrimTriangleFan);
        // The whole cap uses one texture coordinate, so it takes a single spot of the texture.
        Put(cx, cy, z2, 0, 0, 1, 0, vrepeat);
        for (int32_t i = 0; i <= r.steps; ++i)
            Put(cx + rx * r.c[i], cy + ry * r.s[i], z2, 0, 0, 1, 0, vrepeat);
        GR_3D_Primitive_End();
    }
    Start(kPrimTriangleStrip);
    for (int32_t i = 0; i <= r.steps; ++i) {
        // With 24 steps and hrepeat 2, i = 12 gives u = 1: one full repeat by halfway round.
        const float u = static_cast<float>(i) * hrepeat / static_cast<float>(r.steps);
        const float px = cx + rx * r.c[i], py = cy + ry * r.s[i];
        Put(px, py, z2, r.c[i], r.s[i], 0, u, vrepeat);
        Put(px, py, z1, r.c[i], r.s[i], 0, u, 0);
    }
    GR_3D_Primitive_End();
    if (closed) BaseFan(r, cx, cy, rx, ry, z1);
}

void GR_3D_Draw_Cone(int64_t texture, bool closed, int32_t steps, float x1, float y1, float z1,
                     float x2, float y2, float z2, float hrepeat, float vrepeat) {
    ShapeScope scope(texture);
    const Ring r = MakeRing(steps);
    const float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2, rx = (x2 - x1) / 2, ry = (y2 - y1) / 2;
    Start(kPrimTriangleStrip);
    for (int32_t i = 0; i <= r.steps; ++i) {
        const float u = static_cast<float>(i) * hrepeat / static_cast<float>(r.steps);
        // The tip is sent again at every step so that it can take that step's u; every other
        // triangle of the strip is therefore empty.
        Put(cx, cy, z2, 0, 0, 1, u, vrepeat);
        Put(cx + rx * r.c[i], cy + ry * r.s[i], z1, r.c[i], r.s[i], 0, u, 0);
    }
    GR_3D_Primitive_End();
    if (closed) BaseFan(r, cx, cy, rx, ry, z1);
}

void GR_3D_Draw_Ellipsoid(int64_t texture, int32_t steps, float x1, float y1, float z1, float x2,
                          float y2, float z2, float hrepeat, float vrepeat) {
    ShapeScope scope(texture);
    const Ring r = MakeRing(steps);
    const float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2, cz = (z1 + z2) / 2;
    const float rx = (x2 - x1) / 2, ry = (y2 - y1) / 2, rz = (z2 - z1) / 2;
    // Half as many bands as steps, rounded up, since they cover half a turn: 24 steps give 12
    // bands of 15 degrees.
    const int32_t rings = (r.steps + 1) / 2;
    const float n = static_cast<float>(rings);
    for (int32_t j = 0; j < rings; ++j) {
        // Angles from the z2 pole, at 0, down to the z1 pole, at pi. One band's b comes from the
        // same expression as the next band's a, so their edges meet.
        const float a = static_cast<float>(j) * kPi / n, b = static_cast<float>(j + 1) * kPi / n;
        const float sa = std::sin(a), ca = std::cos(a), sb = std::sin(b), cb = std::cos(b);
        Start(kPrimTriangleStrip);
        for (int32_t i = 0; i <= r.steps; ++i) {
            const float u = static_cast<float>(i) * hrepeat / static_cast<float>(r.steps);
            const float c = r.c[i], s = r.s[i];
            Put(cx + rx * sa * c, cy + ry * sa * s, cz + rz * ca, c * sa, s * sa, ca, u,
                static_cast<float>(j) * vrepeat / n);
            Put(cx + rx * sb * c, cy + ry * sb * s, cz + rz * cb, c * sb, s * sb, cb, u,
                static_cast<float>(j + 1) * vrepeat / n);
        }
        GR_3D_Primitive_End();
    }
}

void GR_3D_Draw_Wall(int64_t texture, float x1, float y1, float z1, float x2, float y2, float z2,
                     float hrepeat, float vrepeat) {
    const float dx = x2 - x1, dy = y2 - y1;
    const float length = std::sqrt(dx * dx + dy * dy);
    // Returns before the scope exists, so nothing is flushed, and keeps the normal from dividing
    // by zero. Height plays no part in this test.
    if (length == 0.0f) return;
    ShapeScope scope(texture);
    // The wall's direction turned a quarter in the xy plane: from (0, 0) to (10, 0) the normal is
    // (0, -1).
    const float nx = dy / length, ny = -dx / length;
    Start(kPrimTriangleFan);
    Put(x1, y1, z1, nx, ny, 0, 0, 0);
    Put(x2, y2, z1, nx, ny, 0, hrepeat, 0);
    Put(x2, y2, z2, nx, ny, 0, hrepeat, vrepeat);
    Put(x1, y1, z2, nx, ny, 0, 0, vrepeat);
    GR_3D_Primitive_End();
}

void GR_3D_Draw_Floor(int64_t texture, float x1, float y1, float z1, float x2, float y2, float z2,
                      float hrepeat, float vrepeat) {
    const float dx = x2 - x1, dz = z2 - z1;
    const float length = std::sqrt(dx * dx + dz * dz);
    if (length == 0.0f) return;
    ShapeScope scope(texture);
    // The floor slopes along x only, so y is absent from the normal. A rise of 4 over a run of 3
    // has length 5 and normal (-0.8, 0, 0.6); a level floor with x2 above x1 gives (0, 0, 1).
    const float nx = -dz / length, nz = dx / length;
    Start(kPrimTriangleFan);
    Put(x1, y1, z1, nx, 0, nz, 0, 0);
    Put(x1, y2, z1, nx, 0, nz, 0, vrepeat);
    Put(x2, y2, z2, nx, 0, nz, hrepeat, vrepeat);
    Put(x2, y1, z2, nx, 0, nz, hrepeat, 0);
    GR_3D_Primitive_End();
}
