// Joint records: the id table, the motor switch and the quantities by key.
#include "engine/effects/physics/physics_joint.h"

#include <cfloat>

#include "engine/effects/physics/physics_adapter.h"
#include "engine/effects/physics/physics_world.h"

// Keeps a record beside each library joint it makes, so that scripts can reach the joint by
// number. Create puts the id both in the table and in the library joint's user data, which lets a
// lookup start from either side. The record's kind decides which library class the joint is cast
// to, and keys that do not fit the kind read as 0 or change nothing. Lengths are converted between
// pixels and metres on the way through GetValue and SetValue. Removal runs through the world,
// which erases the record and then the joint.
PhysicsJointTable PhysicsJoints;

namespace {

constexpr float kDegreesToRadians = 0.01745329238474369f;
constexpr float kRadiansToDegrees = 57.2957763671875f;

// The library does not solve sleeping bodies, so a motor switched on between two of them would do
// nothing until something else woke them.
void WakeBoth(b2Joint* joint) {
    joint->GetBodyA()->SetAwake(true);
    joint->GetBodyB()->SetAwake(true);
}

}  // namespace

// Frees the records only: m_joint is a bare pointer and is not followed, so this also works once
// the worlds are gone.
void PhysicsJoint_ClearTable() {
    PhysicsJoints = PhysicsJointTable{};
}

// [the table] ----------------------------------------------------------------------

int32_t CPhysicsJoint::Create(CPhysicsWorld* world, b2JointDef* definition, PhysicsJointKind kind,
                              float frequency, float dampingRatio) {
    const int32_t id = ++PhysicsJoints.lastId;
    // The id is needed before the joint exists, because the library copies the user data out of
    // the definition when it makes the joint.
    definition->userData.pointer = static_cast<uintptr_t>(id);
    b2Joint* joint = world->m_world->CreateJoint(definition);
    auto record = std::make_unique<CPhysicsJoint>(world, joint, id, kind);
    record->m_frequency = frequency;
    record->m_dampingRatio = dampingRatio;
    // Comes after the frequency and ratio are stored, since it reads both, and needs the finished
    // joint for its two bodies.
    record->ApplySpring();
    PhysicsJoints.records.emplace(id, std::move(record));
    return id;
}

CPhysicsJoint* CPhysicsJoint::Find(int32_t id) {
    const auto it = PhysicsJoints.records.find(id);
    return it == PhysicsJoints.records.end() ? nullptr : it->second.get();
}

// Comparing the joint pointer as well as the id rejects a joint whose number now belongs to
// another record, which can happen after PhysicsJoint_ClearTable starts the ids again. User data
// of 0 finds nothing, as ids begin at 1.
CPhysicsJoint* CPhysicsJoint::FindByLibraryJoint(const b2Joint* joint) {
    const uintptr_t id = const_cast<b2Joint*>(joint)->GetUserData().pointer;
    CPhysicsJoint* record = Find(static_cast<int32_t>(id));
    return record && record->m_joint == joint ? record : nullptr;
}

bool CPhysicsJoint::Destroy(int32_t id) {
    CPhysicsJoint* record = Find(id);
    if (!record) return false;
    // The world erases this record from the table during the call, so record must not be used
    // afterwards.
    record->m_world->DestroyLibraryJoint(record->m_joint);
    return true;
}

// [springs and motors] ---------------------------------------------------------------

void CPhysicsJoint::ApplySpring() {
    // The library's helper works from the bodies' masses at this moment. Two bodies of 2 kg count
    // as 2 * 2 / (2 + 2) = 1 kg; at 1 Hz the stiffness is (2 * pi)^2, about 39.5, and a ratio of
    // 0.5 gives a damping of about 6.28. A later change of mass is not picked up until a spring
    // value or the length is set again.
    float stiffness = 0.0f, damping = 0.0f;
    b2Body* a = m_joint->GetBodyA();
    b2Body* b = m_joint->GetBodyB();
    switch (m_kind) {
    case PhysicsJointKind::Distance: {
        // Without a spring the joint holds its length rigidly; with one the
        // spring alone pulls towards it.
        auto* j = static_cast<b2DistanceJoint*>(m_joint);
        b2LinearStiffness(stiffness, damping, m_frequency, m_dampingRatio, a, b);
        j->SetStiffness(stiffness);
        j->SetDamping(damping);
        // The minimum is dropped first because the library keeps each limit on its own side of the
        // other. Shortening a rigid joint from 5 m to 3 m would otherwise leave the maximum held
        // up at the old minimum of 5.
        j->SetMinLength(0.0f);
        if (m_frequency > 0.0f) {
            j->SetMaxLength(FLT_MAX);
        } else {
            // The length is read back from the joint, so both limits match what the library
            // accepted.
            j->SetMaxLength(j->GetLength());
            j->SetMinLength(j->GetLength());
        }
        break;
    }
    case PhysicsJointKind::Wheel:
        b2LinearStiffness(stiffness, damping, m_frequency, m_dampingRatio, a, b);
        static_cast<b2WheelJoint*>(m_joint)->SetStiffness(stiffness);
        static_cast<b2WheelJoint*>(m_joint)->SetDamping(damping);
        break;
    case PhysicsJointKind::Weld:
        // A weld's spring resists turning, so this helper uses the bodies' rotational inertia in
        // place of their mass.
        b2AngularStiffness(stiffness, damping, m_frequency, m_dampingRatio, a, b);
        static_cast<b2WeldJoint*>(m_joint)->SetStiffness(stiffness);
        static_cast<b2WeldJoint*>(m_joint)->SetDamping(damping);
        break;
    // A rope must end up here: it is a distance joint to the library, and the rigid branch above
    // would take away its slack.
    default:
        break;
    }
}

void CPhysicsJoint::EnableMotor(bool on) {
    switch (m_kind) {
    case PhysicsJointKind::Revolute:
        WakeBoth(m_joint);
        static_cast<b2RevoluteJoint*>(m_joint)->EnableMotor(on);
        break;
    case PhysicsJointKind::Prismatic:
        WakeBoth(m_joint);
        static_cast<b2PrismaticJoint*>(m_joint)->EnableMotor(on);
        break;
    case PhysicsJointKind::Wheel:
        WakeBoth(m_joint);
        static_cast<b2WheelJoint*>(m_joint)->EnableMotor(on);
        break;
    default:
        break;
    }
}

// [values] -------------------------------------------------------------------------------

float CPhysicsJoint::GetValue(int32_t key) const {
    using K = PhysicsJointKind;
    const float pixels = m_world->InverseScale();
    // Forces and torques over one library step, which lasts 1 / update speed.
    const float inverseStep = static_cast<float>(m_world->m_updateSpeed);
    b2Joint* const j = m_joint;
    // Cast only once the kind is known.
    const auto revolute = [j] { return static_cast<b2RevoluteJoint*>(j); };
    const auto prismatic = [j] { return static_cast<b2PrismaticJoint*>(j); };
    const auto wheel = [j] { return static_cast<b2WheelJoint*>(j); };
    const auto friction = [j] { return static_cast<b2FrictionJoint*>(j); };
    const K k = m_kind;
    switch (key) {
    case JOINT_ANCHOR_1_X: return j->GetAnchorA().x * pixels;
    case JOINT_ANCHOR_1_Y: return j->GetAnchorA().y * pixels;
    case JOINT_ANCHOR_2_X: return j->GetAnchorB().x * pixels;
    case JOINT_ANCHOR_2_Y: return j->GetAnchorB().y * pixels;
    // The library stores impulses and multiplies them by the inverse step: 0.5 N s at an update
    // speed of 60 reads as 30 N.
    case JOINT_REACTION_FORCE_X: return j->GetReactionForce(inverseStep).x;
    case JOINT_REACTION_FORCE_Y: return j->GetReactionForce(inverseStep).y;
    case JOINT_REACTION_TORQUE: return j->GetReactionTorque(inverseStep);
    case JOINT_MOTOR_SPEED:
        if (k == K::Revolute) return revolute()->GetMotorSpeed();
        if (k == K::Prismatic) return prismatic()->GetMotorSpeed();
        if (k == K::Wheel) return wheel()->GetMotorSpeed();
        return 0.0f;
    // In radians, while the two angle limit keys convert to degrees. A weld answers with the angle
    // it was set to hold, not the bodies' current one.
    case JOINT_ANGLE:
        if (k == K::Revolute) return revolute()->GetJointAngle();
        if (k == K::Weld) return static_cast<b2WeldJoint*>(j)->GetReferenceAngle();
        return 0.0f;
    case JOINT_MOTOR_TORQUE:
        if (k == K::Revolute) return revolute()->GetMotorTorque(inverseStep);
        if (k == K::Wheel) return wheel()->GetMotorTorque(inverseStep);
        return 0.0f;
    case JOINT_MAX_MOTOR_TORQUE:
        if (k == K::Revolute) return revolute()->GetMaxMotorTorque();
        if (k == K::Wheel) return wheel()->GetMaxMotorTorque();
        return 0.0f;
    case JOINT_TRANSLATION:
        if (k == K::Prismatic) return prismatic()->GetJointTranslation() * pixels;
        if (k == K::Wheel) return wheel()->GetJointTranslation() * pixels;
        return 0.0f;
    case JOINT_SPEED:
        if (k == K::Prismatic) return prismatic()->GetJointSpeed();
        if (k == K::Wheel) return wheel()->GetJointLinearSpeed();
        return 0.0f;
    case JOINT_MOTOR_FORCE:
        return k == K::Prismatic ? prismatic()->GetMotorForce(inverseStep) : 0.0f;
    case JOINT_MAX_MOTOR_FORCE:
        return k == K::Prismatic ? prismatic()->GetMaxMotorForce() : 0.0f;
    case JOINT_LENGTH_1:
        if (k == K::Distance) return static_cast<b2DistanceJoint*>(j)->GetLength() * pixels;
        if (k == K::Pulley) return static_cast<b2PulleyJoint*>(j)->GetLengthA() * pixels;
        return 0.0f;
    case JOINT_LENGTH_2:
        return k == K::Pulley ? static_cast<b2PulleyJoint*>(j)->GetLengthB() * pixels : 0.0f;
    // Read from the record, because the library joint keeps only the stiffness and damping derived
    // from these.
    case JOINT_DAMPING_RATIO:
        return k == K::Distance || k == K::Wheel || k == K::Weld ? m_dampingRatio : 0.0f;
    case JOINT_FREQUENCY:
        return k == K::Distance || k == K::Wheel || k == K::Weld ? m_frequency : 0.0f;
    case JOINT_LOWER_ANGLE_LIMIT:
        return k == K::Revolute ? revolute()->GetLowerLimit() * kRadiansToDegrees : 0.0f;
    case JOINT_UPPER_ANGLE_LIMIT:
        return k == K::Revolute ? revolute()->GetUpperLimit() * kRadiansToDegrees : 0.0f;
    case JOINT_ANGLE_LIMIT_ENABLED:
        return k == K::Revolute && revolute()->IsLimitEnabled() ? 1.0f : 0.0f;
    case JOINT_ROPE_MAX_LENGTH:
        return k == K::Rope ? static_cast<b2DistanceJoint*>(j)->GetMaxLength() * pixels : 0.0f;
    case JOINT_FRICTION_MAX_TORQUE:
        return k == K::Friction ? friction()->GetMaxTorque() : 0.0f;
    case JOINT_FRICTION_MAX_FORCE:
        return k == K::Friction ? friction()->GetMaxForce() : 0.0f;
    default:
        return 0.0f;
    }
}

void CPhysicsJoint::SetValue(int32_t key, float value) {
    using K = PhysicsJointKind;
    if (key < 0 || key >= JOINT_KEY_COUNT) return;
    if (!PhysicsCheck(PhysicsFinite(value), "b2IsValid(value)")) return;
    // With a scale of 0.1, a length of 50 pixels becomes 5 m. Only the length keys use this; the
    // others take the value as it is or convert it themselves.
    const float metres = value * m_world->m_scale;
    b2Joint* const j = m_joint;
    // Cast only once the kind is known.
    const auto revolute = [j] { return static_cast<b2RevoluteJoint*>(j); };
    const auto friction = [j] { return static_cast<b2FrictionJoint*>(j); };
    const K k = m_kind;
    switch (key) {
    case JOINT_MOTOR_SPEED:
        // Tested before waking, so a key that does not fit the kind leaves the bodies asleep.
        if (k != K::Revolute && k != K::Prismatic && k != K::Wheel) return;
        WakeBoth(j);
        if (k == K::Revolute) revolute()->SetMotorSpeed(value);
        if (k == K::Prismatic) static_cast<b2PrismaticJoint*>(j)->SetMotorSpeed(value);
        if (k == K::Wheel) static_cast<b2WheelJoint*>(j)->SetMotorSpeed(value);
        return;
    case JOINT_MAX_MOTOR_TORQUE:
        if (k == K::Revolute) revolute()->SetMaxMotorTorque(value);
        if (k == K::Wheel) static_cast<b2WheelJoint*>(j)->SetMaxMotorTorque(value);
        return;
    case JOINT_MAX_MOTOR_FORCE:
        if (k == K::Prismatic) static_cast<b2PrismaticJoint*>(j)->SetMaxMotorForce(value);
        return;
    case JOINT_LENGTH_1:
        if (k != K::Distance) return;
        static_cast<b2DistanceJoint*>(j)->SetLength(metres);
        ApplySpring();  // a rigid joint's limits follow its length
        return;
    case JOINT_DAMPING_RATIO:
    case JOINT_FREQUENCY:
        if (k != K::Distance && k != K::Wheel && k != K::Weld) return;
        (key == JOINT_FREQUENCY ? m_frequency : m_dampingRatio) = value;
        ApplySpring();
        return;
    case JOINT_LOWER_ANGLE_LIMIT:
    case JOINT_UPPER_ANGLE_LIMIT: {
        if (k != K::Revolute) return;
        // The library takes both limits at once, so the untouched one is read back and passed
        // along. The order of two calls matters: to move -45..45 degrees to 90..120, set the upper
        // limit first, because a lower limit of 90 above an upper of 45 is refused.
        float lower = revolute()->GetLowerLimit(), upper = revolute()->GetUpperLimit();
        (key == JOINT_LOWER_ANGLE_LIMIT ? lower : upper) = value * kDegreesToRadians;
        if (PhysicsCheck(lower <= upper, "lower <= upper")) revolute()->SetLimits(lower, upper);
        return;
    }
    case JOINT_ANGLE_LIMIT_ENABLED:
        if (k == K::Revolute) revolute()->EnableLimit(value > 0.5f);
        return;
    case JOINT_ROPE_MAX_LENGTH:
        // The library will not let the maximum fall below the joint's minimum length, so a value
        // of 0 or less gives the shortest rope it allows.
        if (k == K::Rope) static_cast<b2DistanceJoint*>(j)->SetMaxLength(metres);
        return;
    case JOINT_FRICTION_MAX_TORQUE:
        if (k == K::Friction && PhysicsCheck(value >= 0.0f, "b2IsValid(torque) && torque >= 0.0f"))
            friction()->SetMaxTorque(value);
        return;
    case JOINT_FRICTION_MAX_FORCE:
        if (k == K::Friction && PhysicsCheck(value >= 0.0f, "b2IsValid(force) && force >= 0.0f"))
            friction()->SetMaxForce(value);
        return;
    default:
        return;  // read-only keys
    }
}
