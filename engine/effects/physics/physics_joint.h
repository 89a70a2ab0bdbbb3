// Joints between the bodies of two instances, and the process-wide table of
// joint records scripts address by id.
//
// Ids start at 1 and rise for the whole run, across rooms and worlds; an id
// is never handed out twice. A record lives as long as its library joint:
// deleting the joint, destroying either body (the body's joints go first) or
// destroying the world (its joints go first) removes the record, so a record
// always names a joint of a world that still exists. Each library joint
// keeps its record's id in its user data.
//
// The library has no rope joint: a rope is a distance joint whose length may
// run from 0 to the maximum length, and the record says it is a rope.
// Springs are given by frequency (Hz) and damping ratio, kept here and turned
// into the library's stiffness and damping with its own helpers whenever
// either changes.
//
// A gear couples two revolute or prismatic joints and holds them; a coupled
// joint that goes takes every gear over it along first, so no gear is left
// holding a joint that is gone.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <memory>
#include <unordered_map>

class CPhysicsWorld;

enum class PhysicsJointKind : int32_t {
    Revolute,
    Prismatic,
    Distance,
    Pulley,
    Gear,
    Wheel,
    Weld,
    Friction,
    Rope,
};

// The value keys of physics_joint_get_value / physics_joint_set_value.
enum : int32_t {
    JOINT_ANCHOR_1_X = 0,
    JOINT_ANCHOR_1_Y = 1,
    JOINT_ANCHOR_2_X = 2,
    JOINT_ANCHOR_2_Y = 3,
    JOINT_REACTION_FORCE_X = 4,
    JOINT_REACTION_FORCE_Y = 5,
    JOINT_REACTION_TORQUE = 6,
    JOINT_MOTOR_SPEED = 7,
    JOINT_ANGLE = 8,
    JOINT_MOTOR_TORQUE = 9,
    JOINT_MAX_MOTOR_TORQUE = 10,
    JOINT_TRANSLATION = 11,
    JOINT_SPEED = 12,
    JOINT_MOTOR_FORCE = 13,
    JOINT_MAX_MOTOR_FORCE = 14,
    JOINT_LENGTH_1 = 15,
    JOINT_LENGTH_2 = 16,
    JOINT_DAMPING_RATIO = 17,
    JOINT_FREQUENCY = 18,
    JOINT_LOWER_ANGLE_LIMIT = 19,
    JOINT_UPPER_ANGLE_LIMIT = 20,
    JOINT_ANGLE_LIMIT_ENABLED = 21,
    JOINT_ROPE_MAX_LENGTH = 22,
    JOINT_FRICTION_MAX_TORQUE = 23,
    JOINT_FRICTION_MAX_FORCE = 24,
    JOINT_KEY_COUNT = 25,
};

class CPhysicsJoint {
public:
    CPhysicsJoint(CPhysicsWorld* world, b2Joint* joint, int32_t id, PhysicsJointKind kind)
        : m_world(world), m_joint(joint), m_id(id), m_kind(kind) {}

    // Makes the joint in the world's library world and enters its record
    // under the next id, which it returns. The definition has been checked.
    static int32_t Create(CPhysicsWorld* world, b2JointDef* definition, PhysicsJointKind kind,
                          float frequency = 0.0f, float dampingRatio = 0.0f);
    static CPhysicsJoint* Find(int32_t id);
    static CPhysicsJoint* FindByLibraryJoint(const b2Joint* joint);
    // The record leaves the table and its library joint goes, through the
    // record's own world, after every gear coupling it; false when no record
    // has the id.
    static bool Destroy(int32_t id);

    // Revolute, prismatic and wheel joints: both bodies woken, the motor
    // switched; other kinds are left alone.
    void EnableMotor(bool on);
    // The quantity of the key, 0 for a key outside 0-24 or one that does not
    // apply to the kind. Lengths in pixels of the joint's world.
    float GetValue(int32_t key) const;
    // A key that does not apply changes nothing; a value the library would
    // refuse is reported and changes nothing.
    void SetValue(int32_t key, float value);

    CPhysicsWorld* m_world;  // where the joint is; not owned
    b2Joint* m_joint;        // owned by the library world
    int32_t m_id;
    PhysicsJointKind m_kind;
    float m_frequency = 0.0f;  // Hz, distance, wheel and weld joints
    float m_dampingRatio = 0.0f;

private:
    // The library's stiffness and damping from the frequency and ratio.
    void ApplySpring();
};

// The table of joint records and the last id given.
struct PhysicsJointTable {
    std::unordered_map<int32_t, std::unique_ptr<CPhysicsJoint>> records;
    int32_t lastId = 0;
};
extern PhysicsJointTable PhysicsJoints;

// Every record dropped without touching library joints (their worlds are
// gone or going) and the ids started again: the end of a run.
void PhysicsJoint_ClearTable();
