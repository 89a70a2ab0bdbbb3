// The physics world of a room: one library world stepped once a frame in the
// motion phase, its positions and angles written back into the instances,
// then the frame's contacts performed as collision events.
//
// Every room record (template and live copy) holds at most one world. Units:
// metres = room pixels x scale; the library angle (radians) is the negated
// image_angle (degrees) x 0.017453292, and image_angle = library angle x
// -57.295776 (single-precision factors).
//
// The world owns the library world, the contact stack and listener, the
// debug renderer, the 32-bit contact filter and the 32 collision categories.
// Each body's user data is its instance; an instance reaches its body
// through its physics object (CPhysicsObject, which knows this world). A
// world that goes takes the physics object of every instance whose body it
// holds, wherever the instance is, so no instance keeps a body that is gone.
//
// Main thread only: the world steps inside the game step, and scripts called
// from it use the world between its library steps, never during one.
#pragma once

#include <box2d/box2d.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "engine/effects/physics/physics_adapter.h"
#include "engine/effects/physics/physics_contacts.h"
#include "engine/effects/physics/physics_debug_draw.h"
#include "engine/effects/physics/physics_particles.h"

class CInstance;
class CPhysicsFixture;
class CPhysicsJoint;
class CPhysicsObject;

constexpr int32_t PHYSICS_CATEGORY_COUNT = 32;
// Velocity and position iterations of every library step of a new world.
constexpr int32_t PHYSICS_DEFAULT_ITERATIONS = 10;

// A collision category: the object owning it (-1 free), its single category
// bit (1 << slot) and the categories it collides with.
struct PhysicsCategory {
    int32_t owner = -1;
    uint32_t bits = 0;
    uint32_t mask = 0;
};

// What the world asks of the instances' behaviour, which lives with the rooms
// above it: a body's place and image angle written into its instance (the
// box marked for recomputation when either changed), and a step along the
// instance's path (true when the path ended there). Unset: the instances keep
// their places and angles, and paths do not advance.
struct CPhysicsHooks {
    void (*placeInstance)(CInstance* instance, float x, float y, float imageAngle) = nullptr;
    bool (*advancePath)(CInstance* instance) = nullptr;
};
extern CPhysicsHooks PhysicsHooks;

class CPhysicsWorld {
public:
    // A fresh world: gravity (0, 10), 10 iterations, not paused, no
    // categories, no contacts.
    static CPhysicsWorld* Create(int32_t updateSpeed, float scale);
    // A fresh world with the source's update speed, iterations, scale and
    // current gravity; no bodies, categories all free, not paused.
    static CPhysicsWorld* Copy(const CPhysicsWorld& source);
    // Every instance with a body here loses its physics object, then the
    // library world goes.
    ~CPhysicsWorld();
    // The owner's way to end a world: at once, or, when it comes from inside
    // the world's own collision events, once their dispatch has returned (the
    // dispatch still holds the world's contact entries). Null is ignored.
    static void Release(CPhysicsWorld* world);
    CPhysicsWorld(const CPhysicsWorld&) = delete;
    CPhysicsWorld& operator=(const CPhysicsWorld&) = delete;

    // Metres per second squared; a non-zero gravity wakes sleeping dynamic
    // bodies. A non-finite gravity is refused (reported).
    void SetGravity(float x, float y);

    // One frame at the frame rate: nothing at a rate of 0 or less; paths of
    // physics instances followed when runPaths (even while paused); while
    // paused nothing else. Otherwise previous positions recorded, library
    // steps of 1 / update speed while update speed / frame rate lasts (the
    // last one shorter), forces cleared, positions and angles written back,
    // the frame's collision events performed.
    void Step(int32_t frameRate, bool runPaths);
    // Every instance of the running room's active list that has a path moves
    // along it (end-of-path event at its end); a static or kinematic body is
    // then moved to its instance.
    void DispatchPathEvents();
    void RecordPreviousPositions();
    // Each body's position and angle into its instance, the binding offset
    // turned with the body; a moved instance's box is marked for
    // recomputation. The instance's previous position is not touched.
    void UpdateInstances();

    // --- Bodies (physics_body.cpp) -------------------------------------------
    // Binds the template to the instance: the first binding makes the body
    // (at the instance, less the offset turned by its angle; offset in
    // pixels), later ones add fixtures to it. The fixture id on the body, or
    // -1 when nothing was bound (reported).
    int32_t CreateBody(CPhysicsFixture* fixture, CInstance* instance, float offsetX, float offsetY);
    // Deletes the instance's physics object (its body leaves the world it is
    // in) and clears the link; null is ignored.
    static void DestroyBody(CInstance* instance);
    // The library body's end: its fixtures forgotten by the contacts waiting
    // for dispatch first. Every body of this world leaves through here.
    void DestroyLibraryBody(b2Body* body);

    // --- Joints (physics_joints.cpp) -------------------------------------------
    // Each wakes both bodies and joins body A (a) to body B (b); points and
    // lengths in metres, angles in radians, the rest as the library takes
    // them. The new joint id, or -1 when the library would refuse the joint
    // (reported; a gear over joints that are not revolute or prismatic, or of
    // another world, is refused silently).
    int32_t CreateDistanceJoint(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchorA,
                                b2Vec2 anchorB, bool collide);
    int32_t CreateRopeJoint(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchorA, b2Vec2 anchorB,
                            float maxLength, bool collide);
    int32_t CreateRevoluteJoint(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchor, float lower,
                                float upper, bool limit, float maxTorque, float speed, bool motor,
                                bool collide);
    int32_t CreatePrismaticJoint(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchor, b2Vec2 axis,
                                 float lower, float upper, bool limit, float maxForce, float speed,
                                 bool motor, bool collide);
    int32_t CreatePulleyJoint(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 groundA, b2Vec2 groundB,
                              b2Vec2 localA, b2Vec2 localB, float ratio, bool collide);
    int32_t CreateWheelJoint(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchor, b2Vec2 axis,
                             bool motor, float maxTorque, float speed, float frequency,
                             float dampingRatio, bool collide);
    int32_t CreateWeldJoint(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchor,
                            float referenceAngle, float frequency, float dampingRatio,
                            bool collide);
    int32_t CreateFrictionJoint(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchor,
                                float maxForce, float maxTorque, bool collide);
    int32_t CreateGearJoint(CPhysicsObject* a, CPhysicsObject* b, const CPhysicsJoint& joint1,
                            const CPhysicsJoint& joint2, float ratio);
    // The joint of the id goes through the world it is in (which may be
    // another room's); an unknown id does nothing.
    void DeleteJoint(int32_t id);
    // Every joint of this world, or of the body, goes with its record.
    void DestroyAllJoints();
    void DestroyBodyJoints(b2Body* body);
    // The library joint's end: every gear coupling it first, then its record.
    void DestroyLibraryJoint(b2Joint* joint);

    // --- Contacts and categories (physics_contacts.cpp, physics_categories.cpp)
    void RecordContact(b2Contact* contact);
    void ForgetFixture(const b2Fixture* fixture);
    // Pops every entry and performs its pair of collision events; a world
    // released by one of them stops there and goes when the dispatch returns
    // (the last thing a frame does with its world).
    void DispatchCollisionEvents();
    // The contact whose events are being performed, when the instance is one
    // of its two bodies' instances; else null.
    const PhysicsContact* GetCurrentContact(const CInstance* instance) const;
    int32_t GetContactPointCount(const CInstance* instance) const;
    // Point n in pixels / the normal for point n (unit, unscaled); false when
    // there is no such point of the instance's current contact.
    bool GetContactPoint(const CInstance* instance, int32_t n, float* x, float* y) const;
    bool GetContactNormal(const CInstance* instance, int32_t n, float* x, float* y) const;
    // The instance's fixtures placed at (x, y) metres and angle (radians)
    // against the other instance's fixtures where they are.
    bool TestOverlap(const CInstance* instance, const CInstance* other, float x, float y,
                     float angle) const;

    // The category slot of an object's fixtures (-1: none, they collide only
    // through a shared positive group index).
    int32_t GetCollisionCategory(int32_t object);
    int32_t FindCategoryOwner(int32_t object, int32_t partnerCount) const;
    int32_t FindCategorySlot(int32_t object) const;
    int32_t AssignCategorySlot(int32_t object);
    // Every fixture of every body with a category gets its slot's bits.
    void RefreshCollisionFilters();

    // --- Debug drawing (physics_debug_draw.cpp) ---------------------------------
    void DrawDebug(uint32_t flags);

    // --- Particle drawing (physics_particle_draw.cpp) ----------------------------
    // Every particle whose flags are 0 or share a bit with the mask, and whose
    // category is the one given (0: any), as a quad of the sprite's frame (the
    // sub-image wrapped into its frames) at the particle's position in
    // pixels, in index order. Nothing for a sprite without frames or a frame
    // without a texture. DrawParticles tints each quad with the particle's
    // own colour; DrawParticlesExt scales about the origin, turns by the
    // angle (radians) and tints every quad with the colour (0xBBGGRR) and
    // alpha (0-1).
    void DrawParticles(uint32_t mask, int32_t category, int32_t sprite, int32_t subimage) const;
    void DrawParticlesExt(uint32_t mask, int32_t category, int32_t sprite, int32_t subimage,
                          float xscale, float yscale, float angle, uint32_t colour,
                          float alpha) const;

    // Pixels per metre.
    float InverseScale() const { return 1.0f / m_scale; }

    // The soft-body particles, stepped after the bodies in each library
    // step, and the group the next group end makes: its definition and shape
    // (null, a circle or a polygon of up to 8 points collected) carry over
    // from one group to the next.
    CPhysicsParticleSystem m_particles;
    PhysicsParticleGroupDef m_pendingGroup;
    std::unique_ptr<b2Shape> m_pendingShape;
    b2Vec2 m_pendingPoints[b2_maxPolygonVertices];
    int32_t m_pendingPointCount = 0;

    CPhysicsContactStack m_contacts;
    PhysicsContact* m_currentContact = nullptr;
    int32_t m_dispatchDepth = 0;
    bool m_releasePending = false;
    std::unique_ptr<b2World> m_world;
    CPhysicsDebugRender m_debugRender;
    CRunnerContactListener m_listener;
    CPhysicsContactFilter m_filter;
    int32_t m_updateSpeed;
    int32_t m_iterations = PHYSICS_DEFAULT_ITERATIONS;
    float m_scale;
    bool m_paused = false;
    PhysicsCategory m_categories[PHYSICS_CATEGORY_COUNT];
    // Raised whenever a category's bits change; the filters are refreshed
    // only when it moved since the last refresh.
    uint32_t m_categoryChanges = 0;
    uint32_t m_filtersRefreshedAt = 0;

private:
    CPhysicsWorld(int32_t updateSpeed, float scale, const b2Vec2& gravity);
};

// Start-up: the runner's assertion handler installed. Shutdown: every
// fixture template destroyed, the ids started again, the handler removed.
void Physics_Startup();
void Physics_Shutdown();

// An offset (ox, oy) in body axes turned into room axes for a body at angle a
// (radians); the offset itself when it is (0, 0).
inline b2Vec2 PhysicsTurnedOffset(float ox, float oy, float a) {
    if (ox == 0.0f && oy == 0.0f) return b2Vec2(ox, oy);
    const float c = std::cos(a), s = std::sin(a);
    return b2Vec2(ox * c - oy * s, ox * s + oy * c);
}

// The instance a body belongs to (its user data), or null.
inline CInstance* PhysicsBody_Instance(const b2Body* body) {
    return reinterpret_cast<CInstance*>(const_cast<b2Body*>(body)->GetUserData().pointer);
}
