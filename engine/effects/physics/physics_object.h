// An instance's physics object: its library body and the fixtures bound to
// it, held by the instance's physics link (i_physicsbody) from its first
// binding until the instance goes, changes object, or its world goes.
//
// Fixture ids are the body's own, from 0 in binding order, unrelated to
// template ids. Positions in metres, angles as noted; numbers a script gives
// are checked first (finite; see physics_adapter.h) and a refused one does
// nothing but report.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <utility>
#include <vector>

class CPhysicsWorld;

class CPhysicsObject {
public:
    CPhysicsObject(CPhysicsWorld* world, b2Body* body, float offsetX, float offsetY,
                   int32_t categorySlot);
    // The body leaves its world (its fixtures forgotten by waiting contacts).
    ~CPhysicsObject();
    CPhysicsObject(const CPhysicsObject&) = delete;
    CPhysicsObject& operator=(const CPhysicsObject&) = delete;

    // The position (metres), keeping the angle; wakes the body.
    void SetPosition(float x, float y);
    // The angle: library degrees (no change of sign); wakes the body.
    void SetRotation(float degrees);
    // A static body given a non-zero velocity becomes kinematic; a body that
    // is not static takes the velocity; the body is woken in every case.
    void SetLinearVelocity(float vx, float vy);
    // Library degrees per second, for a body that is not static; woken.
    void SetAngularVelocity(float degrees);
    // Forces, impulses and torques act on dynamic bodies only (the library's
    // rule) and wake them. World point and force; local point and force in
    // body axes.
    void ApplyForce(float x, float y, float fx, float fy);
    void ApplyImpulse(float x, float y, float ix, float iy);
    void ApplyLocalForce(float x, float y, float fx, float fy);
    void ApplyLocalImpulse(float x, float y, float ix, float iy);
    void ApplyTorque(float torque);
    void ApplyAngularImpulse(float impulse);
    // Mass, body-local centre (metres) and rotational inertia about it.
    void SetMassData(float mass, float centreX, float centreY, float inertia);

    // The next fixture id, given to the fixture.
    int32_t AddFixture(b2Fixture* fixture);
    // The fixture of that id destroyed (contacts waiting for dispatch forget
    // it); false when the id names none. The body stays without fixtures.
    bool RemoveFixture(int32_t id);
    b2Fixture* FindFixture(int32_t id) const;
    // The fixture's value, 0 for an id the body does not have.
    float GetFriction(int32_t id) const;
    float GetDensity(int32_t id) const;
    float GetRestitution(int32_t id) const;
    // Nothing for an id the body does not have; a new density has the mass
    // of the body computed again.
    void SetFriction(int32_t id, float value);
    void SetDensity(int32_t id, float value);
    void SetRestitution(int32_t id, float value);

    // The body's polygon and circle outlines and its joints, in the current
    // draw colour, at pixelsPerMetre.
    void DebugDraw(float pixelsPerMetre) const;

    b2Body* m_body;
    CPhysicsWorld* m_world;  // the world the body is in
    float m_offsetX;         // pixels, in body axes
    float m_offsetY;
    float m_previousX;  // metres: the body position when the last frame began
    float m_previousY;
    int32_t m_categorySlot;
    int32_t m_nextFixtureId = 0;
    // By id, in rising order.
    std::vector<std::pair<int32_t, b2Fixture*>> m_fixtures;

private:
    void DebugDrawShapes(float k) const;
    void DebugDrawJoints(float k) const;
};
