// The physics library adapter: what the wrapper asks of Box2D beyond the
// library's own checks, and the fixture filter the library lacks.
//
// Box2D as the system packages build it compiles its assertions as assert():
// a degenerate polygon, chain vertices that touch, a NaN position or an
// inertia that cancels to nothing ends the whole process. Every library call
// that can assert is checked here first. A refused call is reported through
// the assertion handler (the library's own test as text, then the context
// text) as a non-fatal runtime error, and the caller goes on as the library
// would have gone on after a non-aborting assertion: a polygon becomes a box
// of half-size 1 m, anything else is not done.
//
// Fixture filters need 32 category and 32 mask bits; the library keeps 16 of
// each. Each library fixture keeps the two 32-bit words in its user-data word
// (category low, mask high), and the world's contact filter applies the usual
// rule to them; the library's own filter keeps only the 16-bit group index.
//
// Chains: the library's chain edges collide from one side only; a chain here
// collides from both, as a closed loop that runs out along the points and
// back (see PhysicsAdapter_MakeChain).
//
// Depends on Box2D and the error report (engine/script).
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <string>

// --- The assertion handler ---------------------------------------------------

// The handler's state: reports go out only once it is installed.
struct CPhysicsAssertState {
    bool installed = false;
    std::string context;  // at most 511 characters
};
extern CPhysicsAssertState PhysicsAssert;

// Installs the runner's handler and empties the context.
void Physics_SetAssertHandler();
// A false condition raises "<text> <context>" as a non-fatal runtime error
// (nothing until the handler is installed); a true one does nothing.
void Physics_AssertHandler(bool condition, const char* text);
// Keeps the first 511 characters of the text as context, once the handler is
// installed; otherwise nothing.
void Physics_SetAssertContext(const char* text);
// Back to the start-up state: no handler, no context.
void Physics_ResetAssertHandler();

// Reports the library's test `text` when ok is false; returns ok.
bool PhysicsCheck(bool ok, const char* text);

inline bool PhysicsFinite(float v) {
    return v - v == 0.0f;
}
inline bool PhysicsFinite(const b2Vec2& v) {
    return PhysicsFinite(v.x) && PhysicsFinite(v.y);
}

// --- Shapes ------------------------------------------------------------------

// The library's polygon test, done first: the points welded (closer than half
// the linear slop count as one) and wrapped into a convex hull of at least 3
// points with an area above the library's epsilon. The hull's point count,
// or 0 when the library would refuse the points (fewer than 3 or more than 8
// points, a non-finite point, a degenerate hull).
int32_t PhysicsAdapter_PolygonHull(const b2Vec2* points, int32_t count,
                                   b2Vec2 hull[b2_maxPolygonVertices]);
// Sets the polygon from the points; points the library would refuse are
// reported and give the box of half-size 1 m instead. False when substituted.
bool PhysicsAdapter_SetPolygon(b2PolygonShape* shape, const b2Vec2* points, int32_t count);
// An axis-aligned box of half-width hx and half-height hy: both finite and
// positive with an area the library can weigh, else reported and the box of
// half-size 1 m instead. False when substituted.
bool PhysicsAdapter_SetBox(b2PolygonShape* shape, float hx, float hy);
// A chain that collides from both sides: an open chain of points
// p0 .. pn-1 becomes the loop p0 .. pn-1, pn-2 .. p1 (two points: p0, p1
// and their midpoint), a closed one the loop p0 .. pn-1, p0, pn-1 .. p1.
// Refused (reported, false, the shape left empty) below 2 points (3 when
// closed), with a non-finite point, or with neighbours of the loop no
// farther apart than the linear slop.
bool PhysicsAdapter_MakeChain(b2ChainShape* shape, const b2Vec2* points, int32_t count,
                              bool closed);
// A circle of a finite radius of 0 or more at a finite centre.
bool PhysicsAdapter_CircleIsSound(const b2CircleShape& shape);
// An edge between two finite points.
bool PhysicsAdapter_EdgeIsSound(const b2EdgeShape& shape);

// --- Bodies ------------------------------------------------------------------

// A body definition the library accepts: finite position, angle and
// velocities, finite dampings of 0 or more. Reported when not.
bool PhysicsAdapter_BodyDefIsSound(const b2BodyDef& def);
// A fixture definition whose density, friction and restitution are finite.
bool PhysicsAdapter_FixtureDefIsSound(const b2FixtureDef& def);

// What a change of a body's fixtures does to its mass: a fixture added (its
// shape and density), removed, or given a new density.
struct PhysicsMassChange {
    const b2Shape* addedShape = nullptr;
    float addedDensity = 0.0f;
    const b2Fixture* removed = nullptr;
    const b2Fixture* changed = nullptr;
    float changedDensity = 0.0f;
};
// Whether the library's recomputation of a dynamic body's mass, after the
// change, leaves it a positive rotational inertia about its centre of mass
// (the library asserts it). The sums are made in the library's own order, so
// the answer is the library's. Always true for a body that is not dynamic or
// keeps a fixed rotation. body may be null (a body still to be made).
bool PhysicsAdapter_MassIsSound(const b2Body* body, bool dynamic, bool fixedRotation,
                                const PhysicsMassChange& change);
// The library's mass data setter: finite values, and a positive inertia about
// the centre when an inertia is given. Reported when not.
bool PhysicsAdapter_MassDataIsSound(const b2Body& body, const b2MassData& data);

// --- The 32-bit filter ---------------------------------------------------------

inline uintptr_t PhysicsFilter_Pack(uint32_t category, uint32_t mask) {
    static_assert(sizeof(uintptr_t) >= 8, "the filter needs a 64-bit user-data word");
    return static_cast<uintptr_t>(category) | static_cast<uintptr_t>(mask) << 32;
}
// (The library gives user data through a non-const accessor only.)
inline uint32_t PhysicsFilter_Category(const b2Fixture* fixture) {
    return static_cast<uint32_t>(const_cast<b2Fixture*>(fixture)->GetUserData().pointer);
}
inline uint32_t PhysicsFilter_Mask(const b2Fixture* fixture) {
    return static_cast<uint32_t>(const_cast<b2Fixture*>(fixture)->GetUserData().pointer >> 32);
}
// Gives the fixture the bits; a change has the library filter its contacts
// again and look for new pairs.
void PhysicsFilter_Set(b2Fixture* fixture, uint32_t category, uint32_t mask);
// The library filter every fixture gets: all 16 category and mask bits (the
// contact filter decides), the group index.
b2Filter PhysicsFilter_LibraryFilter(int16_t group);

// Two fixtures collide when they share a non-zero group index that is
// positive, or (no shared group) when each one's mask holds a bit of the
// other's category.
class CPhysicsContactFilter : public b2ContactFilter {
public:
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override;
};
