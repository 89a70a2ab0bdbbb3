// Instance bodies: binding templates (the body made at the first binding,
// fixtures added at later ones), the physics object's operations, and the
// end of bodies.
#include <algorithm>
#include <cstdio>

#include "engine/effects/physics/physics_fixture.h"
#include "engine/effects/physics/physics_object.h"
#include "engine/effects/physics/physics_world.h"
#include "engine/runtime/instance.h"
#include "engine/script/error_report.h"
#include "engine/script/object.h"

namespace {

// Binds fixture templates to instances and carries out the operations on the resulting bodies,
// passing values through the adapter's tests before the library sees them, so a refused call
// leaves the body as it was. The instance points to its physics object, and the library body
// points back to the instance through its user data. Fixtures are addressed by ids that the object
// hands out in rising order, which lookup relies on. Deleting the object ends the library body
// through the world, which first clears what still refers to it.
constexpr float kDegreesToRadians = 0.017453292f;
// Image angles turn the opposite way to body angles: 90 becomes about -1.571 radians. SetRotation
// takes degrees in the body's own direction and uses the positive factor.
constexpr float kImageAngleToRadians = -0.017453292f;

bool AllFinite(std::initializer_list<float> values) {
    for (float v : values)
        if (!PhysicsFinite(v)) return false;
    return true;
}

// The mass change of a fixture about to be made from the definition: the
// library weighs the body again only for a positive density.
PhysicsMassChange Adding(const b2FixtureDef& def) {
    // Without a positive density the change stays empty, and the mass test then weighs just the
    // fixtures the body already has.
    PhysicsMassChange change;
    if (def.density > 0.0f) {
        change.addedShape = def.shape;
        change.addedDensity = def.density;
    }
    return change;
}

}  // namespace

// [binding] ------------------------------------------------------------------------

int32_t CPhysicsWorld::CreateBody(CPhysicsFixture* fixture, CInstance* instance, float offsetX,
                                  float offsetY) {
    if (!fixture || !instance) return -1;
    // The result is held back until the shape has been looked at: a template with no shape gets
    // the message below, while a shape that could not be finished returns -1 without it.
    const bool shaped = fixture->FinaliseShape(instance);
    if (!fixture->Shape()) {
        const char* name = Object_GetName(instance->i_objindex);
        char text[1100];
        std::snprintf(text, sizeof text, "No fixture shape data present for %s\n",
                      name ? name : "");
        ShowErrorMessage(text, true);
        return -1;
    }
    if (!shaped) return -1;

    // The template takes the bits of the instance's category (none: 0 and 0).
    const int32_t slot = GetCollisionCategory(instance->i_objindex);
    fixture->m_categoryBits = slot >= 0 ? m_categories[slot].bits : 0;
    fixture->m_maskBits = slot >= 0 ? m_categories[slot].mask : 0;
    // The user data goes into a copy, since the template can be bound again to an instance with
    // other category bits.
    b2FixtureDef def = fixture->m_definition;
    def.userData.pointer = PhysicsFilter_Pack(fixture->m_categoryBits, fixture->m_maskBits);
    if (!PhysicsAdapter_FixtureDefIsSound(def)) return -1;

    // Density comes before the kinematic flag: a template with density 0.5 is dynamic even when
    // m_kinematic is set.
    const b2BodyType kind = def.density > 0.0f ? b2_dynamicBody
                            : fixture->m_kinematic ? b2_kinematicBody
                                                   : b2_staticBody;

    // A later binding adds to the body; a body left without fixtures takes
    // the kind of the new one.
    if (CPhysicsObject* object = instance->i_physicsbody) {
        // The offsets and the template's damping and awake settings play no part on this path;
        // they count only when the body is made.
        b2Body* body = object->m_body;
        const bool retype = body->GetFixtureList() == nullptr;
        const b2BodyType type = retype ? kind : body->GetType();
        // The test uses the kind the body is about to have and runs before SetType, so a refusal
        // changes neither kind nor fixtures.
        if (!PhysicsAdapter_MassIsSound(body, type == b2_dynamicBody, body->IsFixedRotation(),
                                        Adding(def)))
            return -1;
        if (retype) body->SetType(kind);
        return object->AddFixture(body->CreateFixture(&def));
    }

    const float angle = instance->i_imageangle * kImageAngleToRadians;
    const b2Vec2 turned = PhysicsTurnedOffset(offsetX, offsetY, angle);
    b2BodyDef bodyDef;
    bodyDef.type = kind;
    // The turned offset is taken off in pixels and the result scaled to metres. With a scale of
    // 0.1, x at 200 and a turned offset of 20, the body stands at 18.
    bodyDef.position.Set((instance->i_x - turned.x) * m_scale, (instance->i_y - turned.y) * m_scale);
    bodyDef.angle = angle;
    bodyDef.linearDamping = fixture->m_linearDamping;
    bodyDef.angularDamping = fixture->m_angularDamping;
    bodyDef.allowSleep = true;
    bodyDef.awake = fixture->m_awake;
    // A plain pointer, so the body must not outlive its instance.
    bodyDef.userData.pointer = reinterpret_cast<uintptr_t>(instance);
    // Both tests come before the library body exists, so a refusal has nothing to undo. The null
    // body stands for one with no fixtures yet.
    if (!PhysicsAdapter_BodyDefIsSound(bodyDef) ||
        !PhysicsAdapter_MassIsSound(nullptr, kind == b2_dynamicBody, false, Adding(def)))
        return -1;
    b2Body* body = m_world->CreateBody(&bodyDef);
    b2Fixture* first = body->CreateFixture(&def);
    auto* object = new CPhysicsObject(this, body, offsetX, offsetY, slot);
    instance->i_physicsbody = object;
    const int32_t id = object->AddFixture(first);
    // Bodies made earlier see the masks this binding widened.
    RefreshCollisionFilters();
    return id;
}

void CPhysicsWorld::DestroyBody(CInstance* instance) {
    if (!instance || !instance->i_physicsbody) return;
    CPhysicsObject* const object = instance->i_physicsbody;
    // Cleared before the delete, so that code reached from the destructor finds no body on the
    // instance instead of a half-destroyed one.
    instance->i_physicsbody = nullptr;
    delete object;
}

void CPhysicsWorld::DestroyLibraryBody(b2Body* body) {
    // Contacts still waiting for dispatch (an event that changes or destroys
    // a body runs between the frame's recording and the end of its dispatch)
    // must not keep the fixtures that go with the body.
    for (const b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) ForgetFixture(f);
    // The library would take the body's joints along without their records
    // (and leave gears over them dangling).
    DestroyBodyJoints(body);
    m_world->DestroyBody(body);
}

// [the physics object] -----------------------------------------------------------------

CPhysicsObject::CPhysicsObject(CPhysicsWorld* world, b2Body* body, float offsetX, float offsetY,
                               int32_t categorySlot)
    : m_body(body),
      m_world(world),
      m_offsetX(offsetX),
      m_offsetY(offsetY),
      m_previousX(body->GetPosition().x),
      m_previousY(body->GetPosition().y),
      m_categorySlot(categorySlot) {}

// Goes through the world and not straight to the library, because waiting contacts and joints have
// to be released before the body is.
CPhysicsObject::~CPhysicsObject() {
    m_world->DestroyLibraryBody(m_body);
}

void CPhysicsObject::SetPosition(float x, float y) {
    if (!PhysicsCheck(AllFinite({x, y}), "position.IsValid()")) return;
    m_body->SetTransform(b2Vec2(x, y), m_body->GetAngle());
    // Moving a body does not wake it in Box2D, and a sleeping one would not react to its new
    // place.
    m_body->SetAwake(true);
}

void CPhysicsObject::SetRotation(float degrees) {
    if (!PhysicsCheck(PhysicsFinite(degrees), "b2IsValid(angle)")) return;
    m_body->SetTransform(m_body->GetPosition(), degrees * kDegreesToRadians);
    m_body->SetAwake(true);
}

void CPhysicsObject::SetLinearVelocity(float vx, float vy) {
    if (!PhysicsCheck(AllFinite({vx, vy}), "v.IsValid()")) return;
    // The library ignores velocities on a static body, so a non-zero one first makes the body
    // kinematic. A zero velocity leaves it static. SetAngularVelocity makes no such change and
    // skips static bodies.
    if (vx * vx + vy * vy > 0.0f && m_body->GetType() == b2_staticBody)
        m_body->SetType(b2_kinematicBody);
    if (m_body->GetType() != b2_staticBody) m_body->SetLinearVelocity(b2Vec2(vx, vy));
    m_body->SetAwake(true);
}

void CPhysicsObject::SetAngularVelocity(float degrees) {
    if (!PhysicsCheck(PhysicsFinite(degrees), "b2IsValid(w)")) return;
    if (m_body->GetType() != b2_staticBody)
        m_body->SetAngularVelocity(degrees * kDegreesToRadians);
    m_body->SetAwake(true);
}

// The point and the force are in world coordinates. The library applies forces to dynamic bodies
// only, and the last argument wakes a sleeping one.
void CPhysicsObject::ApplyForce(float x, float y, float fx, float fy) {
    if (!PhysicsCheck(AllFinite({x, y, fx, fy}), "force.IsValid()")) return;
    m_body->ApplyForce(b2Vec2(fx, fy), b2Vec2(x, y), true);
}

// An impulse changes the velocity at once, while a force acts over the next step.
void CPhysicsObject::ApplyImpulse(float x, float y, float ix, float iy) {
    if (!PhysicsCheck(AllFinite({x, y, ix, iy}), "impulse.IsValid()")) return;
    m_body->ApplyLinearImpulse(b2Vec2(ix, iy), b2Vec2(x, y), true);
}

void CPhysicsObject::ApplyLocalForce(float x, float y, float fx, float fy) {
    if (!PhysicsCheck(AllFinite({x, y, fx, fy}), "force.IsValid()")) return;
    // The force is only rotated, but the point is rotated and moved by the body's position. On a
    // body turned by 90 degrees, a local force of (1,0) pushes along world (0,1).
    m_body->ApplyForce(m_body->GetWorldVector(b2Vec2(fx, fy)),
                       m_body->GetWorldPoint(b2Vec2(x, y)), true);
}

void CPhysicsObject::ApplyLocalImpulse(float x, float y, float ix, float iy) {
    if (!PhysicsCheck(AllFinite({x, y, ix, iy}), "impulse.IsValid()")) return;
    m_body->ApplyLinearImpulse(m_body->GetWorldVector(b2Vec2(ix, iy)),
                               m_body->GetWorldPoint(b2Vec2(x, y)), true);
}

void CPhysicsObject::ApplyTorque(float torque) {
    if (!PhysicsCheck(PhysicsFinite(torque), "b2IsValid(torque)")) return;
    m_body->ApplyTorque(torque, true);
}

void CPhysicsObject::ApplyAngularImpulse(float impulse) {
    if (!PhysicsCheck(PhysicsFinite(impulse), "b2IsValid(impulse)")) return;
    m_body->ApplyAngularImpulse(impulse, true);
}

void CPhysicsObject::SetMassData(float mass, float centreX, float centreY, float inertia) {
    b2MassData data;
    data.mass = mass;
    data.center.Set(centreX, centreY);
    // The inertia is about the body's origin, not its centre of mass: mass 1 centred at (2,0)
    // needs more than 4. These values last only until the library weighs the fixtures again, as
    // SetDensity makes it do.
    data.I = inertia;
    if (!PhysicsAdapter_MassDataIsSound(*m_body, data)) return;
    m_body->SetMassData(&data);
}

// [fixtures] ---------------------------------------------------------------------------

int32_t CPhysicsObject::AddFixture(b2Fixture* fixture) {
    // Ids rise and are not reused after a removal, so appending keeps m_fixtures sorted and an old
    // id cannot come to mean a newer fixture.
    const int32_t id = m_nextFixtureId++;
    m_fixtures.emplace_back(id, fixture);
    return id;
}

b2Fixture* CPhysicsObject::FindFixture(int32_t id) const {
    // The binary search finds the first id not below the wanted one, hence the equality test: if
    // ids 4 and 6 remain, a search for 5 stops at 6 and gives null.
    const auto it = std::lower_bound(m_fixtures.begin(), m_fixtures.end(), id,
                                     [](const auto& entry, int32_t key) { return entry.first < key; });
    return it != m_fixtures.end() && it->first == id ? it->second : nullptr;
}

bool CPhysicsObject::RemoveFixture(int32_t id) {
    b2Fixture* const fixture = FindFixture(id);
    if (!fixture) return false;
    PhysicsMassChange change;
    change.removed = fixture;
    // Removal makes the library weigh the remaining fixtures, so their inertia is tested first; on
    // a refusal the fixture stays and the result is false.
    if (!PhysicsAdapter_MassIsSound(m_body, m_body->GetType() == b2_dynamicBody,
                                    m_body->IsFixedRotation(), change))
        return false;
    // The world must drop its references while the pointer is still valid, as DestroyFixture frees
    // the fixture. The body itself stays even when its last fixture goes, and the next binding may
    // then change its kind.
    m_world->ForgetFixture(fixture);
    m_body->DestroyFixture(fixture);
    std::erase_if(m_fixtures, [id](const auto& entry) { return entry.first == id; });
    return true;
}

float CPhysicsObject::GetFriction(int32_t id) const {
    const b2Fixture* f = FindFixture(id);
    // An unknown id reads as 0, which a caller cannot tell from a real friction of 0; density and
    // restitution do the same.
    return f ? f->GetFriction() : 0.0f;
}

float CPhysicsObject::GetDensity(int32_t id) const {
    const b2Fixture* f = FindFixture(id);
    return f ? f->GetDensity() : 0.0f;
}

float CPhysicsObject::GetRestitution(int32_t id) const {
    const b2Fixture* f = FindFixture(id);
    return f ? f->GetRestitution() : 0.0f;
}

void CPhysicsObject::SetFriction(int32_t id, float value) {
    b2Fixture* f = FindFixture(id);
    // Contacts that already exist keep the friction they were made with; new ones take this value.
    if (f && PhysicsCheck(PhysicsFinite(value), "b2IsValid(friction)")) f->SetFriction(value);
}

void CPhysicsObject::SetRestitution(int32_t id, float value) {
    b2Fixture* f = FindFixture(id);
    if (f && PhysicsCheck(PhysicsFinite(value), "b2IsValid(restitution)"))
        f->SetRestitution(value);
}

void CPhysicsObject::SetDensity(int32_t id, float value) {
    b2Fixture* f = FindFixture(id);
    // An unknown id returns without a report, while a negative or non-finite density is reported.
    if (!f || !PhysicsCheck(PhysicsFinite(value) && value >= 0.0f,
                            "b2IsValid(density) && density >= 0.0f"))
        return;
    PhysicsMassChange change;
    change.changed = f;
    change.changedDensity = value;
    if (!PhysicsAdapter_MassIsSound(m_body, m_body->GetType() == b2_dynamicBody,
                                    m_body->IsFixedRotation(), change))
        return;
    f->SetDensity(value);
    // Setting a fixture's density only stores it; the body's mass follows from this call, which
    // also replaces values given through SetMassData.
    m_body->ResetMassData();
}
