// The contacts of one frame: the listener that records them while the world
// steps, and the stack that keeps them until the frame's collision events.
//
// One entry per fixture pair touched in the frame. A pair that stays in
// touch through several library steps of the frame gathers one manifold per
// step in the same entry (up to 8; a ninth is dropped with a console
// warning). Each manifold is kept as the library gave it and, computed when
// recorded, in world coordinates (metres). Points of an entry are numbered
// from 0 across its manifolds in order.
//
// The stack is empty between frames: entries are pushed while the world
// steps and all popped by the dispatch that follows. Its storage is kept
// for the world's life and only grows; a pair index makes each push find
// its entry without walking the frame's entries.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <vector>

class CPhysicsWorld;

constexpr int32_t PHYSICS_MAX_MANIFOLDS = 8;
// The storage the stack starts with.
constexpr int32_t PHYSICS_CONTACT_START = 10;

struct PhysicsWorldManifold {
    b2Vec2 normal;
    b2Vec2 points[b2_maxManifoldPoints];
};

struct PhysicsContact {
    int32_t manifoldCount;
    b2Fixture* fixtureA;  // null once the fixture was destroyed
    b2Fixture* fixtureB;
    b2Manifold manifolds[PHYSICS_MAX_MANIFOLDS];
    PhysicsWorldManifold worldManifolds[PHYSICS_MAX_MANIFOLDS];

    // The points of all manifolds.
    int32_t PointCount() const;
    // Point n of the entry: its manifold and its place in it; false when n
    // is not below the point count.
    bool FindPoint(int32_t n, int32_t* manifold, int32_t* point) const;
};

class CPhysicsContactStack {
public:
    CPhysicsContactStack();

    // Records the contact's manifold in the entry of its fixture pair (either
    // order), a new entry when the pair has none yet.
    void Push(b2Contact* contact);
    // The last entry, taken off the stack, or null when empty; it stays valid
    // until the next push.
    PhysicsContact* Pop();
    // Entries in use, and the popped entry given, lose the fixture (null).
    void ForgetFixture(const b2Fixture* fixture, PhysicsContact* popped);

    int32_t Count() const { return m_count; }
    int32_t Capacity() const { return static_cast<int32_t>(m_entries.size()); }
    const PhysicsContact& At(int32_t i) const { return m_entries[static_cast<size_t>(i)]; }

private:
    int32_t Find(const b2Fixture* a, const b2Fixture* b) const;
    void Index(int32_t entry);
    void RebuildIndex();

    std::vector<PhysicsContact> m_entries;
    int32_t m_count = 0;
    // Open addressing over the entries in use by fixture pair: entry numbers,
    // -1 for a free slot; at least twice as many slots as entries. Cleared
    // before the first push of a frame.
    std::vector<int32_t> m_index;
    bool m_indexInUse = false;
};

// Records contacts into its world's stack: a contact that begins when one of
// its fixtures is a sensor (the library never solves those), and every
// contact after it is solved.
class CRunnerContactListener : public b2ContactListener {
public:
    explicit CRunnerContactListener(CPhysicsWorld* world) : m_world(world) {}
    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact*) override {}
    void PreSolve(b2Contact*, const b2Manifold*) override {}
    void PostSolve(b2Contact* contact, const b2ContactImpulse*) override;

private:
    CPhysicsWorld* m_world;
};
