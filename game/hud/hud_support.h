// What the heads-up display's events and scripts share: the flag and
// comparison rules of the game (gamesupport), built-in calls on numbers,
// variables of player 1 (the first obj_player; 0 when there is none), the
// voice lines and the saves a record visits.
#pragma once

#include <cstdint>
#include <vector>

#include "game/game_support.h"

namespace hud {

using gamesupport::Above;
using gamesupport::Equal;
using gamesupport::IsSet;
using gamesupport::kEpsilon;
using gamesupport::Real;

// Colours in blue-green-red order.
constexpr double kWhite = 16777215, kRed = 255;

// a <= b with the runtime's epsilon.
inline bool AtMost(double a, double b) {
    return a - b <= kEpsilon;
}
inline bool Below(double a, double b) {
    return a - b < -kEpsilon;
}

// A built-in called with numbers; its answer as a number.
template <typename... Numbers>
inline double Call(const CompiledFunctionRef& fn, CInstance* self, CInstance* other,
                   Numbers... args) {
    RValue result;
    return Num(CallBuiltin(fn, self, other, result, Real(static_cast<double>(args))...));
}
// draw_sprite_ext(sprite, image, x, y, xscale, yscale, angle, colour, alpha).
void DrawSpriteExt(CInstance* self, CInstance* other, double sprite, double image, double x,
                   double y, double xscale, double yscale, double angle, double colour,
                   double alpha);
// draw_sprite_ext at a scale, white, unturned and opaque.
void DrawSpriteScaled(CInstance* self, CInstance* other, double sprite, double image, double x,
                      double y, double scale);
// Text t at (x, y) at the given scale, shadowed (the game's transformed-text
// script).
void DrawText(CInstance* self, CInstance* other, double x, double y, const RValue& text,
              double scale = 0.5);
void SetHalign(CInstance* self, CInstance* other, double align);

// Element `index` of player 1's variable (a plain variable with index -1).
double Player1(const CompiledVariableRef& ref, int32_t index = -1);
// instance_number(object) and instance_exists(object).
double Count(CInstance* self, CInstance* other, int32_t object);
bool Exists(CInstance* self, CInstance* other, int32_t object);

// vtl_Script_audio_play_sound_2(sound, 1, loop, name).
void PlaySound(CInstance* self, CInstance* other, int32_t sound, bool loop, const char* name);
// The voice line playing is silenced, then the line of the language plays
// once.
void PlayVoice(CInstance* self, CInstance* other, int32_t spanish, const char* spanishName,
               int32_t english, const char* englishName);

// The saves a record visits, in order: player 1's slot, then, in co-op with
// player 2 on a save, player 2's slot.
std::vector<RValue> PlayingSaves();
// "Awards"/k = 1 in every playing save.
void WriteAwardToPlayingSaves(CInstance* self, CInstance* other, int32_t award);

}  // namespace hud
