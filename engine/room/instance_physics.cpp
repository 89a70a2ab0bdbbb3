// Instance physics bodies: the fixture made from the definition's shape.
#include <cmath>
#include <cstdio>

#include "engine/data/sprite_table.h"
#include "engine/effects/physics/physics_fixture.h"
#include "engine/effects/physics/physics_world.h"
#include "engine/room/room.h"
#include "engine/runtime/instance.h"
#include "engine/script/error_report.h"
#include "engine/script/object.h"

namespace {

// Scales that differ by less than this count as one for a circle.
constexpr float kCircleScaleTolerance = 0.0001f;

void ShowObjectMessage(const char* format, const CObject* definition) {
    char text[512];
    std::snprintf(text, sizeof text, format, definition->m_pName ? definition->m_pName : "");
    ShowErrorMessage(text, false);
}

}  // namespace

void CInstance::RecreatePhysics(CRoom* room) {
    // The body leaves the world it is in, whichever room that belongs to.
    CPhysicsWorld::DestroyBody(this);
    if (i_object && i_object->m_Physics.uses) CreatePhysicsFixture(room);
}

void CInstance::CreatePhysicsFixture(CRoom* room) {
    const CObject* definition = i_object;
    if (!definition || !definition->m_Physics.uses || !Sprite_Exists(i_spriteindex) || !room ||
        !room->m_pPhysicsWorld) {
        return;
    }
    CPhysicsWorld* world = room->m_pPhysicsWorld;
    const CObjectPhysics& p = definition->m_Physics;
    const float metres = world->m_scale;
    // A template of its own, bound once and deleted.
    const int32_t id = PhysicsFixture_Create();
    CPhysicsFixture& fixture = *Fixture_Find(id);
    float offsetX = 0.0f;
    float offsetY = 0.0f;

    switch (p.shape) {
        case OBJECT_SHAPE_BOX:
        case OBJECT_SHAPE_POLYGON: {
            fixture.SetPolygonShape();
            // A mirrored shape is added backwards so that it keeps its winding.
            const bool forward = i_imagescalex * i_imagescaley >= 0.0f;
            for (int32_t k = 0; k < p.pointCount; ++k) {
                const int32_t i = forward ? k : p.pointCount - 1 - k;
                fixture.AddPoint(p.points[2 * i] * metres * i_imagescalex,
                                 p.points[2 * i + 1] * metres * i_imagescaley);
            }
            break;
        }
        case OBJECT_SHAPE_CIRCLE: {
            // Centre x, centre y and radius are the first three numbers.
            if (p.pointCount < 2) {
                ShowObjectMessage("Corrupt shape data for %s\n", definition);
                Fixture_Delete(id);
                return;
            }
            float scale = i_imagescalex;
            if (std::fabs(i_imagescalex - i_imagescaley) >= kCircleScaleTolerance) {
                ShowObjectMessage(
                    "Image scale for physics object using circle collision should not vary "
                    "across axes: %s\n",
                    definition);
                scale = 1.0f;
            }
            fixture.SetCircleShape(metres * scale * p.points[2]);
            offsetX = -p.points[0] * scale;
            offsetY = -p.points[1] * scale;
            break;
        }
        default:
            break;
    }
    b2FixtureDef& d = fixture.m_definition;
    d.density = p.density;
    d.restitution = p.restitution;
    d.friction = p.friction;
    d.isSensor = p.sensor;
    d.filter.groupIndex = static_cast<int16_t>(p.group);
    fixture.m_linearDamping = p.linearDamping;
    fixture.m_angularDamping = p.angularDamping;
    fixture.m_awake = p.awake;
    fixture.m_kinematic = p.kinematic;
    world->CreateBody(&fixture, this, offsetX, offsetY);
    Fixture_Delete(id);
}
