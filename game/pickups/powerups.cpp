// The three power-ups. The bomb kills every zombie on the map at once and
// records the kills itself: each zombie it marks gets hp -99 and the flag
// bomb_marked, by which its own death later knows not to record the kill
// again (a mark that damage could move, as hp -99 alone would be, must not
// decide that). One-shot kills and penetration are global flags that the
// camera's alarms 0 and 1 clear; a re-take restarts the count from full.
// A power-up that goes restarts every pickup spawner.
#include "engine/script/stack_trace.h"
#include "engine/script/with_iterator.h"
#include "game/game_support.h"
#include "game/pickups/pickup_spawning.h"
#include "game/pickups/pickup_support.h"
#include "game/player/player_support.h"

using namespace gamesupport;

namespace {

constexpr double kMarkedHp = -99;
constexpr double kBombVoiceAfter = 2;
constexpr double kAllTurrets = 4;
constexpr double kDefenceMode = 2;
constexpr double kOneShotSteps = 375, kDefenceOneShotSteps = 475;
constexpr double kPenetrationSteps = 750, kDefencePenetrationSteps = 850;

// The order in which the bomb visits the zombie kinds.
constexpr int32_t kBombed[] = {res::obj_zombie,          res::obj_zombie_explosive,
                               res::obj_mother_zombie,   res::obj_zombie_ranged,
                               res::obj_zombie_crawling, res::obj_zombie_bomb};

const CompiledVariableRef* BarOf(double weapon) {
    switch (static_cast<int32_t>(weapon)) {
        case kWeaponPistols:
            return &uv::pistol;
        case kWeaponSaw:
            return &uv::saw;
        case kWeaponRifle:
            return &uv::ak;
        case kWeaponShotgun:
            return &uv::shotgun;
        case kWeaponSmg:
            return &uv::smg;
        default:
            return nullptr;
    }
}

void CountTaken(CInstance* self, CInstance* other) {
    const double taken = Num(VarOf(self, other, res::obj_hud, uv::skulls));
    SetVarOf(self, other, res::obj_hud, uv::skulls, Real(taken + 1));
}

void Timed(CInstance* self, CInstance* other, int32_t alarm, double steps, double defenceSteps,
           const CompiledVariableRef& flag) {
    const bool defence = Equal(Num(GlobalVar(uv::game_mode)), kDefenceMode);
    Pickup_SetAlarmOf(self, other, res::obj_cam, alarm, defence ? defenceSteps : steps);
    GlobalVar(flag) = 1;
}

}  // namespace

void vtl_Object_obj_powerup_bomb_Collision_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    double kills = 0;
    for (int32_t kind : kBombed) {
        CInstance* it_self = self;
        CInstance* it_other = other;
        for (WithStatement with(it_self, it_other, kind); with.More(); with.Next()) {
            Var(it_self, uv::hp) = kMarkedHp;
            Var(it_self, uv::bomb_marked) = 1;
            kills += 1;
        }
    }
    RValue r;
    CallScript(vtl_Script_scr_record_kill, self, other, r, Real(kills));
    Var(other, bv::alarm, 3) = kBombVoiceAfter;
    if (Below(Num(VarOf(self, other, res::obj_hud, uv::turret)), kAllTurrets)) {
        if (const CompiledVariableRef* bar = BarOf(Num(Var(other, uv::pistol, 0).Get())))
            SetVarOf(self, other, res::obj_hud, *bar, Real(100));
    }
    Pickup_DestroySelf(self, other);
    CountTaken(self, other);
}

void vtl_Object_obj_powerup_one_shot_kills_Collision_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Timed(self, other, 0, kOneShotSteps, kDefenceOneShotSteps, uv::one_shot);
    Pickup_Speak(self, other, res::snd_en_one_shot_kill, "snd_en_one_shot_kill",
                 res::snd_es_one_shot_kill, "snd_es_one_shot_kill");
    Pickup_DestroySelf(self, other);
    CountTaken(self, other);
}

void vtl_Object_obj_powerup_penetration_Collision_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Timed(self, other, 1, kPenetrationSteps, kDefencePenetrationSteps, uv::penetration);
    Pickup_Speak(self, other, res::snd_en_penetration, "snd_en_penetration",
                 res::snd_es_penetration, "snd_es_penetration");
    Pickup_DestroySelf(self, other);
    CountTaken(self, other);
}

void vtl_Object_obj_powerup_bomb_Step_2(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Pickup_VisibleIfClose(self, other);
}

void vtl_Object_obj_powerup_one_shot_kills_Step_2(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Pickup_VisibleIfClose(self, other);
}

void vtl_Object_obj_powerup_penetration_Step_2(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Pickup_VisibleIfClose(self, other);
}

void vtl_Object_obj_par_powerup_Destroy_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    CInstance* it_self = self;
    CInstance* it_other = other;
    for (WithStatement with(it_self, it_other, res::obj_pickup_spawner); with.More(); with.Next())
        PickupSpawner_Restart(it_self, it_other);
}

// Flat at half size, 18 units up, turned to face the view's viewer.
void vtl_Object_obj_par_powerup_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Pickup_DrawFlat(self, other, GetVar(self, bv::image_alpha));
}
