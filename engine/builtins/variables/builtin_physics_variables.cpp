// The phy_ instance variables: the properties of an instance's physics body.
//
// Reads give undefined without a physics object and, for rows that need the
// world's scale, also without a physics world in the current room. Writes
// check the world first (where they need it), then the physics object, and
// raise a runtime error for what is missing. Angles are degrees to scripts
// and radians to the body (factor 57.295776 in single precision); positions
// and speeds are pixels to scripts and metres to the body (the world's
// pixels-to-metres scale), speeds per step (divided by the game rate).
#include <cmath>

#include "engine/builtins/variables/builtin_variable_parts.h"
#include "engine/effects/physics/physics_object.h"
#include "engine/effects/physics/physics_world.h"
#include "engine/room/room.h"
#include "engine/room/run_rooms.h"
#include "engine/run/run_state.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/runtime_error.h"
#include "engine/script/object.h"

namespace {

using I = CInstance;
using V = const RValue;

constexpr float kRadiansToDegrees = 57.295776f;

CPhysicsWorld* World() {
    return RunRooms.current ? RunRooms.current->m_pPhysicsWorld : nullptr;
}

b2Body* BodyOf(I* s) {
    return s->i_physicsbody ? s->i_physicsbody->m_body : nullptr;
}

// The checks of a write, in order: the world (when the row needs it), then
// the physics object.
bool WorldPresent() {
    if (World()) return true;
    RuntimeError("Can not set any physics properties as physics has not been in this room.");
    return false;
}
bool BodyPresent(I* s) {
    if (s->i_physicsbody) return true;
    const char* name = Object_GetName(s->i_objindex);
    RuntimeError(
        "Can not set the physics property for object \"%s\", as physics have not been enabled "
        "for this object.",
        name ? name : "");
    return false;
}

float Scale() {
    return World()->m_scale;
}
float Rate() {
    return static_cast<float>(Builtin_GameRate());
}

// Rows that need the body only.
#define VT_BODY_GETTER(Name, expression)         \
    bool Get_##Name(I* s, uint32_t, RValue* o) { \
        const b2Body* b = BodyOf(s);       \
        if (!b) return BuiltinUndefined(o);      \
        return BuiltinResult(o, (expression));   \
    }
// Rows that need the body and the world (marked W).
#define VT_WORLD_GETTER(Name, expression)               \
    bool Get_##Name(I* s, uint32_t, RValue* o) {        \
        const b2Body* b = BodyOf(s);              \
        if (!b || !World()) return BuiltinUndefined(o); \
        return BuiltinResult(o, (expression));          \
    }

VT_BODY_GETTER(Rotation, b->GetAngle() * kRadiansToDegrees)
VT_WORLD_GETTER(PositionX, b->GetPosition().x / Scale())
VT_WORLD_GETTER(PositionY, b->GetPosition().y / Scale())
VT_BODY_GETTER(AngularVelocity, b->GetAngularVelocity() * kRadiansToDegrees)
VT_WORLD_GETTER(LinearVelocityX, b->GetLinearVelocity().x / Scale())
VT_WORLD_GETTER(LinearVelocityY, b->GetLinearVelocity().y / Scale())
VT_WORLD_GETTER(SpeedX, b->GetLinearVelocity().x / Scale() / Rate())
VT_WORLD_GETTER(SpeedY, b->GetLinearVelocity().y / Scale() / Rate())
VT_BODY_GETTER(AngularDamping, b->GetAngularDamping())
VT_BODY_GETTER(LinearDamping, b->GetLinearDamping())
VT_BODY_GETTER(Bullet, b->IsBullet() ? 1 : 0)
VT_BODY_GETTER(FixedRotation, b->IsFixedRotation() ? 1 : 0)
VT_BODY_GETTER(Active, b->IsEnabled() ? 1 : 0)
VT_BODY_GETTER(Mass, b->GetMass())
// The library's inertia is about the body origin already.
VT_BODY_GETTER(Inertia, b->GetInertia())
VT_WORLD_GETTER(ComX, b->GetWorldCenter().x / Scale())
VT_WORLD_GETTER(ComY, b->GetWorldCenter().y / Scale())
VT_BODY_GETTER(Dynamic, b->GetType() == b2_dynamicBody ? 1 : 0)
VT_BODY_GETTER(Kinematic, b->GetType() == b2_kinematicBody ? 1 : 0)
VT_BODY_GETTER(Sleeping, b->IsAwake() ? 0 : 1)
VT_WORLD_GETTER(PositionXPrevious, s->i_physicsbody->m_previousX / Scale())
VT_WORLD_GETTER(PositionYPrevious, s->i_physicsbody->m_previousY / Scale())
#undef VT_BODY_GETTER
#undef VT_WORLD_GETTER

bool Get_Speed(I* s, uint32_t, RValue* o) {
    const b2Body* b = BodyOf(s);
    if (!b || !World()) return BuiltinUndefined(o);
    const float perStep = Rate() * Scale();
    const float vx = b->GetLinearVelocity().x / perStep;
    const float vy = b->GetLinearVelocity().y / perStep;
    return BuiltinResult(o, std::sqrt(vx * vx + vy * vy));
}

// Contact rows consult the world only; point n is the array index, and a
// point the instance has no part in leaves out as it was.
bool Get_CollisionPoints(I* s, uint32_t, RValue* o) {
    if (!World()) return BuiltinUndefined(o);
    return BuiltinResult(o, World()->GetContactPointCount(s));
}
template <bool Normal, bool Y>
bool Get_Contact(I* s, uint32_t index, RValue* o) {
    if (!World()) return BuiltinUndefined(o);
    float x = 0.0f;
    float y = 0.0f;
    const int32_t n = static_cast<int32_t>(index);
    const bool found =
        Normal ? World()->GetContactNormal(s, n, &x, &y) : World()->GetContactPoint(s, n, &x, &y);
    if (found) BuiltinResult(o, Y ? y : x);
    return true;
}

// Setters.
bool Set_Rotation(I* s, uint32_t, V* v) {
    if (!BodyPresent(s)) return false;
    s->i_physicsbody->SetRotation(BuiltinValue_Float(v));
    return true;
}
bool Set_PositionX(I* s, uint32_t, V* v) {
    if (!WorldPresent() || !BodyPresent(s)) return false;
    s->i_physicsbody->SetPosition(BuiltinValue_Float(v) * Scale(), BodyOf(s)->GetPosition().y);
    return true;
}
bool Set_PositionY(I* s, uint32_t, V* v) {
    if (!WorldPresent() || !BodyPresent(s)) return false;
    s->i_physicsbody->SetPosition(BodyOf(s)->GetPosition().x, BuiltinValue_Float(v) * Scale());
    return true;
}
bool Set_AngularVelocity(I* s, uint32_t, V* v) {
    if (!BodyPresent(s)) return false;
    s->i_physicsbody->SetAngularVelocity(BuiltinValue_Float(v));
    return true;
}
// Velocity rows: a metres-per-second value for one axis, the other kept.
bool SetVelocityAxis(I* s, V* v, float factor, bool yAxis) {
    if (!WorldPresent() || !BodyPresent(s)) return false;
    const float value = BuiltinValue_Float(v) * factor;
    const b2Body* b = BodyOf(s);
    s->i_physicsbody->SetLinearVelocity(yAxis ? b->GetLinearVelocity().x : value,
                                        yAxis ? value : b->GetLinearVelocity().y);
    return true;
}
bool Set_LinearVelocityX(I* s, uint32_t, V* v) {
    return SetVelocityAxis(s, v, World() ? Scale() : 0.0f, false);
}
bool Set_LinearVelocityY(I* s, uint32_t, V* v) {
    return SetVelocityAxis(s, v, World() ? Scale() : 0.0f, true);
}
bool Set_SpeedX(I* s, uint32_t, V* v) {
    return SetVelocityAxis(s, v, World() ? Scale() * Rate() : 0.0f, false);
}
bool Set_SpeedY(I* s, uint32_t, V* v) {
    return SetVelocityAxis(s, v, World() ? Scale() * Rate() : 0.0f, true);
}
// Dampings the library would refuse in a new body (not finite, below 0) are
// refused here too.
bool SoundDamping(float value) {
    return PhysicsCheck(PhysicsFinite(value) && value >= 0.0f, "b2IsValid(damping) && damping >= 0.0f");
}
bool Set_AngularDamping(I* s, uint32_t, V* v) {
    if (!BodyPresent(s)) return false;
    const float value = BuiltinValue_Float(v);
    if (SoundDamping(value)) BodyOf(s)->SetAngularDamping(value);
    return true;
}
bool Set_LinearDamping(I* s, uint32_t, V* v) {
    if (!BodyPresent(s)) return false;
    const float value = BuiltinValue_Float(v);
    if (SoundDamping(value)) BodyOf(s)->SetLinearDamping(value);
    return true;
}
bool Set_Bullet(I* s, uint32_t, V* v) {
    if (!BodyPresent(s)) return false;
    BodyOf(s)->SetBullet(BuiltinValue_Real(v) > 0.5);
    return true;
}
// Letting a dynamic body turn again weighs it afresh: refused when the
// library would find no inertia about its centre.
bool Set_FixedRotation(I* s, uint32_t, V* v) {
    if (!BodyPresent(s)) return false;
    b2Body* body = BodyOf(s);
    const bool fixed = BuiltinValue_Real(v) > 0.5;
    if (fixed != body->IsFixedRotation() &&
        !PhysicsAdapter_MassIsSound(body, body->GetType() == b2_dynamicBody, fixed, {}))
        return true;
    body->SetFixedRotation(fixed);
    return true;
}
bool Set_Active(I* s, uint32_t, V* v) {
    if (!BodyPresent(s)) return false;
    BodyOf(s)->SetEnabled(BuiltinValue_Real(v) > 0.5);
    return true;
}

}  // namespace

void RegisterPhysicsVariables() {
    AddBuiltinVariable("phy_rotation", Get_Rotation, Set_Rotation, true);
    AddBuiltinVariable("phy_position_x", Get_PositionX, Set_PositionX, true);
    AddBuiltinVariable("phy_position_y", Get_PositionY, Set_PositionY, true);
    AddBuiltinVariable("phy_angular_velocity", Get_AngularVelocity, Set_AngularVelocity, true);
    AddBuiltinVariable("phy_linear_velocity_x", Get_LinearVelocityX, Set_LinearVelocityX, true);
    AddBuiltinVariable("phy_linear_velocity_y", Get_LinearVelocityY, Set_LinearVelocityY, true);
    AddBuiltinVariable("phy_speed_x", Get_SpeedX, Set_SpeedX, true);
    AddBuiltinVariable("phy_speed_y", Get_SpeedY, Set_SpeedY, true);
    AddBuiltinVariable("phy_angular_damping", Get_AngularDamping, Set_AngularDamping, true);
    AddBuiltinVariable("phy_linear_damping", Get_LinearDamping, Set_LinearDamping, true);
    AddBuiltinVariable("phy_bullet", Get_Bullet, Set_Bullet, true);
    AddBuiltinVariable("phy_fixed_rotation", Get_FixedRotation, Set_FixedRotation, true);
    AddBuiltinVariable("phy_active", Get_Active, Set_Active, true);
    AddBuiltinVariable("phy_mass", Get_Mass, nullptr, false);
    AddBuiltinVariable("phy_inertia", Get_Inertia, nullptr, false);
    AddBuiltinVariable("phy_com_x", Get_ComX, nullptr, false);
    AddBuiltinVariable("phy_com_y", Get_ComY, nullptr, false);
    AddBuiltinVariable("phy_speed", Get_Speed, nullptr, false);
    AddBuiltinVariable("phy_dynamic", Get_Dynamic, nullptr, false);
    AddBuiltinVariable("phy_kinematic", Get_Kinematic, nullptr, false);
    AddBuiltinVariable("phy_sleeping", Get_Sleeping, nullptr, false);
    AddBuiltinVariable("phy_position_xprevious", Get_PositionXPrevious, nullptr, false);
    AddBuiltinVariable("phy_position_yprevious", Get_PositionYPrevious, nullptr, false);
    AddBuiltinVariable("phy_collision_points", Get_CollisionPoints, nullptr, false);
    AddBuiltinVariable("phy_collision_x", Get_Contact<false, false>, nullptr, false);
    AddBuiltinVariable("phy_collision_y", Get_Contact<false, true>, nullptr, false);
    AddBuiltinVariable("phy_col_normal_x", Get_Contact<true, false>, nullptr, false);
    AddBuiltinVariable("phy_col_normal_y", Get_Contact<true, true>, nullptr, false);
}
