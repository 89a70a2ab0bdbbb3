// Vector sprite data: an animation of filled and stroked shapes converted
// offline, every shape already cut into triangles with edge data for an
// anti-aliasing fringe. Shape coordinates are in 1/20 pixel; the timeline's
// bounds are kept in pixels.
//
// The block (little-endian words, IEEE floats):
//   H: bit 31 set -> tables length L = H & 0x7fffffff and the format version
//     V follows; else L = H, V = 4. L bytes of shared JPEG tables, padded to 4.
//   Item count N, then N items {type, id, ...}:
//     1 shape: 4 bound floats, group count G; per group: fill count F, line
//       count LS, subshape count S; F fill styles {type; 1: colour; 2:
//       gradient kind, [V >= 8: page entry], 6 matrix floats, 3 words,
//       entry count E, E x {ratio, colour}; 3: bitmap kind, bitmap id, 6
//       matrix floats, 3 words}; LS line colours; S subshapes {8 words:
//       unused, fill style, line style, P, ED, T, LP, LT; [V >= 5: FE, FV];
//       [V >= 6: LE, LV]; then P points, ED pairs, T triples, LP points, LT
//       triples, FE pairs, FV vectors, LE pairs, LV vectors}.
//     2 bitmap: format, width, height; V >= 8: page entry; else the lengths
//       n, u, e of three blocks and the blocks, padded together to 4.
//   Timeline: a word, frame count FC, 4 bound floats (xmin, xmax, ymin,
//   ymax), mask count MC, width, height; FC frames {object count O, 4 bound
//   floats, O objects of 25 words}; MC masks {length, run-length bytes
//   padded to 4}.
//
// Checked while parsing (a block that fails is refused as a whole): every
// count against the bytes left, point indices against their point arrays,
// fringe vectors one per point, style indices against their groups, object
// dictionary indices against the items, palette indices against the palette.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// A stored 2 x 3 matrix (a, c, tx, b, d, ty): x' = a x + c y + tx,
// y' = b x + d y + ty (in the row-vector 4 x 4 form m00 = a, m10 = c,
// m30 = tx, m01 = b, m11 = d, m31 = ty).
struct SwfMatrix {
    float a = 1, c = 0, tx = 0, b = 0, d = 1, ty = 0;
    float X(float x, float y) const { return a * x + c * y + tx; }
    float Y(float x, float y) const { return b * x + d * y + ty; }
    // this applied first, then next.
    SwfMatrix Then(const SwfMatrix& next) const;
};

struct SwfPoint {
    float x = 0, y = 0;
};
using SwfPair = std::array<uint16_t, 2>;
using SwfTriangle = std::array<uint16_t, 3>;

enum : int32_t { SWF_FILL_SOLID = 1, SWF_FILL_GRADIENT = 2, SWF_FILL_BITMAP = 3 };
enum : int32_t { SWF_ITEM_SHAPE = 1, SWF_ITEM_BITMAP = 2 };

struct SwfGradientEntry {
    int32_t ratio = 0;
    uint32_t colour = 0;
};

struct SwfFillStyle {
    int32_t type = 0;
    uint32_t colour = 0;       // solid
    int32_t gradientKind = 0;  // 0 linear, 1 radial
    int32_t pageEntry = -1;    // gradient on a texture page
    std::vector<SwfGradientEntry> entries;
    int32_t bitmapFillKind = 0;
    int32_t bitmapId = 0;
    int32_t bitmapIndex = -1;  // dictionary index of that bitmap, -1 none before it
    SwfMatrix matrix;
    int32_t texture = -1;  // made for a gradient without a page
};

struct SwfSubshape {
    int32_t fillStyle = -1, lineStyle = -1;
    std::vector<SwfPoint> fillPoints;
    std::vector<SwfPair> edges;
    std::vector<SwfTriangle> fillTriangles;
    std::vector<SwfPoint> linePoints;
    std::vector<SwfTriangle> lineTriangles;
    std::vector<SwfPair> fillFringeEdges;
    std::vector<SwfPoint> fillFringeVectors;
    std::vector<SwfPair> lineFringeEdges;
    std::vector<SwfPoint> lineFringeVectors;
};

struct SwfStyleGroup {
    std::vector<SwfFillStyle> fills;
    std::vector<uint32_t> lineColours;
    std::vector<SwfSubshape> subshapes;
};

struct SwfItem {
    int32_t type = 0, id = 0;
    std::array<float, 4> bounds{};
    std::vector<SwfStyleGroup> groups;  // shapes
    int32_t format = 0;                 // bitmaps
    int32_t pageEntry = -1;
    int32_t texture = -1;
    int32_t width = 0, height = 0;
};

struct SwfObject {
    int32_t drawFlag = 0, dictionaryIndex = 0, depth = 0, clipDepth = 0;
    std::array<int32_t, 4> colourMultiply{};  // r, g, b, a; 256 = 1.0
    std::array<int32_t, 4> colourAdd{};
    std::array<int32_t, 4> fringeColourAdd{};  // the colour add with red 0
    std::array<float, 4> bounds{};             // pixels
    SwfMatrix matrix;
};

struct SwfFrame {
    std::array<float, 4> bounds{};  // pixels: xmin, xmax, ymin, ymax as the timeline's
    std::vector<SwfObject> objects;
};

struct SwfTimeline {
    int32_t word = 0;
    float xmin = 0, xmax = 0, ymin = 0, ymax = 0;  // pixels
    int32_t maskCount = 0, width = 0, height = 0;
    std::vector<SwfFrame> frames;
    // The masks, decoded at width x height (one byte per pixel).
    std::vector<std::vector<uint8_t>> masks;
};

struct SwfData {
    SwfData() = default;
    ~SwfData();
    SwfData(const SwfData&) = delete;
    SwfData& operator=(const SwfData&) = delete;

    int32_t version = 4;
    std::vector<SwfItem> items;
    SwfTimeline timeline;
};

// Parses a block of length bytes; null with *error set when it is malformed.
// Bitmaps of formats below 8 get their textures here.
std::unique_ptr<SwfData> SWF_Parse(const uint8_t* block, size_t length, std::string* error);
// The colour of a gradient at a ratio (clamped to 0..255).
uint32_t SWF_GradientColour(const SwfFillStyle& fill, int32_t ratio);
// A 256 x 1 (linear) or 64 x 64 (radial) texture of the gradient; -1 for
// other kinds. pixels receives the words when given.
int32_t SWF_CreateGradientTexture(const SwfFillStyle& fill, std::vector<uint32_t>* pixels);
// Decodes width x height run-length mask bytes: byte c writes (c & 0x7f) + 1
// pixels of c >> 7, never past the end.
std::vector<uint8_t> SWF_DecodeMask(const uint8_t* data, size_t length, int32_t width,
                                    int32_t height);
