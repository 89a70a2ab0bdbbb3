// The turrets' projectiles. The turret bullet flies as the players' bullets
// do (the parent stops it at walls, closed doors and crates), deals a fixed
// 12 per hit, feeds no turret bar, and plays its own shot, fading with the
// distance to the nearest player. The slowing ray moves 23 units a step for
// at most 10 steps, and the first enemy it touches is slowed for 2 steps.
#include <cmath>

#include "engine/script/stack_trace.h"
#include "game/game_support.h"
#include "game/pickups/pickup_support.h"
#include "game/weapons/bullet_support.h"

using namespace gamesupport;

namespace {

constexpr double kBulletSpeed = 20;
constexpr double kBulletDamage = 12;
constexpr double kAudibleWithin = 350;
constexpr double kGainScale = 9;  // full gain well before the limit
constexpr double kRaySpeed = 23;
constexpr double kRayLife = 10;
constexpr double kSlow = 2.7;
constexpr double kSlowFor = 2;
constexpr double kDrawnAlphaRef = 1, kPlayAlphaRef = 128;
constexpr double kWhite = 16777215;

}  // namespace

// [turret bullet]
void vtl_Object_obj_turret_bullet_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    vtl_Object_obj_par_player_attacks_Create_0(self, other);
    Var(self, bv::speed) = kBulletSpeed;
    Var(self, bv::image_xscale) = 2;
    Var(self, bv::image_speed) = 0;
    Var(self, bv::image_index) = 0;
    RValue gap;
    const double dist =
        Num(CallBuiltin(bf::distance_to_object, self, other, gap, Real(res::obj_player)));
    if (!Below(dist, kAudibleWithin)) return;
    RValue sound, r;
    CallScript(vtl_Script_audio_play_sound_2, self, other, sound, Real(res::snd_turret), Real(1),
               Real(0), RValue::Text("snd_turret"));
    const double loud =
        Num(GlobalVar(uv::op_effects_volume)) * kGainScale * std::fabs(dist / kAudibleWithin - 1);
    CallScript(vtl_Script_audio_sound_gain_id_2, self, other, r, sound,
               Real(std::fmin(std::fmax(loud, 0), 1)));
}

void vtl_Object_obj_turret_bullet_Collision_168(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Bullet_HitEnemy(self, other, vtl_Object_obj_turret_bullet_Other_10);
}

void vtl_Object_obj_turret_bullet_Collision_30(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Bullet_HitBox(self, other, vtl_Object_obj_turret_bullet_Other_10);
}

// Like the players' bullets, the damage does not test the pause.
void vtl_Object_obj_turret_bullet_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    const int32_t enemy = IdOf(GetVar(self, uv::my_other));
    SetVarOf(self, other, enemy, uv::hp,
             Real(Num(VarOf(self, other, enemy, uv::hp)) - kBulletDamage));
    if (Equal(Num(GlobalVar(uv::penetration)), 0)) Pickup_DestroySelf(self, other);
}

void vtl_Object_obj_turret_bullet_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Bullet_Draw(self, other);
}

// [slowing ray] Created in the turret's end step: the turret sets its
// direction and image_angle afterwards.
void vtl_Object_obj_slowing_ray_Create_0(CInstance* self, CInstance*) {
    StackTraceScope frame(__func__);
    Var(self, bv::speed) = kRaySpeed;
    Var(self, bv::image_angle) = GetVar(self, bv::direction);
    Var(self, bv::alarm, 0) = kRayLife;
    Var(self, bv::image_speed) = 0;
    Var(self, bv::image_index) = 1;
    Var(self, uv::old_alarm_time) = Var(self, bv::alarm, 0).Get();
    Var(self, uv::old_speed) = GetVar(self, bv::speed);
}

void vtl_Object_obj_slowing_ray_Alarm_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Pickup_DestroySelf(self, other);
}

// The alarm phase comes before the step: a paused ray's alarm is put back
// after each count, so the ray neither moves nor ages.
void vtl_Object_obj_slowing_ray_Step_0(CInstance* self, CInstance*) {
    StackTraceScope frame(__func__);
    if (IsSet(GlobalVar(uv::pause))) {
        Var(self, bv::alarm, 0) = GetVar(self, uv::old_alarm_time);
        Var(self, bv::speed) = 0;
        return;
    }
    Var(self, uv::old_alarm_time) = Var(self, bv::alarm, 0).Get();
    const double speed = Num(GetVar(self, bv::speed));
    if (!Equal(speed, 0))
        Var(self, uv::old_speed) = speed;
    else
        Var(self, bv::speed) = GetVar(self, uv::old_speed);
}

void vtl_Object_obj_slowing_ray_Collision_173(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Pickup_DestroySelf(self, other);
}

// Whatever enemy the ray meets first is slowed, not only the one aimed at.
void vtl_Object_obj_slowing_ray_Collision_168(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Var(other, uv::slow) = kSlow;
    Var(other, bv::alarm, 1) = kSlowFor;
    Pickup_DestroySelf(self, other);
}

void vtl_Object_obj_slowing_ray_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    RValue r;
    CallBuiltin(bf::d3d_set_lighting, self, other, r, Real(0));
    CallBuiltin(bf::draw_set_alpha_test_ref_value, self, other, r, Real(kDrawnAlphaRef));
    CallBuiltin(bf::d3d_transform_set_translation, self, other, r, GetVar(self, bv::x),
                GetVar(self, bv::y), Real(16 - Num(GetVar(self, bv::depth))));
    CallBuiltin(bf::draw_sprite_ext, self, other, r, GetVar(self, bv::sprite_index), Real(1),
                Real(0), Real(0), GetVar(self, bv::image_xscale), GetVar(self, bv::image_yscale),
                GetVar(self, bv::image_angle), Real(kWhite), Real(1));
    CallBuiltin(bf::draw_set_alpha_test_ref_value, self, other, r, Real(kPlayAlphaRef));
    CallBuiltin(bf::d3d_set_lighting, self, other, r, Real(1));
}
