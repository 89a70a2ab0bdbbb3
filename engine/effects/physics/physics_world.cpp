// The physics world: creation, copy and release, gravity, and the frame's
// step with path following and the write-back into instances.
#include "engine/effects/physics/physics_world.h"

#include "engine/effects/physics/physics_fixture.h"
#include "engine/effects/physics/physics_joint.h"
#include "engine/effects/physics/physics_object.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/profiler_markers.h"
#include "engine/script/event.h"
#include "engine/script/event_info.h"
#include "engine/script/running_room.h"

namespace {

constexpr float kRadiansToImageAngle = -57.295776f;

}  // namespace

// [the module] ---------------------------------------------------------------------

CPhysicsHooks PhysicsHooks;

void Physics_Startup() {
    Physics_SetAssertHandler();
}

void Physics_Shutdown() {
    PhysicsFixture_FreeAll();
    PhysicsJoint_ClearTable();
    Physics_ResetAssertHandler();
}

// [life] ---------------------------------------------------------------------------

CPhysicsWorld::CPhysicsWorld(int32_t updateSpeed, float scale, const b2Vec2& gravity)
    : m_world(std::make_unique<b2World>(gravity)),
      m_debugRender(this),
      m_listener(this),
      m_updateSpeed(updateSpeed),
      m_scale(scale) {
    m_world->SetContactListener(&m_listener);
    m_world->SetContactFilter(&m_filter);
    m_world->SetDebugDraw(&m_debugRender);
    // Forces given during a frame act in every library step of it; the step
    // clears them once, after the last.
    m_world->SetAutoClearForces(false);
}

CPhysicsWorld* CPhysicsWorld::Create(int32_t updateSpeed, float scale) {
    return new CPhysicsWorld(updateSpeed, scale, b2Vec2(0.0f, 10.0f));
}

CPhysicsWorld* CPhysicsWorld::Copy(const CPhysicsWorld& source) {
    auto* world = new CPhysicsWorld(source.m_updateSpeed, source.m_scale,
                                    source.m_world->GetGravity());
    world->m_iterations = source.m_iterations;
    return world;
}

CPhysicsWorld::~CPhysicsWorld() {
    m_world->SetContactListener(nullptr);
    DestroyAllJoints();
    // Every body belongs to a living instance (an instance that goes takes
    // its body along), wherever that instance is now: each loses its physics
    // object here, so none keeps a body of a world that is gone.
    for (b2Body* body = m_world->GetBodyList(); body;) {
        b2Body* const next = body->GetNext();
        if (CInstance* instance = PhysicsBody_Instance(body)) {
            if (instance->i_physicsbody && instance->i_physicsbody->m_body == body) {
                DestroyBody(instance);
            } else {
                DestroyLibraryBody(body);
            }
        } else {
            DestroyLibraryBody(body);
        }
        body = next;
    }
    m_world->SetDebugDraw(nullptr);
    m_world->SetContactFilter(nullptr);
}

void CPhysicsWorld::SetGravity(float x, float y) {
    if (!PhysicsCheck(PhysicsFinite(x) && PhysicsFinite(y), "gravity.IsValid()")) return;
    m_world->SetGravity(b2Vec2(x, y));
    if (x == 0.0f && y == 0.0f) return;
    for (b2Body* body = m_world->GetBodyList(); body; body = body->GetNext())
        if (body->GetType() == b2_dynamicBody && !body->IsAwake()) body->SetAwake(true);
}

// [the step] -----------------------------------------------------------------------

void CPhysicsWorld::Step(int32_t frameRate, bool runPaths) {
    ProfilerScope marker(PROFILE_CATEGORY_RUNNER, PROFILE_PHYSICS_WORLD_UPDATE);
    if (frameRate <= 0) return;
    if (runPaths) DispatchPathEvents();
    if (m_paused) return;
    RecordPreviousPositions();
    // Update speed 50 at 30 frames a second: 1/50 s, then 2/150 s. An update
    // speed of 0 or less runs no library step.
    for (float d = static_cast<float>(m_updateSpeed) / static_cast<float>(frameRate); d > 0.0f;
         d -= 1.0f) {
        const float inverseSpeed = 1.0f / static_cast<float>(m_updateSpeed);
        const float timeStep = d > 1.0f ? inverseSpeed : d * inverseSpeed;
        m_world->Step(timeStep, m_iterations, m_iterations);
        m_particles.Step(*m_world, timeStep);
    }
    m_world->ClearForces();
    UpdateInstances();
    DispatchCollisionEvents();
}

void CPhysicsWorld::DispatchPathEvents() {
    for (CInstance* instance = RunningRoom_FirstActive(); instance;) {
        CInstance* const next = instance->i_roomnext;
        if (instance->i_pathindex >= 0) {
            if (PhysicsHooks.advancePath && PhysicsHooks.advancePath(instance))
                PerformInstanceEvent(instance, instance, EVENT_OTHER, EVENT_OTHER_END_OF_PATH);
            // The event may have taken the body away.
            CPhysicsObject* const object = instance->i_physicsbody;
            if (object && object->m_body->GetType() != b2_dynamicBody)
                object->SetPosition(instance->i_x * m_scale, instance->i_y * m_scale);
        }
        instance = next;
    }
}

void CPhysicsWorld::RecordPreviousPositions() {
    for (b2Body* body = m_world->GetBodyList(); body; body = body->GetNext()) {
        const CInstance* instance = PhysicsBody_Instance(body);
        if (!instance || !instance->i_physicsbody) continue;
        const b2Vec2& p = body->GetPosition();
        instance->i_physicsbody->m_previousX = p.x;
        instance->i_physicsbody->m_previousY = p.y;
    }
}

void CPhysicsWorld::UpdateInstances() {
    const float pixels = InverseScale();
    for (b2Body* body = m_world->GetBodyList(); body; body = body->GetNext()) {
        CInstance* instance = PhysicsBody_Instance(body);
        if (!instance || !instance->i_physicsbody) continue;
        const CPhysicsObject& object = *instance->i_physicsbody;
        const float a = body->GetAngle();
        const b2Vec2 offset = PhysicsTurnedOffset(object.m_offsetX, object.m_offsetY, a);
        const b2Vec2& p = body->GetPosition();
        // The setters mark the box for recomputation and the instance moved
        // whenever a value changes.
        if (PhysicsHooks.placeInstance)
            PhysicsHooks.placeInstance(instance, p.x * pixels + offset.x, p.y * pixels + offset.y,
                                       a * kRadiansToImageAngle);
    }
}
