/*
 * Shared helpers through which pickups remove, hide, voice, count and draw themselves. They keep
 * no state of their own: each works on the calling instance, on globals or on a target passed in.
 * Drawing takes its turn from the aim of the player whose view is being rendered.
 */
#include "game/pickups/pickup_support.h"

#include "engine/script/variable_access.h"
#include "game/player/player_support.h"

using namespace gamesupport;

// The calling event runs on after this, so a caller with more code below must return itself.
void Pickup_DestroySelf(CInstance* self, CInstance* other) {
    RValue r;
    CallBuiltin(bf::instance_destroy, self, other, r);
}

void Pickup_VisibleIfClose(CInstance* self, CInstance* other) {
    RValue r;
    CallScript(vtl_Script_scr_visible_if_close, self, other, r);
}

void Pickup_Speak(CInstance* self, CInstance* other, int32_t english, const char* englishName,
                  int32_t spanish, const char* spanishName) {
    RValue r;
    CallScript(vtl_Script_scr_dialog_stop, self, other, r);
    if (IsSet(GlobalVar(uv::is_spanish)))
        PlayerPlaySound(self, other, spanish, spanishName);
    else
        PlayerPlaySound(self, other, english, englishName);
}

void Pickup_SetAlarmOf(CInstance*, CInstance*, int32_t target, int32_t n, double steps) {
    const RValue value = Real(steps);
    SetVariableOfTarget(target, bv::alarm.id, static_cast<uint32_t>(n), &value);
}

// The flag matters only for views above 1: view 2 follows player 1 when it is true and player 2
// when it is false. An aim of 90 gives a turn of 0.
double Pickup_FacingAngle(CInstance* self, CInstance* other, bool onlyViewOne) {
    const double view = Num(GetVar(self, bv::view_current));
    const bool secondView = onlyViewOne ? Equal(view, 1) : !Equal(view, 0);
    if (secondView)
        return Num(VarOf(self, other, IdOf(GlobalVar(uv::player2)), uv::direction_aim)) - 90;
    // Applies to player 1's views only; player 2's have already returned.
    if (!IsSet(GlobalVar(uv::cam_rotating))) return 0;
    return Num(VarOf(self, other, IdOf(GlobalVar(uv::player1)), uv::direction_aim)) - 90;
}

void Pickup_DrawFlat(CInstance* self, CInstance* other, const RValue& alpha) {
    constexpr double kHeight = 18, kScale = 0.5, kWhite = 16777215;
    RValue r;
    CallBuiltin(bf::d3d_transform_set_translation, self, other, r, GetVar(self, bv::x),
                GetVar(self, bv::y), Real(kHeight));
    CallBuiltin(bf::d3d_set_lighting, self, other, r, Real(0));
    const double turn = Pickup_FacingAngle(self, other, false);
    // Drawn at 0, 0 because the translation already carries the position.
    CallBuiltin(bf::draw_sprite_ext, self, other, r, GetVar(self, bv::sprite_index), Real(0),
                Real(0), Real(0), Real(kScale), Real(kScale), Real(turn), Real(kWhite), alpha);
    CallBuiltin(bf::d3d_set_lighting, self, other, r, Real(1));
}

double Pickup_Count(CInstance* self, CInstance* other, int32_t object) {
    RValue r;
    return Num(CallBuiltin(bf::instance_number, self, other, r, Real(object)));
}
