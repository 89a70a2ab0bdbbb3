/*
 * Gives the player's events shared helpers: short calls to engine functions and scripts for
 * creating instances, sounds and random numbers, plus save access and console logging. Save access
 * is a bracket: PlayerSave_Open, then the reads or writes, then PlayerSave_Close, with
 * PlayerSave_WriteAward doing all three for one award. Nothing is kept here between calls; ids,
 * slots and modes are read from the game's variables each time.
 */
#include "game/player/player_support.h"

#include <cmath>
#include <string>

#include "engine/runtime/console.h"
#include "game/game_support.h"

using namespace gamesupport;

// Returns what instance_create gives, the new id, which callers store. The new instance's create
// event has already run by then.
RValue PlayerCreate(CInstance* self, CInstance* other, double x, double y, int32_t object) {
    RValue created;
    CallBuiltin(bf::instance_create, self, other, created, Real(x), Real(y), Real(object));
    return created;
}

void PlayerSave_Open(CInstance* self, CInstance* other, const RValue& slot) {
    // A slot or prefix no menu has set yet reads as 0 and "".
    RValue text, result;
    // The slot number is appended to the prefix: a prefix of "save" and slot 2 open "save2".
    CallBuiltin(bf::string, self, other, text, Real(Num(slot)));
    const std::string name = TextOf(GlobalVar(uv::str_save_file_name)) + TextOf(text);
    CallScript(vtl_Script_open_savefile, self, other, result, RValue::Text(name.c_str()));
}

// Callers pass true after writing and false after only reading.
void PlayerSave_Close(CInstance* self, CInstance* other, bool write) {
    RValue result;
    CallScript(vtl_Script_close_savefile, self, other, result, Real(write ? 1 : 0));
}

void PlayerSave_WriteAward(CInstance* self, CInstance* other, const RValue& slot, int32_t award) {
    PlayerSave_Open(self, other, slot);
    RValue key, result;
    // The award's number, as text, is the key, and 1 marks it as earned.
    CallBuiltin(bf::string, self, other, key, Real(award));
    CallScript(vtl_Script_ini_write_real2, self, other, result, RValue::Text("Awards"), key,
               Real(1));
    PlayerSave_Close(self, other, true);
}

// The caller must take modeBefore ahead of its input handling; equal modes log nothing.
void PlayerLog_InputMode(CInstance* self, double modeBefore) {
    const double mode = Num(GlobalVar(uv::input_mode));
    if (mode == modeBefore) return;
    ReleaseConsole.Output("Player %g: input_mode %g -> %g at (%g, %g), direction_aim %g\n",
                          Num(GetVar(self, uv::player)), modeBefore, mode, Num(GetVar(self, bv::x)),
                          Num(GetVar(self, bv::y)), Num(GetVar(self, uv::direction_aim)));
}

void PlayerLog_Progress(CInstance* self) {
    constexpr int64_t kEvery = 30;
    const double seconds = Num(GlobalVar(uv::level_time));
    // Rounding absorbs small errors in the summed time. At 30 steps per second 12 s is step 360
    // and is logged, while 12.5 s is step 375 and is not.
    const int64_t steps = std::llround(seconds * Num(GetVar(self, bv::room_speed)));
    if (steps <= 0 || steps % kEvery != 0) return;
    ReleaseConsole.Output("Player %g: play time %.2f s, step %lld, at (%g, %g)\n",
                          Num(GetVar(self, uv::player)), seconds, static_cast<long long>(steps),
                          Num(GetVar(self, bv::x)), Num(GetVar(self, bv::y)));
}

void PlayerPlaySound(CInstance* self, CInstance* other, int32_t sound, const char* name) {
    RValue result;
    CallScript(vtl_Script_audio_play_sound_2, self, other, result, Real(sound), Real(1), Real(0),
               RValue::Text(name));
}

void PlayerStopSawWithoutBlades(CInstance* self, CInstance* other) {
    RValue exists, r;
    // Both players share one saw sound, so it goes on while a blade of either exists.
    if (IsSet(CallBuiltin(bf::instance_exists, self, other, exists, Real(res::obj_blade)))) return;
    CallScript(vtl_Script_audio_stop_sound_2, self, other, r, Real(res::snd_saw),
               RValue::Text("snd_saw"));
}

bool PlayerIsFirst(CInstance* self) {
    return Equal(Num(GetVar(self, bv::id)), Num(GlobalVar(uv::player1)));
}

// The result is a real number and not a whole one, so callers must divide the range themselves.
double PlayerRandom(CInstance* self, CInstance* other, double range) {
    RValue r;
    return Num(CallBuiltin(bf::random, self, other, r, Real(range)));
}
