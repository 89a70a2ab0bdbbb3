// Physics services (stand-in until the physics wrapper is built here).
#include "engine/effects/physics.h"

#include "engine/runtime/instance.h"

// Builds a fixture template as a polygon or a circle, then copies it by value into the body kept
// on an instance, so later changes to the template do not reach that body. The last shape call
// decides m_shape, even for a ninth polygon point, which is itself dropped.
void CPhysicsFixture::AddPolygonPoint(float x, float y) {
    m_shape = SHAPE_POLYGON;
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
    // An existing body is reused: a second binding replaces its fixture and offsets.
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
