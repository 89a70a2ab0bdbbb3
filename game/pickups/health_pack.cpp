// The health pack. Which packs survive their creation: none in co-op
// outside rm_mission_jungle; in missions at difficulty 2 one, at difficulty
// 3 none but one in rm_mission_jungle. Each create counts the live packs,
// itself included, and the pack goes while that count is above 1: packs
// made one by one keep the first, while a room's placed packs, which all
// exist before the first of their create events runs, keep the last. A pack
// taken (only while some player is hurt) vanishes from view and raises both
// players' health 1.5 a step until both stand above 99.5, then sets both to
// exactly 100 and goes. global.health_packs counts the packs lying untaken.
#include <cmath>

#include "engine/script/stack_trace.h"
#include "engine/script/with_iterator.h"
#include "game/game_support.h"
#include "game/pickups/pickup_support.h"
#include "game/player/player_support.h"

using namespace gamesupport;

namespace {

constexpr double kJungleMission = 17;  // rm_mission_jungle
constexpr double kFull = 100, kFullEnough = 99.5;
constexpr double kHealPerStep = 1.5;
constexpr double kVoiceAfter = 25;
constexpr double kWhite = 16777215;
constexpr double kHeight = 6.5;

// True when the pack is removed at creation.
bool Thinned(CInstance* self, CInstance* other) {
    const bool jungle = Equal(Num(GetVar(self, bv::room)), kJungleMission);
    if (std::trunc(Num(GlobalVar(uv::coop))) > 0 && !jungle) return true;
    if (!Equal(Num(GlobalVar(uv::game_mode)), 0)) return false;
    const double difficulty = Num(GlobalVar(uv::difficulty));
    const double packs = Pickup_Count(self, other, res::obj_health);
    if (Equal(difficulty, 2)) return Above(packs, 1);
    if (Equal(difficulty, 3)) return !(jungle && Below(packs, 2));
    return false;
}

bool Hurt(const CompiledVar& health) {
    return Below(Num(health.Get()), kFull);
}

}  // namespace

void vtl_Object_obj_health_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Var(self, uv::heal) = 0;
    if (Thinned(self, other)) {
        Pickup_DestroySelf(self, other);
        return;
    }
    GlobalVar(uv::health_packs) = Num(GlobalVar(uv::health_packs)) + 1;
}

void vtl_Object_obj_health_Step_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    if (!Equal(Num(GetVar(self, uv::heal)), 1)) return;
    const CompiledVar health1 = Var(self, bv::health), health2 = GlobalVar(uv::health2);
    if (Hurt(health1)) health1 = Num(health1.Get()) + kHealPerStep;
    if (Hurt(health2)) health2 = Num(health2.Get()) + kHealPerStep;
    if (!Above(Num(health1.Get()), kFullEnough) || !Above(Num(health2.Get()), kFullEnough)) return;
    health1 = kFull;
    health2 = kFull;
    Pickup_DestroySelf(self, other);
}

void vtl_Object_obj_health_Step_2(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Pickup_VisibleIfClose(self, other);
}

// Either player takes it; both are healed.
void vtl_Object_obj_health_Collision_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    if (!Equal(Num(GetVar(self, uv::heal)), 0)) return;
    if (!Hurt(Var(self, bv::health)) && !Hurt(GlobalVar(uv::health2))) return;
    RValue r;
    CallScript(vtl_Script_scr_dialog_stop, self, other, r);
    PlayerPlaySound(self, other, res::snd_health_pack, "snd_health_pack");
    Var(other, bv::alarm, 4) = kVoiceAfter;
    GlobalVar(uv::health_packs) = Num(GlobalVar(uv::health_packs)) - 1;
    {
        CInstance* it_self = self;
        CInstance* it_other = other;
        for (WithStatement with(it_self, it_other, res::obj_hud); with.More(); with.Next())
            UserEvent(it_self, it_other, 0);
    }
    Var(self, uv::heal) = 1;
}

void vtl_Object_obj_health_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    if (!Equal(Num(GetVar(self, uv::heal)), 0)) return;
    RValue r;
    CallBuiltin(bf::d3d_set_lighting, self, other, r, Real(0));
    CallBuiltin(bf::d3d_transform_set_translation, self, other, r, GetVar(self, bv::x),
                GetVar(self, bv::y), Real(kHeight));
    CallBuiltin(bf::draw_sprite_ext, self, other, r, GetVar(self, bv::sprite_index), Real(0),
                Real(0), Real(0), GetVar(self, bv::image_xscale), GetVar(self, bv::image_yscale),
                GetVar(self, bv::image_angle), Real(kWhite), Real(1));
    CallBuiltin(bf::d3d_set_lighting, self, other, r, Real(1));
}
