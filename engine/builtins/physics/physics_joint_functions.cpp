// The physics_joint_* built-ins: the nine joint makers, the motor switch,
// the values by key and deletion. A maker sets its result to -1 first and
// checks, in order: both instances found, both with a body, a world in the
// current room; the first failure raises its message and ends it. Points
// given in room pixels are turned into metres here, angle limits from
// degrees into radians without a change of sign.
#include <cstdio>
#include <string>

#include "engine/builtins/physics/physics_builtins.h"
#include "engine/effects/physics/physics_joint.h"
#include "engine/effects/physics/physics_object.h"
#include "engine/effects/physics/physics_world.h"
#include "engine/room/room.h"
#include "engine/room/run_rooms.h"
#include "engine/runtime/instance.h"
#include "engine/script/builtin_args.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/error_report.h"
#include "engine/script/object_lists.h"

namespace {

#define PHY_ARGS RValue &result, CInstance *self, CInstance *other, int argc, RValue *args
#define I(n) GetArgInt32(args, n)
#define F(n) GetArgFloat(args, n)
#define B(n) GetArgBool(args, n)

constexpr float kDegreesToRadians = 0.01745329238474369f;
const char* const kNoWorld = "The current room does not have a physics world representation";
const char* const kNoJoint = "A joint does not exist";

CPhysicsWorld* CurrentWorld() {
    return RunRooms.current ? RunRooms.current->m_pPhysicsWorld : nullptr;
}

// -1 self, -2 other, an instance id, or the first instance of an object or
// its descendants (deactivated and destroyed ones included); else null.
CInstance* Resolve(int32_t value, CInstance* self, CInstance* other) {
    if (value < 0 && value != -1 && value != -2) return nullptr;
    InstanceIterator it;
    InstanceIterator_Begin(&it, value, self, other, false);
    return InstanceIterator_Current(&it);
}

// Steps 2-5 of every maker: both bodies and the world (unless the caller
// checks it later), or the message.
struct Ends {
    CPhysicsObject* a = nullptr;
    CPhysicsObject* b = nullptr;
    CPhysicsWorld* world = nullptr;
};
bool Find(const char* name, RValue* args, CInstance* self, CInstance* other, Ends* ends,
          bool needWorld = true) {
    CInstance* instances[2];
    for (int n = 0; n < 2; ++n) {
        instances[n] = Resolve(I(n), self, other);
        if (!instances[n]) {
            char text[64];
            std::snprintf(text, sizeof text, "Unable to find instance: %d", I(n));
            RaiseError(text, false);
            return false;
        }
    }
    ends->a = instances[0]->i_physicsbody;
    ends->b = instances[1]->i_physicsbody;
    ends->world = CurrentWorld();
    if (!ends->a || !ends->b) {
        const std::string text =
            std::string(name) + ": An instance does not have an associated physics representation";
        RaiseError(ends->world ? text.c_str() : kNoWorld, false);
        return false;
    }
    if (!needWorld) return true;
    if (!ends->world) RaiseError(kNoWorld, false);
    return ends->world != nullptr;
}

b2Vec2 Metres(const CPhysicsWorld* world, float x, float y) {
    return b2Vec2(x * world->m_scale, y * world->m_scale);
}

void Real(RValue& result, double v) {
    result = RValue::Real(v);
}

// --- the makers ------------------------------------------------------------------------
void F_Distance(PHY_ARGS) {
    Real(result, -1);
    Ends e;
    if (!Find("physics_joint_distance_create", args, self, other, &e)) return;
    Real(result, e.world->CreateDistanceJoint(e.a, e.b, Metres(e.world, F(2), F(3)),
                                              Metres(e.world, F(4), F(5)), B(6)));
}
void F_Rope(PHY_ARGS) {
    Real(result, -1);
    Ends e;
    if (!Find("physics_rope_distance_create", args, self, other, &e)) return;
    Real(result, e.world->CreateRopeJoint(e.a, e.b, Metres(e.world, F(2), F(3)),
                                          Metres(e.world, F(4), F(5)), F(6) * e.world->m_scale,
                                          B(7)));
}
void F_Revolute(PHY_ARGS) {
    Real(result, -1);
    Ends e;
    if (!Find("physics_joint_revolute_create", args, self, other, &e)) return;
    Real(result, e.world->CreateRevoluteJoint(e.a, e.b, Metres(e.world, F(2), F(3)),
                                              F(4) * kDegreesToRadians, F(5) * kDegreesToRadians,
                                              B(6), F(7), F(8), B(9), B(10)));
}
void F_Prismatic(PHY_ARGS) {
    Real(result, -1);
    Ends e;
    if (!Find("physics_joint_prismatic_create", args, self, other, &e)) return;
    const float s = e.world->m_scale;
    Real(result, e.world->CreatePrismaticJoint(e.a, e.b, Metres(e.world, F(2), F(3)),
                                               b2Vec2(F(4), F(5)), F(6) * s, F(7) * s, B(8), F(9),
                                               F(10), B(11), B(12)));
}
// The local anchors are in pixels of each body's own frame.
void F_Pulley(PHY_ARGS) {
    Real(result, -1);
    Ends e;
    if (!Find("physics_joint_pulley_create", args, self, other, &e)) return;
    Real(result, e.world->CreatePulleyJoint(
                     e.a, e.b, Metres(e.world, F(2), F(3)), Metres(e.world, F(4), F(5)),
                     Metres(e.world, F(6), F(7)), Metres(e.world, F(8), F(9)), F(10), B(11)));
}
void F_Wheel(PHY_ARGS) {
    Real(result, -1);
    Ends e;
    if (!Find("physics_joint_wheel_create", args, self, other, &e)) return;
    Real(result, e.world->CreateWheelJoint(e.a, e.b, Metres(e.world, F(2), F(3)),
                                           b2Vec2(F(4), F(5)), B(6), F(7), F(8), F(9), F(10),
                                           B(11)));
}
// The gear looks its two joints up before the world check; a pair it cannot
// couple gives -1 without a message.
void F_Gear(PHY_ARGS) {
    Real(result, -1);
    Ends e;
    if (!Find("physics_joint_gear_create", args, self, other, &e, false)) return;
    const CPhysicsJoint* joint1 = CPhysicsJoint::Find(I(2));
    const CPhysicsJoint* joint2 = CPhysicsJoint::Find(I(3));
    if (!joint1 || !joint2) return RaiseError(kNoJoint, false);
    if (!e.world) return RaiseError(kNoWorld, false);
    Real(result, e.world->CreateGearJoint(e.a, e.b, *joint1, *joint2, F(4)));
}
// The reference angle is in degrees, turned as the angle limits are.
void F_Weld(PHY_ARGS) {
    Real(result, -1);
    Ends e;
    if (!Find("physics_joint_weld_create", args, self, other, &e)) return;
    Real(result, e.world->CreateWeldJoint(e.a, e.b, Metres(e.world, F(2), F(3)),
                                          F(4) * kDegreesToRadians, F(5), F(6), B(7)));
}
void F_Friction(PHY_ARGS) {
    Real(result, -1);
    Ends e;
    if (!Find("physics_joint_friction_create", args, self, other, &e)) return;
    Real(result, e.world->CreateFrictionJoint(e.a, e.b, Metres(e.world, F(2), F(3)), F(4), F(5),
                                              B(6)));
}

// --- the records -------------------------------------------------------------------------
CPhysicsJoint* JointOr(int32_t id) {
    CPhysicsJoint* joint = CPhysicsJoint::Find(id);
    if (!joint) RaiseError(kNoJoint, false);
    return joint;
}
void F_EnableMotor(PHY_ARGS) {
    if (CPhysicsJoint* joint = JointOr(I(0))) joint->EnableMotor(B(1));
}
// The result is a real before the lookup; its value stays when none is found.
void F_GetValue(PHY_ARGS) {
    if (result.Kind() != VALUE_REAL) Real(result, 0);
    if (CPhysicsJoint* joint = JointOr(I(0))) Real(result, joint->GetValue(I(1)));
}
void F_SetValue(PHY_ARGS) {
    if (CPhysicsJoint* joint = JointOr(I(0))) joint->SetValue(I(1), F(2));
}
// Through the joint's own world; an unknown id does nothing.
void F_Delete(PHY_ARGS) {
    if (CPhysicsWorld* world = CurrentWorld()) return world->DeleteJoint(I(0));
    RaiseError(kNoWorld, false);
}

#undef PHY_ARGS
#undef I
#undef F
#undef B

struct Entry {
    const char* name;
    BuiltinFunction function;
    int32_t count;
    bool flag;
};

const Entry kEntries[] = {
    {"physics_joint_distance_create", F_Distance, 7, true},
    {"physics_joint_rope_create", F_Rope, 8, true},
    {"physics_joint_revolute_create", F_Revolute, 11, true},
    {"physics_joint_prismatic_create", F_Prismatic, 13, true},
    {"physics_joint_pulley_create", F_Pulley, 12, true},
    {"physics_joint_wheel_create", F_Wheel, 12, true},
    {"physics_joint_gear_create", F_Gear, 5, true},
    {"physics_joint_weld_create", F_Weld, 8, true},
    {"physics_joint_friction_create", F_Friction, 7, false},
    {"physics_joint_enable_motor", F_EnableMotor, 2, true},
    {"physics_joint_get_value", F_GetValue, 2, true},
    {"physics_joint_set_value", F_SetValue, 3, true},
    {"physics_joint_delete", F_Delete, 1, true},
};

}  // namespace

void RegisterPhysicsJointFunctions() {
    for (const Entry& e : kEntries) AddBuiltinFunction(e.name, e.function, e.count, e.flag);
}
