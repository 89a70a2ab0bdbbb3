// The supply crate of the defence arenas. Every harmful thing touching it
// takes 0.13 health per step of contact; the level is lost in the first
// unpaused begin step at hp <= 0. It stands inside an invisible wall 1.25
// times the wall sprite's size, which keeps the zombies out; its own mask
// reaches past the wall, so a zombie stopped at the wall still hits it.
// Smash sounds: at once when a contact starts after a step without one,
// and while contact goes on, in the band within 1.4 of each multiple of 10
// of health, at least 3 health apart.
#include <cmath>

#include "engine/runtime/console.h"
#include "engine/script/stack_trace.h"
#include "game/game_support.h"
#include "game/pickups/pickup_support.h"
#include "game/player/player_support.h"

using namespace gamesupport;

namespace {

constexpr double kWhite = 16777215;
constexpr double kRed = 255, kGreen = 32768, kGrey = 8421504;
constexpr double kFull = 100;
constexpr double kPerContact = 0.13;
constexpr double kHitSteps = 2;  // damaged after a contact
constexpr double kWallScale = 1.25;
constexpr double kSmashBand = 0.14;  // of hp / 10: within 1.4 of a multiple of 10
constexpr double kSmashApart = 3;
constexpr double kLabelScale = 0.4, kShadowAlpha = 0.8;
constexpr double kBarHalfWidth = 32, kBarHalfHeight = 4;
constexpr double kLabelLift = 35, kLabelBack = -32;

struct Smash {
    int32_t sound;
    const char* name;
};
constexpr Smash kSmashes[] = {{res::snd_supplies_smash, "snd_supplies_smash"},
                              {res::snd_supplies_smash_2, "snd_supplies_smash_2"},
                              {res::snd_supplies_smash_3, "snd_supplies_smash_3"}};

void LoseLevel(CInstance* self, CInstance* other) {
    GlobalVar(uv::player_died) = 0;
    GlobalVar(uv::supplies_destroyed) = 1;
    GlobalVar(uv::mission_complete) = 0;
    GlobalVar(uv::pause) = 1;
    ReleaseConsole.Output("Supply crate destroyed: level lost\n");
    Pickup_Speak(self, other, res::snd_en_gameover_1, "snd_en_gameover_1", res::snd_es_gameover_1,
                 "snd_es_gameover_1");
}

// last_sound is first written by the sound of the first contact (damaged
// was 0), so it is read only once damaged is above 0.
bool SmashDue(CInstance* self, double hp) {
    if (Equal(Num(GetVar(self, uv::damaged)), 0)) return true;
    const double tenths = hp / 10;
    return Below(std::fabs(tenths - std::round(tenths)), kSmashBand) &&
           Above(Num(GetVar(self, uv::last_sound)) - hp, kSmashApart);
}

void DrawLabel(CInstance* self, CInstance* other) {
    RValue r;
    const RValue text = GetVar(self, uv::str_defend);
    CallBuiltin(bf::draw_set_valign, self, other, r, Real(0));
    CallBuiltin(bf::draw_set_halign, self, other, r, Real(1));
    CallBuiltin(bf::draw_set_colour, self, other, r, Real(kRed));
    CallBuiltin(bf::draw_set_alpha_test_ref_value, self, other, r, Real(1));
    CallBuiltin(bf::texture_set_interpolation, self, other, r, Real(1));
    for (double dx : {0.75, -0.75})
        CallBuiltin(bf::draw_text_transformed_colour, self, other, r, Real(dx), Real(-18.75), text,
                    Real(kLabelScale), Real(kLabelScale), Real(0), Real(0), Real(0), Real(0),
                    Real(0), Real(kShadowAlpha));
    CallBuiltin(bf::d3d_transform_add_translation, self, other, r, Real(0), Real(0), Real(1));
    CallBuiltin(bf::draw_text_transformed, self, other, r, Real(0), Real(-19), text,
                Real(kLabelScale), Real(kLabelScale), Real(0));
    CallBuiltin(bf::d3d_transform_add_translation, self, other, r, Real(0), Real(0), Real(-1));
    CallBuiltin(bf::draw_set_alpha_test_ref_value, self, other, r, Real(128));
    CallBuiltin(bf::texture_set_interpolation, self, other, r, Real(0));
    CallBuiltin(bf::draw_set_colour, self, other, r, Real(kWhite));
    CallScript(vtl_Script_draw_healthbar_2, self, other, r, Real(-kBarHalfWidth),
               Real(-kBarHalfHeight), Real(kBarHalfWidth), Real(kBarHalfHeight),
               GetVar(self, uv::hp), Real(kGrey), Real(kRed), Real(kGreen), Real(0), Real(1),
               Real(1));
}

}  // namespace

void vtl_Object_obj_supples_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Var(self, uv::hp) = kFull;
    Var(self, uv::color) = kWhite;
    Var(self, bv::image_speed) = 0;
    Var(self, uv::damaged) = 0;
    const int32_t wall = IdOf(PlayerCreate(self, other, Num(GetVar(self, bv::x)),
                                           Num(GetVar(self, bv::y)), res::obj_invisible_wall));
    SetVarOf(self, other, wall, bv::image_xscale, Real(kWallScale));
    SetVarOf(self, other, wall, bv::image_yscale, Real(kWallScale));
    const double wx =
        Num(VarOf(self, other, wall, bv::x)) - Num(VarOf(self, other, wall, bv::sprite_width)) / 2;
    const double wy =
        Num(VarOf(self, other, wall, bv::y)) - Num(VarOf(self, other, wall, bv::sprite_height)) / 2;
    SetVarOf(self, other, wall, bv::x, Real(wx));
    SetVarOf(self, other, wall, bv::y, Real(wy));
    Var(self, uv::str_defend) = IsSet(GlobalVar(uv::is_spanish)) ? "Defende" : "Defend";
}

void vtl_Object_obj_supples_Step_1(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    if (IsSet(GlobalVar(uv::pause))) return;
    Var(self, uv::color) = kWhite;
    GlobalVar(uv::supplies_under_attack) = 0;
    if (Num(GetVar(self, uv::hp)) <= kEpsilon) LoseLevel(self, other);
    const double damaged = Num(GetVar(self, uv::damaged));
    if (Above(damaged, 0)) Var(self, uv::damaged) = damaged - 1;
}

void vtl_Object_obj_supples_Step_2(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Pickup_VisibleIfClose(self, other);
}

// Once per step for each harmful instance touching the crate.
void vtl_Object_obj_supples_Collision_170(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    if (IsSet(GlobalVar(uv::pause))) return;
    const double hp = Num(GetVar(self, uv::hp)) - kPerContact;
    Var(self, uv::hp) = hp;
    if (ObjectIndexOf(other) == res::obj_blood) {
        RValue r;
        CallBuiltin(bf::instance_destroy, self, other, r, GetVar(other, bv::id));
    }
    if (SmashDue(self, hp)) {
        RValue n;
        CallBuiltin(bf::irandom, self, other, n, Real(2));
        const int32_t k = static_cast<int32_t>(Num(n));
        const Smash& smash = kSmashes[k >= 1 && k <= 2 ? k : 0];
        PlayerPlaySound(self, other, smash.sound, smash.name);
        ReleaseConsole.Output("Supply crate smashed: hp %.2f\n", hp);
        Var(self, uv::last_sound) = hp;
    }
    Var(self, uv::damaged) = kHitSteps;
    GlobalVar(uv::supplies_under_attack) = 1;
}

// The label and bar float above the crate facing the viewer; the crate is
// three layers of its sprite.
void vtl_Object_obj_supples_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    RValue r;
    CallBuiltin(bf::d3d_set_lighting, self, other, r, Real(0));
    const double turn = Pickup_FacingAngle(self, other, true);
    const RValue x = GetVar(self, bv::x), y = GetVar(self, bv::y);
    CallBuiltin(bf::d3d_transform_set_translation, self, other, r, Real(0), Real(kLabelBack),
                Real(0));
    CallBuiltin(bf::d3d_transform_add_rotation_z, self, other, r, Real(turn));
    CallBuiltin(bf::d3d_transform_add_translation, self, other, r, x, y, Real(kLabelLift));
    DrawLabel(self, other);
    RValue shade;
    CallScript(vtl_Script_scr_get_shade, self, other, shade);
    const double direction = Num(GetVar(self, bv::direction));
    const struct {
        double z, subImage, turn;
    } layers[] = {{24, 0, direction}, {12, 0, direction + 180}, {6, 1, direction}};
    for (const auto& layer : layers) {
        CallBuiltin(bf::d3d_transform_set_translation, self, other, r, x, y, Real(layer.z));
        CallBuiltin(bf::draw_sprite_ext, self, other, r, Real(res::spr_37), Real(layer.subImage),
                    Real(0), Real(0), Real(1), Real(1), Real(layer.turn), shade, Real(1));
    }
    CallBuiltin(bf::d3d_set_lighting, self, other, r, Real(1));
}
