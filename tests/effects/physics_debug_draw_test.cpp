// Debug drawing: the script flags the library receives, the world drawn in
// room pixels through the engine's primitives, and one body's outline turned
// with it around the body's origin.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/effects/physics/physics_debug_draw.h"
#include "engine/effects/physics/physics_fixture.h"
#include "engine/effects/physics/physics_object.h"
#include "engine/effects/physics/physics_world.h"
#include "engine/graphics/batch.h"
#include "engine/graphics/draw_colour.h"
#include "engine/runtime/instance.h"
#include "tests/common/batch_capture.h"
#include "tests/common/graphics_fixture.h"

namespace {

TEST(PhysicsDebugFlags, ScriptFlagsSelectTheLibrarysOwn) {
    const struct {
        uint32_t script, library;
    } cases[] = {{1, 1}, {2, 2}, {4, 16}, {8, 4}, {16, 0}, {32, 0}, {64, 8}, {127, 31}, {0x80, 0}};
    for (const auto& c : cases) EXPECT_EQ(PhysicsDebug_LibraryFlags(c.script), c.library) << c.script;
    EXPECT_EQ(PhysicsColourToRGB(b2Color(0.9f, 0.7f, 0.5f)), 0x80B3E6u);
    EXPECT_EQ(PhysicsColourToRGB(b2Color(1, 0, 1)), 0x000000u);  // 256: the low 8 bits
}

class PhysicsDebugDrawTest : public NullDeviceTest {
protected:
    void SetUp() override {
        NullDeviceTest::SetUp();
        world.reset(CPhysicsWorld::Create(60, 0.1f));
        DrawColour = CDrawColour();
    }
    void TearDown() override {
        world.reset();
        DrawColour = CDrawColour();
        NullDeviceTest::TearDown();
    }
    // A dynamic box of half-size 1 x 0.5 m bound to the instance.
    void Bind(CInstance* instance, float offsetX = 0, float offsetY = 0) {
        CPhysicsFixture fixture(1);
        fixture.SetBoxShape(1, 0.5f);
        fixture.m_definition.density = 1;
        ASSERT_EQ(world->CreateBody(&fixture, instance, offsetX, offsetY), 0);
    }

    std::unique_ptr<CPhysicsWorld> world;
    BatchCapture capture;
};

TEST_F(PhysicsDebugDrawTest, TheWorldDrawsItsShapesInPixelsOnlyForTheFlagsThatSelectThem) {
    CInstance box(30, 20, 100001, -1, false);
    Bind(&box);
    for (uint32_t flags : {16u, 32u, 0u}) {
        world->DrawDebug(flags);
        EXPECT_TRUE(capture.Take().empty()) << flags;
    }
    world->DrawDebug(1);
    EXPECT_EQ(world->m_debugRender.GetFlags(), 0u);
    const std::vector<CapturedDraw> d = capture.Take();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].kind, kPrimTriangleList);
    ASSERT_EQ(d[0].vertices.size(), 6u);  // two triangles fanned from the first corner
    float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
    for (const CapturedVertex& v : d[0].vertices) {
        left = std::min(left, v.x), right = std::max(right, v.x);
        top = std::min(top, v.y), bottom = std::max(bottom, v.y);
        EXPECT_EQ(v.colour, 0xFF000000u | PhysicsColourToRGB(b2Color(0.9f, 0.7f, 0.7f)));
    }
    EXPECT_NEAR(left, 20, 0.05);
    EXPECT_NEAR(right, 40, 0.05);
    EXPECT_NEAR(top, 15, 0.05);
    EXPECT_NEAR(bottom, 25, 0.05);
}

TEST_F(PhysicsDebugDrawTest, OneBodysOutlineTurnsWithItAroundItsOrigin) {
    CInstance box(30, 20, 100001, -1, false);
    box.i_imageangle = 90;
    Bind(&box, 10, 0);  // the body's origin lies 10 pixels below the instance
    GR_Draw_Set_Colour(0x00FF00);
    box.i_physicsbody->DebugDraw(10);
    const std::vector<CapturedDraw> d = capture.Take();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].kind, kPrimLineList);
    ASSERT_EQ(d[0].vertices.size(), 8u);
    // Turned a quarter: the 2 x 1 metre box stands 10 pixels wide and 20 high
    // around (30, 30).
    const float want[4][2] = {{25, 40}, {25, 20}, {35, 20}, {35, 40}};
    for (int i = 0; i < 4; ++i) {
        const CapturedVertex& from = d[0].vertices[2 * i];
        const CapturedVertex& to = d[0].vertices[2 * i + 1];
        EXPECT_NEAR(from.x, want[i][0], 0.05) << i;
        EXPECT_NEAR(from.y, want[i][1], 0.05) << i;
        EXPECT_NEAR(to.x, want[(i + 1) % 4][0], 0.05) << i;
        EXPECT_NEAR(to.y, want[(i + 1) % 4][1], 0.05) << i;
        EXPECT_EQ(from.colour, 0xFF00FF00u);
    }
}

}  // namespace
