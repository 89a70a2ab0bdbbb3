// Vector sprites: blocks parsed and checked, the sprite's size, box and masks
// from the timeline, the point-in-shape test, gradients, and drawing through
// a recording output (triangles, the fringe, the stencil passes of masks),
// and drawn for real on Mesa's off-screen context.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/runner_load.h"
#include "engine/data/sprite.h"
#include "engine/data/sprite_table.h"
#include "engine/data/vector_data.h"
#include "engine/data/vector_draw.h"
#include "engine/graphics/device.h"
#include "engine/graphics/matrices.h"
#include "engine/graphics/matrix_math.h"
#include "engine/graphics/shader.h"
#include "engine/graphics/texture_table.h"
#include "engine/graphics/viewport.h"
#include "tests/common/file_areas.h"
#include "tests/common/graphics_fixture.h"
#include "tests/common/loader_fixture.h"
#include "tests/common/pixel_colours.h"
#include "tools/writer/data_file.h"

namespace {

// A vector block built word by word.
struct Block {
    std::vector<uint8_t> bytes;
    void W(uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(v >> (8 * i)));
    }
    void F(float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        W(v);
    }
};

struct SubshapeSpec {
    std::vector<std::pair<float, float>> points;
    std::vector<std::array<uint32_t, 3>> triangles;
    std::vector<std::array<uint32_t, 2>> fringeEdges;  // with one fringe vector per point
};

// A shape item (id) of one group with one solid fill and the subshapes.
void Shape(Block& b, int32_t id, uint32_t colour, const std::vector<SubshapeSpec>& subs) {
    b.W(1);
    b.W(uint32_t(id));
    for (int i = 0; i < 4; ++i) b.F(0);
    b.W(1);  // groups
    b.W(1), b.W(0), b.W(uint32_t(subs.size()));
    b.W(1), b.W(colour);  // solid fill
    for (const SubshapeSpec& s : subs) {
        const uint32_t fringe = s.fringeEdges.empty() ? 0 : uint32_t(s.points.size());
        b.W(0), b.W(0), b.W(uint32_t(-1));
        b.W(uint32_t(s.points.size())), b.W(0), b.W(uint32_t(s.triangles.size())), b.W(0), b.W(0);
        b.W(uint32_t(s.fringeEdges.size())), b.W(fringe);  // version >= 5
        b.W(0), b.W(0);                                    // version >= 6
        for (auto [x, y] : s.points) b.F(x), b.F(y);
        for (auto t : s.triangles) b.W(t[0]), b.W(t[1]), b.W(t[2]);
        for (auto e : s.fringeEdges) b.W(e[0]), b.W(e[1]);
        for (uint32_t i = 0; i < fringe; ++i) b.F(1), b.F(0);
    }
}

// A shape item (id) of one group with a linear gradient fill from black at
// x = 0 to white at x = 400 units, over the subshape.
void GradientShape(Block& b, int32_t id, const SubshapeSpec& sub) {
    b.W(1);
    b.W(uint32_t(id));
    for (int i = 0; i < 4; ++i) b.F(0);
    b.W(1);  // groups
    b.W(1), b.W(0), b.W(1);
    b.W(2), b.W(0), b.W(uint32_t(-1));  // gradient, linear, no page (version >= 8)
    // Shape x 0..400 onto the gradient square -16384..16384.
    b.F(32768.0f / 400), b.F(0), b.F(-16384), b.F(0), b.F(1), b.F(0);
    b.W(0), b.W(0), b.W(0);
    b.W(2), b.W(0), b.W(0xff000000u), b.W(255), b.W(0xffffffffu);
    b.W(0), b.W(0), b.W(uint32_t(-1));
    b.W(uint32_t(sub.points.size())), b.W(0), b.W(uint32_t(sub.triangles.size())), b.W(0), b.W(0);
    b.W(0), b.W(0);
    b.W(0), b.W(0);
    for (auto [x, y] : sub.points) b.F(x), b.F(y);
    for (auto t : sub.triangles) b.W(t[0]), b.W(t[1]), b.W(t[2]);
}

// A square of side 20 px (400 units) with its corner at the origin.
SubshapeSpec Square() {
    return {{{0, 0}, {400, 0}, {400, 400}, {0, 400}}, {{0, 1, 2}, {0, 2, 3}}, {{0, 1}, {1, 2}}};
}

struct ObjectSpec {
    int32_t dictionary, depth, clipDepth;
    std::array<int32_t, 4> multiply = {256, 256, 256, 256};
    std::array<int32_t, 4> add = {0, 0, 0, 0};
    int32_t drawFlag = 1;
};

// Bounds in shape units: xmin, xmax, ymin, ymax.
using UnitBounds = std::array<float, 4>;

// Version 8 header, the items, one frame of objects, masks of w x h.
std::vector<uint8_t> Build(const std::function<void(Block&)>& items, int32_t itemCount,
                           const std::vector<ObjectSpec>& objects, int32_t masks = 0,
                           const UnitBounds& timeline = {0, 400, 0, 400},
                           const UnitBounds& frame = {0, 0, 0, 0}) {
    Block b;
    b.W(0x80000000u);
    b.W(8);
    b.W(uint32_t(itemCount));
    items(b);
    b.W(0);  // timeline word
    b.W(1);  // frames
    for (float f : timeline) b.F(f);
    b.W(uint32_t(masks)), b.W(20), b.W(20);
    b.W(uint32_t(objects.size()));
    for (float f : frame) b.F(f);
    for (const ObjectSpec& o : objects) {
        b.W(uint32_t(o.drawFlag)), b.W(uint32_t(o.dictionary)), b.W(uint32_t(o.depth));
        b.W(uint32_t(o.clipDepth));
        for (int32_t m : o.multiply) b.W(uint32_t(m));
        for (int32_t a : o.add) b.W(uint32_t(a));
        for (int i = 0; i < 4; ++i) b.F(0);
        b.F(1), b.F(0), b.F(0), b.F(0), b.F(1), b.F(0);
        b.W(0), b.W(0), b.W(0);
    }
    for (int m = 0; m < masks; ++m) {
        // 200 solid pixels then 200 empty ones: runs of 100.
        b.W(4);
        b.bytes.insert(b.bytes.end(), {0xE3, 0xE3, 0x63, 0x63});
    }
    return b.bytes;
}

std::vector<uint8_t> OneSquare(int32_t masks = 0) {
    return Build([](Block& b) { Shape(b, 7, 0xff0000ff, {Square()}); }, 1, {{0, 1, 0}}, masks);
}

// The recording output.
struct Recorded {
    std::vector<std::string> events;
    std::vector<uint32_t> colours;  // of every vertex drawn
    int32_t triangles = 0;
    int32_t states[32] = {};
};
Recorded g_rec;

class VectorSpriteTest : public LoaderTest {
protected:
    void SetUp() override {
        LoaderTest::SetUp();
        g_rec = Recorded{};
        VectorDraw.output.getRenderState = [](int32_t s) { return g_rec.states[s]; };
        VectorDraw.output.setRenderState = [](int32_t s, int32_t v) {
            g_rec.states[s] = v;
            g_rec.events.push_back(std::to_string(s) + "=" + std::to_string(v));
        };
        VectorDraw.output.drawTriangles = [](const SwfVertex* v, int32_t n, int32_t) {
            for (int32_t i = 0; i < n; ++i) g_rec.colours.push_back(v[i].colour);
            g_rec.triangles += n / 3;
            g_rec.events.push_back("draw " + std::to_string(n / 3));
        };
    }
    void TearDown() override {
        VectorDraw = CVectorDraw{};
        LoaderTest::TearDown();
    }
    static std::unique_ptr<CSprite> LoadSprite(const std::vector<uint8_t>& block) {
        auto s = std::make_unique<CSprite>();
        std::string error;
        EXPECT_TRUE(s->LoadVectorData(block.data(), block.size(), 0, 0, &error)) << error;
        return s;
    }
};

TEST_F(VectorSpriteTest, TheTimelineGivesSizeBoxAndMasks) {
    CSprite plain;
    std::string error;
    const std::vector<uint8_t> block = OneSquare();
    plain.m_bboxmode = BBOX_MODE_MANUAL;  // not from the data file: taken back
    plain.m_preload = false;
    ASSERT_TRUE(plain.LoadVectorData(block.data(), block.size(), 3, 4, &error)) << error;
    EXPECT_EQ(plain.m_kind, SPRITE_KIND_VECTOR);
    EXPECT_EQ(plain.m_bboxmode, BBOX_MODE_AUTOMATIC);
    EXPECT_TRUE(plain.m_preload);
    // From (3, 4) to the box corner (20, 20): sqrt(545) = 23.3, truncated.
    EXPECT_EQ(plain.m_boundingRadius, 23);
    EXPECT_EQ(plain.m_numb, 1);
    EXPECT_EQ(plain.m_width, 20);  // xmax without masks
    EXPECT_FALSE(plain.m_precise);
    EXPECT_EQ(plain.m_bbox.right, 20);
    EXPECT_EQ(plain.m_xorigin, 3);

    const std::vector<uint8_t> masked = OneSquare(1);
    CSprite precise;
    ASSERT_TRUE(precise.LoadVectorData(masked.data(), masked.size(), 0, 0, &error)) << error;
    EXPECT_TRUE(precise.m_precise);
    EXPECT_EQ(precise.m_bboxmode, BBOX_MODE_AUTOMATIC);
    ASSERT_EQ(precise.m_masks.size(), 1u);
    EXPECT_EQ(precise.m_masks[0][199], 1);
    EXPECT_EQ(precise.m_masks[0][200], 0);
    EXPECT_EQ(precise.m_masks[0][399], 0);
}

TEST_F(VectorSpriteTest, DamagedBlocksAreRefused) {
    const std::vector<uint8_t> good = OneSquare();
    const struct {
        const char* name;
        size_t at;
        uint32_t value;
    } rows[] = {
        {"item count", 8, 0x10000000},
        {"group count", 8 + 4 + 8 + 16, 0x7fffffff},
        // The first triangle's second index names a fifth point of four.
        {"triangle index", 8 + 4 + 8 + 16 + 4 + 12 + 8 + 48 + 32 + 4, 4},
        {"style index", 8 + 4 + 8 + 16 + 4 + 12 + 8 + 4, 3},
    };
    for (const auto& r : rows) {
        std::vector<uint8_t> bad = good;
        for (int i = 0; i < 4; ++i) bad[r.at + i] = uint8_t(r.value >> (8 * i));
        CSprite s;
        std::string error;
        EXPECT_FALSE(s.LoadVectorData(bad.data(), bad.size(), 0, 0, &error)) << r.name;
        EXPECT_NE(error.find("vector data"), std::string::npos) << r.name;
    }
    for (size_t cut = 0; cut < good.size(); cut += 7) {
        CSprite s;
        std::string error;
        EXPECT_FALSE(s.LoadVectorData(good.data(), cut, 0, 0, &error)) << cut;
    }
}

TEST_F(VectorSpriteTest, PointInShapeUsesTheFilledTriangles) {
    const auto s = LoadSprite(OneSquare());
    EXPECT_TRUE(s->ShapeCollision(7, 100, 100, 0, 1, 1, 110, 105));
    EXPECT_FALSE(s->ShapeCollision(7, 100, 100, 0, 1, 1, 125, 105));
    EXPECT_FALSE(s->ShapeCollision(8, 100, 100, 0, 1, 1, 110, 105));  // no such shape
    // The triangle (0, 1, 2): on the edge between its first and second
    // corners inside, on the edge between the second and third outside.
    const auto tri = LoadSprite(Build(
        [](Block& b) {
            Shape(b, 1, 0xffffffff, {{{{0, 0}, {400, 0}, {0, 400}}, {{0, 1, 2}}, {}}});
        },
        1, {{0, 1, 0}}));
    EXPECT_TRUE(tri->ShapeCollision(1, 0, 0, 0, 1, 1, 10, 0));
    EXPECT_FALSE(tri->ShapeCollision(1, 0, 0, 0, 1, 1, 10, 10));
    EXPECT_TRUE(tri->ShapeCollision(1, 0, 0, 0, 2, 2, 15, 15));  // scaled up
}

TEST_F(VectorSpriteTest, RadialGradientIsBlackAtTheCentreAndWhiteAtTheCorners) {
    SwfFillStyle g;
    g.type = SWF_FILL_GRADIENT;
    g.gradientKind = 1;
    g.entries = {{0, 0xff000000}, {255, 0xffffffff}};
    EXPECT_EQ(SWF_GradientColour(g, 0), 0xff000000u);
    EXPECT_EQ(SWF_GradientColour(g, 300), 0xffffffffu);
    std::vector<uint32_t> pixels;
    EXPECT_GE(SWF_CreateGradientTexture(g, &pixels), 0);
    ASSERT_EQ(pixels.size(), 64u * 64u);
    EXPECT_EQ(pixels[31 * 64 + 31], 0xff000000u);
    EXPECT_EQ(pixels[0], 0xffffffffu);
    EXPECT_EQ(pixels[63 * 64 + 63], 0xffffffffu);
    // Three pixels from the centre: ratio trunc(3 x 8.225806) = 24.
    EXPECT_EQ(pixels[31 * 64 + 34], SWF_GradientColour(g, 24));
    EXPECT_NE(pixels[31 * 64 + 34], SWF_GradientColour(g, 25));

    // Below the first entry its colour; two entries of one ratio give the
    // earlier one's colour; between entries each byte is weighted by
    // w = (ratio - lower) x 256 / span; past the last, the last colour.
    g.entries = {{10, 0xff000000}, {10, 0xff0000ff}, {200, 0xffffffff}};
    const struct {
        int32_t ratio;
        uint32_t colour;
    } rows[] = {{-5, 0xff000000},  {5, 0xff000000},   {10, 0xff000000},
                {105, 0xfe7f7ffe}, {200, 0xffffffff}, {250, 0xffffffff}};
    for (const auto& r : rows) EXPECT_EQ(SWF_GradientColour(g, r.ratio), r.colour) << r.ratio;
    g.entries.clear();
    EXPECT_EQ(SWF_GradientColour(g, 100), 0u);
}

// Blocks of format 4 (header bit 31 clear, no format word) store no fringe
// counts; format 5 stores the fill fringe counts but not the line ones.
TEST_F(VectorSpriteTest, OlderBlocksStoreNoFringeCounts) {
    for (const uint32_t version : {4u, 5u, 6u}) {
        SCOPED_TRACE(version);
        Block b;
        if (version == 4) {
            b.W(0);  // no JPEG tables, format 4
        } else {
            b.W(0x80000000u);
            b.W(version);
        }
        b.W(1);  // one shape item, id 7, one group of one solid fill
        b.W(1), b.W(7);
        for (int i = 0; i < 4; ++i) b.F(0);
        b.W(1), b.W(1), b.W(0), b.W(1), b.W(1), b.W(0xff0000ffu);
        b.W(0), b.W(0), b.W(uint32_t(-1));  // subshape: word, fill 0, no line
        b.W(4), b.W(0), b.W(2), b.W(0), b.W(0);
        if (version >= 5) b.W(0), b.W(0);
        if (version >= 6) b.W(0), b.W(0);
        for (auto [x, y] : Square().points) b.F(x), b.F(y);
        for (auto t : Square().triangles) b.W(t[0]), b.W(t[1]), b.W(t[2]);
        b.W(0), b.W(1);  // timeline: word, one frame
        for (float f : {0.0f, 400.0f, 0.0f, 400.0f}) b.F(f);
        b.W(0), b.W(20), b.W(20);
        b.W(0);  // no objects
        for (int i = 0; i < 4; ++i) b.F(0);
        const auto sprite = LoadSprite(b.bytes);
        EXPECT_EQ(sprite->m_numb, 1);
        EXPECT_TRUE(sprite->ShapeCollision(7, 0, 0, 0, 1, 1, 10, 5));
        EXPECT_FALSE(sprite->ShapeCollision(7, 0, 0, 0, 1, 1, 25, 5));
    }
}

TEST_F(VectorSpriteTest, FillsAndTheFringe) {
    const auto s = LoadSprite(OneSquare());
    s->DrawVector(0, 0xffffff, 0, 0, 0, 0, 1, 1, 0, 1);
    EXPECT_EQ(g_rec.triangles, 2);
    g_rec.triangles = 0;
    VectorDraw.antialias = true;
    s->DrawVector(0, 0xffffff, 0, 0, 0, 0, 1, 1, 0, 1);
    EXPECT_EQ(g_rec.triangles, 2 + 2 * 2);  // two fringe edges, two triangles each
}

// A solid fill's vertex colour, per channel: ((fill x draw >> 8) x the
// object's multiply >> 8) + its add, clamped, with the draw alpha = alpha x
// 255 truncated and clamped. An object whose draw flag is 0 draws nothing.
TEST_F(VectorSpriteTest, VertexAlphaTakesTheDrawAlphaTheFillAndTheObjectsMultiply) {
    ObjectSpec object{0, 1, 0, {128, 256, 64, 256}, {1, 2, 3, 4}};
    auto shape = [](Block& b) { Shape(b, 7, 0x80402010u, {Square()}); };
    const auto s = LoadSprite(Build(shape, 1, {object}));
    const struct {
        float alpha;
        uint32_t colour;
    } rows[] = {{0.5f, 0x430B1205u}, {2.0f, 0x830B1205u}, {-1.0f, 0x040B1205u}};
    for (const auto& r : rows) {
        g_rec.colours.clear();
        s->DrawVector(0, 0x808080, 0, 0, 0, 0, 1, 1, 0, r.alpha);
        ASSERT_EQ(g_rec.colours.size(), 6u) << r.alpha;
        for (uint32_t c : g_rec.colours) EXPECT_EQ(c, r.colour) << std::hex << c << " " << r.alpha;
    }
    object.drawFlag = 0;
    g_rec.triangles = 0;
    LoadSprite(Build(shape, 1, {object}))->DrawVector(0, 0x808080, 0, 0, 0, 0, 1, 1, 0, 1);
    EXPECT_EQ(g_rec.triangles, 0);
}

// The fringe is the anti-aliasing level wide in screen pixels, whatever the
// projection makes of a unit: the outer point of the corner at the origin
// (fringe vector (1, 0)) lies that far out in world units.
TEST_F(VectorSpriteTest, TheFringeIsMeasuredInScreenPixelsThroughTheProjection) {
    static float g_offset;
    VectorDraw.output.drawTriangles = [](const SwfVertex* v, int32_t, int32_t) {
        if (std::isnan(g_offset)) g_offset = v[2].x - v[0].x;
    };
    const auto s = LoadSprite(OneSquare());
    VectorDraw.antialias = true;
    const CViewport savedViewport = Viewport;
    const CMatrixState savedMatrices = MatrixState;
    struct Case {
        float orthoSide, level, offset;
    };
    const Case cases[] = {
        {64, 1, 1},     // one world unit per pixel
        {32, 1, 0.5f},  // two pixels per unit
        {128, 2, 4},    // half a pixel per unit, two pixels wide
        {0, 1, 0.05f},  // nothing projects: one shape unit
    };
    Viewport.width = Viewport.height = 64;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orthoSide);
        if (c.orthoSide > 0)
            Matrix_Ortho(MatrixState.slots[kMatrixWorldViewProjection], c.orthoSide, c.orthoSide, 0,
                         1);
        else
            std::memset(MatrixState.slots[kMatrixWorldViewProjection], 0, sizeof(float) * 16);
        VectorDraw.antialiasLevel = c.level;
        g_offset = NAN;
        s->DrawVector(0, 0xffffff, 0, 0, 0, 0, 1, 1, 0, 1);
        EXPECT_NEAR(g_offset, c.offset, 1e-4);
    }
    Viewport = savedViewport;
    MatrixState = savedMatrices;
}

// Under a game shader solid fills carry the sprite's first page, every
// vertex at its entry's corner; without one they are untextured.
TEST_F(VectorSpriteTest, SolidFillsCarryThePageUnderAGameShader) {
    static int32_t g_texture;
    static float g_u, g_v;
    VectorDraw.output.drawTriangles = [](const SwfVertex* v, int32_t, int32_t texture) {
        g_texture = texture;
        g_u = v[0].u;
        g_v = v[0].v;
    };
    const uint8_t pixels[64 * 32 * 4] = {};
    const int32_t texture = GR_Texture_Create_From_Pixels(64, 32, pixels, sizeof pixels);
    ASSERT_GE(texture, 0);
    const ZKTPageEntry entry{16, 8, 4, 4, 0, 0, 4, 4, 4, 4, static_cast<int16_t>(texture)};
    auto s = LoadSprite(OneSquare());
    s->m_ppTPE = {&entry};
    ShaderProgram program;
    for (ShaderProgram* user : {static_cast<ShaderProgram*>(nullptr), &program}) {
        Shaders.user = user;
        g_texture = -2;
        s->DrawVector(0, 0xffffff, 0, 0, 0, 0, 1, 1, 0, 1);
        EXPECT_EQ(g_texture, user ? texture : -1);
        if (user) {
            EXPECT_FLOAT_EQ(g_u, 16.0f / 64);
            EXPECT_FLOAT_EQ(g_v, 8.0f / 32);
        }
    }
    Shaders.user = nullptr;
    s->m_ppTPE.clear();
    GR_Texture_Free(texture);
}

TEST_F(VectorSpriteTest, ASubshapeWithTooManyPointsIsSkipped) {
    SubshapeSpec big;
    big.points.assign(65537, {0, 0});
    big.triangles = {{0, 1, 2}};
    const auto s = LoadSprite(Build(
        [&](Block& b) {
            Shape(b, 1, 0xffffffff, {big, Square()});
        },
        1, {{0, 1, 0}}));
    ClearLog();
    s->DrawVector(0, 0xffffff, 0, 0, 0, 0, 1, 1, 0, 1);
    EXPECT_EQ(g_rec.triangles, 2);  // the square still draws
    EXPECT_NE(Log().find("SWF subshape has too many verts!!"), std::string::npos);
}

TEST_F(VectorSpriteTest, MasksClipTheObjectsUpToTheirClipDepth) {
    // Object 0 (depth 1) masks up to depth 3; objects of depth 2 and 3 are
    // drawn inside it, the object of depth 4 after the mask is taken away.
    const auto s = LoadSprite(Build([](Block& b) { Shape(b, 1, 0xffffffff, {Square()}); }, 1,
                                    {{0, 1, 3}, {0, 2, 0}, {0, 3, 0}, {0, 4, 0}}));
    g_rec.states[VRS_COLOUR_WRITE] = 15;
    g_rec.states[VRS_DEPTH_WRITE] = 1;
    s->DrawVector(0, 0xffffff, 0, 0, 0, 0, 1, 1, 0, 1);
    const std::vector<std::string> expected = {
        // save nothing (reads only); the mask increments the stencil
        "25=1", "29=8", "28=7", "24=0", "4=0", "draw 2",
        // then only where the mask is
        "30=1", "29=3", "28=1", "24=15", "4=1", "draw 2", "draw 2",
        // depth 4 is past the clip depth: the mask is drawn again, decrementing
        "29=8", "28=8", "24=0", "4=0", "draw 2", "30=0", "29=3", "28=1", "24=15", "4=1", "25=0",
        "draw 2",
        // the saved states come back
        "30=0", "25=0", "29=0", "28=0", "24=15", "4=1"};
    EXPECT_EQ(g_rec.events, expected);
}

// The simple, stretched and tiled drawers draw a vector sprite: where the
// square's corners land tells where each copy went.
TEST_F(VectorSpriteTest, TheSimpleStretchedAndTiledDrawersDrawVectorSprites) {
    static std::vector<std::string> g_corners;
    VectorDraw.output.drawTriangles = [](const SwfVertex* v, int32_t, int32_t) {
        // The first triangle's corners are the square's (0, 0) and (20, 20).
        g_corners.push_back(std::to_string(int(std::lround(v[0].x))) + "," +
                            std::to_string(int(std::lround(v[0].y))) + " " +
                            std::to_string(int(std::lround(v[2].x))) + "," +
                            std::to_string(int(std::lround(v[2].y))));
    };
    const CViewport saved = Viewport;
    Viewport.cull = {0, 0, 64, 64};
    auto s = std::make_unique<CSprite>();
    std::string error;
    const std::vector<uint8_t> block = OneSquare();
    ASSERT_TRUE(s->LoadVectorData(block.data(), block.size(), 5, 5, &error)) << error;
    const auto drawn = [](const std::function<void()>& draw) {
        g_corners.clear();
        draw();
        return g_corners;
    };
    using Corners = std::vector<std::string>;
    CSprite* sprite = s.get();
    EXPECT_EQ(drawn([&] { SpriteDrawSimple(sprite, 0, 30, 20); }), (Corners{"25,15 45,35"}));
    EXPECT_EQ(drawn([&] { s->DrawStretched(0, 0xffffff, 40, 10, 40, 10, 1); }),
              (Corners{"40,10 80,20"}));
    EXPECT_EQ(drawn([&] { s->DrawStretched(0, 0xffffff, 40, 10, 0, 10, 1); }), Corners{});

    // Tiled across the 64 x 64 area through the square's edge at x = 25; the
    // axis that is not tiled keeps its one row where it was asked.
    EXPECT_EQ(drawn([&] { s->DrawTiled(0, 0xffffff, 30, 20, 1, 1, true, false, 0, 0, 64, 64, 1); }),
              (Corners{"-15,15 5,35", "5,15 25,35", "25,15 45,35", "45,15 65,35", "65,15 85,35"}));
    // Mirrored, the tile reaches its left edge from its right.
    EXPECT_EQ(
        drawn([&] { s->DrawTiled(0, 0xffffff, 30, 20, -1, 1, true, false, 0, 0, 40, 64, 1); }),
        (Corners{"15,15 -5,35", "35,15 15,35", "55,15 35,35"}));
    const Corners both =
        drawn([&] { s->DrawTiled(0, 0xffffff, 30, 20, 1, 1, true, true, 0, 0, 64, 64, 1); });
    ASSERT_EQ(both.size(), 25u);
    EXPECT_EQ(both.front(), "-15,-5 5,15");
    EXPECT_EQ(both.back(), "65,75 85,95");
    EXPECT_EQ(drawn([&] { s->DrawTiled(0, 0xffffff, 30, 20, 0, 1, true, true, 0, 0, 64, 64, 1); }),
              Corners{});
    // A pitch far below a pixel lays no tiles at all.
    EXPECT_EQ(
        drawn([&] { s->DrawTiled(0, 0xffffff, 30, 20, 1e-9f, 1, true, true, 0, 0, 64, 64, 1); }),
        Corners{});
    Viewport = saved;
}

// The box and a frame's bounds come from the timeline, also for a sprite
// whose page entries hold its bitmaps.
TEST_F(VectorSpriteTest, BoxAndFrameBoundsComeFromTheTimeline) {
    const auto s = LoadSprite(Build([](Block& b) { Shape(b, 7, 0xff0000ff, {Square()}); }, 1,
                                    {{0, 1, 0}}, 0, {-40, 400, 20, 300}, {20, 380, 40, 361}));
    const ZKTPageEntry entry{0, 0, 4, 4, 1, 1, 4, 4, 4, 4, 0};
    s->m_ppTPE = {&entry};
    const auto box = [](const tagZKRECT& r) {
        return std::vector<int32_t>{r.left, r.top, r.right, r.bottom};
    };
    s->m_bbox = {1, 2, 3, 4};
    s->ComputeBounds();
    EXPECT_EQ(box(s->m_bbox), (std::vector<int32_t>{-2, 1, 20, 15}));
    EXPECT_EQ(box(s->GetFrameBounds(0)), (std::vector<int32_t>{1, 2, 19, 18}));
    EXPECT_EQ(box(s->GetFrameBounds(1)), (std::vector<int32_t>{0, 0, 0, 0}));
    // Nor do those entries or textures draw a frame.
    s->m_textures = {3};
    EXPECT_EQ(s->GetFramePageEntry(0), nullptr);
    EXPECT_EQ(s->GetFrameTexture(0), -1);
    s->m_textures.clear();
    s->m_ppTPE.clear();
}

TEST_F(VectorSpriteTest, DrawShapeRefusesMasksPastItsQueue) {
    const auto s = LoadSprite(OneSquare());
    s->DrawShape(-1, 0, 0, 0xffffff, 0, 0, 0, 1, 1, 0, 1);
    for (int i = 0; i < 257; ++i) s->DrawShape(7, 1, 1000, 0xffffff, 0, 0, 0, 1, 1, 0, 1);
    EXPECT_EQ(VectorDraw.shapeMasks.size(), 256u);
    EXPECT_NE(Log().find("draw_shape: more than 256 masks queued"), std::string::npos);
    s->DrawShape(-2, 0, 0, 0xffffff, 0, 0, 0, 1, 1, 0, 1);
    EXPECT_TRUE(VectorDraw.shapeMasks.empty());
}

TEST_F(VectorSpriteTest, VectorSpritesOfTheDataFileAndOfZksFiles) {
    vtwriter::DataFile f;
    vtwriter::SpriteDesc d;
    d.name = "spr_vector";
    d.width = 50;
    d.height = 60;
    d.boxRight = 49;
    d.boxBottom = 59;
    d.xOrigin = 25;
    d.extended = true;
    d.kind = 1;
    d.kindBody = {8, 0, 0, 0, 0, 0, 0, 0};  // format 8, no page entries
    const std::vector<uint8_t> block = OneSquare();
    d.kindBody.insert(d.kindBody.end(), block.begin(), block.end());
    f.sprites.push_back(d);
    ASSERT_TRUE(Load(f.Build())) << LoadGame_Error();
    const CSprite* s = Sprite_Data(0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->m_kind, SPRITE_KIND_VECTOR);
    EXPECT_NE(s->VectorData(), nullptr);
    // Not precise: the record's box and origin stay.
    EXPECT_EQ(s->m_bbox.right, 49);
    EXPECT_EQ(s->m_xorigin, 25);

    ScopedFileAreas areas;
    const std::vector<uint8_t> masked = OneSquare(1);
    // The extension is matched without case.
    std::ofstream(areas.save.File("shape.ZKS"), std::ios::binary)
        .write(reinterpret_cast<const char*>(masked.data()), std::streamsize(masked.size()));
    const int32_t added = Sprite_Add("shape.ZKS", 1, false, false, false, false, 2, 2);
    ASSERT_GE(added, 0);
    const CSprite* z = Sprite_Data(added);
    EXPECT_TRUE(z->m_precise);
    EXPECT_EQ(z->m_bbox.right, 20);
    EXPECT_EQ(z->m_xorigin, 2);
}

// The default output: the batcher and the render-state manager.
class VectorSpritePixelTest : public PixelTest {
protected:
    void TearDown() override {
        VectorDraw = CVectorDraw{};
        PixelTest::TearDown();
    }
    static std::unique_ptr<CSprite> LoadSprite(const std::vector<uint8_t>& block) {
        auto s = std::make_unique<CSprite>();
        std::string error;
        EXPECT_TRUE(s->LoadVectorData(block.data(), block.size(), 0, 0, &error)) << error;
        return s;
    }
};

TEST_F(VectorSpritePixelTest, ASolidSquareIsDrawnWhereItsMatrixPutsIt) {
    const auto s = LoadSprite(OneSquare());
    GR_D3D_Clear(kBlack, 0, 7, 1);
    // 20 px square, origin (10, 5) in pixels, placed at (30, 20): covers 20..40 x 15..35.
    s->DrawVector(0, 0xffffff, 10, 5, 30, 20, 1, 1, 0, 1);
    const std::vector<uint8_t> px = Screen();
    EXPECT_TRUE(Near(px, kSize, 21, 16, kRed));
    EXPECT_TRUE(Near(px, kSize, 38, 33, kRed));
    EXPECT_TRUE(Near(px, kSize, 18, 25, kBlack));
    EXPECT_TRUE(Near(px, kSize, 42, 25, kBlack));
    EXPECT_TRUE(Near(px, kSize, 30, 37, kBlack));
}

TEST_F(VectorSpritePixelTest, AGradientFillRampsAcrossTheShape) {
    const auto s =
        LoadSprite(Build([](Block& b) { GradientShape(b, 3, Square()); }, 1, {{0, 1, 0}}));
    GR_D3D_Clear(kBlack, 0, 7, 1);
    s->DrawVector(0, 0xffffff, 0, 0, 8, 8, 1, 1, 0, 1);
    const std::vector<uint8_t> px = Screen();
    // Red of row 18 from x = 9 to 26: rising from near black to near white.
    const auto red = [&](int x) { return int(px[size_t(18 * kSize + x) * 4]); };
    EXPECT_LT(red(9), 40);
    EXPECT_NEAR(red(18), 128, 20);
    EXPECT_GT(red(26), 215);
    for (int x = 9; x < 27; ++x) EXPECT_LE(red(x), red(x + 1)) << x;
    EXPECT_EQ(red(30), 0);  // outside the square
}

TEST_F(VectorSpritePixelTest, AMaskClipsTheObjectsAboveItThroughTheStencil) {
    // Shape 1 is the 20 px square, shape 2 a green 40 px one; the square
    // masks depth 2 and is not itself seen.
    SubshapeSpec big = Square();
    for (auto& [x, y] : big.points) x *= 2, y *= 2;
    const auto s = LoadSprite(Build(
        [&](Block& b) {
            Shape(b, 1, 0xffffffff, {Square()});
            Shape(b, 2, kGreen, {big});
        },
        2, {{0, 1, 2}, {1, 2, 0}}));
    GR_D3D_Clear(kBlack, 0, 7, 1);
    s->DrawVector(0, 0xffffff, 0, 0, 8, 8, 1, 1, 0, 1);
    const std::vector<uint8_t> px = Screen();
    EXPECT_TRUE(Near(px, kSize, 10, 10, kGreen));
    EXPECT_TRUE(Near(px, kSize, 26, 26, kGreen));
    EXPECT_TRUE(Near(px, kSize, 32, 32, kBlack));
    EXPECT_TRUE(Near(px, kSize, 40, 12, kBlack));
    // Colour writes and the stencil test come back: a white quad drawn next is seen.
    ASSERT_TRUE(GR_Texture_Draw_Stretched_Simple(GraphicsDevice.whiteTexture, 0xffffff, 0, 0, kSize,
                                                 kSize, 1));
    EXPECT_TRUE(Near(Screen(), kSize, 40, 40, 0xFFFFFFFF));
    EXPECT_TRUE(Near(Screen(), kSize, 10, 10, 0xFFFFFFFF));
}

}  // namespace
