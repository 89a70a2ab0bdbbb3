// Debug drawing: the world through the library's own drawing, and one body
// (its outlines and joints) without it.
#include "engine/effects/physics/physics_debug_draw.h"

#include <cmath>

#include "engine/effects/physics/physics_object.h"
#include "engine/effects/physics/physics_world.h"
#include "engine/graphics/draw_colour.h"
#include "engine/graphics/primitives.h"

namespace {

// The transform's axes are this long before scaling (metres).
constexpr float kAxisLength = 0.4f;
// Half the size of a revolute joint's cross (pixels).
constexpr float kCross = 2.0f;
// Red sits in the lowest byte and blue in the third, the same order PhysicsColourToRGB packs.
constexpr uint32_t kAxisRed = 0x0000FF, kAxisBlue = 0xFF0000;

uint32_t Component(float c) {
    return static_cast<uint32_t>(static_cast<int32_t>(c * 256.0f)) & 0xFFu;
}

}  // namespace

// Packs red lowest, then green, then blue: components of 0x80, 0x40 and 0x20 give 0x204080. The
// library's alpha is dropped.
uint32_t PhysicsColourToRGB(const b2Color& colour) {
    return Component(colour.r) | Component(colour.g) << 8 | Component(colour.b) << 16;
}

// Shape and joint bits have the same values on both sides and pass straight through. The others
// must be translated, since 4 and 8 mean bounding boxes and pairs to the library. For example 69
// (1 + 4 + 64) becomes 25: shapes, centres of mass (16) and pairs (8). Unlisted bits are ignored.
uint32_t PhysicsDebug_LibraryFlags(uint32_t flags) {
    uint32_t library = flags & (b2Draw::e_shapeBit | b2Draw::e_jointBit);
    if (flags & 4) library |= b2Draw::e_centerOfMassBit;
    if (flags & 8) library |= b2Draw::e_aabbBit;
    if (flags & 64) library |= b2Draw::e_pairBit;
    return library;
}

// The library reads the flags from the renderer and calls its Draw methods back during DebugDraw.
// They are cleared afterwards, so a choice lasts for one call only.
void CPhysicsWorld::DrawDebug(uint32_t flags) {
    m_debugRender.SetFlags(PhysicsDebug_LibraryFlags(flags));
    m_world->DebugDraw();
    m_debugRender.SetFlags(0);
}

// [the renderer] ---------------------------------------------------------------------

float CPhysicsDebugRender::PixelsPerMetre() const {
    // Read from the world at each drawing call, so the renderer keeps no copy of the scale that
    // could go stale.
    return m_world->InverseScale();
}

void CPhysicsDebugRender::DrawPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) {
    GR_Draw_Set_Colour(PhysicsColourToRGB(colour));
    const float k = PixelsPerMetre();
    for (int32 i = 0; i < count; ++i) {
        const b2Vec2& p = vertices[i];
        // The last vertex joins back to the first: with 4 vertices the final edge runs from 3 to
        // 0.
        const b2Vec2& q = vertices[i + 1 < count ? i + 1 : 0];
        GR_Draw_Line(p.x * k, p.y * k, q.x * k, q.y * k);
    }
}

void CPhysicsDebugRender::DrawSolidPolygon(const b2Vec2* vertices, int32 count,
                                           const b2Color& colour) {
    GR_Draw_Set_Colour(PhysicsColourToRGB(colour));
    const float k = PixelsPerMetre();
    // A fan around vertex 0, which fills the shape correctly because the library's polygons are
    // convex. Four vertices give triangles 0-1-2 and 0-2-3; fewer than three give nothing.
    for (int32 i = 1; i + 1 < count; ++i) {
        GR_Draw_Triangle(false, vertices[0].x * k, vertices[0].y * k, vertices[i].x * k,
                         vertices[i].y * k, vertices[i + 1].x * k, vertices[i + 1].y * k);
    }
}

void CPhysicsDebugRender::DrawCircle(const b2Vec2& centre, float radius, const b2Color& colour) {
    GR_Draw_Set_Colour(PhysicsColourToRGB(colour));
    const float k = PixelsPerMetre();
    // The ellipse is given by its bounding box, so the corners are centre minus and plus radius,
    // scaled to pixels.
    GR_Draw_Ellipse(true, (centre.x - radius) * k, (centre.y - radius) * k,
                    (centre.x + radius) * k, (centre.y + radius) * k);
}

// The unnamed argument is the circle's axis; it is not drawn, so a filled circle does not show its
// rotation.
void CPhysicsDebugRender::DrawSolidCircle(const b2Vec2& centre, float radius, const b2Vec2&,
                                          const b2Color& colour) {
    GR_Draw_Set_Colour(PhysicsColourToRGB(colour));
    const float k = PixelsPerMetre();
    GR_Draw_Ellipse(false, (centre.x - radius) * k, (centre.y - radius) * k,
                    (centre.x + radius) * k, (centre.y + radius) * k);
}

void CPhysicsDebugRender::DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& colour) {
    GR_Draw_Set_Colour(PhysicsColourToRGB(colour));
    const float k = PixelsPerMetre();
    GR_Draw_Line(p1.x * k, p1.y * k, p2.x * k, p2.y * k);
}

// Draws the rotated x axis (c, s) in red and the y axis (-s, c) in blue. At a quarter turn, s = 1
// and c = 0, red runs along +y and blue along -x, each 0.4 metres before scaling.
void CPhysicsDebugRender::DrawTransform(const b2Transform& transform) {
    const float k = PixelsPerMetre();
    const b2Vec2& p = transform.p;
    const float s = transform.q.s, c = transform.q.c;
    GR_Draw_Set_Colour(kAxisRed);
    GR_Draw_Line(p.x * k, p.y * k, (p.x + kAxisLength * c) * k, (p.y + kAxisLength * s) * k);
    GR_Draw_Set_Colour(kAxisBlue);
    GR_Draw_Line(p.x * k, p.y * k, (p.x - kAxisLength * s) * k, (p.y + kAxisLength * c) * k);
}

// Points the library asks for are left out on purpose of the empty body; the hook only has to
// exist.
void CPhysicsDebugRender::DrawPoint(const b2Vec2&, float, const b2Color&) {}

// [one body] -------------------------------------------------------------------------

void CPhysicsObject::DebugDraw(float pixelsPerMetre) const {
    // The one check for a missing body; both helpers below use m_body without testing it.
    if (!m_body) return;
    DebugDrawShapes(pixelsPerMetre);
    DebugDrawJoints(pixelsPerMetre);
}

void CPhysicsObject::DebugDrawShapes(float k) const {
    const float a = m_body->GetAngle();
    const float c = std::cos(a), s = std::sin(a);
    const b2Vec2& p = m_body->GetPosition();
    // Takes a vertex from body space to pixels: rotate, add the position, then scale, since the
    // position is in metres too. At a quarter turn, vertex (1, 0) of a body at (2, 3) with k = 10
    // lands on (20, 40).
    const auto place = [&](const b2Vec2& v) {
        return b2Vec2((v.x * c - v.y * s + p.x) * k, (v.x * s + v.y * c + p.y) * k);
    };
    for (const b2Fixture* f = m_body->GetFixtureList(); f; f = f->GetNext()) {
        const b2Shape* shape = f->GetShape();
        // Only polygons and circles are drawn; a fixture of another shape type leaves no mark.
        if (shape->GetType() == b2Shape::e_polygon) {
            const auto* polygon = static_cast<const b2PolygonShape*>(shape);
            const int32_t n = polygon->m_count;
            for (int32_t i = 1; i <= n; ++i) {
                const b2Vec2 from = place(polygon->m_vertices[i - 1]);
                // The remainder closes the outline: for n = 4, the last pass (i = 4) goes from
                // vertex 3 to vertex 0.
                const b2Vec2 to = place(polygon->m_vertices[i % n]);
                GR_Draw_Line(from.x, from.y, to.x, to.y);
            }
        } else if (shape->GetType() == b2Shape::e_circle) {
            const float r = shape->m_radius;
            GR_Draw_Ellipse(true, (p.x - r) * k, (p.y - r) * k, (p.x + r) * k, (p.y + r) * k);
        }
    }
}

void CPhysicsObject::DebugDrawJoints(float k) const {
    // The list holds the joints this body is part of, whether as body A or body B. Anchor A may
    // therefore lie on the other body.
    for (const b2JointEdge* edge = m_body->GetJointList(); edge; edge = edge->next) {
        b2Joint* const joint = edge->joint;
        const b2Vec2 a = k * joint->GetAnchorA();
        switch (joint->GetType()) {
            case e_revoluteJoint:
                // The anchor is already in pixels, so the cross keeps its size at any scale.
                GR_Draw_Line(a.x - kCross, a.y - kCross, a.x + kCross, a.y + kCross);
                GR_Draw_Line(a.x - kCross, a.y + kCross, a.x + kCross, a.y - kCross);
                break;
            case e_prismaticJoint: {
                // The line ends at this body's own origin, so the two bodies of one joint draw
                // different lines.
                const b2Vec2 p = k * m_body->GetPosition();
                GR_Draw_Line(a.x, a.y, p.x, p.y);
                break;
            }
            case e_distanceJoint: {
                const b2Vec2 b = k * joint->GetAnchorB();
                GR_Draw_Line(a.x, a.y, b.x, b.y);
                break;
            }
            case e_pulleyJoint: {
                const auto* pulley = static_cast<const b2PulleyJoint*>(joint);
                const b2Vec2 groundA = k * pulley->GetGroundAnchorA();
                const b2Vec2 groundB = k * pulley->GetGroundAnchorB();
                // Each body draws only its own side of the rope, up to the ground anchor on that
                // side. Body B needs its own anchor fetched, as a is always anchor A.
                if (joint->GetBodyA() == m_body) {
                    GR_Draw_Line(a.x, a.y, groundA.x, groundA.y);
                } else {
                    const b2Vec2 b = k * joint->GetAnchorB();
                    GR_Draw_Line(b.x, b.y, groundB.x, groundB.y);
                }
                // The stretch between the ground anchors belongs to both sides, so it is drawn
                // again when the other body is drawn.
                GR_Draw_Line(groundA.x, groundA.y, groundB.x, groundB.y);
                break;
            }
            // Other joint types are passed over without drawing.
            default:
                break;
        }
    }
}
