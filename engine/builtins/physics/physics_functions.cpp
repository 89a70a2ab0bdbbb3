// InitPhysicsFunctions and the physics_* built-ins of the world, fixture
// templates and bodies. Every misuse raises its message as a non-fatal
// runtime error and the built-in then does nothing more, leaving the result
// as it stood (a built-in that sets its result first says so). Lengths given
// in pixels are multiplied by the world's scale here; angles are degrees;
// forces, masses and materials pass as given.
//
//   [checks]    the messages and the lookups behind them
//   [world]     physics_world_*, physics_pause_enable
//   [fixtures]  physics_fixture_*
//   [bodies]    the calling instance's body
//   [table]     the registration order
#include "engine/builtins/physics/physics_builtins.h"

#include <cmath>

#include "engine/builtins/variables/builtin_variable_parts.h"
#include "engine/effects/physics/physics_fixture.h"
#include "engine/effects/physics/physics_object.h"
#include "engine/effects/physics/physics_world.h"
#include "engine/room/room.h"
#include "engine/room/run_rooms.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/timing.h"
#include "engine/script/builtin_args.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/error_report.h"
#include "engine/script/object_lists.h"

namespace {

#define PHY_ARGS RValue &result, CInstance *self, CInstance *other, int argc, RValue *args
#define I(n) GetArgInt32(args, n)
#define F(n) GetArgFloat(args, n)
#define B(n) GetArgBool(args, n)

constexpr float kDegreesToRadians = 0.017453292f;

// --- [checks] --------------------------------------------------------------------------
const char* const kNoRoom = "No room is available to create a physics world for";
const char* const kNoWorld = "The current room does not have a physics world representation";
const char* const kPauseNoWorld =
    "physics_pause_enable() The current room does not have a physics world representation";
const char* const kBindNoWorld =
    "Cannot bind a fixture if no physics world exists for the current room";
const char* const kNoFixture = "The physics fixture does not exist";
const char* const kBadPoint =
    "The fixture must be a polygon shape, convex, ordered clockwise and have no more than 8 points";
const char* const kNoBody = "The instance does not have an associated physics representation";
const char* const kBadScale = "physics_world_create() The scale must be a positive finite number";

void Message(const char* text) {
    RaiseError(text, false);
}

void Real(RValue& result, double v) {
    result = RValue::Real(v);
}

CPhysicsWorld* CurrentWorld() {
    return RunRooms.current ? RunRooms.current->m_pPhysicsWorld : nullptr;
}

// The world, or the message (one for no room and no world alike).
CPhysicsWorld* WorldOr(const char* message) {
    CPhysicsWorld* world = CurrentWorld();
    if (!world) Message(message);
    return world;
}

// The world, with "no room" told apart.
CPhysicsWorld* RoomWorld() {
    if (!RunRooms.current) {
        Message(kNoRoom);
        return nullptr;
    }
    return WorldOr(kNoWorld);
}

CPhysicsFixture* FixtureOr(int32_t id) {
    CPhysicsFixture* fixture = Fixture_Find(id);
    if (!fixture) Message(kNoFixture);
    return fixture;
}

CPhysicsObject* BodyOf(CInstance* self) {
    CPhysicsObject* object = self ? self->i_physicsbody : nullptr;
    if (!object) Message(kNoBody);
    return object;
}

// The body, then the world: both or nothing.
bool BodyAndWorld(CInstance* self, CPhysicsObject** object, CPhysicsWorld** world) {
    *object = BodyOf(self);
    if (!*object) return false;
    *world = WorldOr(kNoWorld);
    return *world != nullptr;
}

// The instances of a target (self, other, all, an object or an instance id),
// without those destroyed or deactivated; f returns false to stop.
template <typename F>
void ForEachTarget(int32_t target, CInstance* self, CInstance* other, F f) {
    InstanceIterator it;
    InstanceIterator_Begin(&it, target, self, other, false);
    for (CInstance* i = InstanceIterator_Current(&it); i;
         InstanceIterator_Next(&it), i = InstanceIterator_Current(&it)) {
        if (i->i_marked || i->i_deactivated) continue;
        if (!f(i)) return;
    }
}

int32_t FrameRate() {
    return Timing_WholeRate(Builtin_GameRate());
}

// --- [world] ---------------------------------------------------------------------------
void F_WorldCreate(PHY_ARGS) {
    const float scale = F(0);
    CRoom* room = RunRooms.current;
    if (!room) return Message(kNoRoom);
    // Positions are written back as metres / scale: a scale of 0, below 0 or
    // not finite would put inf or NaN into every instance of the room.
    if (!(scale > 0.0f && std::isfinite(scale))) return Message(kBadScale);
    if (CPhysicsWorld* world = room->m_pPhysicsWorld) {
        world->m_scale = scale;
        world->m_updateSpeed = FrameRate();
    } else {
        room->m_pPhysicsWorld = CPhysicsWorld::Create(FrameRate(), scale);
    }
}
void F_WorldGravity(PHY_ARGS) {
    if (CPhysicsWorld* world = RoomWorld()) world->SetGravity(F(0), F(1));
}
void F_WorldUpdateSpeed(PHY_ARGS) {
    if (CPhysicsWorld* world = RoomWorld()) world->m_updateSpeed = I(0);
}
void F_WorldUpdateIterations(PHY_ARGS) {
    if (CPhysicsWorld* world = RoomWorld()) world->m_iterations = I(0);
}
void F_WorldDrawDebug(PHY_ARGS) {
    if (CPhysicsWorld* world = WorldOr(kNoWorld)) world->DrawDebug(GetArgUInt32(args, 0));
}
void F_PauseEnable(PHY_ARGS) {
    if (CPhysicsWorld* world = WorldOr(kPauseNoWorld)) world->m_paused = B(0);
}

// --- [fixtures] ------------------------------------------------------------------------
void F_FixtureCreate(PHY_ARGS) {
    Real(result, PhysicsFixture_Create());
}
void F_FixtureSetKinematic(PHY_ARGS) {
    if (CPhysicsFixture* f = FixtureOr(I(0))) f->m_kinematic = true;
}
void F_FixtureSetAwake(PHY_ARGS) {
    if (CPhysicsFixture* f = FixtureOr(I(0))) f->m_awake = B(1);
}
void F_FixtureSetDensity(PHY_ARGS) {
    if (CPhysicsFixture* f = FixtureOr(I(0))) f->m_definition.density = F(1);
}
void F_FixtureSetRestitution(PHY_ARGS) {
    if (CPhysicsFixture* f = FixtureOr(I(0))) f->m_definition.restitution = F(1);
}
void F_FixtureSetFriction(PHY_ARGS) {
    if (CPhysicsFixture* f = FixtureOr(I(0))) f->m_definition.friction = F(1);
}
// The group index is 16 bits: 70000 keeps its low 16 bits, 4464.
void F_FixtureSetCollisionGroup(PHY_ARGS) {
    if (CPhysicsFixture* f = FixtureOr(I(0)))
        f->m_definition.filter.groupIndex = static_cast<int16_t>(I(1));
}
void F_FixtureSetSensor(PHY_ARGS) {
    if (CPhysicsFixture* f = FixtureOr(I(0))) f->m_definition.isSensor = B(1);
}
void F_FixtureSetLinearDamping(PHY_ARGS) {
    if (CPhysicsFixture* f = FixtureOr(I(0))) f->m_linearDamping = F(1);
}
void F_FixtureSetAngularDamping(PHY_ARGS) {
    if (CPhysicsFixture* f = FixtureOr(I(0))) f->m_angularDamping = F(1);
}
void F_FixtureSetCircleShape(PHY_ARGS) {
    CPhysicsFixture* f = FixtureOr(I(0));
    CPhysicsWorld* world = f ? WorldOr(kNoWorld) : nullptr;
    if (world) f->SetCircleShape(F(1) * world->m_scale);
}
void F_FixtureSetBoxShape(PHY_ARGS) {
    CPhysicsFixture* f = FixtureOr(I(0));
    CPhysicsWorld* world = f ? WorldOr(kNoWorld) : nullptr;
    if (world) f->SetBoxShape(F(1) * world->m_scale, F(2) * world->m_scale);
}
void F_FixtureSetEdgeShape(PHY_ARGS) {
    CPhysicsFixture* f = FixtureOr(I(0));
    CPhysicsWorld* world = f ? WorldOr(kNoWorld) : nullptr;
    if (!world) return;
    const float s = world->m_scale;
    f->SetEdgeShape(F(1) * s, F(2) * s, F(3) * s, F(4) * s);
}
void F_FixtureSetPolygonShape(PHY_ARGS) {
    if (CPhysicsFixture* f = FixtureOr(I(0))) f->SetPolygonShape();
}
void F_FixtureSetChainShape(PHY_ARGS) {
    if (CPhysicsFixture* f = FixtureOr(I(0))) f->SetChainShape(B(1));
}
void F_FixtureAddPoint(PHY_ARGS) {
    CPhysicsFixture* f = FixtureOr(I(0));
    CPhysicsWorld* world = f ? WorldOr(kNoWorld) : nullptr;
    if (world && !f->AddPoint(F(1) * world->m_scale, F(2) * world->m_scale)) Message(kBadPoint);
}
// Binds the template to every instance of the target; the fixture id of the
// last binding, or -1 when none was bound.
double Bind(CInstance* self, CInstance* other, int32_t id, int32_t target, float offsetX,
            float offsetY) {
    CPhysicsFixture* fixture = FixtureOr(id);
    if (!fixture) return -1;
    CPhysicsWorld* world = WorldOr(kBindNoWorld);
    if (!world) return -1;
    int32_t bound = -1;
    ForEachTarget(target, self, other, [&](CInstance* instance) {
        bound = world->CreateBody(fixture, instance, offsetX, offsetY);
        return true;
    });
    return bound;
}
void F_FixtureBind(PHY_ARGS) {
    Real(result, Bind(self, other, I(0), I(1), 0.0f, 0.0f));
}
// The offset is in pixels, kept as given.
void F_FixtureBindExt(PHY_ARGS) {
    Real(result, Bind(self, other, I(0), I(1), F(2), F(3)));
}
// An unknown id is ignored without a message.
void F_FixtureDelete(PHY_ARGS) {
    Fixture_Delete(I(0));
}

// --- [bodies] --------------------------------------------------------------------------
void F_ApplyForce(PHY_ARGS) {
    CPhysicsObject* o;
    CPhysicsWorld* w;
    if (BodyAndWorld(self, &o, &w))
        o->ApplyForce(F(0) * w->m_scale, F(1) * w->m_scale, F(2), F(3));
}
void F_ApplyImpulse(PHY_ARGS) {
    CPhysicsObject* o;
    CPhysicsWorld* w;
    if (BodyAndWorld(self, &o, &w))
        o->ApplyImpulse(F(0) * w->m_scale, F(1) * w->m_scale, F(2), F(3));
}
void F_ApplyAngularImpulse(PHY_ARGS) {
    CPhysicsObject* o;
    CPhysicsWorld* w;
    if (BodyAndWorld(self, &o, &w)) o->ApplyAngularImpulse(F(0));
}
void F_ApplyLocalForce(PHY_ARGS) {
    CPhysicsObject* o;
    CPhysicsWorld* w;
    if (BodyAndWorld(self, &o, &w))
        o->ApplyLocalForce(F(0) * w->m_scale, F(1) * w->m_scale, F(2), F(3));
}
void F_ApplyLocalImpulse(PHY_ARGS) {
    CPhysicsObject* o;
    CPhysicsWorld* w;
    if (BodyAndWorld(self, &o, &w))
        o->ApplyLocalImpulse(F(0) * w->m_scale, F(1) * w->m_scale, F(2), F(3));
}
void F_ApplyTorque(PHY_ARGS) {
    if (CPhysicsObject* o = BodyOf(self)) o->ApplyTorque(F(0));
}
void F_MassProperties(PHY_ARGS) {
    CPhysicsObject* o;
    CPhysicsWorld* w;
    if (BodyAndWorld(self, &o, &w))
        o->SetMassData(F(0), F(1) * w->m_scale, F(2) * w->m_scale, F(3));
}
// Without a body nothing is drawn and nothing said.
void F_DrawDebug(PHY_ARGS) {
    CPhysicsWorld* world = WorldOr(kNoWorld);
    if (world && self && self->i_physicsbody) self->i_physicsbody->DebugDraw(world->InverseScale());
}
// Result 0 first; 1 at the first instance of the target the calling
// instance's fixtures overlap at (x, y) and the angle.
void F_TestOverlap(PHY_ARGS) {
    Real(result, 0);
    if (!BodyOf(self)) return;
    int32_t target = I(3);
    if (target == -1) target = self->i_id;
    CPhysicsWorld* world = WorldOr(kNoWorld);
    if (!world) return;
    const float x = F(0) * world->m_scale, y = F(1) * world->m_scale;
    const float angle = F(2) * kDegreesToRadians;
    ForEachTarget(target, self, other, [&](CInstance* instance) {
        if (!world->TestOverlap(self, instance, x, y, angle)) return true;
        Real(result, 1);
        return false;
    });
}
// Result -1 first; then 1 or 0 as the last instance of the target with a body
// had the fixture removed or not.
void F_RemoveFixture(PHY_ARGS) {
    Real(result, -1);
    if (!WorldOr(kBindNoWorld)) return;
    const int32_t id = I(1);
    ForEachTarget(I(0), self, other, [&](CInstance* instance) {
        if (instance->i_physicsbody)
            Real(result, instance->i_physicsbody->RemoveFixture(id) ? 1 : 0);
        return true;
    });
}
// Getters: -1 first, for an instance without a body.
void F_GetFriction(PHY_ARGS) {
    Real(result, -1);
    if (CPhysicsObject* o = BodyOf(self)) Real(result, o->GetFriction(I(0)));
}
void F_GetDensity(PHY_ARGS) {
    Real(result, -1);
    if (CPhysicsObject* o = BodyOf(self)) Real(result, o->GetDensity(I(0)));
}
void F_GetRestitution(PHY_ARGS) {
    Real(result, -1);
    if (CPhysicsObject* o = BodyOf(self)) Real(result, o->GetRestitution(I(0)));
}
void F_SetFriction(PHY_ARGS) {
    if (CPhysicsObject* o = BodyOf(self)) {
        o->SetFriction(I(0), F(1));
        Real(result, 0);
    }
}
void F_SetDensity(PHY_ARGS) {
    if (CPhysicsObject* o = BodyOf(self)) {
        o->SetDensity(I(0), F(1));
        Real(result, 0);
    }
}
void F_SetRestitution(PHY_ARGS) {
    if (CPhysicsObject* o = BodyOf(self)) {
        o->SetRestitution(I(0), F(1));
        Real(result, 0);
    }
}

#undef PHY_ARGS
#undef I
#undef F
#undef B

// --- [table] ---------------------------------------------------------------------------
struct Entry {
    const char* name;
    BuiltinFunction function;
    int32_t count;
};

const Entry kEntries[] = {
    {"physics_world_create", F_WorldCreate, 1},
    {"physics_world_gravity", F_WorldGravity, 2},
    {"physics_world_update_speed", F_WorldUpdateSpeed, 1},
    {"physics_world_update_iterations", F_WorldUpdateIterations, 1},
    {"physics_world_draw_debug", F_WorldDrawDebug, 1},
    {"physics_pause_enable", F_PauseEnable, 1},
    {"physics_fixture_create", F_FixtureCreate, 0},
    {"physics_fixture_set_kinematic", F_FixtureSetKinematic, 1},
    {"physics_fixture_set_awake", F_FixtureSetAwake, 2},
    {"physics_fixture_set_density", F_FixtureSetDensity, 2},
    {"physics_fixture_set_restitution", F_FixtureSetRestitution, 2},
    {"physics_fixture_set_friction", F_FixtureSetFriction, 2},
    {"physics_fixture_set_collision_group", F_FixtureSetCollisionGroup, 2},
    {"physics_fixture_set_sensor", F_FixtureSetSensor, 2},
    {"physics_fixture_set_linear_damping", F_FixtureSetLinearDamping, 2},
    {"physics_fixture_set_angular_damping", F_FixtureSetAngularDamping, 2},
    {"physics_fixture_set_circle_shape", F_FixtureSetCircleShape, 2},
    {"physics_fixture_set_box_shape", F_FixtureSetBoxShape, 3},
    {"physics_fixture_set_edge_shape", F_FixtureSetEdgeShape, 5},
    {"physics_fixture_set_polygon_shape", F_FixtureSetPolygonShape, 1},
    {"physics_fixture_set_chain_shape", F_FixtureSetChainShape, 2},
    {"physics_fixture_add_point", F_FixtureAddPoint, 3},
    {"physics_fixture_bind", F_FixtureBind, 2},
    {"physics_fixture_bind_ext", F_FixtureBindExt, 4},
    {"physics_fixture_delete", F_FixtureDelete, 1},
    {"physics_apply_force", F_ApplyForce, 4},
    {"physics_apply_impulse", F_ApplyImpulse, 4},
    {"physics_apply_angular_impulse", F_ApplyAngularImpulse, 1},
    {"physics_apply_local_force", F_ApplyLocalForce, 4},
    {"physics_apply_local_impulse", F_ApplyLocalImpulse, 4},
    {"physics_apply_torque", F_ApplyTorque, 1},
    {"physics_mass_properties", F_MassProperties, 4},
    {"physics_draw_debug", F_DrawDebug, 0},
    {"physics_test_overlap", F_TestOverlap, 4},
    {"physics_remove_fixture", F_RemoveFixture, 2},
    {"physics_get_friction", F_GetFriction, 1},
    {"physics_get_density", F_GetDensity, 1},
    {"physics_get_restitution", F_GetRestitution, 1},
    {"physics_set_friction", F_SetFriction, 2},
    {"physics_set_density", F_SetDensity, 2},
    {"physics_set_restitution", F_SetRestitution, 2},
};

}  // namespace

void InitPhysicsFunctions() {
    for (const Entry& e : kEntries) AddBuiltinFunction(e.name, e.function, e.count, true);
    RegisterPhysicsJointFunctions();
    RegisterPhysicsParticleFunctions();
}
