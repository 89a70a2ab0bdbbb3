// The 2D primitive built-ins: the vertices the batcher receives for each
// shape (corners, outlines, circle steps, health-bar colours), the user
// primitive's kinds, limit and textures, and what arguments that are not
// finite draw (nothing).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/builtins/graphic/graphic_builtins.h"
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
        GR_Init_Circle_Table();
        FreeBuiltinFunctions();
        NullDeviceTest::TearDown();
    }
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
    ASSERT_EQ(d.vertices.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_FLOAT_EQ(d.vertices[i].x, want[i].x) << "vertex " << i;
        EXPECT_FLOAT_EQ(d.vertices[i].y, want[i].y) << "vertex " << i;
    }
}

TEST_F(PrimitiveBuiltins, AFilledRectangleSortsItsCornersAndTakesItsEdges) {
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
    ExpectPoints(
        d[0], {{5.01f, 5.01f}, {20.01f, 5.01f}, {20.01f, 15.01f}, {5.01f, 15.01f}, {5.01f, 5.01f}});
    EXPECT_EQ(d[1].kind, kPrimPointList);
    EXPECT_EQ(d[1].stride, 24);
    ExpectPoints(d[1], {{5.01f, 5.01f}, {20.01f, 5.01f}, {20.01f, 15.01f}, {5.01f, 15.01f}});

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
    for (const Row r : {Row{3, 4}, Row{30, 28}, Row{1000, 64}}) {
        SCOPED_TRACE(r.precision);
        CallBuiltin("draw_set_circle_precision", {N(r.precision)});
        auto d = Draw("draw_circle", {N(32), N(32), N(10), N(0)});
        ASSERT_EQ(d.size(), 1u);
        EXPECT_EQ(d[0].kind, kPrimTriangleList);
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
    ASSERT_EQ(d[0].vertices.size(), 24u + 6u);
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
    for (const Row r : {Row{150, 4, kMax}, Row{50, 4, 0x008080}, Row{-5, 2, 0}}) {
        SCOPED_TRACE(r.amount);
        const auto d = Draw("draw_healthbar", {N(0), N(0), N(20), N(4), N(r.amount), N(kBack),
                                               N(kMin), N(kMax), N(0), N(1), N(1)});
        ASSERT_EQ(d.size(), r.draws);
        EXPECT_EQ(d[0].kind, kPrimTriangleFan);
        EXPECT_EQ(d[0].vertices[0].colour, 0xFF000000u | kBack);
        EXPECT_EQ(d[1].kind, kPrimLineStrip);
        EXPECT_EQ(d[1].vertices[0].colour, 0xFF000000u);
        if (r.draws < 4) continue;
        EXPECT_EQ(d[2].vertices[0].colour, 0xFF000000u | r.bar);
        EXPECT_FLOAT_EQ(d[2].vertices[1].x, r.amount >= 100 ? 21.01f : 11.01f);
    }
}

TEST_F(PrimitiveBuiltins, UserPrimitivesDrawWholePrimitivesOfKnownKindsOnly) {
    struct Row {
        int kind, vertices;
        size_t drawn;
    };
    for (const Row r :
         {Row{kPrimTriangleList, 4, 4}, Row{kPrimTriangleList, 2, 0}, Row{kPrimLineStrip, 1, 0},
          Row{9, 6, 0}, Row{0, 6, 0}, Row{kPrimPointList, 1005, CUserPrimitive::kMaxVertices}}) {
        SCOPED_TRACE(r.kind);
        CallBuiltin("draw_primitive_begin", {N(r.kind)});
        for (int i = 0; i < r.vertices; ++i) CallBuiltin("draw_vertex", {N(i % 60), N(i / 60)});
        const auto d = Draw("draw_primitive_end", {});
        size_t drawn = 0;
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
    EXPECT_TRUE(Draw("draw_healthbar",
                     {N(0), N(0), N(20), N(4), N(kNaN), N(0), N(0), N(0), N(0), N(0), N(0)})
                    .empty());
    CallBuiltin("draw_primitive_begin", {N(kPrimLineList)});
    CallBuiltin("draw_vertex", {N(0), N(0)});
    CallBuiltin("draw_vertex", {N(kNaN), N(0)});
    EXPECT_TRUE(Draw("draw_primitive_end", {}).empty());
    // Finite shapes still draw.
    EXPECT_EQ(Draw("draw_point", {N(1), N(1)}).size(), 1u);
}

TEST_F(PrimitiveBuiltins, APageEntryTextureMapsZeroToOneOntoItsRegion) {
    const int32_t sprite = PageSprite();
    const RValue texture = CallBuiltin("sprite_get_texture", {N(sprite), N(0)});
    EXPECT_EQ(texture.Kind(), VALUE_PTR);
    CallBuiltin("draw_primitive_begin_texture", {N(kPrimLineList), texture});
    EXPECT_FALSE(Error_Occurred());
    CallBuiltin("draw_vertex_texture", {N(0), N(0), N(0), N(0)});
    CallBuiltin("draw_vertex_texture", {N(8), N(4), N(1), N(1)});
    const auto d = Draw("draw_primitive_end", {});
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].texture, GR_Texture_Get(page));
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
    ASSERT_TRUE(Sprite_Delete(sprite));
    for (const RValue& bad : {texture, N(123456789), N(-7)}) {
        CallBuiltin("draw_primitive_begin_texture", {N(kPrimLineList), bad});
        EXPECT_TRUE(Raised("Illegal texture supplied."));
        CallBuiltin("draw_vertex_texture", {N(0), N(0), N(0.5), N(0.5)});
        CallBuiltin("draw_vertex_texture", {N(8), N(4), N(1), N(1)});
        const auto d = Draw("draw_primitive_end", {});
        ASSERT_EQ(d.size(), 1u);
        EXPECT_EQ(d[0].texture, GR_Texture_Get(GraphicsDevice.whiteTexture));
        EXPECT_FLOAT_EQ(d[0].vertices[0].u, 0.5f);
    }
}

TEST_F(PrimitiveBuiltins, AMissingPathIsReportedAndDrawsNothing) {
    EXPECT_TRUE(Draw("draw_path", {N(3), N(0), N(0), N(0)}).empty());
    EXPECT_TRUE(Raised("Trying to drawn non-existing path."));
}

}  // namespace
