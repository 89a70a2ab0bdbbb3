// The five weapon pickups. Taking one gives its weapon to every player on
// the map and selects it for the player who took it, and for any player
// who held no weapon at all; the saw also hands a blade to each player who
// now holds the saw without one. The pickup sound, then the voice naming
// the weapon.
#include "engine/script/stack_trace.h"
#include "engine/script/with_iterator.h"
#include "game/game_support.h"
#include "game/pickups/pickup_support.h"
#include "game/player/player_support.h"

using namespace gamesupport;

namespace {

struct WeaponPickup {
    int32_t weapon;
    int32_t english;
    const char* englishName;
    int32_t spanish;
    const char* spanishName;
};

void Take(CInstance* self, CInstance* other, const WeaponPickup& w) {
    vtl_Object_obj_par_gun_pickup_Collision_0(self, other);
    {
        CInstance* it_self = self;
        CInstance* it_other = other;
        for (WithStatement with(it_self, it_other, res::obj_player); with.More(); with.Next()) {
            if (Equal(Num(Var(it_self, uv::pistol, 0).Get()), kWeaponNone))
                Var(it_self, uv::pistol, 0) = w.weapon;
            Var(it_self, uv::pistol, w.weapon) = 1;
        }
    }
    if (!Equal(Num(Var(other, uv::pistol, 0).Get()), w.weapon))
        Var(other, uv::pistol, 0) = w.weapon;
    Pickup_Speak(self, other, w.english, w.englishName, w.spanish, w.spanishName);
    Pickup_DestroySelf(self, other);
    if (w.weapon != kWeaponSaw) return;
    CInstance* it_self = self;
    CInstance* it_other = other;
    for (WithStatement with(it_self, it_other, res::obj_player); with.More(); with.Next()) {
        if (!Equal(Num(Var(it_self, uv::pistol, 0).Get()), kWeaponSaw) ||
            !Equal(Num(GetVar(it_self, uv::got_saw)), 0))
            continue;
        Var(it_self, uv::got_saw) = PlayerCreate(it_self, it_other, 0, 0, res::obj_blade);
    }
}

}  // namespace

void vtl_Object_obj_par_gun_pickup_Step_2(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Pickup_VisibleIfClose(self, other);
}

void vtl_Object_obj_par_gun_pickup_Collision_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    PlayerPlaySound(self, other, res::snd_pickup, "snd_pickup");
}

// Flat at half size, 18 units up, turned to face the view's viewer; the
// instance's own frame, scales, angle and alpha are not used.
void vtl_Object_obj_par_gun_pickup_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Pickup_DrawFlat(self, other, Real(1));
}

void vtl_Object_obj_pistols_Collision_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Take(self, other,
         {kWeaponPistols, res::snd_en_pistols, "snd_en_pistols", res::snd_es_pistols,
          "snd_es_pistols"});
}

void vtl_Object_obj_saw_Collision_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Take(self, other, {kWeaponSaw, res::snd_en_saw, "snd_en_saw", res::snd_es_saw, "snd_es_saw"});
}

void vtl_Object_obj_ak_Collision_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Take(self, other,
         {kWeaponRifle, res::snd_en_assault_rifle, "snd_en_assault_rifle",
          res::snd_es_assault_rifle, "snd_es_assault_rifle"});
}

void vtl_Object_obj_shot_gun_Collision_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Take(self, other,
         {kWeaponShotgun, res::snd_en_shotgun, "snd_en_shotgun", res::snd_es_shotgun,
          "snd_es_shotgun"});
}

void vtl_Object_obj_smg_Collision_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Take(self, other, {kWeaponSmg, res::snd_en_smg, "snd_en_smg", res::snd_es_smg, "snd_es_smg"});
}
