// The physics_particle_* built-ins over the current room's world's
// soft-body particles. Each first needs the room's world; without it the
// built-in's prefix and the no-world message are raised and the result stays
// as preset. Positions, lengths and speeds are pixels here and metres in the
// world; angles are degrees here and radians there.
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/builtins/physics/physics_builtins.h"
#include "engine/effects/physics/physics_adapter.h"
#include "engine/effects/physics/physics_world.h"
#include "engine/room/room.h"
#include "engine/room/run_rooms.h"
#include "engine/script/builtin_args.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/error_report.h"
#include "engine/support/buffer.h"
#include "engine/support/buffer_table.h"
#include "engine/support/ds_handles.h"
#include "engine/support/ds_list.h"

namespace {

#define PHY_ARGS RValue &result, CInstance *self, CInstance *other, int argc, RValue *args
#define I(n) GetArgInt32(args, n)
#define U(n) GetArgUInt32(args, n)
#define F(n) GetArgFloat(args, n)

constexpr float kDegreesToRadians = 0.01745329238474369f;
constexpr float kRadiansToDegrees = 57.2957763671875f;

void Real(RValue& result, double v) {
    result = RValue::Real(v);
}

// The world, or "<prefix> <no-world message>".
CPhysicsWorld* WorldOr(const char* prefix) {
    CPhysicsWorld* world = RunRooms.current ? RunRooms.current->m_pPhysicsWorld : nullptr;
    if (!world) {
        const std::string text =
            std::string(prefix) + " The current room does not have a physics world representation";
        RaiseError(text.c_str(), false);
    }
    return world;
}

// Colour 0xBBGGRR and alpha 0-1 as the bytes r, g, b, a from the low byte up.
uint32_t Colour(int32_t colour, float alpha) {
    const uint32_t a = static_cast<uint32_t>(static_cast<int32_t>(alpha * 255.0f)) & 0xFF;
    return (static_cast<uint32_t>(colour) & 0xFFFFFF) | a << 24;
}

// --- particles -------------------------------------------------------------------------
void F_Create(PHY_ARGS) {
    Real(result, -1);
    CPhysicsWorld* w = WorldOr("physics_particle_create()");
    if (!w) return;
    const float s = w->m_scale;
    const b2Vec2 p(F(1) * s, F(2) * s), v(F(3) * s, F(4) * s);
    if (!PhysicsCheck(PhysicsFinite(p) && PhysicsFinite(v), "b2IsValid(value)")) return;
    Real(result, w->m_particles.CreateParticle(U(0), p, v, Colour(I(5), F(6)), I(7)));
}
void F_Delete(PHY_ARGS) {
    if (CPhysicsWorld* w = WorldOr("physics_particle_delete()")) w->m_particles.DestroyParticle(I(0));
}
void F_DeleteCircle(PHY_ARGS) {
    CPhysicsWorld* w = WorldOr("physics_particle_delete_region_circle()");
    if (!w) return;
    b2CircleShape circle;
    circle.m_radius = std::fabs(F(2) * w->m_scale);
    const b2Transform at(b2Vec2(F(0) * w->m_scale, F(1) * w->m_scale), b2Rot(0.0f));
    w->m_particles.DestroyInShape(circle, at);
}
void F_DeleteBox(PHY_ARGS) {
    CPhysicsWorld* w = WorldOr("physics_particle_delete_region_box()");
    if (!w) return;
    b2PolygonShape box;
    PhysicsAdapter_SetBox(&box, F(2) * w->m_scale, F(3) * w->m_scale);
    const b2Transform at(b2Vec2(F(0) * w->m_scale, F(1) * w->m_scale), b2Rot(0.0f));
    w->m_particles.DestroyInShape(box, at);
}
void F_DeletePoly(PHY_ARGS) {
    CPhysicsWorld* w = WorldOr("physics_particle_delete_region_poly()");
    if (!w) return;
    CDS_List* list = Ds.lists.Get(I(0));
    if (!list) return RaiseError("Data structure with index does not exist.", false);
    if (list->Size() < 1) return;
    b2Vec2 points[b2_maxPolygonVertices];
    int32_t count = 0;
    for (int32_t i = 0; i < list->Size() / 2 && count < b2_maxPolygonVertices; ++i) {
        points[count++].Set(static_cast<float>(GetArgReal(list->GetItem(2 * i), 0)) * w->m_scale,
                            static_cast<float>(GetArgReal(list->GetItem(2 * i + 1), 0)) *
                                w->m_scale);
    }
    b2PolygonShape polygon;
    PhysicsAdapter_SetPolygon(&polygon, points, count);
    w->m_particles.DestroyInShape(polygon, b2Transform(b2Vec2(0.0f, 0.0f), b2Rot(0.0f)));
}
void F_SetFlags(PHY_ARGS) {
    CPhysicsWorld* w = WorldOr("physics_particle_set_flags()");
    if (!w) return;
    const int32_t i = I(0);
    if (i >= 0 && i < w->m_particles.Count()) w->m_particles.m_flags[i] = U(1);
}
// Category 0: every particle.
void F_SetCategoryFlags(PHY_ARGS) {
    CPhysicsWorld* w = WorldOr("physics_particle_set_category_flags()");
    if (!w) return;
    const int32_t category = I(0);
    const uint32_t flags = U(1);
    CPhysicsParticleSystem& ps = w->m_particles;
    for (int32_t i = 0; i < ps.Count(); ++i)
        if (category == 0 || ps.m_category[i] == category) ps.m_flags[i] = flags;
}
// Both drawing built-ins share one prefix.
void F_Draw(PHY_ARGS) {
    if (const CPhysicsWorld* w = WorldOr("physics_particles_draw()"))
        w->DrawParticles(U(0), I(1), I(2), I(3));
}
void F_DrawExt(PHY_ARGS) {
    if (const CPhysicsWorld* w = WorldOr("physics_particles_draw()"))
        w->DrawParticlesExt(U(0), I(1), I(2), I(3), F(4), F(5), F(6) * kDegreesToRadians,
                            static_cast<uint32_t>(I(7)), F(8));
}
void F_Count(PHY_ARGS) {
    Real(result, -1);
    if (CPhysicsWorld* w = WorldOr("physics_particle_count()")) Real(result, w->m_particles.Count());
}

// --- data into buffers -----------------------------------------------------------------
// Particles first .. end - 1, the fields of the flags each, then the buffer's
// position back where it was. A range outside the particles writes nothing;
// a buffer too small keeps what fitted.
void WriteData(CPhysicsWorld* w, int32_t bufferIndex, uint32_t flags, int32_t first, int32_t end) {
    IBuffer* buffer = GetBuffer(bufferIndex);
    if (!buffer) return RaiseError("Illegal Buffer Index", false);
    const CPhysicsParticleSystem& ps = w->m_particles;
    if (first < 0 || first >= ps.Count() || end > ps.Count()) return;
    const int32_t start = buffer->m_Position;
    const float pixels = w->InverseScale();
    auto put = [buffer](int32_t type, double v) {
        const RValue value = RValue::Real(v);
        return buffer->Write(type, &value) == 0;
    };
    bool room = true;
    for (int32_t i = first; i < end && room; ++i) {
        if (flags & 1) room = room && put(buffer_u32, ps.m_flags[i]);
        if (flags & 2) {
            room = room && put(buffer_f32, ps.m_x[i] * pixels);
            room = room && put(buffer_f32, ps.m_y[i] * pixels);
        }
        if (flags & 4) {
            room = room && put(buffer_f32, ps.m_vx[i] * pixels);
            room = room && put(buffer_f32, ps.m_vy[i] * pixels);
        }
        if (flags & 8) {
            const uint32_t c = ps.m_colour[i];
            const uint32_t argb = (c & 0xFF000000u) | (c & 0xFF) << 16 | (c & 0xFF00) |
                                  (c >> 16 & 0xFF);
            room = room && put(buffer_u32, argb);
        }
        if (flags & 16) room = room && put(buffer_s32, ps.m_category[i]);
    }
    buffer->Seek(buffer_seek_start, start);
}
void F_GetData(PHY_ARGS) {
    Real(result, -1);
    if (CPhysicsWorld* w = WorldOr("physics_particle_data()"))
        WriteData(w, I(0), U(1), 0, w->m_particles.Count());
}
void F_GetDataParticle(PHY_ARGS) {
    Real(result, -1);
    if (CPhysicsWorld* w = WorldOr("physics_particle_get_data_particle()"))
        WriteData(w, I(1), U(2), I(0), I(0) + 1);
}
void F_GroupGetData(PHY_ARGS) {
    Real(result, -1);
    CPhysicsWorld* w = WorldOr("physics_particle_group_get_data()");
    if (!w) return;
    if (!GetBuffer(I(1))) return RaiseError("Illegal Buffer Index", false);
    if (const PhysicsParticleGroup* g = w->m_particles.Group(I(0)))
        WriteData(w, I(1), U(2), g->first, g->first + g->count);
}

// --- groups ----------------------------------------------------------------------------
void F_GroupBegin(PHY_ARGS) {
    CPhysicsWorld* w = WorldOr("physics_particle_group_begin()");
    if (!w) return;
    const float s = w->m_scale;
    PhysicsParticleGroupDef& d = w->m_pendingGroup;
    d.flags = U(0);
    d.groupFlags = U(1);
    d.position.Set(F(2) * s, F(3) * s);
    d.angle = F(4) * -kDegreesToRadians;
    d.linearVelocity.Set(F(5) * s, F(6) * s);
    d.angularVelocity = F(7) * kDegreesToRadians;
    d.colour = Colour(I(8), F(9));
    d.strength = F(10);
    d.category = I(11);
}
void F_GroupCircle(PHY_ARGS) {
    CPhysicsWorld* w = WorldOr("physics_particle_group_circle()");
    if (!w) return;
    auto circle = std::make_unique<b2CircleShape>();
    circle->m_radius = std::fabs(F(0) * w->m_scale);
    w->m_pendingShape = std::move(circle);
    w->m_pendingPointCount = 0;
}
// A side of 0 is taken as 1 pixel.
void F_GroupBox(PHY_ARGS) {
    CPhysicsWorld* w = WorldOr("physics_particle_group_box()");
    if (!w) return;
    const float hx = F(0) == 0.0f ? 1.0f : F(0), hy = F(1) == 0.0f ? 1.0f : F(1);
    auto box = std::make_unique<b2PolygonShape>();
    PhysicsAdapter_SetBox(box.get(), hx * w->m_scale, hy * w->m_scale);
    w->m_pendingShape = std::move(box);
    w->m_pendingPointCount = 0;
}
void F_GroupPolygon(PHY_ARGS) {
    CPhysicsWorld* w = WorldOr("physics_particle_group_polygon()");
    if (!w) return;
    w->m_pendingShape = std::make_unique<b2PolygonShape>();
    w->m_pendingPointCount = 0;
}
// Up to 8 points, and only into a pending polygon.
void F_GroupAddPoint(PHY_ARGS) {
    CPhysicsWorld* w = WorldOr("physics_particle_group_add_point()");
    if (!w || !w->m_pendingShape || w->m_pendingShape->GetType() != b2Shape::e_polygon) return;
    if (w->m_pendingPointCount >= b2_maxPolygonVertices) return;
    w->m_pendingPoints[w->m_pendingPointCount++].Set(F(0) * w->m_scale, F(1) * w->m_scale);
}
// A polygon's points become its outline now (fewer than 3 usable points:
// reported, the 1 m box); without a shape nothing is made.
void F_GroupEnd(PHY_ARGS) {
    Real(result, -1);
    CPhysicsWorld* w = WorldOr("physics_particle_group_end()");
    if (!w) return;
    b2Shape* shape = w->m_pendingShape.get();
    if (!PhysicsCheck(shape != nullptr, "groupDef.shape")) return;
    if (!PhysicsCheck(PhysicsFinite(w->m_pendingGroup.position) &&
                          PhysicsFinite(w->m_pendingGroup.angle) &&
                          PhysicsFinite(w->m_pendingGroup.linearVelocity) &&
                          PhysicsFinite(w->m_pendingGroup.angularVelocity),
                      "b2IsValid(value)"))
        return;
    if (shape->GetType() == b2Shape::e_polygon && w->m_pendingPointCount > 0)
        PhysicsAdapter_SetPolygon(static_cast<b2PolygonShape*>(shape), w->m_pendingPoints,
                                  w->m_pendingPointCount);
    else if (shape->GetType() == b2Shape::e_polygon &&
             static_cast<b2PolygonShape*>(shape)->m_count < 3)
        PhysicsAdapter_SetPolygon(static_cast<b2PolygonShape*>(shape), w->m_pendingPoints, 0);
    const int32_t slot = w->m_particles.CreateGroup(w->m_pendingGroup, *shape);
    if (PhysicsCheck(slot >= 0, "particle group shape too large")) Real(result, slot);
}
void F_GroupJoin(PHY_ARGS) {
    if (CPhysicsWorld* w = WorldOr("physics_particle_group_join()"))
        w->m_particles.JoinGroups(I(0), I(1));
}
void F_GroupDelete(PHY_ARGS) {
    if (CPhysicsWorld* w = WorldOr("physics_particle_group_delete()"))
        w->m_particles.DestroyGroup(I(0));
}
void F_GroupCount(PHY_ARGS) {
    Real(result, -1);
    CPhysicsWorld* w = WorldOr("physics_particle_group_count()");
    if (!w) return;
    const PhysicsParticleGroup* g = w->m_particles.Group(I(0));
    Real(result, g ? g->count : 0);
}

// The group queries: 0 for a free or out-of-range slot.
enum Quantity { MASS, INERTIA, CENTRE_X, CENTRE_Y, VEL_X, VEL_Y, ANG_VEL, X, Y, ANGLE };
double GroupQuantity(Quantity q, CPhysicsWorld* w, RValue* args) {
    const CPhysicsParticleSystem& ps = w->m_particles;
    const PhysicsParticleGroup* g = ps.Group(I(0));
    if (!g) return 0;
    const float pixels = w->InverseScale();
    switch (q) {
    case MASS: return ps.GroupMass(*g);
    case INERTIA: return ps.GroupInertia(*g);
    case CENTRE_X: return ps.GroupCentre(*g).x * pixels;
    case CENTRE_Y: return ps.GroupCentre(*g).y * pixels;
    case VEL_X: return ps.GroupVelocity(*g).x * pixels;
    case VEL_Y: return ps.GroupVelocity(*g).y * pixels;
    case ANG_VEL: return ps.GroupAngularVelocity(*g) * kRadiansToDegrees;
    case X: return g->position.x * pixels;
    case Y: return g->position.y * pixels;
    case ANGLE: return g->angle * kRadiansToDegrees;
    }
    return 0;
}
void GroupQuery(Quantity q, const char* prefix, RValue* args, RValue& result) {
    Real(result, -1);
    if (CPhysicsWorld* w = WorldOr(prefix)) Real(result, GroupQuantity(q, w, args));
}
#define GROUP_QUERY(fn, q, name) \
    void fn(PHY_ARGS) { GroupQuery(q, name "()", args, result); }
GROUP_QUERY(F_GroupMass, MASS, "physics_particle_group_get_mass")
GROUP_QUERY(F_GroupInertia, INERTIA, "physics_particle_group_get_inertia")
GROUP_QUERY(F_GroupCentreX, CENTRE_X, "physics_particle_group_get_centre_x")
GROUP_QUERY(F_GroupCentreY, CENTRE_Y, "physics_particle_group_get_centre_y")
GROUP_QUERY(F_GroupVelX, VEL_X, "physics_particle_group_get_vel_x")
GROUP_QUERY(F_GroupVelY, VEL_Y, "physics_particle_group_get_vel_y")
GROUP_QUERY(F_GroupAngVel, ANG_VEL, "physics_particle_group_get_ang_vel")
GROUP_QUERY(F_GroupX, X, "physics_particle_group_get_x")
GROUP_QUERY(F_GroupY, Y, "physics_particle_group_get_y")
GROUP_QUERY(F_GroupAngle, ANGLE, "physics_particle_group_get_angle")
#undef GROUP_QUERY

void F_SetGroupFlags(PHY_ARGS) {
    CPhysicsWorld* w = WorldOr("physics_particle_set_group_flags()");
    if (!w) return;
    if (PhysicsParticleGroup* g = w->m_particles.Group(I(0))) g->groupFlags = U(1);
}
void F_GetGroupFlags(PHY_ARGS) {
    Real(result, -1);
    CPhysicsWorld* w = WorldOr("physics_particle_get_group_flags()");
    if (!w) return;
    const PhysicsParticleGroup* g = w->m_particles.Group(I(0));
    Real(result, g ? g->groupFlags : 0);
}

// --- system settings ---------------------------------------------------------------------
void F_GetMaxCount(PHY_ARGS) {
    Real(result, -1);
    if (CPhysicsWorld* w = WorldOr("physics_particle_max_count()"))
        Real(result, w->m_particles.m_maxCount);
}
void F_GetRadius(PHY_ARGS) {
    Real(result, -1);
    if (CPhysicsWorld* w = WorldOr("physics_particle_radius()"))
        Real(result, w->m_particles.m_radius * w->InverseScale());
}
void F_GetDensity(PHY_ARGS) {
    Real(result, -1);
    if (CPhysicsWorld* w = WorldOr("physics_particle_density()"))
        Real(result, w->m_particles.m_density);
}
void F_GetDamping(PHY_ARGS) {
    Real(result, -1);
    if (CPhysicsWorld* w = WorldOr("physics_particle_damping()"))
        Real(result, w->m_particles.m_damping);
}
void F_GetGravityScale(PHY_ARGS) {
    Real(result, -1);
    if (CPhysicsWorld* w = WorldOr("physics_particle_gravity_scale()"))
        Real(result, w->m_particles.m_gravityScale);
}
void F_SetMaxCount(PHY_ARGS) {
    if (CPhysicsWorld* w = WorldOr("physics_particle_set_max_count()"))
        w->m_particles.m_maxCount = std::max(0, I(0));
}
// The step divides by the radius and weighs by the density: both must stay
// positive and finite.
void F_SetRadius(PHY_ARGS) {
    CPhysicsWorld* w = WorldOr("physics_particle_set_radius()");
    const float r = F(0) * (w ? w->m_scale : 0.0f);
    if (w && PhysicsCheck(PhysicsFinite(r) && r > 0.0f, "radius > 0.0f"))
        w->m_particles.m_radius = r;
}
void F_SetDensity(PHY_ARGS) {
    CPhysicsWorld* w = WorldOr("physics_particle_set_density()");
    if (w && PhysicsCheck(PhysicsFinite(F(0)) && F(0) > 0.0f, "density > 0.0f"))
        w->m_particles.m_density = F(0);
}
void F_SetDamping(PHY_ARGS) {
    CPhysicsWorld* w = WorldOr("physics_particle_set_damping()");
    if (w && PhysicsCheck(PhysicsFinite(F(0)), "b2IsValid(damping)"))
        w->m_particles.m_damping = F(0);
}
void F_SetGravityScale(PHY_ARGS) {
    CPhysicsWorld* w = WorldOr("physics_particle_set_gravity_scale()");
    if (w && PhysicsCheck(PhysicsFinite(F(0)), "b2IsValid(gravityScale)"))
        w->m_particles.m_gravityScale = F(0);
}

#undef PHY_ARGS
#undef I
#undef U
#undef F

struct Entry {
    const char* name;
    BuiltinFunction function;
    int32_t count;
    bool flag;
};

const Entry kEntries[] = {
    {"physics_particle_create", F_Create, 8, true},
    {"physics_particle_delete", F_Delete, 1, true},
    {"physics_particle_delete_region_circle", F_DeleteCircle, 3, false},
    {"physics_particle_delete_region_box", F_DeleteBox, 4, false},
    {"physics_particle_delete_region_poly", F_DeletePoly, 1, false},
    {"physics_particle_set_flags", F_SetFlags, 2, false},
    {"physics_particle_set_category_flags", F_SetCategoryFlags, 2, false},
    {"physics_particle_draw", F_Draw, 4, true},
    {"physics_particle_draw_ext", F_DrawExt, 9, true},
    {"physics_particle_count", F_Count, 0, true},
    {"physics_particle_get_data", F_GetData, 2, true},
    {"physics_particle_get_data_particle", F_GetDataParticle, 3, true},
    {"physics_particle_group_begin", F_GroupBegin, 12, true},
    {"physics_particle_group_circle", F_GroupCircle, 2, true},
    {"physics_particle_group_box", F_GroupBox, 3, true},
    {"physics_particle_group_polygon", F_GroupPolygon, 1, true},
    {"physics_particle_group_add_point", F_GroupAddPoint, 3, true},
    {"physics_particle_group_end", F_GroupEnd, 0, true},
    {"physics_particle_group_join", F_GroupJoin, 2, true},
    {"physics_particle_group_delete", F_GroupDelete, 1, true},
    {"physics_particle_group_count", F_GroupCount, 1, true},
    {"physics_particle_group_get_data", F_GroupGetData, 3, true},
    {"physics_particle_group_get_mass", F_GroupMass, 1, false},
    {"physics_particle_group_get_inertia", F_GroupInertia, 1, false},
    {"physics_particle_group_get_centre_x", F_GroupCentreX, 1, false},
    {"physics_particle_group_get_centre_y", F_GroupCentreY, 1, false},
    {"physics_particle_group_get_vel_x", F_GroupVelX, 1, false},
    {"physics_particle_group_get_vel_y", F_GroupVelY, 1, false},
    {"physics_particle_group_get_ang_vel", F_GroupAngVel, 1, false},
    {"physics_particle_group_get_x", F_GroupX, 1, false},
    {"physics_particle_group_get_y", F_GroupY, 1, false},
    {"physics_particle_group_get_angle", F_GroupAngle, 1, false},
    {"physics_particle_set_group_flags", F_SetGroupFlags, 2, false},
    {"physics_particle_get_group_flags", F_GetGroupFlags, 1, false},
    {"physics_particle_get_max_count", F_GetMaxCount, 0, false},
    {"physics_particle_get_radius", F_GetRadius, 0, false},
    {"physics_particle_get_density", F_GetDensity, 0, false},
    {"physics_particle_get_damping", F_GetDamping, 0, false},
    {"physics_particle_get_gravity_scale", F_GetGravityScale, 0, false},
    {"physics_particle_set_max_count", F_SetMaxCount, 1, false},
    {"physics_particle_set_radius", F_SetRadius, 1, false},
    {"physics_particle_set_density", F_SetDensity, 1, false},
    {"physics_particle_set_damping", F_SetDamping, 1, false},
    {"physics_particle_set_gravity_scale", F_SetGravityScale, 1, false},
};

}  // namespace

void RegisterPhysicsParticleFunctions() {
    for (const Entry& e : kEntries) AddBuiltinFunction(e.name, e.function, e.count, e.flag);
}
