// Debug drawing of a physics world through the engine's primitives, in room
// pixels (metres times 1 / the world's scale).
//
// The world draws itself through its library's debug-draw interface while
// CPhysicsWorld::DrawDebug runs; the renderer's flags are 0 at all other
// times. The script flags map to the library's: shapes 1 -> 1, joints 2 -> 2,
// centres of mass 4 -> 16, bounding boxes 8 -> 4, pairs 64 -> 8; 16 and 32
// select nothing.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>

class CPhysicsWorld;

// A library colour (three components in 0 .. 1) as the engine's colour:
// each component the low 8 bits of its integer part times 256, red lowest.
uint32_t PhysicsColourToRGB(const b2Color& colour);
// The library draw flags of a script's flag word.
uint32_t PhysicsDebug_LibraryFlags(uint32_t flags);

class CPhysicsDebugRender : public b2Draw {
public:
    explicit CPhysicsDebugRender(const CPhysicsWorld* world) : m_world(world) {}

    // Each sets the draw colour from its colour (keeping the alpha) first.
    // The outline: a line from each vertex to the next and from the last to
    // the first.
    void DrawPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) override;
    // Filled triangles fanned from the first vertex.
    void DrawSolidPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) override;
    void DrawCircle(const b2Vec2& centre, float radius, const b2Color& colour) override;
    // The axis is not drawn.
    void DrawSolidCircle(const b2Vec2& centre, float radius, const b2Vec2& axis,
                         const b2Color& colour) override;
    void DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& colour) override;
    // The body's axes, 0.4 m long before scaling: x in red, y in blue.
    void DrawTransform(const b2Transform& transform) override;
    // The library's world drawing never asks for points; nothing is drawn.
    void DrawPoint(const b2Vec2& point, float size, const b2Color& colour) override;

private:
    float PixelsPerMetre() const;

    const CPhysicsWorld* m_world;
};
