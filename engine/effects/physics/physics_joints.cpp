// The world's joint operations: making each kind of joint between two
// bodies, checked first as the library would check it, and the ends of
// joints (deleted, with a body, with the world).
#include <cfloat>
#include <initializer_list>
#include <vector>

#include "engine/effects/physics/physics_joint.h"
#include "engine/effects/physics/physics_object.h"
#include "engine/effects/physics/physics_world.h"

namespace {

// Makes the joints between two bodies of a world and takes them apart again. Each maker passes its
// definition and numbers through Begin, fills in what is particular to the kind, and hands over to
// CPhysicsJoint::Create, which returns the new id; a failed check returns -1 with no joint made.
// Anchors reach the library in metres. Every removal ends in DestroyLibraryJoint, which keeps the
// record table, the gears and the library world in step, so joints must not be destroyed in the
// library directly.
bool AllFinite(std::initializer_list<float> values) {
    for (float v : values)
        if (!PhysicsFinite(v)) return false;
    return true;
}

// What every kind shares: two distinct bodies of the world (an instance
// kept from another room may hold a body of that room's world) and finite
// numbers (the library asserts the first and its solver the last). Reported
// when not; otherwise both bodies are woken and the definition takes them.
bool Begin(const CPhysicsWorld* world, b2JointDef* def, CPhysicsObject* a, CPhysicsObject* b,
           bool collide, std::initializer_list<float> values) {
    if (!PhysicsCheck(a->m_world == world && b->m_world == world,
                      "both bodies in the same world") ||
        !PhysicsCheck(a->m_body != b->m_body, "def->bodyA != def->bodyB") ||
        !PhysicsCheck(AllFinite(values), "b2IsValid(value)"))
        return false;
    // Reached only when all checks pass, so a refused joint disturbs neither body. A joint between
    // sleeping bodies would not act until one of them woke.
    a->m_body->SetAwake(true);
    b->m_body->SetAwake(true);
    def->bodyA = a->m_body;
    def->bodyB = b->m_body;
    def->collideConnected = collide;
    return true;
}

// The library's gears accept only these two types. The same test spares DestroyLibraryJoint a
// search for gears when no gear could hold the joint.
bool IsGearable(const b2Joint* joint) {
    const b2JointType type = joint->GetType();
    return type == e_revoluteJoint || type == e_prismaticJoint;
}

}  // namespace

// [making joints] ----------------------------------------------------------------------

int32_t CPhysicsWorld::CreateDistanceJoint(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchorA,
                                           b2Vec2 anchorB, bool collide) {
    b2DistanceJointDef def;
    if (!Begin(this, &def, a, b, collide, {anchorA.x, anchorA.y, anchorB.x, anchorB.y})) return -1;
    // Takes world anchors and makes their present distance the joint's length: (0,0) and (3,4)
    // give 5 m. With no frequency passed to Create, ApplySpring then fixes both limits at that
    // length.
    def.Initialize(a->m_body, b->m_body, anchorA, anchorB);
    def.collideConnected = collide;
    return CPhysicsJoint::Create(this, &def, PhysicsJointKind::Distance);
}

int32_t CPhysicsWorld::CreateRopeJoint(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchorA,
                                       b2Vec2 anchorB, float maxLength, bool collide) {
    b2DistanceJointDef def;
    if (!Begin(this, &def, a, b, collide, {anchorA.x, anchorA.y, anchorB.x, anchorB.y, maxLength}))
        return -1;
    // The anchors are converted here because Initialize would also measure a length, while a
    // rope's comes from the caller. For an unrotated body at (2,1), world point (3,1) becomes
    // local (1,0).
    def.localAnchorA = a->m_body->GetLocalPoint(anchorA);
    def.localAnchorB = b->m_body->GetLocalPoint(anchorB);
    // Slack anywhere below the maximum: no spring, limits 0 and the length.
    def.length = maxLength;
    def.minLength = 0.0f;
    def.maxLength = maxLength;
    // The kind matters: recorded as Distance, the joint would have both limits set to its length
    // and become a rigid rod.
    return CPhysicsJoint::Create(this, &def, PhysicsJointKind::Rope);
}

// The limits go to the library unconverted, so they are in radians here. They are measured from
// the bodies' relative angle at creation, which counts as 0, and must be in order even when limit
// is false.
int32_t CPhysicsWorld::CreateRevoluteJoint(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchor,
                                           float lower, float upper, bool limit, float maxTorque,
                                           float speed, bool motor, bool collide) {
    b2RevoluteJointDef def;
    if (!Begin(this, &def, a, b, collide, {anchor.x, anchor.y, lower, upper, maxTorque, speed}) ||
        !PhysicsCheck(lower <= upper, "def->lowerAngle <= def->upperAngle"))
        return -1;
    def.Initialize(a->m_body, b->m_body, anchor);
    def.lowerAngle = lower;
    def.upperAngle = upper;
    def.enableLimit = limit;
    def.maxMotorTorque = maxTorque;
    def.motorSpeed = speed;
    def.enableMotor = motor;
    return CPhysicsJoint::Create(this, &def, PhysicsJointKind::Revolute);
}

int32_t CPhysicsWorld::CreatePrismaticJoint(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchor,
                                            b2Vec2 axis, float lower, float upper, bool limit,
                                            float maxForce, float speed, bool motor,
                                            bool collide) {
    b2PrismaticJointDef def;
    if (!Begin(this, &def, a, b, collide,
               {anchor.x, anchor.y, axis.x, axis.y, lower, upper, maxForce, speed}) ||
        !PhysicsCheck(lower <= upper, "def->lowerTranslation <= def->upperTranslation"))
        return -1;
    // Stores the axis in body a's frame, so the slide turns with that body. The translation limits
    // count from the anchor, where the joint starts at 0.
    def.Initialize(a->m_body, b->m_body, anchor, axis);
    def.lowerTranslation = lower;
    def.upperTranslation = upper;
    def.enableLimit = limit;
    def.maxMotorForce = maxForce;
    def.motorSpeed = speed;
    def.enableMotor = motor;
    return CPhysicsJoint::Create(this, &def, PhysicsJointKind::Prismatic);
}

int32_t CPhysicsWorld::CreatePulleyJoint(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 groundA,
                                         b2Vec2 groundB, b2Vec2 localA, b2Vec2 localB,
                                         float ratio, bool collide) {
    b2PulleyJointDef def;
    if (!Begin(this, &def, a, b, collide,
               {groundA.x, groundA.y, groundB.x, groundB.y, localA.x, localA.y, localB.x,
                localB.y, ratio}) ||
        !PhysicsCheck(ratio > b2_epsilon, "ratio > b2_epsilon"))
        return -1;
    // The local anchors are turned into world points because Initialize expects those, and it
    // measures both rope lengths from them. The library then holds lengthA + ratio * lengthB
    // constant: with lengths 4 and 3 and a ratio of 2 the sum is 10, so letting side A out to 6
    // draws side B in to 2.
    def.Initialize(a->m_body, b->m_body, groundA, groundB, a->m_body->GetWorldPoint(localA),
                   b->m_body->GetWorldPoint(localB), ratio);
    def.collideConnected = collide;
    return CPhysicsJoint::Create(this, &def, PhysicsJointKind::Pulley);
}

int32_t CPhysicsWorld::CreateWheelJoint(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchor,
                                        b2Vec2 axis, bool motor, float maxTorque, float speed,
                                        float frequency, float dampingRatio, bool collide) {
    b2WheelJointDef def;
    if (!Begin(this, &def, a, b, collide,
               {anchor.x, anchor.y, axis.x, axis.y, maxTorque, speed, frequency, dampingRatio}))
        return -1;
    def.Initialize(a->m_body, b->m_body, anchor, axis);
    def.enableMotor = motor;
    def.maxMotorTorque = maxTorque;
    def.motorSpeed = speed;
    // Frequency and ratio travel beside the definition, because ApplySpring turns them into
    // stiffness and damping once the joint exists.
    return CPhysicsJoint::Create(this, &def, PhysicsJointKind::Wheel, frequency, dampingRatio);
}

int32_t CPhysicsWorld::CreateWeldJoint(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchor,
                                       float referenceAngle, float frequency, float dampingRatio,
                                       bool collide) {
    b2WeldJointDef def;
    if (!Begin(this, &def, a, b, collide, {anchor.x, anchor.y, referenceAngle, frequency, dampingRatio}))
        return -1;
    def.Initialize(a->m_body, b->m_body, anchor);
    // Has to follow Initialize, which sets this field to the bodies' current relative angle. When
    // the two differ, the weld turns the bodies towards the given angle.
    def.referenceAngle = referenceAngle;
    return CPhysicsJoint::Create(this, &def, PhysicsJointKind::Weld, frequency, dampingRatio);
}

// The two maxima cap how strongly the joint resists sliding and turning; 0 is accepted and
// switches that part off.
int32_t CPhysicsWorld::CreateFrictionJoint(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchor,
                                           float maxForce, float maxTorque, bool collide) {
    b2FrictionJointDef def;
    if (!Begin(this, &def, a, b, collide, {anchor.x, anchor.y, maxForce, maxTorque}) ||
        !PhysicsCheck(maxForce >= 0.0f && maxTorque >= 0.0f,
                      "b2IsValid(force) && force >= 0.0f"))
        return -1;
    def.Initialize(a->m_body, b->m_body, anchor);
    def.maxForce = maxForce;
    def.maxTorque = maxTorque;
    return CPhysicsJoint::Create(this, &def, PhysicsJointKind::Friction);
}

// An unsuitable joint gives -1 without a report, unlike the checks in Begin. The gear keeps joint1
// + ratio * joint2 constant, each being an angle or a translation: with a ratio of 2, a turn of
// 0.5 rad in the second moves the first by -1.
int32_t CPhysicsWorld::CreateGearJoint(CPhysicsObject* a, CPhysicsObject* b,
                                       const CPhysicsJoint& joint1, const CPhysicsJoint& joint2,
                                       float ratio) {
    // Only revolute and prismatic joints of this world can be geared.
    if (!IsGearable(joint1.m_joint) || !IsGearable(joint2.m_joint) || joint1.m_world != this ||
        joint2.m_world != this)
        return -1;
    b2GearJointDef def;
    if (!Begin(this, &def, a, b, false, {ratio})) return -1;
    def.joint1 = joint1.m_joint;
    def.joint2 = joint2.m_joint;
    def.ratio = ratio;
    return CPhysicsJoint::Create(this, &def, PhysicsJointKind::Gear);
}

// [ends of joints] -----------------------------------------------------------------------

void CPhysicsWorld::DeleteJoint(int32_t id) {
    // An unknown id is ignored. The joint is removed from its record's own world, which need not
    // be this one.
    CPhysicsJoint::Destroy(id);
}

void CPhysicsWorld::DestroyLibraryJoint(b2Joint* joint) {
    // The library's gears hold the joints they couple: they go first.
    if (IsGearable(joint)) {
        // Gears are gathered before any is destroyed, as destroying one during the walk would free
        // the node whose next pointer is needed. The recursion goes one level deep, because a gear
        // is not itself gearable.
        std::vector<b2Joint*> gears;
        for (b2Joint* j = m_world->GetJointList(); j; j = j->GetNext()) {
            if (j->GetType() != e_gearJoint) continue;
            auto* gear = static_cast<b2GearJoint*>(j);
            if (gear->GetJoint1() == joint || gear->GetJoint2() == joint) gears.push_back(j);
        }
        for (b2Joint* gear : gears) DestroyLibraryJoint(gear);
    }
    // The record is looked up through the joint's user data, so this has to happen while the joint
    // still exists.
    if (CPhysicsJoint* record = CPhysicsJoint::FindByLibraryJoint(joint))
        PhysicsJoints.records.erase(record->m_id);
    m_world->DestroyJoint(joint);
}

// Ends because each pass removes at least the head joint, possibly with gears over it.
void CPhysicsWorld::DestroyAllJoints() {
    while (b2Joint* joint = m_world->GetJointList()) DestroyLibraryJoint(joint);
}

// Must run before the body is destroyed: the library would delete the attached joints on its own
// and leave their records pointing at freed memory.
void CPhysicsWorld::DestroyBodyJoints(b2Body* body) {
    // Each end may take gears on other bodies along, so the list is read
    // again from its head every time.
    while (b2JointEdge* edge = body->GetJointList()) DestroyLibraryJoint(edge->joint);
}
