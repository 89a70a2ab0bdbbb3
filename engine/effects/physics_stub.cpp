// Physics services (stand-in until the physics wrapper is built here).
#include "engine/effects/physics_stub.h"

#include <cmath>

#include "engine/runtime/instance.h"

namespace {
constexpr float kDegreesToRadians = 0.017453292f;
}

void CPhysicsFixture::AddPolygonPoint(float x, float y) {
    m_shape = SHAPE_POLYGON;
    // Once eight points are stored, further ones return before the arrays are touched, so
    // m_pointCount never passes the array size.
    if (m_pointCount >= kMaxPolygonPoints) return;
    m_pointX[m_pointCount] = x;
    m_pointY[m_pointCount] = y;
    ++m_pointCount;
}

void CPhysicsFixture::SetCircleShape(float radius) {
    m_shape = SHAPE_CIRCLE;
    m_radius = radius;
}

void CPhysicsWorld::CreateBody(const CPhysicsFixture* fixture, CInstance* instance, float offsetX,
                               float offsetY) {
    if (!fixture || !instance) return;
    // An instance that already has a body keeps it: a second call replaces the fixture and offsets
    // but leaves its position and velocity alone.
    if (!instance->i_physicsbody) instance->i_physicsbody = new CPhysicsObject();
    instance->i_physicsbody->m_fixture = *fixture;
    instance->i_physicsbody->m_offsetX = offsetX;
    instance->i_physicsbody->m_offsetY = offsetY;
}

void CPhysicsWorld::DestroyBody(CPhysicsObject* body) {
    delete body;
}

CPhysicsWorld* CPhysicsWorld::Create(int32_t updateSpeed, float pixelToMetre) {
    auto* world = new CPhysicsWorld();
    world->m_updateSpeed = updateSpeed;
    world->m_pixelToMetre = pixelToMetre;
    return world;
}

void CPhysicsWorld::SetGravity(float x, float y) {
    m_gravityX = x;
    m_gravityY = y;
}

void CPhysicsBody::SetFixedRotation(bool on) {
    // Setting the value it already has must not stop a spinning body; a real change, on or off,
    // clears the angular velocity.
    if (fixedRotation == on) return;
    fixedRotation = on;
    angularVelocity = 0.0f;
}

void CPhysicsBody::SetActive(bool on) {
    active = on;
}

float CPhysicsBody::WorldCentreX() const {
    // The local centre is turned by angle, then shifted by the body's position. With the body at
    // (5, 5), angle pi/2 and local centre (2, 0), this gives 5 and WorldCentreY gives 7.
    return x + std::cos(angle) * localCentreX - std::sin(angle) * localCentreY;
}

float CPhysicsBody::WorldCentreY() const {
    return y + std::sin(angle) * localCentreX + std::cos(angle) * localCentreY;
}

void CPhysicsObject::SetRotation(float degrees) {
    m_body.angle = degrees * kDegreesToRadians;
    m_body.awake = true;
}

void CPhysicsObject::SetPosition(float x, float y) {
    m_body.x = x;
    m_body.y = y;
    m_body.awake = true;
}

void CPhysicsObject::SetLinearVelocity(float vx, float vy) {
    m_body.linearVelocityX = vx;
    m_body.linearVelocityY = vy;
    // A zero velocity leaves the awake flag as it was; it does not put the body to sleep.
    if (vx != 0.0f || vy != 0.0f) m_body.awake = true;
}

void CPhysicsObject::SetAngularVelocity(float degrees) {
    if (m_body.type != PHYSICS_BODY_STATIC) m_body.angularVelocity = degrees * kDegreesToRadians;
    m_body.awake = true;
}

int32_t CPhysicsWorld::GetContactPointCount(const CInstance* instance) const {
    // m_contactInstance is null by default, so without the null check a null instance would match
    // it.
    if (!instance || instance != m_contactInstance) return 0;
    return static_cast<int32_t>(m_contactPoints.size());
}

bool CPhysicsWorld::GetContactPoint(const CInstance* instance, int32_t n, float* x,
                                    float* y) const {
    // The count is 0 for a null or different instance, so this test rejects those too, leaving x
    // and y unwritten. A point at 2 metres with a scale of 0.1 comes out as 20 pixels.
    if (n < 0 || n >= GetContactPointCount(instance)) return false;
    *x = m_contactPoints[static_cast<size_t>(n)].x / m_pixelToMetre;
    *y = m_contactPoints[static_cast<size_t>(n)].y / m_pixelToMetre;
    return true;
}

bool CPhysicsWorld::GetContactNormal(const CInstance* instance, int32_t n, float* x,
                                     float* y) const {
    // The normal is a direction of unit length, so it is not divided by the scale as a point is.
    if (n < 0 || n >= GetContactPointCount(instance)) return false;
    *x = m_contactPoints[static_cast<size_t>(n)].normalX;
    *y = m_contactPoints[static_cast<size_t>(n)].normalY;
    return true;
}

void CPhysicsWorld::Step(int32_t, bool) {}

void InitPhysicsFunctions() {}
