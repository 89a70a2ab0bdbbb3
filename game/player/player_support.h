// What the player's events and the weapon scripts share: the weapon codes,
// instance creation answering the new id, the award write into a save slot
// and the log line of an input-mode change.
#pragma once

#include <cstdint>

#include "engine/script/compiled_calls.h"
#include "engine/script/compiled_variables.h"
#include "game/game_names.h"
#include "game/game_values.h"

// pistol[0]: 0 none, 1 dual pistols, 2 saw, 3 rifle, 4 shotgun, 5 SMG.
constexpr int32_t kWeaponNone = 0;
constexpr int32_t kWeaponPistols = 1;
constexpr int32_t kWeaponSaw = 2;
constexpr int32_t kWeaponRifle = 3;
constexpr int32_t kWeaponShotgun = 4;
constexpr int32_t kWeaponSmg = 5;
constexpr int32_t kWeaponCount = 5;

// instance_create(x, y, object); the new instance's id.
RValue PlayerCreate(CInstance* self, CInstance* other, double x, double y, int32_t object);
// Opens save slot `slot`, writes "Awards"/award = 1, closes it with writing.
void PlayerSave_WriteAward(CInstance* self, CInstance* other, const RValue& slot, int32_t award);
// Opens the save of `slot` (the file name prefix and the slot number).
void PlayerSave_Open(CInstance* self, CInstance* other, const RValue& slot);
void PlayerSave_Close(CInstance* self, CInstance* other, bool write);
// A change of input mode is logged with where the player stands and aims,
// so a scripted run shows the controls at work.
void PlayerLog_InputMode(CInstance* self, double modeBefore);
// Every 30 steps of the level (global.level_time in steps), the level's
// play time and where the player stands, so a scripted run shows the walk.
void PlayerLog_Progress(CInstance* self);
// vtl_Script_audio_play_sound_2(sound, 1, 0, name).
void PlayerPlaySound(CInstance* self, CInstance* other, int32_t sound, const char* name);
// The looping saw sound stops once no blade is left (the other player may
// still hold one).
void PlayerStopSawWithoutBlades(CInstance* self, CInstance* other);
// Whether this instance is the one global.player1 names.
bool PlayerIsFirst(CInstance* self);
// random(range), forced in tests through the harness.
double PlayerRandom(CInstance* self, CInstance* other, double range);
