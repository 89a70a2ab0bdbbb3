// The 2D primitive built-ins: the vertices the batcher receives for each
// shape (corners, outlines, circle steps, health-bar colours), the user
// primitive's kinds, limit and textures, and what arguments that are not
// finite draw (nothing).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/builtins/graphic/graphic_builtins.h"
#include "engine/data/path.h"
#include "engine/data/sprite.h"
#include "engine/data/sprite_table.h"
#include "engine/graphics/batch.h"
#include "engine/graphics/device.h"
#include "engine/graphics/draw_colour.h"
#include "engine/graphics/gl_texture.h"
#include "engine/graphics/primitives.h"
#include "engine/graphics/texture_table.h"
#include "tests/common/batch_capture.h"
#include "tests/common/builtin_call.h"
#include "tests/common/graphics_fixture.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Runs a built-in by name and looks at the vertices it handed to the batcher, so no pixels are
// needed. The fixed starting point is the default circle table of 24 steps and an opaque green
// draw colour, the word 0xFF00FF00.
class PrimitiveBuiltins : public NullDeviceTest {
protected:
    void SetUp() override {
        NullDeviceTest::SetUp();
        FreeBuiltinFunctions();
        InitGraphicFunctions();
        GR_Init_Circle_Table();
        DrawColour = CDrawColour();
        CallBuiltin("draw_set_colour", {N(0x00FF00)});
    }
    void TearDown() override {
        DrawColour = CDrawColour();
        // Some tests change the circle precision, and the expected vertex numbers of others rest
        // on 24 steps, so the table is rebuilt on the way out as well.
        GR_Init_Circle_Table();
        FreeBuiltinFunctions();
        NullDeviceTest::TearDown();
    }
    // Returns what reached the batcher since the last Take, not only what this call drew. For a
    // user primitive the begin and vertex calls therefore go through CallBuiltin, and only
    // draw_primitive_end goes through here.
    std::vector<CapturedDraw> Draw(const char* name, std::vector<RValue> args) {
        CallBuiltin(name, std::move(args));
        return capture.Take();
    }
    // A sprite of one 8 x 4 frame at (16, 8) of a 64 x 32 page.
    int32_t PageSprite() {
        page = GR_Texture_Create(64, 32, false, 0, 4);
        entry = ZKTPageEntry{16, 8, 8, 4, 0, 0, 8, 4, 8, 4, static_cast<int16_t>(page)};
        const int32_t index = Sprite_AddNew();
        CSprite* s = Sprite_Data(index);
        s->m_numb = 1;
        s->m_width = 8;
        s->m_height = 4;
        // The sprite keeps a pointer to the fixture's entry, not a copy, so entry has to outlive
        // the sprite's use. A second PageSprite in the same test would overwrite the first one's
        // frame.
        s->m_ppTPE = {&entry};
        return index;
    }

    BatchCapture capture;
    int32_t page = -1;
    ZKTPageEntry entry{};
};

struct XY {
    float x, y;
};

void ExpectPoints(const CapturedDraw& d, const std::vector<XY>& want) {
    // ASSERT_EQ leaves only this helper, not the calling test. It stops the loop from reading past
    // the end of a draw with fewer vertices than wanted.
    ASSERT_EQ(d.vertices.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_FLOAT_EQ(d.vertices[i].x, want[i].x) << "vertex " << i;
        EXPECT_FLOAT_EQ(d.vertices[i].y, want[i].y) << "vertex " << i;
    }
}

TEST_F(PrimitiveBuiltins, AFilledRectangleSortsItsCornersAndTakesItsEdges) {
    // The corners come in reversed, (10, 10) before (5, 5). They are sorted to 5 and 10, then the
    // right and bottom edges move out by one to 11 so that pixel row and column 10 are covered.
    // Two triangles share the diagonal from (5, 5) to (11, 11).
    const auto d = Draw("draw_rectangle", {N(10), N(10), N(5), N(5), N(0)});
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].kind, kPrimTriangleList);
    EXPECT_EQ(d[0].stride, 24);
    ExpectPoints(d[0], {{5, 5}, {11, 5}, {11, 11}, {11, 11}, {5, 11}, {5, 5}});
    EXPECT_EQ(d[0].vertices[0].colour, 0xFF00FF00u);
}

TEST_F(PrimitiveBuiltins, AnOutlineIsAStripAndFourPointsTheColouredOneOnlyTheStrip) {
    auto d = Draw("draw_rectangle", {N(5), N(5), N(20), N(15), N(1)});
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].kind, kPrimLineStrip);
    // Whole coordinates move by 0.01 off the pixel grid. The strip repeats its first corner to
    // close, while the point list that follows has each corner once.
    ExpectPoints(
        d[0], {{5.01f, 5.01f}, {20.01f, 5.01f}, {20.01f, 15.01f}, {5.01f, 15.01f}, {5.01f, 5.01f}});
    EXPECT_EQ(d[1].kind, kPrimPointList);
    EXPECT_EQ(d[1].stride, 24);
    ExpectPoints(d[1], {{5.01f, 5.01f}, {20.01f, 5.01f}, {20.01f, 15.01f}, {5.01f, 15.01f}});

    // Colours 1 to 4 serve as labels for the corners, clockwise from the top left. Vertex 2 is the
    // bottom right and must carry 3; vertex 4 closes the strip and must carry 1 again.
    d = Draw("draw_rectangle_colour", {N(5), N(5), N(20), N(15), N(1), N(2), N(3), N(4), N(1)});
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].kind, kPrimLineStrip);
    ASSERT_EQ(d[0].vertices.size(), 5u);
    // Edges already off the whole pixel take no second offset.
    EXPECT_FLOAT_EQ(d[0].vertices[2].x, 20.01f);
    EXPECT_EQ(d[0].vertices[2].colour, 0xFF000003u);
    EXPECT_EQ(d[0].vertices[4].colour, 0xFF000001u);
}

// The plain triangle's outline flag is true above 0; the coloured one's
// above 0.5.
TEST_F(PrimitiveBuiltins, OutlineThreeTenthsOutlinesATriangleAndFillsAColouredOne) {
    auto d = Draw("draw_triangle", {N(0), N(0), N(10), N(0), N(0), N(10), N(0.3)});
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].kind, kPrimLineStrip);
    // Three corners and the first one again, which closes the strip; the filled form below needs
    // only the three.
    EXPECT_EQ(d[0].vertices.size(), 4u);
    d = Draw("draw_triangle_colour",
             {N(0), N(0), N(10), N(0), N(0), N(10), N(1), N(2), N(3), N(0.3)});
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].kind, kPrimTriangleList);
    EXPECT_EQ(d[0].vertices.size(), 3u);
}

TEST_F(PrimitiveBuiltins, CirclePrecisionGivesTheStepCounts) {
    struct Row {
        int precision, steps;
    };
    // The precision is cut down to a multiple of 4 and kept within 4..64: 30 gives 28, 1000 gives
    // 64, and 3, which would round down to 0, gives 4.
    for (const Row r : {Row{3, 4}, Row{30, 28}, Row{1000, 64}}) {
        SCOPED_TRACE(r.precision);
        CallBuiltin("draw_set_circle_precision", {N(r.precision)});
        auto d = Draw("draw_circle", {N(32), N(32), N(10), N(0)});
        ASSERT_EQ(d.size(), 1u);
        EXPECT_EQ(d[0].kind, kPrimTriangleList);
        // A filled circle spends a whole triangle on each step, so 28 steps make 84 vertices. The
        // outline has one point a step and one more to close, 29.
        EXPECT_EQ(d[0].vertices.size(), static_cast<size_t>(3 * r.steps));
        d = Draw("draw_circle", {N(32), N(32), N(10), N(1)});
        ASSERT_EQ(d.size(), 1u);
        EXPECT_EQ(d[0].kind, kPrimLineStrip);
        EXPECT_EQ(d[0].vertices.size(), static_cast<size_t>(r.steps + 1));
    }
}

TEST_F(PrimitiveBuiltins, ANarrowRoundRectangleLimitsItsRadiusToTheBox) {
    const auto d = Draw("draw_roundrect", {N(10), N(10), N(16), N(40), N(0)});
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].kind, kPrimTriangleFan);
    // The fan is a centre, four corners of 24 / 4 + 1 = 7 points, and the first rim point again: 1
    // + 28 + 1 = 30.
    ASSERT_EQ(d[0].vertices.size(), 24u + 6u);
    // The starting values lie far outside the shape, so the first vertex replaces both.
    float left = 1e9f, right = -1e9f;
    for (const CapturedVertex& v : d[0].vertices) {
        left = std::min(left, v.x);
        right = std::max(right, v.x);
    }
    // The right edge 16 is whole, so it moves out by 0.01; the arcs meet.
    EXPECT_NEAR(left, 10, 1e-4);
    EXPECT_NEAR(right, 16.01f, 1e-4);
}

// The _ext forms are registered with two arguments fewer than they read:
// called with the registered count, the radii read as 0 (square corners)
// and the outline as off, and nothing past the arguments is read.
TEST_F(PrimitiveBuiltins, ExtRoundRectanglesCalledWithTheirRegisteredCountReadNoFurther) {
    auto d = Draw("draw_roundrect_ext", {N(10), N(10), N(30), N(20), N(4)});
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].kind, kPrimTriangleFan);
    // With radius 0 the points of a corner's arc fall together on the corner itself, so the first
    // rim vertex is the bottom right of the box. A radius of 4 would have put it higher, at the
    // start of the arc.
    EXPECT_FLOAT_EQ(d[0].vertices[1].x, 30.01f);
    EXPECT_FLOAT_EQ(d[0].vertices[1].y, 20.01f);
    d = Draw("draw_roundrect_colour_ext", {N(10), N(10), N(30), N(20), N(4), N(4), N(255)});
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].kind, kPrimTriangleFan);
    // With all seven arguments of the plain one, the radii and outline count.
    d = Draw("draw_roundrect_ext", {N(10), N(10), N(30), N(20), N(4), N(4), N(0.3)});
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].kind, kPrimLineStrip);
}

// Colours of the filled bar: the middle colour at 50, the maximum above 100;
// below 0 only the back and its border.
TEST_F(PrimitiveBuiltins, HealthBarColoursFollowTheAmount) {
    constexpr uint32_t kBack = 0x404040, kMin = 0x0000FF, kMax = 0x00FF00;
    struct Row {
        double amount;
        size_t draws;
        uint32_t bar;
    };
    // Back and bar are each a fill followed by a border, four draws in all; at -5 the bar's pair
    // is missing. The colour at 50 is halfway between kMin and kMax: 127.5 in red and in green,
    // each going to 0x80, which makes 0x008080.
    for (const Row r : {Row{150, 4, kMax}, Row{50, 4, 0x008080}, Row{-5, 2, 0}}) {
        SCOPED_TRACE(r.amount);
        const auto d = Draw("draw_healthbar", {N(0), N(0), N(20), N(4), N(r.amount), N(kBack),
                                               N(kMin), N(kMax), N(0), N(1), N(1)});
        ASSERT_EQ(d.size(), r.draws);
        EXPECT_EQ(d[0].kind, kPrimTriangleFan);
        EXPECT_EQ(d[0].vertices[0].colour, 0xFF000000u | kBack);
        EXPECT_EQ(d[1].kind, kPrimLineStrip);
        EXPECT_EQ(d[1].vertices[0].colour, 0xFF000000u);
        // Without a bar there is no third draw, so the checks below would index past the end.
        if (r.draws < 4) continue;
        EXPECT_EQ(d[2].vertices[0].colour, 0xFF000000u | r.bar);
        // The amount is limited to 100 for the width too: 150 ends at the box's right edge, 20 +
        // 1.01 = 21.01, and 50 ends at 10 + 1.01 = 11.01.
        EXPECT_FLOAT_EQ(d[2].vertices[1].x, r.amount >= 100 ? 21.01f : 11.01f);
    }
}

TEST_F(PrimitiveBuiltins, UserPrimitivesDrawWholePrimitivesOfKnownKindsOnly) {
    struct Row {
        int kind, vertices;
        size_t drawn;
    };
    // Four vertices of a triangle list all reach the batcher, but two are too few for one triangle
    // and give nothing, as does a line strip of one point. Kinds 9 and 0 are not known and draw
    // nothing however many vertices follow. Of 1005 points only the first kMaxVertices are kept.
    for (const Row r :
         {Row{kPrimTriangleList, 4, 4}, Row{kPrimTriangleList, 2, 0}, Row{kPrimLineStrip, 1, 0},
          Row{9, 6, 0}, Row{0, 6, 0}, Row{kPrimPointList, 1005, CUserPrimitive::kMaxVertices}}) {
        SCOPED_TRACE(r.kind);
        CallBuiltin("draw_primitive_begin", {N(r.kind)});
        for (int i = 0; i < r.vertices; ++i) CallBuiltin("draw_vertex", {N(i % 60), N(i / 60)});
        const auto d = Draw("draw_primitive_end", {});
        size_t drawn = 0;
        // Summed over the draws, so that a primitive giving no draw at all counts as 0 and one
        // split over several would still count in full.
        for (const CapturedDraw& c : d) drawn += c.vertices.size();
        EXPECT_EQ(drawn, r.drawn);
    }
}

TEST_F(PrimitiveBuiltins, CoordinatesThatAreNotFiniteDrawNothing) {
    EXPECT_TRUE(Draw("draw_rectangle", {N(kNaN), N(0), N(5), N(5), N(0)}).empty());
    // Sorting the corners must not turn the NaN into the other corner.
    EXPECT_TRUE(Draw("draw_rectangle", {N(0), N(0), N(kNaN), N(5), N(1)}).empty());
    EXPECT_TRUE(Draw("draw_roundrect", {N(0), N(0), N(5), N(kNaN), N(0)}).empty());
    EXPECT_TRUE(Draw("draw_circle", {N(10), N(10), N(kInf), N(0)}).empty());
    EXPECT_TRUE(Draw("draw_line_width", {N(0), N(0), N(kInf), N(5), N(2)}).empty());
    // Here the box is finite and only the amount is NaN, which must stop the back as well as the
    // bar. Back and border are switched off, so the bar alone is at stake.
    EXPECT_TRUE(Draw("draw_healthbar",
                     {N(0), N(0), N(20), N(4), N(kNaN), N(0), N(0), N(0), N(0), N(0), N(0)})
                    .empty());
    CallBuiltin("draw_primitive_begin", {N(kPrimLineList)});
    CallBuiltin("draw_vertex", {N(0), N(0)});
    // One bad end is enough to lose the line: the finite vertex before it must not reach the
    // batcher alone.
    CallBuiltin("draw_vertex", {N(kNaN), N(0)});
    EXPECT_TRUE(Draw("draw_primitive_end", {}).empty());
    // Finite shapes still draw.
    EXPECT_EQ(Draw("draw_point", {N(1), N(1)}).size(), 1u);
}

TEST_F(PrimitiveBuiltins, APageEntryTextureMapsZeroToOneOntoItsRegion) {
    const int32_t sprite = PageSprite();
    const RValue texture = CallBuiltin("sprite_get_texture", {N(sprite), N(0)});
    // The texture is a pointer value, not a number, and has to be handed on unchanged to
    // draw_primitive_begin_texture.
    EXPECT_EQ(texture.Kind(), VALUE_PTR);
    CallBuiltin("draw_primitive_begin_texture", {N(kPrimLineList), texture});
    EXPECT_FALSE(Error_Occurred());
    CallBuiltin("draw_vertex_texture", {N(0), N(0), N(0), N(0)});
    CallBuiltin("draw_vertex_texture", {N(8), N(4), N(1), N(1)});
    const auto d = Draw("draw_primitive_end", {});
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].texture, GR_Texture_Get(page));
    // The frame covers x 16 to 24 of 64 and y 8 to 12 of 32, so the user's 0 becomes 0.25 and the
    // user's 1 becomes 0.375 on both axes. The draw itself is bound to the whole page's texture.
    EXPECT_FLOAT_EQ(d[0].vertices[0].u, 16.0f / 64);
    EXPECT_FLOAT_EQ(d[0].vertices[0].v, 8.0f / 32);
    EXPECT_FLOAT_EQ(d[0].vertices[1].u, 24.0f / 64);
    EXPECT_FLOAT_EQ(d[0].vertices[1].v, 12.0f / 32);
}

// A made-up number or the value of a sprite deleted since is refused with
// the fatal error, and the primitive is drawn untextured.
TEST_F(PrimitiveBuiltins, AStaleOrMadeUpTextureIsIllegalAndDrawsUntextured) {
    const int32_t sprite = PageSprite();
    const RValue texture = CallBuiltin("sprite_get_texture", {N(sprite), N(0)});
    // The value is fetched while the sprite exists and used after the delete, so it still looks
    // like a real texture pointer although no sprite has that entry now.
    ASSERT_TRUE(Sprite_Delete(sprite));
    for (const RValue& bad : {texture, N(123456789), N(-7)}) {
        CallBuiltin("draw_primitive_begin_texture", {N(kPrimLineList), bad});
        EXPECT_TRUE(Raised("Illegal texture supplied."));
        CallBuiltin("draw_vertex_texture", {N(0), N(0), N(0.5), N(0.5)});
        CallBuiltin("draw_vertex_texture", {N(8), N(4), N(1), N(1)});
        const auto d = Draw("draw_primitive_end", {});
        ASSERT_EQ(d.size(), 1u);
        // Untextured means the device's white texture, which leaves the vertex colours as they
        // are. With no page entry to map into, u stays 0.5.
        EXPECT_EQ(d[0].texture, GR_Texture_Get(GraphicsDevice.whiteTexture));
        EXPECT_FLOAT_EQ(d[0].vertices[0].u, 0.5f);
    }
}

TEST_F(PrimitiveBuiltins, AMissingPathIsReportedAndDrawsNothing) {
    EXPECT_TRUE(Draw("draw_path", {N(3), N(0), N(0), N(0)}).empty());
    EXPECT_TRUE(Raised("Trying to drawn non-existing path."));
}

// Where each shape puts its vertices and which colour each takes, at draw
// alpha 0.5 (the plain forms in the draw colour 0x00FF00, the _colour forms
// in their own colours, all with alpha 0x7F): points, lines, triangles,
// arrows and buttons 0.01 off the pixel grid, circles and rounded
// rectangles from the circle table (24 steps).
TEST_F(PrimitiveBuiltins, ShapesPlaceTheirVerticesAndColours) {
    // The byte is cut from 127.5 to 0x7F, the top byte of the colour constants below.
    CallBuiltin("draw_set_alpha", {N(0.5)});
    const int32_t path = Path_Add();
    Path_Data(path)->AddPoint(0, 0, 100);
    Path_Data(path)->AddPoint(40, 0, 100);
    // Left open, the path is 40 long. Closing it would add the way back and make it 80, which
    // would move the points the draw_path rows expect.
    Path_Data(path)->SetClosed(false);
    constexpr uint32_t kDraw = 0x7F00FF00, kRed = 0x7F0000FF, kBlue = 0x7FFF0000;
    constexpr uint32_t kWhite = 0x7FFFFFFF, kGrey = 0x7F808080;
    // The second rim point of a circle of radius 10 in 24 steps, 15 degrees on from the first:
    // about 9.66 across and 2.59 down from the centre.
    const float c15 = 10 * std::cos(2 * 3.14159265f / 24),
                s15 = 10 * std::sin(2 * 3.14159265f / 24);
    // One chosen vertex of one draw. A row lists those that fix the shape, such as first, quarter
    // and last, and leaves the others unchecked.
    struct Want {
        size_t draw, vertex;
        int32_t kind, stride;
        float x, y;
        uint32_t colour;
    };
    struct Row {
        const char* name;
        std::vector<RValue> args;
        size_t draws;
        std::vector<Want> want;
    };
    const double red = 0x0000FF, blue = 0xFF0000;
    // A line of width 4 along x spreads by 2 to both sides, y = 2.01 and -1.99 after the 0.01
    // offset. An arrow head of 6 starts at 20 - 6 = 14 and is a third of its length wide to each
    // side, 2; on a shaft of 3 it shrinks to length 3 and half-width 1. Vertex 71 is the last of
    // the circle's 24 * 3 and comes back to angle 0. The path's ten points are 4 apart, so the
    // last is at 36, short of the end at 40.
    const Row rows[] = {
        {"draw_point", {N(3), N(4)}, 1, {{0, 0, kPrimPointList, 16, 3.01f, 4.01f, kDraw}}},
        {"draw_line",
         {N(1), N(2), N(5), N(6)},
         1,
         {{0, 0, kPrimLineList, 16, 1.01f, 2.01f, kDraw},
          {0, 1, kPrimLineList, 16, 5.01f, 6.01f, kDraw}}},
        {"draw_line_colour",
         {N(1), N(2), N(5), N(6), N(red), N(blue)},
         1,
         {{0, 0, kPrimLineList, 16, 1.01f, 2.01f, kRed},
          {0, 1, kPrimLineList, 16, 5.01f, 6.01f, kBlue}}},
        {"draw_line_width",
         {N(0), N(0), N(10), N(0), N(4)},
         1,
         {{0, 0, kPrimTriangleFan, 16, 0.01f, 2.01f, kDraw},
          {0, 1, kPrimTriangleFan, 16, 10.01f, 2.01f, kDraw},
          {0, 2, kPrimTriangleFan, 16, 10.01f, -1.99f, kDraw},
          {0, 3, kPrimTriangleFan, 16, 0.01f, -1.99f, kDraw}}},
        // Across the direction of the line: a vertical one widens along x.
        {"draw_line_width",
         {N(0), N(0), N(0), N(10), N(4)},
         1,
         {{0, 0, kPrimTriangleFan, 16, -1.99f, 0.01f, kDraw},
          {0, 1, kPrimTriangleFan, 16, -1.99f, 10.01f, kDraw},
          {0, 2, kPrimTriangleFan, 16, 2.01f, 10.01f, kDraw},
          {0, 3, kPrimTriangleFan, 16, 2.01f, 0.01f, kDraw}}},
        {"draw_line_width_colour",
         {N(0), N(0), N(10), N(0), N(4), N(red), N(blue)},
         1,
         {{0, 0, kPrimTriangleFan, 16, 0.01f, 2.01f, kRed},
          {0, 1, kPrimTriangleFan, 16, 10.01f, 2.01f, kBlue},
          {0, 2, kPrimTriangleFan, 16, 10.01f, -1.99f, kBlue},
          {0, 3, kPrimTriangleFan, 16, 0.01f, -1.99f, kRed}}},
        {"draw_triangle",
         {N(0), N(0), N(10), N(0), N(0), N(10), N(0)},
         1,
         {{0, 0, kPrimTriangleList, 24, 0.01f, 0.01f, kDraw},
          {0, 1, kPrimTriangleList, 24, 10.01f, 0.01f, kDraw},
          {0, 2, kPrimTriangleList, 24, 0.01f, 10.01f, kDraw}}},
        {"draw_triangle_colour",
         {N(0), N(0), N(10), N(0), N(0), N(10), N(red), N(blue), N(0xFFFFFF), N(1)},
         1,
         {{0, 0, kPrimLineStrip, 24, 0.01f, 0.01f, kRed},
          {0, 1, kPrimLineStrip, 24, 10.01f, 0.01f, kBlue},
          {0, 2, kPrimLineStrip, 24, 0.01f, 10.01f, kWhite},
          {0, 3, kPrimLineStrip, 24, 0.01f, 0.01f, kRed}}},
        {"draw_circle_colour",
         {N(20), N(20), N(10), N(red), N(blue), N(0)},
         1,
         {{0, 0, kPrimTriangleList, 16, 20, 20, kRed},
          {0, 1, kPrimTriangleList, 16, 30, 20, kBlue},
          {0, 2, kPrimTriangleList, 16, 20 + c15, 20 + s15, kBlue},
          {0, 71, kPrimTriangleList, 16, 30, 20, kBlue}}},
        {"draw_ellipse",
         {N(0), N(0), N(20), N(10), N(1)},
         1,
         {{0, 0, kPrimLineStrip, 16, 20, 5, kDraw},
          {0, 6, kPrimLineStrip, 16, 10, 10, kDraw},
          {0, 24, kPrimLineStrip, 16, 20, 5, kDraw}}},
        // Edges 40 and 20 are whole: 40.01 and 20.01; corners of radius 5.
        {"draw_roundrect_colour",
         {N(0), N(0), N(40), N(20), N(red), N(blue), N(0)},
         1,
         {{0, 0, kPrimTriangleFan, 24, 20.005f, 10.005f, kRed},
          {0, 1, kPrimTriangleFan, 24, 40.01f, 15.01f, kBlue},
          {0, 7, kPrimTriangleFan, 24, 35.01f, 20.01f, kBlue},
          {0, 29, kPrimTriangleFan, 24, 40.01f, 15.01f, kBlue}}},
        {"draw_roundrect",
         {N(0), N(0), N(40), N(20), N(1)},
         1,
         {{0, 0, kPrimLineStrip, 24, 40.01f, 15.01f, kDraw},
          {0, 1, kPrimLineStrip, 24, 40.01f, 15.01f, kDraw},
          {0, 14, kPrimLineStrip, 24, 0, 15.01f, kDraw}}},
        // Radii beyond the 8.01 x 8.01 box are cut to it: corners of radius
        // 4.005 meet at the middle of each side.
        {"draw_roundrect_ext",
         {N(0), N(0), N(8), N(8), N(20), N(20), N(0)},
         1,
         {{0, 0, kPrimTriangleFan, 24, 4.005f, 4.005f, kDraw},
          {0, 1, kPrimTriangleFan, 24, 8.01f, 4.005f, kDraw},
          {0, 7, kPrimTriangleFan, 24, 4.005f, 8.01f, kDraw}}},
        {"draw_rectangle_colour",
         {N(0), N(0), N(10), N(10), N(red), N(blue), N(0xFFFFFF), N(0), N(0)},
         1,
         {{0, 0, kPrimTriangleFan, 24, 0, 0, kRed},
          {0, 1, kPrimTriangleFan, 24, 11.01f, 0, kBlue},
          {0, 2, kPrimTriangleFan, 24, 11.01f, 11.01f, kWhite},
          {0, 3, kPrimTriangleFan, 24, 0, 11.01f, 0x7F000000},
          {0, 4, kPrimTriangleFan, 24, 0, 0, kRed}}},
        {"draw_arrow",
         {N(0), N(0), N(20), N(0), N(6)},
         2,
         {{0, 0, kPrimLineList, 16, 0.01f, 0.01f, kDraw},
          {0, 1, kPrimLineList, 16, 20.01f, 0.01f, kDraw},
          {1, 0, kPrimTriangleList, 24, 14.01f, 2.01f, kDraw},
          {1, 1, kPrimTriangleList, 24, 20.01f, 0.01f, kDraw},
          {1, 2, kPrimTriangleList, 24, 14.01f, -1.99f, kDraw}}},
        // The head is as long as the shaft at most.
        {"draw_arrow",
         {N(0), N(0), N(3), N(0), N(6)},
         2,
         {{1, 0, kPrimTriangleList, 24, 0.01f, 1.01f, kDraw}}},
        {"draw_button",
         {N(0), N(0), N(20), N(10), N(1)},
         1,
         {{0, 0, kPrimTriangleList, 24, 0.01f, 0.01f, kWhite},
          {0, 2, kPrimTriangleList, 24, 0.01f, 10.01f, kWhite},
          {0, 3, kPrimTriangleList, 24, 0.01f, 10.01f, kGrey},
          {0, 5, kPrimTriangleList, 24, 20.01f, 10.01f, kGrey},
          {0, 6, kPrimTriangleList, 24, 2, 2, kDraw},
          {0, 8, kPrimTriangleList, 24, 19, 9, kDraw}}},
        {"draw_button",
         {N(0), N(0), N(20), N(10), N(0)},
         1,
         {{0, 0, kPrimTriangleList, 24, 0.01f, 0.01f, kGrey},
          {0, 3, kPrimTriangleList, 24, 0.01f, 10.01f, kWhite}}},
        // 40 long: ten points a quarter of the length apart, its start at
        // (100, 50); absolute, where the path lies.
        {"draw_path",
         {N(path), N(100), N(50), N(0)},
         1,
         {{0, 0, kPrimLineStrip, 16, 100, 50, kDraw},
          {0, 1, kPrimLineStrip, 16, 104, 50, kDraw},
          {0, 9, kPrimLineStrip, 16, 136, 50, kDraw}}},
        {"draw_path",
         {N(path), N(100), N(50), N(1)},
         1,
         {{0, 0, kPrimLineStrip, 16, 0, 0, kDraw}, {0, 9, kPrimLineStrip, 16, 36, 0, kDraw}}},
    };
    for (const Row& r : rows) {
        // Two draw_button rows and two draw_path rows share a name and differ only in their last
        // argument, so it goes into the trace.
        SCOPED_TRACE(testing::Message() << r.name << " " << ResultText(r.args.back()));
        const auto d = Draw(r.name, r.args);
        ASSERT_EQ(d.size(), r.draws);
        for (const Want& w : r.want) {
            SCOPED_TRACE(testing::Message() << "draw " << w.draw << " vertex " << w.vertex);
            const CapturedDraw& c = d[w.draw];
            EXPECT_EQ(c.kind, w.kind);
            EXPECT_EQ(c.stride, w.stride);
            // Ends the test when a draw is too short, before the checks below index into it.
            ASSERT_LT(w.vertex, c.vertices.size());
            // The tolerance absorbs float rounding in the circle points but is ten times finer
            // than the 0.01 offset, so a shape that loses its offset still fails.
            EXPECT_NEAR(c.vertices[w.vertex].x, w.x, 1e-3);
            EXPECT_NEAR(c.vertices[w.vertex].y, w.y, 1e-3);
            EXPECT_EQ(c.vertices[w.vertex].colour, w.colour);
        }
    }
    // Both path rows drew ten points.
    EXPECT_EQ(Draw("draw_path", {N(path), N(0), N(0), N(0)})[0].vertices.size(), 10u);
}

// A user vertex takes its own colour with its alpha clamped to 0..1, or the
// draw colour and alpha; u and v are kept as given without a page entry.
TEST_F(PrimitiveBuiltins, UserVerticesTakeTheirColoursAndAlphas) {
    CallBuiltin("draw_set_alpha", {N(0.5)});
    CallBuiltin("draw_primitive_begin", {N(kPrimPointList)});
    // All six vertices go into one primitive, so each call must store its own colour rather than
    // set one for the whole draw.
    CallBuiltin("draw_vertex_colour", {N(1), N(2), N(0x0000FF), N(1.5)});
    CallBuiltin("draw_vertex_colour", {N(1), N(2), N(0x0000FF), N(-1)});
    CallBuiltin("draw_vertex_color", {N(1), N(2), N(0x0000FF), N(0.5)});
    CallBuiltin("draw_vertex", {N(3), N(4)});
    CallBuiltin("draw_vertex_texture", {N(5), N(6), N(0.25), N(0.75)});
    CallBuiltin("draw_vertex_texture_colour", {N(7), N(8), N(0.5), N(1), N(0xFF0000), N(0.25)});
    const auto d = Draw("draw_primitive_end", {});
    ASSERT_EQ(d.size(), 1u);
    ASSERT_EQ(d[0].vertices.size(), 6u);
    // Alpha 1.5 is clamped to 0xFF and -1 to 0; 0.5 is cut to 0x7F and 0.25, which is 63.75, to
    // 0x3F. The fourth and fifth vertices name no colour and take the draw colour at the draw
    // alpha.
    const uint32_t colours[] = {0xFF0000FF, 0x000000FF, 0x7F0000FF,
                                0x7F00FF00, 0x7F00FF00, 0x3FFF0000};
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(d[0].vertices[i].colour, colours[i]) << i;
    EXPECT_FLOAT_EQ(d[0].vertices[3].x, 3);
    EXPECT_FLOAT_EQ(d[0].vertices[3].y, 4);
    EXPECT_FLOAT_EQ(d[0].vertices[4].u, 0.25f);
    EXPECT_FLOAT_EQ(d[0].vertices[4].v, 0.75f);
    EXPECT_FLOAT_EQ(d[0].vertices[5].u, 0.5f);
    EXPECT_FLOAT_EQ(d[0].vertices[5].v, 1);
}

// At 50 the bar keeps half the box: direction 0 (and any unknown one) its
// left edge, 1 its right, 2 its top, 3 its bottom. No back, no border: the
// bar's filled box alone, its corners (left, top) and (right, bottom).
TEST_F(PrimitiveBuiltins, HealthBarsShrinkTowardTheirDirection) {
    struct Row {
        int direction;
        float left, top, right, bottom;
    };
    // The box is 0..20 by 0..10, and the far edges lie 1.01 further out. Half of it leaves 10 +
    // 1.01 = 11.01 as the right edge for direction 0, 10 as the left edge for 1, 5 + 1.01 = 6.01
    // as the bottom for 2 and 5 as the top for 3. Direction 7 gives the same box as 0.
    for (const Row r :
         {Row{0, 0, 0, 11.01f, 11.01f}, Row{7, 0, 0, 11.01f, 11.01f}, Row{1, 10, 0, 21.01f, 11.01f},
          Row{2, 0, 0, 21.01f, 6.01f}, Row{3, 0, 5, 21.01f, 11.01f}}) {
        SCOPED_TRACE(r.direction);
        const auto d = Draw("draw_healthbar", {N(0), N(0), N(20), N(10), N(50), N(0), N(0xFF),
                                               N(0xFF), N(r.direction), N(0), N(0)});
        ASSERT_EQ(d.size(), 1u);
        // Four corners and the first again. Vertices 0 and 2 are opposite corners, so these two
        // are enough to fix the box.
        ASSERT_EQ(d[0].vertices.size(), 5u);
        EXPECT_NEAR(d[0].vertices[0].x, r.left, 1e-3);
        EXPECT_NEAR(d[0].vertices[0].y, r.top, 1e-3);
        EXPECT_NEAR(d[0].vertices[2].x, r.right, 1e-3);
        EXPECT_NEAR(d[0].vertices[2].y, r.bottom, 1e-3);
    }
}

}  // namespace
