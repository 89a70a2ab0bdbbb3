/*
 * Turns 2D shape calls into coloured vertices and appends them to the draw batch, using the white
 * texture. Most shapes build small arrays of points and colours on the stack and pass through
 * Emit, which drops shapes that are not finite and writes the vertices at the current depth. Round
 * shapes read the shared circle table, so its precision has to be set before they are drawn. User
 * primitives instead collect vertices in one shared record between begin and end, and go to the
 * batch at the end. Clearing flushes the batch first.
 */
#include "engine/graphics/primitives.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "engine/graphics/batch.h"
#include "engine/graphics/device.h"
#include "engine/graphics/draw_colour.h"
#include "engine/graphics/gl_texture.h"
#include "engine/graphics/matrices.h"
#include "engine/graphics/page_entry.h"
#include "engine/graphics/surfaces.h"
#include "engine/graphics/texture_table.h"
#include "engine/graphics/texture_values.h"
#include "engine/graphics/viewport.h"
#include "engine/support/colour.h"

CCircleTable CircleTable;
CUserPrimitive UserPrimitive;

namespace {

// Added to both coordinates by Emit when a shape asks for it, and by OutIfWhole to right and
// bottom edges that lie on whole numbers.
constexpr float kOffset = 0.01f;
constexpr double kTwoPi = 6.28318530717958647692;

struct P {
    float x, y;
};

// The colour with the draw alpha byte on top.
uint32_t WithAlpha(uint32_t colour) {
    // Whatever the top byte of the colour held is discarded: with a draw colour of 0x80FFFFFF,
    // 0xFF0000FF becomes 0x800000FF.
    return (colour & 0xFFFFFFu) | (GR_Draw_Get_Colour() & 0xFF000000u);
}

uint32_t DrawColourWord() {
    return GR_Draw_Get_Colour();
}

GLTexture* White() {
    return GR_Texture_Get(GraphicsDevice.whiteTexture);
}

// n vertices of a kind at the drawing depth, offset by off, each with its
// colour; 16 or 24 bytes each. A shape with a coordinate that is not finite
// (NaN or infinite arguments) reaches the batch as nothing.
void Emit(int32_t kind, int32_t stride, const P* points, const uint32_t* colours, int32_t n,
          float off) {
    // All points are tested before any memory is reserved, so a shape goes into the batch whole or
    // not at all.
    if (!GraphicsDevice.initialised) return;
    for (int32_t i = 0; i < n; ++i)
        if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y)) return;
    void* mem = GR_Batch_Alloc(kind, White(), static_cast<uint32_t>(stride), n);
    if (!mem) return;
    const float z = MatrixState.depth;
    for (int32_t i = 0; i < n; ++i) {
        const float x = points[i].x + off, y = points[i].y + off;
        if (stride == 16) {
            static_cast<Vertex16*>(mem)[i] = {x, y, z, colours[i]};
        } else {
            // Untextured shapes in the 24-byte layout carry texture coordinates 0, 0.
            static_cast<Vertex24*>(mem)[i] = {x, y, z, colours[i], 0.0f, 0.0f};
        }
    }
}

void EmitOne(int32_t kind, int32_t stride, const P* points, uint32_t colour, int32_t n, float off) {
    // Bounds n at 70; the largest caller is the ellipse outline, with 65 points at the finest
    // circle precision.
    uint32_t colours[70];
    std::fill(colours, colours + n, colour);
    Emit(kind, stride, points, colours, n, off);
}

// Sorting corners with min and max would turn a NaN into the other corner,
// so shapes that sort test their arguments first.
bool AllFinite(std::initializer_list<float> values) {
    for (const float v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

float OutIfWhole(float v) {
    // Moves a whole coordinate just outwards, 10 to 10.01, and leaves 10.5 alone.
    return std::floor(v) == v ? v + kOffset : v;
}

void WideLine(uint32_t c1, uint32_t c2, float x1, float y1, float x2, float y2, float width) {
    const float dx = x2 - x1, dy = y2 - y1;
    const float len = std::sqrt(dx * dx + dy * dy);
    // A line of no length has no direction, and the divisions below would be by zero.
    if (len == 0.0f) return;
    // The offset is the line's direction turned by a right angle and scaled to half the width.
    // From (0,0) to (10,0) at width 4 it is ox 0, oy 2, so the corners are (0,2), (10,2), (10,-2)
    // and (0,-2).
    const float ox = (width / 2) * dy / len, oy = (width / 2) * dx / len;
    const P p[4] = {{x1 - ox, y1 + oy}, {x2 - ox, y2 + oy}, {x2 + ox, y2 - oy}, {x1 + ox, y1 - oy}};
    const uint32_t c[4] = {c1, c2, c2, c1};
    Emit(kPrimTriangleFan, 16, p, c, 4, kOffset);
}

void Triangle(uint32_t c1, uint32_t c2, uint32_t c3, bool outline, float x1, float y1, float x2,
              float y2, float x3, float y3) {
    // The fourth point repeats the first to close the outline; the filled triangle uses only
    // three.
    const P p[4] = {{x1, y1}, {x2, y2}, {x3, y3}, {x1, y1}};
    const uint32_t c[4] = {c1, c2, c3, c1};
    if (outline)
        Emit(kPrimLineStrip, 24, p, c, 4, kOffset);
    else
        Emit(kPrimTriangleList, 24, p, c, 3, kOffset);
}

// The filled box over inclusive edges, as the gradient rectangle fills it.
void GradientBox(const uint32_t c[4], bool outline, float x1, float y1, float x2, float y2) {
    if (!AllFinite({x1, y1, x2, y2})) return;
    if (outline) {
        x1 += kOffset;
        y1 += kOffset;
        x2 += kOffset;
        y2 += kOffset;
    } else {
        // Makes the second corner inclusive: a box from 0 to 9 ends at 10, which OutIfWhole then
        // moves to 10.01.
        x2 += 1;
        y2 += 1;
    }
    const float l = std::min(x1, x2), t = std::min(y1, y2);
    const float r = OutIfWhole(std::max(x1, x2)), b = OutIfWhole(std::max(y1, y2));
    // The colours go to the sorted corners, clockwise from the left top, whichever order the
    // arguments came in. The fifth point closes the outline; in the fan it only adds a triangle
    // without area.
    const P p[5] = {{l, t}, {r, t}, {r, b}, {l, b}, {l, t}};
    const uint32_t cc[5] = {c[0], c[1], c[2], c[3], c[0]};
    Emit(outline ? kPrimLineStrip : kPrimTriangleFan, 24, p, cc, 5, 0.0f);
}

void RoundRectShape(uint32_t centre, uint32_t edge, bool outline, float l, float t, float r,
                    float b, float rx, float ry) {
    const float w = r - l, h = b - t;
    // rx and ry are the full width and height of the ellipse whose quarters form the corners, so
    // limiting them to the box keeps opposite corners from overlapping. With rx 20 each corner
    // reaches 10 in from the side.
    rx = std::min(rx, w);
    ry = std::min(ry, h);
    const float hx = rx / 2, hy = ry / 2;
    const int32_t steps = CircleTable.steps, q = steps / 4;
    // The order follows the table's angles with y pointing down: the first quarter, where cosine
    // and sine are both positive, belongs to the right bottom corner.
    const P centres[4] = {{r - hx, b - hy}, {l + hx, b - hy}, {l + hx, t + hy}, {r - hx, t + hy}};
    // Holds exactly the largest case: at 64 steps there is the centre, four arcs of 17 points and
    // the closing point, 70 in all.
    P p[70];
    uint32_t c[70];
    int32_t n = 0;
    p[n] = {(l + r) / 2, (t + b) / 2};
    c[n++] = centre;
    // Each arc includes both its end indices, so index q is used by the first arc and again by the
    // second around another centre. The segment between those two points is the straight bottom
    // side.
    for (int32_t arc = 0; arc < 4; ++arc)
        for (int32_t i = arc * q; i <= (arc + 1) * q; ++i) {
            p[n] = {centres[arc].x + CircleTable.cosines[i] * hx,
                    centres[arc].y + CircleTable.sines[i] * hy};
            c[n++] = edge;
        }
    p[n] = p[1];
    c[n++] = edge;
    // An outline must not start at the centre; with the first two points equal, the strip begins
    // with a segment of no length.
    if (outline) p[0] = p[1];
    Emit(outline ? kPrimLineStrip : kPrimTriangleFan, 24, p, c, n, 0.0f);
}

void RoundRect(uint32_t c1, uint32_t c2, bool outline, float x1, float y1, float x2, float y2,
               float rx, float ry) {
    if (!AllFinite({x1, y1, x2, y2, rx, ry})) return;
    const float l = std::min(x1, x2), t = std::min(y1, y2);
    const float r = OutIfWhole(std::max(x1, x2)), b = OutIfWhole(std::max(y1, y2));
    RoundRectShape(c1, c2, outline, l, t, r, b, rx, ry);
}

uint8_t AlphaByte(float alpha) {
    // Written so that NaN fails the comparison and gives 0. The conversion below truncates, so 0.5
    // becomes 127.
    const float a = alpha > 0.0f ? std::min(alpha, 1.0f) : 0.0f;
    return static_cast<uint8_t>(a * 255.0f);
}

}  // namespace

// [circle table] -------------------------------------------------------------------

void GR_Init_Circle_Table() {
    GR_Set_Circle_Precision(24);
}

void GR_Set_Circle_Precision(int32_t steps) {
    // Rounds down to a multiple of 4, since rounded rectangles take a quarter of the table for
    // each corner: 30 becomes 28, 3 becomes 4 and 100 becomes 64. The upper limit also sizes the
    // stack arrays of the round shapes.
    steps = std::clamp(steps, 4, 64) & ~3;
    CircleTable.steps = steps;
    // One entry more than there are steps, so the last point meets the first and users can read i
    // + 1 without wrapping.
    for (int32_t i = 0; i <= steps; ++i) {
        const double a = kTwoPi * i / steps;
        CircleTable.cosines[i] = static_cast<float>(std::cos(a));
        CircleTable.sines[i] = static_cast<float>(std::sin(a));
    }
}

// [points and lines] ---------------------------------------------------------------

void GR_Draw_Point(float x, float y) {
    GR_Draw_Point_Colour(DrawColourWord(), x, y);
}

void GR_Draw_Point_Colour(uint32_t colour, float x, float y) {
    const P p = {x, y};
    EmitOne(kPrimPointList, 16, &p, WithAlpha(colour), 1, kOffset);
}

void GR_Draw_Line(float x1, float y1, float x2, float y2) {
    const uint32_t c = DrawColourWord();
    GR_Draw_Line_Colour(c, c, x1, y1, x2, y2);
}

void GR_Draw_Line_Colour(uint32_t c1, uint32_t c2, float x1, float y1, float x2, float y2) {
    const P p[2] = {{x1, y1}, {x2, y2}};
    const uint32_t c[2] = {WithAlpha(c1), WithAlpha(c2)};
    Emit(kPrimLineList, 16, p, c, 2, kOffset);
}

void GR_Draw_Line_Width(float x1, float y1, float x2, float y2, float width) {
    const uint32_t c = DrawColourWord();
    WideLine(c, c, x1, y1, x2, y2, width);
}

void GR_Draw_Line_Width_Colour(uint32_t c1, uint32_t c2, float x1, float y1, float x2, float y2,
                               float width) {
    WideLine(WithAlpha(c1), WithAlpha(c2), x1, y1, x2, y2, width);
}

// [triangles and rectangles] -------------------------------------------------------

void GR_Draw_Triangle(bool outline, float x1, float y1, float x2, float y2, float x3, float y3) {
    const uint32_t c = DrawColourWord();
    Triangle(c, c, c, outline, x1, y1, x2, y2, x3, y3);
}

void GR_Draw_Triangle_Colour(uint32_t c1, uint32_t c2, uint32_t c3, bool outline, float x1,
                             float y1, float x2, float y2, float x3, float y3) {
    Triangle(WithAlpha(c1), WithAlpha(c2), WithAlpha(c3), outline, x1, y1, x2, y2, x3, y3);
}

void GR_Draw_Rectangle(bool outline, float x1, float y1, float x2, float y2) {
    if (!AllFinite({x1, y1, x2, y2})) return;
    const float l = std::min(x1, x2), r = std::max(x1, x2);
    const float t = std::min(y1, y2), b = std::max(y1, y2);
    const uint32_t c = DrawColourWord();
    if (outline) {
        const P strip[5] = {{l, t}, {r, t}, {r, b}, {l, b}, {l, t}};
        EmitOne(kPrimLineStrip, 24, strip, c, 5, kOffset);
        // Points fill the corner pixels the strip may miss.
        const P corners[4] = {{l, t}, {r, t}, {r, b}, {l, b}};
        EmitOne(kPrimPointList, 24, corners, c, 4, kOffset);
        return;
    }
    // One is added after sorting, so both edge pixels are filled in either order of arguments: 0
    // to 9 is drawn as 0 to 10, and equal corners still give a box one unit wide.
    const P p[6] = {{l, t}, {r + 1, t}, {r + 1, b + 1}, {r + 1, b + 1}, {l, b + 1}, {l, t}};
    EmitOne(kPrimTriangleList, 24, p, c, 6, 0.0f);
}

void GR_Draw_Rectangle_Colour(uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, bool outline,
                              float x1, float y1, float x2, float y2) {
    const uint32_t c[4] = {WithAlpha(c1), WithAlpha(c2), WithAlpha(c3), WithAlpha(c4)};
    GradientBox(c, outline, x1, y1, x2, y2);
}

// [ellipses and rounded rectangles] ------------------------------------------------

void GR_Draw_Ellipse_Shape(uint32_t centre, uint32_t edge, bool outline, float x1, float y1,
                           float x2, float y2) {
    const float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
    // The absolute value lets the corners come in any order. No finite test is needed here,
    // because without min and max a NaN carries through to the points and Emit refuses them.
    const float rx = std::fabs(x1 - x2) / 2, ry = std::fabs(y1 - y2) / 2;
    const int32_t steps = CircleTable.steps;
    auto point = [&](int32_t i) {
        return P{cx + CircleTable.cosines[i] * rx, cy + CircleTable.sines[i] * ry};
    };
    // The outline uses only the edge colour; index steps repeats the starting angle and closes the
    // loop.
    if (outline) {
        P p[65];
        for (int32_t i = 0; i <= steps; ++i) p[i] = point(i);
        EmitOne(kPrimLineStrip, 16, p, edge, steps + 1, 0.0f);
        return;
    }
    // One reservation for the whole fan of triangles: the centre, then rim
    // points i and i + 1 for each step.
    P p[3 * 64];
    uint32_t c[3 * 64];
    for (int32_t i = 0; i < steps; ++i) {
        p[3 * i] = {cx, cy};
        p[3 * i + 1] = point(i);
        p[3 * i + 2] = point(i + 1);
        c[3 * i] = centre;
        c[3 * i + 1] = c[3 * i + 2] = edge;
    }
    // Three vertices a step: 72 at 24 steps, and 192, the size of the arrays, at 64.
    Emit(kPrimTriangleList, 16, p, c, 3 * steps, 0.0f);
}

void GR_Draw_Circle(bool outline, float x, float y, float r) {
    const uint32_t c = DrawColourWord();
    GR_Draw_Ellipse_Shape(c, c, outline, x - r, y - r, x + r, y + r);
}

void GR_Draw_Circle_Colour(uint32_t c1, uint32_t c2, bool outline, float x, float y, float r) {
    GR_Draw_Ellipse_Shape(WithAlpha(c1), WithAlpha(c2), outline, x - r, y - r, x + r, y + r);
}

void GR_Draw_Ellipse(bool outline, float x1, float y1, float x2, float y2) {
    const uint32_t c = DrawColourWord();
    GR_Draw_Ellipse_Shape(c, c, outline, x1, y1, x2, y2);
}

void GR_Draw_Ellipse_Colour(uint32_t c1, uint32_t c2, bool outline, float x1, float y1, float x2,
                            float y2) {
    GR_Draw_Ellipse_Shape(WithAlpha(c1), WithAlpha(c2), outline, x1, y1, x2, y2);
}

void GR_Draw_RoundRect(bool outline, float x1, float y1, float x2, float y2, float rx, float ry) {
    const uint32_t c = DrawColourWord();
    RoundRect(c, c, outline, x1, y1, x2, y2, rx, ry);
}

void GR_Draw_RoundRect_Colour(uint32_t c1, uint32_t c2, bool outline, float x1, float y1, float x2,
                              float y2, float rx, float ry) {
    RoundRect(WithAlpha(c1), WithAlpha(c2), outline, x1, y1, x2, y2, rx, ry);
}

// [arrow, button and health bar] ---------------------------------------------------

void GR_Draw_Arrow(float x1, float y1, float x2, float y2, float size) {
    const float dx = x2 - x1, dy = y2 - y1;
    const float len = std::sqrt(dx * dx + dy * dy);
    if (len == 0.0f) return;
    const uint32_t c = DrawColourWord();
    const P shaft[2] = {{x1, y1}, {x2, y2}};
    EmitOne(kPrimLineList, 16, shaft, c, 2, kOffset);
    // The head is never longer than the line itself, so it does not reach back past the start.
    const float s = std::min(size, len);
    const float gx = dx * s / len, gy = dy * s / len;
    // The base corners lie a third of the head's length to either side of the shaft. From (0,0) to
    // (10,0) with size 6 the head is (4,2), (10,0), (4,-2).
    const P head[3] = {
        {x2 - gx - gy / 3, y2 - gy + gx / 3}, {x2, y2}, {x2 - gx + gy / 3, y2 - gy - gx / 3}};
    EmitOne(kPrimTriangleList, 24, head, c, 3, kOffset);
}

void GR_Draw_Button(float x1, float y1, float x2, float y2, bool up) {
    const uint32_t light = WithAlpha(up ? 0xFFFFFFu : 0x808080u);
    const uint32_t dark = WithAlpha(up ? 0x808080u : 0xFFFFFFu);
    const P a[3] = {{x1, y1}, {x2, y1}, {x1, y2}};
    const P b[3] = {{x1, y2}, {x2, y1}, {x2, y2}};
    // Two triangles split the button along a diagonal, left top light and right bottom dark,
    // swapped when it is not up. The face is drawn last, inset by 2 in the current draw colour,
    // and leaves only the rim of them showing.
    EmitOne(kPrimTriangleList, 24, a, light, 3, kOffset);
    EmitOne(kPrimTriangleList, 24, b, dark, 3, kOffset);
    GR_Draw_Rectangle(false, x1 + 2, y1 + 2, x2 - 2, y2 - 2);
}

uint32_t GR_Healthbar_Colour(uint32_t minColour, uint32_t midColour, uint32_t maxColour,
                             float amount) {
    // Each half of the range is stretched to a weight of 0 to 1: amount 25 gives 0.5 between the
    // low and middle colours, 75 gives 0.5 between the middle and high ones.
    if (amount > 50) return MergeColour(midColour, maxColour, (amount - 50) * 0.02f);
    return MergeColour(minColour, midColour, amount * 0.02f);
}

void GR_Draw_Healthbar(uint32_t back, uint32_t minColour, uint32_t midColour, uint32_t maxColour,
                       int32_t direction, bool showBack, float x1, float y1, float x2, float y2,
                       float amount, bool showBorder) {
    if (!AllFinite({x1, y1, x2, y2, amount})) return;
    auto box = [&](uint32_t colour, float l, float t, float r, float b) {
        const uint32_t c = WithAlpha(colour);
        const uint32_t fill[4] = {c, c, c, c};
        GradientBox(fill, false, l, t, r, b);
        if (!showBorder) return;
        const uint32_t k = WithAlpha(0);
        const uint32_t edge[4] = {k, k, k, k};
        GradientBox(edge, true, l, t, r, b);
    };
    // The back goes first so that the bar covers it, and it is drawn even when the amount is 0.
    if (showBack) box(back, x1, y1, x2, y2);
    amount = std::clamp(amount, 0.0f, 100.0f);
    // Without this an empty bar would still show, because the filled box adds one to its far edge.
    if (amount == 0.0f) return;
    const float a = amount / 100.0f;
    // One side stays fixed and the opposite one moves. For x from 0 to 100 at amount 25, the
    // default case fills 0 to 25 from the left and case 1 fills 75 to 100 from the right; case 2
    // grows from y1 and case 3 from y2.
    switch (direction) {
        case 1:
            x1 = x2 + (x1 - x2) * a;
            break;
        case 2:
            y2 = y1 + (y2 - y1) * a;
            break;
        case 3:
            y1 = y2 + (y1 - y2) * a;
            break;
        default:
            x2 = x1 + (x2 - x1) * a;
            break;
    }
    box(GR_Healthbar_Colour(minColour, midColour, maxColour, amount), x1, y1, x2, y2);
}

// [clear] ---------------------------------------------------------------------------

void GR_Draw_Clear(uint32_t colour) {
    // Shapes still waiting in the batch were drawn before the clear, so they have to reach the
    // target first.
    GR_Batch_Flush();
    // A surface whose texture is larger than itself also gets the row and
    // column just outside it cleared, so filtering at its edge reads the
    // clear colour rather than old pixels.
    const int32_t id = Surfaces.slots[0];
    const GLTexture* t = id >= 0 ? GR_Texture_Get(GR_Surface_Get_Texture(id)) : nullptr;
    // A copy, because the viewport is changed for the wider clear and put back from it.
    const CViewport v = Viewport;
    const int32_t sw = GR_Surface_Get_Width(id), sh = GR_Surface_Get_Height(id);
    if (t && v.x == 0 && v.y == 0 && v.width == sw && v.height == sh &&
        (t->width > sw || t->height > sh)) {
        // A surface 100 wide on a texture 128 wide is cleared to 101; the minimum keeps to the
        // texture in a direction where it has no spare room. A viewport that covers only part of
        // the surface takes the plain clear below.
        GR_D3D_Set_View_Port(0, 0, std::min(t->width, sw + 1), std::min(t->height, sh + 1));
        GR_D3D_Clear(colour, 0, 7, 1.0f);
        GR_D3D_Set_View_Port(v.x, v.y, sw, sh);
        return;
    }
    GR_D3D_Clear(colour, 0, 7, 1.0f);
}

void GR_Draw_Clear_Alpha(uint32_t colour, float alpha) {
    GR_Draw_Clear((colour & 0xFFFFFFu) | static_cast<uint32_t>(AlphaByte(alpha)) << 24);
}

// [user primitive] -----------------------------------------------------------------

bool GR_Draw_Primitive_Begin(int32_t kind, int64_t texture) {
    CUserPrimitive& p = UserPrimitive;
    p.kind = kind;
    // Starting again discards vertices collected before, even when the texture value turns out to
    // be invalid and the result is false.
    p.count = 0;
    p.texture = -1;
    p.entry = nullptr;
    const CTextureRef ref = GR_TextureValue_Resolve(texture);
    switch (ref.kind) {
        case TextureValueKind::None:
            return true;
        case TextureValueKind::Handle:
            p.texture = ref.handle;
            return true;
        case TextureValueKind::Entry: {
            const TextureTableEntry* page = GR_Texture_Entry(ref.handle);
            p.texture = ref.handle;
            // Only the pointer is kept, and each vertex reads through it, so the entry has to stay
            // valid until the last vertex is added.
            p.entry = ref.entry;
            // The table holds the size of one texel as a fraction of the page, so its reciprocal
            // is the page size in texels: 1/1024 gives 1024.
            p.pageWidth = 1.0f / page->texelWidth;
            p.pageHeight = 1.0f / page->texelHeight;
            return true;
        }
        case TextureValueKind::Invalid:
            break;
    }
    return false;
}

void GR_Draw_Vertex_Texture_Colour(uint32_t colour, float x, float y, float u, float v,
                                   float alpha) {
    CUserPrimitive& p = UserPrimitive;
    // Vertices beyond the limit are dropped without notice, and the primitive is drawn from those
    // that fitted.
    if (p.count >= CUserPrimitive::kMaxVertices) return;
    const uint32_t word = (colour & 0xFFFFFFu) | static_cast<uint32_t>(AlphaByte(alpha)) << 24;
    // On a page entry, 0..1 spans the entry's region of the page.
    if (const ZKTPageEntry* e = p.entry) {
        // An entry at x 128 with crop width 64 on a page 1024 wide turns u 0.5 into (32 + 128) /
        // 1024 = 0.15625.
        u = (static_cast<float>(e->cropWidth) * u + static_cast<float>(e->x)) / p.pageWidth;
        v = (static_cast<float>(e->cropHeight) * v + static_cast<float>(e->y)) / p.pageHeight;
    }
    float* out = p.vertices[p.count++];
    out[0] = x;
    out[1] = y;
    out[2] = MatrixState.depth;
    // The colour's bits are copied unconverted into a float slot, which gives the same 24-byte
    // order as Emit writes: position, colour, texture coordinates.
    std::memcpy(&out[3], &word, sizeof word);
    out[4] = u;
    out[5] = v;
}

void GR_Draw_Vertex(float x, float y) {
    GR_Draw_Vertex_Texture(x, y, 0.0f, 0.0f);
}

void GR_Draw_Vertex_Colour(uint32_t colour, float x, float y, float alpha) {
    GR_Draw_Vertex_Texture_Colour(colour, x, y, 0.0f, 0.0f, alpha);
}

void GR_Draw_Vertex_Texture(float x, float y, float u, float v) {
    const uint32_t c = DrawColourWord();
    // The callee takes alpha as a fraction and ignores the colour's top byte, so the draw alpha is
    // passed separately.
    GR_Draw_Vertex_Texture_Colour(c, x, y, u, v, static_cast<float>(c >> 24) / 255.0f);
}

void GR_Draw_Primitive_End() {
    const CUserPrimitive& p = UserPrimitive;
    const int32_t n = p.count;
    // Counts whole primitives only to decide whether there is anything to draw: a strip of one
    // point gives 0, and so does an unknown kind. The record is not reset here; the vertices stay
    // until the next begin.
    int32_t primitives = 0;
    switch (p.kind) {
        case kPrimPointList:
            primitives = n;
            break;
        case kPrimLineList:
            primitives = n / 2;
            break;
        case kPrimLineStrip:
            primitives = n - 1;
            break;
        case kPrimTriangleList:
            primitives = n / 3;
            break;
        case kPrimTriangleStrip:
        case kPrimTriangleFan:
            primitives = n - 2;
            break;
        default:
            break;
    }
    if (primitives <= 0 || !GraphicsDevice.initialised) return;
    // One bad position or texture coordinate drops the whole primitive, as Emit does for the other
    // shapes.
    for (int32_t i = 0; i < n; ++i)
        if (!std::isfinite(p.vertices[i][0]) || !std::isfinite(p.vertices[i][1]) ||
            !std::isfinite(p.vertices[i][4]) || !std::isfinite(p.vertices[i][5]))
            return;
    // The texture is looked up again: it may have been freed since the begin.
    GLTexture* texture = p.texture == -1 ? nullptr : GR_Texture_Get(p.texture);
    if (!texture) texture = White();
    void* mem = GR_Batch_Alloc(p.kind, texture, 24, n);
    if (mem) std::memcpy(mem, p.vertices, sizeof(float) * 6 * static_cast<size_t>(n));
}
