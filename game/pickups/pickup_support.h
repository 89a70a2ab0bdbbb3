// What the turrets and the things lying on the map share: voice lines cut
// in, alarms and variables of other instances written through an id or an
// object index, the flat sprites that turn to face each view, and the
// engine's "below" with its epsilon.
#pragma once

#include <cstdint>

#include "engine/script/compiled_calls.h"
#include "engine/script/compiled_variables.h"
#include "game/game_names.h"
#include "game/game_support.h"

// a < b by more than the runtime's epsilon.
inline bool Below(double a, double b) {
    return b - a > gamesupport::kEpsilon;
}

inline int32_t IdOf(const RValue& value) {
    return static_cast<int32_t>(Num(value));
}

inline int32_t ObjectIndexOf(CInstance* instance) {
    return IdOf(GetVar(instance, bv::object_index));
}

void Pickup_DestroySelf(CInstance* self, CInstance* other);
// scr_visible_if_close on the caller.
void Pickup_VisibleIfClose(CInstance* self, CInstance* other);
// scr_dialog_stop, then the line of the current language.
void Pickup_Speak(CInstance* self, CInstance* other, int32_t english, const char* englishName,
                  int32_t spanish, const char* spanishName);
// alarm[n] of every instance the target names (an object index or an id).
void Pickup_SetAlarmOf(CInstance* self, CInstance* other, int32_t target, int32_t n, double steps);
// The turn of a flat sprite that faces the viewer: player 2's aim - 90 in
// player 2's view, player 1's aim - 90 in player 1's while the camera turns
// with it, else 0. Player 2's view is every view but 0 (power-ups, weapons)
// or view 1 only (the supply crate): onlyViewOne picks the second rule.
double Pickup_FacingAngle(CInstance* self, CInstance* other, bool onlyViewOne);
// The sprite's first frame flat at half size, 18 units up, turned by
// Pickup_FacingAngle (player 2's view: every view but 0), untinted.
void Pickup_DrawFlat(CInstance* self, CInstance* other, const RValue& alpha);
// instance_number(object).
double Pickup_Count(CInstance* self, CInstance* other, int32_t object);
