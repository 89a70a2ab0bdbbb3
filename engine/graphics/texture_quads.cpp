// The textured-quad drawers: six 24-byte vertices (two triangles) per quad
// into the batcher, top-left, top-right, bottom-right, bottom-right,
// bottom-left, top-left unless a drawer says otherwise.
#include <algorithm>
#include <cmath>

#include "engine/graphics/batch.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/device.h"
#include "engine/graphics/draw_colour.h"
#include "engine/graphics/gl_texture.h"
#include "engine/graphics/matrices.h"
#include "engine/graphics/page_entry.h"
#include "engine/graphics/texture_table.h"
#include "engine/graphics/viewport.h"
#include "engine/runtime/header_flags.h"

namespace {

// Works out the corners, texture coordinates and colours of textured quads and queues them in the
// batcher. Some drawers take a texture handle and measure in that texture's pixels; others take a
// page entry, a trimmed image inside a larger page, whose offsets place it in its untrimmed frame.
// Apart from the tiled drawers, which write their own vertices, they get four corners from Place
// or the caller and pass them to Emit. Vertices take their z from MatrixState.depth at the time of
// the call. A drawer returns false when the texture or batch space is lacking, but true when there
// was simply nothing to draw.
struct Corner {
    float x, y;
};

// Draw-alpha rule: the current draw alpha on white.
uint32_t DrawAlphaColour() {
    // The fraction is cut off, so 0.5 gives 127. An alpha above 1 ends as opaque white and a
    // negative one as fully transparent.
    const int32_t a = static_cast<int32_t>(GR_Draw_Get_Alpha() * 255.0f);
    if (a > 255) return 0xFFFFFFFFu;
    if (a < 0) return 0x00FFFFFFu;
    return static_cast<uint32_t>(a) << 24 | 0xFFFFFFu;
}

// Puts alpha in the top byte, replacing what the colour held there, and drops the fraction: 0.5 *
// 255 = 127.5 gives 127. NaN is caught first, because clamp would let it through to an integer
// cast that is undefined for it.
uint32_t Truncating(uint32_t colour, float alpha) {
    const float scaled = alpha * 255.0f;
    const int32_t a =
        std::isnan(scaled) ? 0 : static_cast<int32_t>(std::clamp(scaled, 0.0f, 255.0f));
    return static_cast<uint32_t>(a) << 24 | (colour & 0xFFFFFF);
}

// As Truncating, but to the nearest step: 127.5 gives 128. The same alpha can therefore differ by
// one between drawers, so exchanging the two helpers changes pixels.
uint32_t Rounding(uint32_t colour, float alpha) {
    const float scaled = alpha * 255.0f;
    const int32_t a = std::isnan(scaled)
                          ? 0
                          : static_cast<int32_t>(std::lround(std::clamp(scaled, 0.0f, 255.0f)));
    return static_cast<uint32_t>(a) << 24 | (colour & 0xFFFFFF);
}

// The quad's corners TL, TR, BR, BL from local extents about a pivot.
void Place(Corner out[4], float px, float py, float left, float top, float right, float bottom,
           float angle, float threshold) {
    const float lx[4] = {left, right, right, left}, ly[4] = {top, top, bottom, bottom};
    // Below the threshold the corners are plain sums, free of rounding from sine and cosine.
    // Callers that do not turn pass angle 0, and a threshold of 0.001 is about 0.06 degrees.
    if (std::fabs(angle) < threshold) {
        for (int i = 0; i < 4; ++i) out[i] = {px + lx[i], py + ly[i]};
        return;
    }
    // The angle is in radians and y grows downwards, so a positive angle turns anticlockwise on
    // screen: at a quarter turn the local point (10, 0) lands at (px, py - 10).
    const float c = std::cos(angle), s = std::sin(angle);
    for (int i = 0; i < 4; ++i) out[i] = {px + c * lx[i] + s * ly[i], py - s * lx[i] + c * ly[i]};
}

// Corner order per vertex (0 TL, 1 TR, 2 BR, 3 BL).
constexpr int kStandard[6] = {0, 1, 2, 2, 3, 0};
// Splits the quad along the top-right to bottom-left diagonal, where kStandard splits it from
// top-left to bottom-right.
constexpr int kPartOrder[6] = {0, 1, 3, 1, 2, 3};

// Corners and colours come in the order TL, TR, BR, BL, and order picks one of them for each
// vertex. The 24 bytes are x, y, z, colour, u and v at 4 bytes each. Nothing is written when the
// batcher gives no space.
bool Emit(GLTexture* texture, const Corner c[4], float u0, float v0, float u1, float v1,
          const uint32_t colours[4], const int order[6] = kStandard) {
    auto* v = static_cast<Vertex24*>(GR_Batch_Alloc(kPrimTriangleList, texture, 24, 6));
    if (!v) return false;
    const float us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
    const float z = MatrixState.depth;
    for (int i = 0; i < 6; ++i) {
        const int k = order[i];
        v[i] = {c[k].x, c[k].y, z, colours[k], us[k], vs[k]};
    }
    return true;
}

bool Emit1(GLTexture* texture, const Corner c[4], float u0, float v0, float u1, float v1,
           uint32_t colour, const int order[6] = kStandard) {
    const uint32_t colours[4] = {colour, colour, colour, colour};
    return Emit(texture, c, u0, v0, u1, v1, colours, order);
}

// Corner ids: while the mode is on, bit 0 (red) and bit 16 (blue) of each
// corner's colour name the corner, so that a shader can tell them apart.
constexpr uint32_t kCornerIdBits = 0x10001;
// Clears both id bits before setting the corner's own, so a colour's red and blue shift by one
// step at most: white, 0xFFFFFFFF, becomes 0xFFFEFFFE at the top left.
uint32_t CornerId(uint32_t colour, uint32_t bits) {
    return GraphicsDevice.cornerIds ? (colour & ~kCornerIdBits) | bits : colour;
}

// TL, TR, BR, BL get 0/0, 1/0, 0/1, 1/1.
void TagCorners(uint32_t colours[4]) {
    const uint32_t bits[4] = {0, 1, 0x10000, 0x10001};
    for (int i = 0; i < 4; ++i) colours[i] = CornerId(colours[i], bits[i]);
}

// Emit1 with the corners tagged; drawers that use Emit1 send the colour unchanged even while the
// mode is on.
bool EmitIds(GLTexture* texture, const Corner c[4], float u0, float v0, float u1, float v1,
             uint32_t colour, const int order[6] = kStandard) {
    uint32_t colours[4] = {colour, colour, colour, colour};
    TagCorners(colours);
    return Emit(texture, c, u0, v0, u1, v1, colours, order);
}

// Null for an unknown handle and for an entry without a texture, so callers need a single test
// before they read sizes or queue a quad.
const TextureTableEntry* Usable(int32_t handle) {
    const TextureTableEntry* e = GR_Texture_Entry(handle);
    return e && e->texture ? e : nullptr;
}

// The result describes the whole page, so its texel sizes convert page pixels; the image's own
// place and size stay in the page entry.
const TextureTableEntry* Usable(const ZKTPageEntry* entry) {
    return entry ? Usable(entry->texturePage) : nullptr;
}

// A crop of 0 counts as 1, which keeps the quad from vanishing and the division in
// GR_TPE_Draw_Part finite.
int16_t CropW(const ZKTPageEntry* e) {
    return e->cropWidth == 0 ? 1 : e->cropWidth;
}
int16_t CropH(const ZKTPageEntry* e) {
    return e->cropHeight == 0 ? 1 : e->cropHeight;
}

// The trimmed region's clip of a frame rectangle (left, top in frame
// pixels): source origin inside the region and the pivot shift.
void ClipToRegion(const ZKTPageEntry* e, float* left, float* top, float* width, float* height,
                  float* x, float* y, float xscale, float yscale, float angle) {
    const float s = std::sin(angle), c = std::cos(angle);
    // With xOffset 4, a left of 0, width 10, scale 2 and no turn, the 4 trimmed columns hold
    // nothing to draw: left stays 0, width drops to 6 and x moves right by 8. A left of 10 just
    // becomes 6, counted from the region's edge. The far edge is not clipped here; callers limit
    // the width themselves.
    if (*left < e->xOffset) {
        const float d = e->xOffset - *left;
        *left = 0;
        *width -= d;
        *x += std::trunc(c * xscale * d);
        *y -= std::trunc(s * yscale * d);
    } else {
        *left -= e->xOffset;
    }
    // The same for the rows. The shift is cut to whole pixels, so a clipped part stays on the
    // pixel grid its start was on.
    if (*top < e->yOffset) {
        const float d = e->yOffset - *top;
        *top = 0;
        *height -= d;
        *x += std::trunc(s * xscale * d);
        *y += std::trunc(c * yscale * d);
    } else {
        *top -= e->yOffset;
    }
}

}  // namespace

bool GR_Texture_Draw(int32_t handle, float x, float y) {
    const TextureTableEntry* e = Usable(handle);
    if (!e) return false;
    Corner c[4];
    // Angle 0 under a threshold of 1 takes Place's unturned path. The quad is the texture's own
    // size, one texel to a unit.
    Place(c, x, y, 0, 0, e->width, e->height, 0, 1);
    return EmitIds(e->texture, c, 0, 0, e->width * e->texelWidth, e->height * e->texelHeight,
                 DrawAlphaColour());
}

bool GR_TPE_Draw(const ZKTPageEntry* entry, float x, float y) {
    const TextureTableEntry* t = Usable(entry);
    if (!t) return false;
    Corner c[4];
    // The offsets put the trimmed image back where it sat in its frame. The quad is sized by the
    // crop while the texels span width by height on the page, so an image stored at another scale
    // is stretched to fit.
    Place(c, x + entry->xOffset, y + entry->yOffset, 0, 0, CropW(entry), CropH(entry), 0, 1);
    return EmitIds(t->texture, c, entry->x * t->texelWidth, entry->y * t->texelHeight,
                 (entry->x + entry->width) * t->texelWidth,
                 (entry->y + entry->height) * t->texelHeight, DrawAlphaColour());
}

bool GR_Texture_Draw_Stretched_Simple(int32_t handle, uint32_t colour, float x, float y, float w,
                                      float h, float alpha) {
    const TextureTableEntry* e = Usable(handle);
    if (!e) return false;
    Corner c[4];
    Place(c, x, y, 0, 0, w, h, 0, 1);
    return Emit1(e->texture, c, 0, 0, e->width * e->texelWidth, e->height * e->texelHeight,
                 Truncating(colour, alpha));
}

bool GR_Texture_Draw_Pos(const ZKTPageEntry* entry, float x1, float y1, float x2, float y2,
                         float x3, float y3, float x4, float y4, float alpha) {
    const TextureTableEntry* t = Usable(entry);
    if (!t) return false;
    // The caller's points are used as they come, in the order TL, TR, BR, BL. On a shape that is
    // not a parallelogram the texture bends along the diagonal from the first to the third point,
    // because each triangle is mapped by itself.
    const Corner c[4] = {{x1, y1}, {x2, y2}, {x3, y3}, {x4, y4}};
    return EmitIds(t->texture, c, entry->x * t->texelWidth, entry->y * t->texelHeight,
                 (entry->x + entry->width) * t->texelWidth,
                 (entry->y + entry->height) * t->texelHeight, Truncating(0xFFFFFF, alpha));
}

bool GR_Texture_Draw_Ext(int32_t handle, float xo, float yo, float x, float y, float xs, float ys,
                         float angle, uint32_t colour, float alpha) {
    TextureTableEntry* e = const_cast<TextureTableEntry*>(Usable(handle));
    if (!e) return false;
    // An entry without a size is given 8 by 8 with texels of 1/8, so the coordinates still run
    // from 0 to 1 and the quad has an area. This is written into the table itself, hence the
    // const_cast, and later draws of the handle see it too.
    if (e->width == 0 || e->height == 0) {
        e->width = e->height = 8;
        e->texelWidth = e->texelHeight = 0.125f;
    }
    Corner c[4];
    // The extents are measured from the origin, which lands on (x, y) and is the point turned
    // about. With width 64, xo 32 and xs 2 they run from -64 to 64.
    Place(c, x, y, -xo * xs, -yo * ys, (e->width - xo) * xs, (e->height - yo) * ys, angle, 0.001f);
    return Emit1(e->texture, c, 0, 0, e->width * e->texelWidth, e->height * e->texelHeight,
                 Truncating(colour, alpha));
}

bool GR_TPE_Draw_Ext(const ZKTPageEntry* entry, float xo, float yo, float x, float y, float xs,
                     float ys, float angle, uint32_t colour, float alpha) {
    const TextureTableEntry* t = Usable(entry);
    if (!t) return false;
    // The origin is given in the untrimmed frame, and the offset turns it into one inside the
    // trimmed region: xo 16 with xOffset 4 is 12 pixels into the region.
    const float ox = xo - entry->xOffset, oy = yo - entry->yOffset;
    Corner c[4];
    Place(c, x, y, -ox * xs, -oy * ys, (CropW(entry) - ox) * xs, (CropH(entry) - oy) * ys, angle,
          0.001f);
    return EmitIds(t->texture, c, entry->x * t->texelWidth, entry->y * t->texelHeight,
                 (entry->x + entry->width) * t->texelWidth,
                 (entry->y + entry->height) * t->texelHeight, Truncating(colour, alpha));
}

bool GR_Texture_Draw_Part(int32_t handle, float left, float top, float width, float height, float x,
                          float y, float xs, float ys, uint32_t colour, float alpha) {
    const TextureTableEntry* e = Usable(handle);
    if (!e) return false;
    Corner c[4];
    // The part is not clipped to the texture, so a rectangle that reaches past its edge gives
    // coordinates outside 0 to 1.
    Place(c, x, y, 0, 0, width * xs, height * ys, 0, 0.001f);
    return Emit1(e->texture, c, left * e->texelWidth, top * e->texelHeight,
                 (left + width) * e->texelWidth, (top + height) * e->texelHeight,
                 Truncating(colour, alpha));
}

bool GR_TPE_Draw_Part(const ZKTPageEntry* entry, float left, float top, float width, float height,
                      float x, float y, float xs, float ys, uint32_t colour, float alpha) {
    const TextureTableEntry* t = Usable(entry);
    if (!t) return false;
    ClipToRegion(entry, &left, &top, &width, &height, &x, &y, xs, ys, 0);
    const float cw = CropW(entry), ch = CropH(entry);
    // ClipToRegion dealt with the near edges and this cuts the far ones: left 90 and width 20 in a
    // crop of 100 leave 10. A part wholly in the trimmed border ends at 0 or less and counts as
    // drawn.
    const float w = left + width > cw ? cw - left : width;
    const float h = top + height > ch ? ch - top : height;
    if (w <= 0 || h <= 0) return true;
    Corner c[4];
    Place(c, x, y, 0, 0, w * xs, h * ys, 0, 0.001f);
    // Page texels for each pixel of the region. With a crop of 100 stored 50 wide the ratio is
    // 0.5, so left 20 starts 10 texels into the image.
    const float rx = entry->width / cw, ry = entry->height / ch;
    return EmitIds(
        t->texture, c, (entry->x + left * rx) * t->texelWidth,
        (entry->y + top * ry) * t->texelHeight, (entry->x + (left + w) * rx) * t->texelWidth,
        (entry->y + (top + h) * ry) * t->texelHeight, Truncating(colour, alpha), kPartOrder);
}

bool GR_Texture_Draw_General(int32_t handle, float left, float top, float width, float height,
                             float x, float y, float xs, float ys, float angle, uint32_t c1,
                             uint32_t c2, uint32_t c3, uint32_t c4, float alpha, float turnFrom) {
    const TextureTableEntry* e = Usable(handle);
    if (!e) return false;
    Corner c[4];
    // An angle smaller than turnFrom is drawn without a turn; otherwise the part turns about (x,
    // y), its top-left corner.
    Place(c, x, y, 0, 0, width * xs, height * ys, angle, turnFrom);
    // One alpha serves the four corners and replaces the top byte of each colour; red, green and
    // blue blend across the quad.
    const uint32_t colours[4] = {Truncating(c1, alpha), Truncating(c2, alpha),
                                 Truncating(c3, alpha), Truncating(c4, alpha)};
    return Emit(e->texture, c, left * e->texelWidth, top * e->texelHeight,
                (left + width) * e->texelWidth, (top + height) * e->texelHeight, colours);
}

bool GR_TPE_Draw_General(const ZKTPageEntry* entry, float left, float top, float width,
                         float height, float x, float y, float xs, float ys, float angle,
                         uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha,
                         float turnFrom) {
    const TextureTableEntry* t = Usable(entry);
    if (!t) return false;
    // The angle goes in as well, so that the shift for trimmed pixels follows the turned axes.
    ClipToRegion(entry, &left, &top, &width, &height, &x, &y, xs, ys, angle);
    const float w = std::min<float>(CropW(entry), width), h = std::min<float>(CropH(entry), height);
    Corner c[4];
    Place(c, x, y, 0, 0, w * xs, h * ys, angle, turnFrom);
    uint32_t colours[4] = {Rounding(c1, alpha), Rounding(c2, alpha), Rounding(c3, alpha),
                           Rounding(c4, alpha)};
    // Tagged after the alpha is in place; the ids touch just red and blue, so it survives.
    TagCorners(colours);
    return Emit(t->texture, c, (entry->x + left) * t->texelWidth, (entry->y + top) * t->texelHeight,
                (entry->x + left + w) * t->texelWidth, (entry->y + top + h) * t->texelHeight,
                colours);
}

bool GR_Texture_Draw_Tiled(int32_t handle, float xo, float yo, float x, float y, float xs, float ys,
                           bool htiled, bool vtiled, float viewX, float viewY, float viewW,
                           float viewH, uint32_t colour, float alpha) {
    const TextureTableEntry* e = Usable(handle);
    if (!e) return false;
    // The step between tiles is cut to whole pixels while each quad keeps its exact size: 33
    // pixels at scale 0.5 are drawn 16.5 wide every 16, so neighbours overlap slightly and leave
    // no gap.
    const int32_t tw = static_cast<int32_t>(e->width * xs),
                  th = static_cast<int32_t>(e->height * ys);
    // A step of 0 or less would keep the loops below from moving on, so tiles under one pixel and
    // negative scales draw nothing.
    if (tw < 1 || th < 1) return true;
    // The first column and row at or before the view's edge.
    auto first = [](float at, int32_t pitch, float edge) {
        // Keeps the phase of the start and steps towards the edge. A start of 70 with pitch 32
        // leaves 6, so p becomes -26; for edge 0 it stays there, as -26 + 32 is already past it,
        // and for edge 100 it moves on to 70. The remainder of a negative start is negative or 0
        // already and needs no step back.
        int64_t p = std::lround(at);
        int64_t r = p % pitch;
        p = r > 0 ? r - pitch : r;
        while (p + pitch < edge) p += pitch;
        return p;
    };
    int64_t x0 = std::lround(x), y0 = std::lround(y);
    if (htiled) x0 = first(x, tw, viewX);
    if (vtiled) y0 = first(y, th, viewY);
    // Tiled columns and rows are drawn only while they start before the
    // view's far edge: a first one already past it draws nothing.
    if (x0 >= viewX + viewW && htiled) return true;
    if (y0 >= viewY + viewH && vtiled) return true;
    const uint32_t c = Rounding(colour, alpha);
    const float u1 = e->width * e->texelWidth, v1 = e->height * e->texelHeight;
    const float z = MatrixState.depth;
    // The tests come after the draw, so an axis that is not tiled gives exactly one column or row.
    // From -26 in steps of 32 over a view from 0 to 100, columns start at -26, 6, 38 and 70.
    for (int64_t cx = x0;; cx += tw) {
        for (int64_t cy = y0;; cy += th) {
            const float l = cx - xo * xs, t = cy - yo * ys;
            const float r = cx + (e->width - xo) * xs, b = cy + (e->height - yo) * ys;
            // One fan of four vertices per tile, TL, TR, BR, BL. If space runs out midway, the
            // tiles queued before stay queued.
            auto* v = static_cast<Vertex24*>(GR_Batch_Alloc(kPrimTriangleFan, e->texture, 24, 4));
            if (!v) return false;
            v[0] = {l, t, z, c, 0, 0};
            v[1] = {r, t, z, c, u1, 0};
            v[2] = {r, b, z, c, u1, v1};
            v[3] = {l, b, z, c, 0, v1};
            if (!vtiled || cy + th >= viewY + viewH) break;
        }
        if (!htiled || cx + tw >= viewX + viewW) break;
    }
    return true;
}

// The tiles cover the visible-area bounds of the pass being drawn; the area
// the caller names is not consulted.
bool GR_TPE_Draw_Tiled(const ZKTPageEntry* entry, float xo, float yo, float x, float y, float xs,
                       float ys, bool htiled, bool vtiled, float, float, float, float,
                       uint32_t colour, float alpha) {
    const TextureTableEntry* t = Usable(entry);
    if (!t) return false;
    // Also turns away negative scales, which would make the pitch below negative.
    if (xs < 0.0001f || ys < 0.0001f) return true;
    // In the layer format a camera that is not 2D (a perspective one) shows
    // the image once, untiled.
    if (Header_IsSecondGeneration() && CameraManager_ActiveCameraNot2D()) htiled = vtiled = false;
    if (!htiled && !vtiled) return GR_TPE_Draw_Ext(entry, xo, yo, x, y, xs, ys, 0, colour, alpha);
    const tagZKRECT& bounds = Viewport.bounds;
    const float left = static_cast<float>(bounds.left), top = static_cast<float>(bounds.top);
    const float right = static_cast<float>(bounds.right);
    const float bottom = static_cast<float>(bounds.bottom);
    // The pitch is the untrimmed frame, not the crop, so the transparent border trimmed off the
    // image still shows as a gap between tiles.
    const float pw = entry->originalWidth * xs, ph = entry->originalHeight * ys;
    if (pw <= 0 || ph <= 0) return true;
    float x1 = x, y1 = y;
    int64_t cols = 1, rows = 1;
    if (htiled) {
        // fmod takes the sign of x - left, so the first column starts less than two pitches before
        // the left edge, and the extra 2 in the count makes up for that. For left 0, right 100,
        // pitch 32 and x 70, x1 is -26 and cols is 131 / 32 + 2, cut to 6, which reaches 166.
        x1 = left - pw + std::fmod(x - left, pw);
        cols = static_cast<int64_t>((pw - 1 + right - left) / pw + 2);
    }
    if (vtiled) {
        y1 = top - ph + std::fmod(y - top, ph);
        rows = static_cast<int64_t>((ph - 1 + bottom - top) / ph + 2);
    }
    // A tile pitch far below a pixel would ask for millions of tiles.
    if (cols * rows > 1000000) return true;
    const uint32_t c = Truncating(colour, alpha);
    // Tiles name their corners BL 0/0, TL 1/0, TR 0/1, BR 1/1.
    const uint32_t cBL = CornerId(c, 0), cTL = CornerId(c, 1);
    const uint32_t cTR = CornerId(c, 0x10000), cBR = CornerId(c, 0x10001);
    const float u0 = entry->x * t->texelWidth, v0 = entry->y * t->texelHeight;
    const float u1 = (entry->x + entry->width) * t->texelWidth;
    const float v1 = (entry->y + entry->height) * t->texelHeight;
    const float cw = CropW(entry) * xs, ch = CropH(entry) * ys;
    const float z = MatrixState.depth;
    // Vertices still to be queued; tile counts on across the batches, so each one resumes where
    // the last stopped.
    int64_t left6 = cols * rows * 6;
    int64_t tile = 0;
    while (left6 > 0) {
        int64_t chunk = std::min<int64_t>(GR_Batch_Max_Vertices(), left6);
        // Whole tiles only, so no triangle is split between two batches: a limit of 1000 gives 996
        // vertices, or 166 tiles.
        if (chunk > 6) chunk -= chunk % 6;
        auto* v = static_cast<Vertex24*>(
            GR_Batch_Alloc(kPrimTriangleList, t->texture, 24, static_cast<int32_t>(chunk)));
        if (!v) return false;
        for (int64_t i = 0; i < chunk; i += 6, ++tile) {
            // Row by row from the top left. The offsets are scaled like the pitch, which keeps the
            // image at its place inside each frame.
            const int64_t col = tile % cols, row = tile / cols;
            const float l = x1 + col * pw + entry->xOffset * xs;
            const float tp = y1 + row * ph + entry->yOffset * ys;
            const float r = l + cw, b = tp + ch;
            // The order here is BL, TL, TR, then TR, BR, BL, with each corner carrying the id
            // colour made for it above.
            v[i] = {l, b, z, cBL, u0, v1};
            v[i + 1] = {l, tp, z, cTL, u0, v0};
            v[i + 2] = {r, tp, z, cTR, u1, v0};
            v[i + 3] = {r, tp, z, cTR, u1, v0};
            v[i + 4] = {r, b, z, cBR, u1, v1};
            v[i + 5] = {l, b, z, cBL, u0, v1};
        }
        left6 -= chunk;
    }
    return true;
}

void GR_Texture_Draw_Rect_UV(GLTexture* texture, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                             const float corners[8], float uLeft, float vTop, float uRight,
                             float vBottom) {
    // Takes a texture pointer instead of a handle, so it looks nothing up in the table, and uses
    // coordinates and colours exactly as given. The corners are x, y pairs in the order TL, TR,
    // BR, BL, the order in which GR_GL_Copy_Surface fills them.
    const Corner c[4] = {{corners[0], corners[1]},
                         {corners[2], corners[3]},
                         {corners[4], corners[5]},
                         {corners[6], corners[7]}};
    const uint32_t colours[4] = {c1, c2, c3, c4};
    Emit(texture, c, uLeft, vTop, uRight, vBottom, colours);
}
