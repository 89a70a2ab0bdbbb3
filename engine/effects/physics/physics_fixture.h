// Fixture templates: the shape and material scripts describe before binding
// them to instances, kept in one table by id.
//
// A template holds a library fixture definition (friction 0.2, restitution
// 0, density 0, not a sensor, group 0 at creation) with the shape it owns,
// the 32-bit category and mask bits (1 and 0xFFFF at creation; a binding
// overwrites them with the instance's collision category), the body settings
// a first binding gives the new body (damping, awake, kinematic), and the
// points collected for a polygon, edge or chain, in metres.
//
// Point buffers: a polygon and a chain start with room for 8 points, a chain
// grows to count * 3 / 2 when full; an edge holds its two points; a circle and
// a box have no buffer (points cannot be added to them).
//
// Ids start at 1 and are never reused while the program runs; the table is
// emptied when the engine shuts down.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class CInstance;

class CPhysicsFixture {
public:
    explicit CPhysicsFixture(int32_t id);
    CPhysicsFixture(const CPhysicsFixture&) = delete;
    CPhysicsFixture& operator=(const CPhysicsFixture&) = delete;

    // Each replaces the shape (the points freed first); lengths in metres.
    void SetCircleShape(float radius);
    // A box the library cannot weigh (a side of 0 or less, or not finite) is
    // reported and becomes the box of half-size 1 m.
    void SetBoxShape(float halfWidth, float halfHeight);
    void SetEdgeShape(float x1, float y1, float x2, float y2);
    void SetPolygonShape();
    void SetChainShape(bool closed);
    // Destroys the shape and frees the points; the definition stays.
    void ClearShape();

    // Appends a point (metres) to a chain (always) or a polygon with a point
    // buffer (up to 8 points). From the third polygon point on, the polygon
    // must stay convex and clockwise on screen: otherwise a runtime error
    // names the template, the point stays and the answer is false. False
    // for any other shape, nothing added.
    bool AddPoint(float x, float y);
    // The polygon test over all points (true below 3 points).
    bool IsConvexClockwise() const;
    void SetPointCapacity(int32_t capacity);

    // Gives the collected points to the library shape, at every binding:
    // a chain is built from them, a polygon of 3 or more points is set from
    // them (a degenerate one reported and made the 1 m box), a polygon of 2
    // or fewer raises the fatal "Too few vertices" error naming the
    // instance's object. Circles and edges are checked for values the
    // library refuses. False (reported) when no fixture can be made.
    bool FinaliseShape(const CInstance* instance);

    // The library shape, null when none is set.
    b2Shape* Shape() const { return m_shape.get(); }
    bool HasPointBuffer() const { return m_pointCapacity > 0; }

    float m_linearDamping = 0.0f;
    float m_angularDamping = 0.0f;
    bool m_awake = true;
    int32_t m_pointCount = 0;
    int32_t m_pointCapacity = 0;
    std::vector<b2Vec2> m_points;  // m_pointCapacity entries, the first m_pointCount used
    bool m_kinematic = false;
    bool m_closed = false;
    const int32_t m_id;
    // Shape (the one owned below), material, sensor flag and group index.
    b2FixtureDef m_definition;
    uint32_t m_categoryBits = 1;
    uint32_t m_maskBits = 0xFFFF;

private:
    void ReplaceShape(std::unique_ptr<b2Shape> shape);

    std::unique_ptr<b2Shape> m_shape;
};

// The fixture table.
struct CPhysicsFixtures {
    std::unordered_map<int32_t, std::unique_ptr<CPhysicsFixture>> table;
    int32_t lastId = 0;  // the id given last; the next is one more
};
extern CPhysicsFixtures PhysicsFixtures;

// A new template with the next id; the id.
int32_t PhysicsFixture_Create();
CPhysicsFixture* Fixture_Find(int32_t id);
// Removes and destroys the template; false when the id names none.
bool Fixture_Delete(int32_t id);
// Destroys every template and starts the ids again (shutdown).
void PhysicsFixture_FreeAll();
