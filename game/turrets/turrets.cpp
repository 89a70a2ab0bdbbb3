// The two turrets: the shooting turret fires one bullet per period of its
// alarm 0 (10 steps, 8 in defence) at the first enemy of the iteration it
// can see; the slowing turret sends a ray in every step to each enemy it can
// see within 200 units, zombie bombs excepted. A wall or prop on the line
// blocks the view, a door only while fully closed. Neither turns gradually:
// the gun takes the direction of each shot.
#include "engine/script/stack_trace.h"
#include "engine/script/with_iterator.h"
#include "game/game_support.h"
#include "game/pickups/pickup_support.h"
#include "game/player/player_support.h"

using namespace gamesupport;

namespace {

constexpr double kFirstShotAfter = 5;
constexpr double kPeriod = 10, kDefencePeriod = 8;
constexpr double kDefenceMode = 2;
constexpr double kSpread = 3;
constexpr double kSlowReach = 200;
constexpr double kWhite = 16777215;
constexpr double kBaseHeight = 17, kGunHeight = 18, kBaseTurn = 45;

// Player's voice announcing the placement, cutting off any line playing.
void AnnouncePlacement(CInstance* self, CInstance* other) {
    Pickup_Speak(self, other, res::snd_en_turret_placed, "snd_en_turret_placed",
                 res::snd_es_turret_placed, "snd_es_turret_placed");
}

// No solid, and no closed door, between the enemy and the turret. The
// enemy is self (excluded from both tests), the turret other.
bool Sees(CInstance* enemy, CInstance* turret, const RValue& tx, const RValue& ty) {
    const RValue ex = GetVar(enemy, bv::x), ey = GetVar(enemy, bv::y);
    RValue r;
    CallBuiltin(bf::collision_line, enemy, turret, r, ex, ey, tx, ty, Real(res::obj_par_solid),
                Real(0), Real(1));
    if (Num(r) >= 0) return false;
    CallBuiltin(bf::collision_line, enemy, turret, r, ex, ey, tx, ty, Real(res::obj_door), Real(0),
                Real(1));
    const int32_t door = IdOf(r);
    return door < 0 || !Equal(Num(VarOf(enemy, turret, door, uv::d)), 0);
}

// Aims the turret at the enemy; the projectile leaves along the aim, the
// bullet with up to 3 degrees either way drawn after its creation.
void Fire(CInstance* enemy, CInstance* turret, int32_t projectile, bool spread) {
    Var(turret, uv::target) = GetVar(enemy, bv::id);
    const double tx = Num(GetVar(turret, bv::x)), ty = Num(GetVar(turret, bv::y));
    const double aim =
        PointDirection(enemy, turret, tx, ty, Num(GetVar(enemy, bv::x)), Num(GetVar(enemy, bv::y)));
    Var(turret, bv::direction) = aim;
    const int32_t shot = IdOf(PlayerCreate(turret, enemy, tx, ty, projectile));
    const double heading = spread ? aim - kSpread + PlayerRandom(enemy, turret, 2 * kSpread) : aim;
    SetVarOf(turret, enemy, shot, bv::direction, Real(heading));
    SetVarOf(turret, enemy, shot, bv::image_angle, Real(heading));
}

void Draw(CInstance* self, CInstance* other, double subImage) {
    RValue r, shade;
    CallBuiltin(bf::d3d_set_lighting, self, other, r, Real(0));
    CallScript(vtl_Script_scr_get_shade, self, other, shade);
    const RValue x = GetVar(self, bv::x), y = GetVar(self, bv::y);
    CallBuiltin(bf::d3d_transform_set_translation, self, other, r, x, y, Real(kBaseHeight));
    CallBuiltin(bf::draw_sprite_ext, self, other, r, Real(res::spr_turret_base), Real(subImage),
                Real(0), Real(0), Real(1), Real(1), Real(kBaseTurn), shade, Real(1));
    CallBuiltin(bf::d3d_transform_set_translation, self, other, r, x, y, Real(kGunHeight));
    CallBuiltin(bf::draw_sprite_ext, self, other, r, Real(res::spr_turret_gun), Real(subImage),
                Real(0), Real(0), Real(1), Real(1), GetVar(self, bv::direction), shade, Real(1));
    CallBuiltin(bf::d3d_set_lighting, self, other, r, Real(1));
}

}  // namespace

void vtl_Object_obj_turret_ak_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Var(self, uv::can_fire) = 0;
    Var(self, bv::alarm, 0) = kFirstShotAfter;
    AnnouncePlacement(self, other);
    Var(self, uv::old_alarm_time) = Var(self, bv::alarm, 0).Get();
    Var(self, uv::color) = kWhite;
}

void vtl_Object_obj_turret_slow_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    AnnouncePlacement(self, other);
    Var(self, uv::color) = kWhite;
}

// The alarm keeps its own rhythm whether or not the last shot was fired.
void vtl_Object_obj_turret_ak_Alarm_0(CInstance* self, CInstance*) {
    StackTraceScope frame(__func__);
    Var(self, uv::can_fire) = 1;
    const bool defence = Equal(Num(GlobalVar(uv::game_mode)), kDefenceMode);
    Var(self, bv::alarm, 0) = defence ? kDefencePeriod : kPeriod;
}

void vtl_Object_obj_turret_ak_Step_2(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Pickup_VisibleIfClose(self, other);
    if (IsSet(GlobalVar(uv::pause))) {
        Var(self, bv::alarm, 0) = GetVar(self, uv::old_alarm_time);
        return;
    }
    Var(self, uv::old_alarm_time) = Var(self, bv::alarm, 0).Get();
    if (!Equal(Num(GetVar(self, uv::can_fire)), 1)) return;
    CInstance* turret = self;
    const RValue tx = GetVar(turret, bv::x), ty = GetVar(turret, bv::y);
    CInstance* it_self = self;
    CInstance* it_other = other;
    for (WithStatement with(it_self, it_other, res::obj_par_enemy); with.More(); with.Next()) {
        if (!Sees(it_self, turret, tx, ty)) continue;
        Fire(it_self, turret, res::obj_turret_bullet, true);
        Var(turret, uv::can_fire) = 0;
        break;
    }
}

void vtl_Object_obj_turret_slow_Step_2(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Pickup_VisibleIfClose(self, other);
    if (IsSet(GlobalVar(uv::pause))) return;
    CInstance* turret = self;
    const RValue tx = GetVar(turret, bv::x), ty = GetVar(turret, bv::y);
    const RValue turretId = GetVar(turret, bv::id);
    CInstance* it_self = self;
    CInstance* it_other = other;
    for (WithStatement with(it_self, it_other, res::obj_par_enemy); with.More(); with.Next()) {
        if (ObjectIndexOf(it_self) == res::obj_zombie_bomb) continue;
        RValue gap;
        CallBuiltin(bf::distance_to_object, it_self, turret, gap, turretId);
        if (!Below(Num(gap), kSlowReach)) continue;
        if (!Sees(it_self, turret, tx, ty)) continue;
        Fire(it_self, turret, res::obj_slowing_ray, false);
    }
}

void vtl_Object_obj_turret_ak_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Draw(self, other, 0);
}

void vtl_Object_obj_turret_slow_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Draw(self, other, 1);
}
