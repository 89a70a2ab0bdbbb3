// Debug drawing: the script flags the library receives, the world drawn in
// room pixels through the engine's primitives, and one body's outline turned
// with it around the body's origin.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/effects/physics/physics_debug_draw.h"
#include "engine/effects/physics/physics_fixture.h"
#include "engine/effects/physics/physics_object.h"
#include "engine/effects/physics/physics_world.h"
#include "engine/graphics/batch.h"
#include "engine/graphics/draw_colour.h"
#include "engine/graphics/primitives.h"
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
        GR_Init_Circle_Table();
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

// Each line of the captured line lists: its two ends and the first end's
// colour.
struct Segment {
    float x1, y1, x2, y2;
    uint32_t colour;
};
std::vector<Segment> Segments(const std::vector<CapturedDraw>& draws) {
    std::vector<Segment> lines;
    for (const CapturedDraw& d : draws) {
        if (d.kind != kPrimLineList) continue;
        for (size_t i = 0; i + 1 < d.vertices.size(); i += 2) {
            const CapturedVertex& a = d.vertices[i];
            const CapturedVertex& b = d.vertices[i + 1];
            lines.push_back({a.x, a.y, b.x, b.y, a.colour});
        }
    }
    return lines;
}
void ExpectSegments(const std::vector<Segment>& got, const std::vector<Segment>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(got[i].x1, want[i].x1, 0.05);
        EXPECT_NEAR(got[i].y1, want[i].y1, 0.05);
        EXPECT_NEAR(got[i].x2, want[i].x2, 0.05);
        EXPECT_NEAR(got[i].y2, want[i].y2, 0.05);
        EXPECT_EQ(got[i].colour, want[i].colour);
    }
}

// The library's drawing calls, in room pixels (10 to the metre), each in its
// own colour; the transform's axes in red and blue, 0.4 metres long.
TEST_F(PhysicsDebugDrawTest, TheRenderersCallsDrawInPixelsAndTheirColours) {
    CPhysicsDebugRender& r = world->m_debugRender;
    const b2Color green(0, 0.5f, 0);
    const uint32_t g = 0xFF008000u;
    const b2Vec2 corners[3] = {{1, 1}, {3, 1}, {2, 2}};
    r.DrawPolygon(corners, 3, green);
    ExpectSegments(Segments(capture.Take()),
                   {{10, 10, 30, 10, g}, {30, 10, 20, 20, g}, {20, 20, 10, 10, g}});
    r.DrawPolygon(corners, 1, green);  // one corner: a line to itself
    ExpectSegments(Segments(capture.Take()), {{10, 10, 10, 10, g}});
    r.DrawPolygon(corners, 0, green);
    EXPECT_TRUE(capture.Take().empty());

    GR_Draw_Set_Colour(0x123456);
    r.DrawSegment(b2Vec2(1, 2), b2Vec2(4, 6), green);
    ExpectSegments(Segments(capture.Take()), {{10, 20, 40, 60, g}});

    // A quarter turn at (1, 2) m: x axis down the screen, y axis to the left.
    r.DrawTransform(b2Transform(b2Vec2(1, 2), b2Rot(1.5707964f)));
    ExpectSegments(Segments(capture.Take()),
                   {{10, 20, 10, 24, 0xFF0000FFu}, {10, 20, 6, 20, 0xFFFF0000u}});

    // Circles: an outline, and a filled one (its axis not drawn), in the box
    // around the centre.
    for (bool solid : {false, true}) {
        SCOPED_TRACE(solid);
        if (solid) {
            r.DrawSolidCircle(b2Vec2(2, 3), 1, b2Vec2(1, 0), green);
        } else {
            r.DrawCircle(b2Vec2(2, 3), 1, green);
        }
        const std::vector<CapturedDraw> d = capture.Take();
        ASSERT_EQ(d.size(), 1u);
        EXPECT_EQ(d[0].kind, solid ? kPrimTriangleList : kPrimLineStrip);
        float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
        for (const CapturedVertex& v : d[0].vertices) {
            left = std::min(left, v.x), right = std::max(right, v.x);
            top = std::min(top, v.y), bottom = std::max(bottom, v.y);
            EXPECT_EQ(v.colour, g);
        }
        EXPECT_NEAR(left, 10, 0.5);
        EXPECT_NEAR(right, 30, 0.5);
        EXPECT_NEAR(top, 20, 0.5);
        EXPECT_NEAR(bottom, 40, 0.5);
    }
}

// One body's joints, in the current colour: a revolute joint's cross at its
// anchor, a prismatic joint's line to the body, a distance joint's line
// between its anchors, a pulley's line to its own ground anchor and the line
// between the ground anchors; a circle fixture's outline around the body.
TEST_F(PhysicsDebugDrawTest, OneBodysJointsAndCirclesAreDrawnInTheCurrentColour) {
    const uint32_t c = 0xFF00FF00u;
    struct Case {
        const char* kind;
        std::vector<Segment> fromA, fromB;
    } cases[] = {
        {"revolute", {{38, 18, 42, 22, c}, {38, 22, 42, 18, c}}, {{38, 18, 42, 22, c}, {38, 22, 42, 18, c}}},
        {"prismatic", {{30, 20, 20, 20, c}}, {{30, 20, 60, 20, c}}},
        {"distance", {{25, 20, 65, 20, c}}, {{25, 20, 65, 20, c}}},
        {"pulley", {{20, 20, 20, 0, c}, {20, 0, 60, 0, c}}, {{60, 20, 60, 0, c}, {20, 0, 60, 0, c}}},
    };
    CPhysicsFixture ball(1);
    ball.SetCircleShape(0.5f);
    ball.m_definition.density = 1;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.kind);
        CInstance a(20, 20, 100001, -1, false), b(60, 20, 100002, -1, false);
        Bind(&a);
        Bind(&b);
        CPhysicsObject* pa = a.i_physicsbody;
        CPhysicsObject* pb = b.i_physicsbody;
        const std::string kind = k.kind;
        if (kind == "revolute") {
            world->CreateRevoluteJoint(pa, pb, b2Vec2(4, 2), 0, 0, false, 0, 0, false, false);
        } else if (kind == "prismatic") {
            world->CreatePrismaticJoint(pa, pb, b2Vec2(3, 2), b2Vec2(1, 0), 0, 0, false, 0, 0,
                                        false, false);
        } else if (kind == "distance") {
            world->CreateDistanceJoint(pa, pb, b2Vec2(2.5f, 2), b2Vec2(6.5f, 2), false);
        } else {
            world->CreatePulleyJoint(pa, pb, b2Vec2(2, 0), b2Vec2(6, 0), b2Vec2(0, 0),
                                     b2Vec2(0, 0), 1, false);
        }
        for (int end = 0; end < 2; ++end) {
            CInstance& drawn = end == 0 ? a : b;
            // Only the joint: the body's box is taken away first.
            drawn.i_physicsbody->RemoveFixture(0);
            GR_Draw_Set_Colour(0x00FF00);
            drawn.i_physicsbody->DebugDraw(10);
            ExpectSegments(Segments(capture.Take()), end == 0 ? k.fromA : k.fromB);
        }
        CPhysicsWorld::DestroyBody(&a);
        CPhysicsWorld::DestroyBody(&b);
    }

    CInstance round(30, 40, 100003, -1, false);
    ASSERT_EQ(world->CreateBody(&ball, &round, 0, 0), 0);
    GR_Draw_Set_Colour(0x00FF00);
    round.i_physicsbody->DebugDraw(10);
    const std::vector<CapturedDraw> d = capture.Take();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].kind, kPrimLineStrip);
    float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
    for (const CapturedVertex& v : d[0].vertices) {
        left = std::min(left, v.x), right = std::max(right, v.x);
        top = std::min(top, v.y), bottom = std::max(bottom, v.y);
        EXPECT_EQ(v.colour, c);
    }
    EXPECT_NEAR(left, 25, 0.5);
    EXPECT_NEAR(right, 35, 0.5);
    EXPECT_NEAR(top, 35, 0.5);
    EXPECT_NEAR(bottom, 45, 0.5);
    CPhysicsWorld::DestroyBody(&round);
}

}  // namespace
