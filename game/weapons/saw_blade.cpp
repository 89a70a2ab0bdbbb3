// The saw blade: spinning 42 units from its holder at the aim minus 13
// degrees, hurting what it touches once per step of contact (2.4 hp, the
// saw's turret bar) while no wall stands between the enemy and the holder.
// The holder's own code creates and removes it.
#include <cmath>

#include "engine/script/stack_trace.h"
#include "engine/script/with_iterator.h"
#include "game/game_support.h"
#include "game/player/player_support.h"

using namespace gamesupport;

namespace {

constexpr double kReach = 42;
constexpr double kBehindAim = 13;
constexpr double kDamage = 2.4;
constexpr double kBar = 0.125, kOneShotBar = 2.75;
constexpr double kBarsUntil = 4;
constexpr double kWhite = 16777215;
constexpr double kMarkRed = 255;
constexpr double kHeight = 17;
constexpr double kPi = 3.14159265358979;

int32_t Target(const CompiledVariableRef& global) {
    return static_cast<int32_t>(Num(GlobalVar(global)));
}

bool Holds(CInstance* self, CInstance* other, const CompiledVariableRef& player) {
    return Equal(Num(VarOf(self, other, Target(player), uv::got_saw)), Num(GetVar(self, bv::id)));
}

void Follow(CInstance* self, CInstance* other, const CompiledVariableRef& player, double role) {
    const int32_t holder = Target(player);
    const double angle =
        (Num(VarOf(self, other, holder, uv::direction_aim)) - kBehindAim) * kPi / 180;
    RValue c, s;
    CallBuiltin(bf::cos, self, other, c, Real(angle));
    CallBuiltin(bf::sin, self, other, s, Real(angle));
    Var(self, bv::x) = Num(VarOf(self, other, holder, bv::x)) + Num(c) * kReach;
    Var(self, bv::y) = Num(VarOf(self, other, holder, bv::y)) - Num(s) * kReach;
    Var(self, uv::player) = role;
}

// Whether a player still holds this blade. The holders' own step removes a
// blade they let go of; a blade whose holder was destroyed would otherwise
// stay in the room, spinning where it was left, with its sound looping.
bool Held(CInstance* self) {
    const double id = Num(GetVar(self, bv::id));
    CInstance* it_self = self;
    CInstance* it_other = self;
    for (WithStatement with(it_self, it_other, res::obj_player); with.More(); with.Next())
        if (Equal(Num(GetVar(it_self, uv::got_saw)), id)) return true;
    return false;
}

void Hit(CInstance* self, CInstance* other, const RValue& enemy) {
    Var(self, uv::my_other) = enemy;
    vtl_Object_obj_par_player_attacks_Collision_168(self, other);
    vtl_Object_obj_blade_Other_10(self, other);
}

}  // namespace

void vtl_Object_obj_blade_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    vtl_Object_obj_par_player_attacks_Create_0(self, other);
    RValue playing;
    if (!IsSet(
            CallScript(vtl_Script_audio_is_playing_2, self, other, playing, Real(res::snd_saw)))) {
        RValue r;
        CallScript(vtl_Script_audio_play_sound_2, self, other, r, Real(res::snd_saw), Real(1),
                   Real(1), RValue::Text("snd_saw"));
    }
    Var(self, uv::player) = 1;
    Var(self, uv::color) = kWhite;
}

void vtl_Object_obj_blade_Step_2(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    if (!Held(self)) {
        RValue r;
        CallBuiltin(bf::instance_destroy, self, other, r);
        PlayerStopSawWithoutBlades(self, other);
        return;
    }
    if (Holds(self, other, uv::player1))
        Follow(self, other, uv::player1, 1);
    else if (Equal(Num(GlobalVar(uv::coop)), 1) && Holds(self, other, uv::player2))
        Follow(self, other, uv::player2, 2);
    if (!IsSet(GlobalVar(uv::pause))) Var(self, bv::image_angle) = PlayerRandom(self, other, 360);
}

void vtl_Object_obj_blade_Collision_168(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    if (static_cast<int32_t>(Num(GetVar(other, bv::object_index))) == res::obj_zombie_explosive)
        return;
    Hit(self, other, GetVar(other, bv::id));
}

void vtl_Object_obj_blade_Collision_30(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Hit(self, other, GetVar(other, uv::master));
}

// Only a hit the parent marked red counts, and only for a held blade.
void vtl_Object_obj_blade_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    const int32_t enemy = static_cast<int32_t>(Num(GetVar(self, uv::my_other)));
    const bool marked = Equal(Num(VarOf(self, other, enemy, uv::color)), kMarkRed);
    const bool held =
        Holds(self, other, uv::player1) ||
        (static_cast<int64_t>(Num(GlobalVar(uv::coop))) > 0 && Holds(self, other, uv::player2));
    if (!marked || !held) return;
    SetVarOf(self, other, enemy, uv::hp, Real(Num(VarOf(self, other, enemy, uv::hp)) - kDamage));
    if (Num(VarOf(self, other, res::obj_hud, uv::turret)) < kBarsUntil - kEpsilon) {
        const double per = Equal(Num(GlobalVar(uv::one_shot)), 0) ? kBar : kOneShotBar;
        SetVarOf(self, other, res::obj_hud, uv::saw,
                 Real(Num(VarOf(self, other, res::obj_hud, uv::saw)) +
                      per * Num(GlobalVar(uv::turret_bar_multiplier))));
    }
}

// Untinted in the holder's own view, shaded in the other's.
void vtl_Object_obj_blade_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    RValue r;
    CallBuiltin(bf::draw_set_alpha_test_ref_value, self, other, r, Real(1));
    CallBuiltin(bf::d3d_set_lighting, self, other, r, Real(0));
    CallBuiltin(bf::d3d_transform_set_translation, self, other, r, GetVar(self, bv::x),
                GetVar(self, bv::y), Real(kHeight));
    RValue colour = Real(kWhite);
    if (!Equal(Num(GetVar(self, bv::view_current)), Num(GetVar(self, uv::player)) - 1))
        CallScript(vtl_Script_scr_get_shade, self, other, colour);
    CallBuiltin(bf::draw_sprite_ext, self, other, r, GetVar(self, bv::sprite_index), Real(0),
                Real(0), Real(0), GetVar(self, bv::image_xscale), GetVar(self, bv::image_yscale),
                GetVar(self, bv::image_angle), Real(Num(colour)), Real(1));
    CallBuiltin(bf::d3d_set_lighting, self, other, r, Real(1));
    CallBuiltin(bf::draw_set_alpha_test_ref_value, self, other, r, Real(128));
}
