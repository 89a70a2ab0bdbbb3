// Prepared fixture games (fixture_game.h), made by name for tests and for the
// fixture runner program.
//
//   "build_order": rm_first with obj_a (pre-create code, creation code) and
//     the persistent obj_b (creation code), the room's creation code, then
//     rm_second; every creation, start and end event logs.
//   "goto_missing": the first begin step asks for room 99, which does not
//     exist (a fatal runtime error).
//   "endless_recursion": obj_a's begin step performs its user event 0,
//     which performs itself again, without end; the begin step then logs
//     "unwound after N" (N user events run); its step event logs "step".
//   "added_assets": obj_a's create event adds a sprite from the image file
//     VT_ADDED_IMAGE and a font from the font file VT_ADDED_FONT (both named
//     by the environment) and logs "sprite S font F" (1 for each that
//     loaded); its first begin step asks for room 99 (a fatal runtime error).
//   "sound_at_step": the audio engine on, one sound snd_tone (0.25 s of a
//     480 Hz sine at half scale, 48 kHz mono) that obj_player's step event
//     plays on a non-positional source at step kSoundStep; the room's
//     creation code logs "start <time>" and the play "play <time>" (engine
//     time in microseconds).
//   "sine_from_step": as "sound_at_step", with snd_sine (1 s of a 440 Hz
//     sine at full scale, 48 kHz mono) that obj_player's step event plays
//     looping through audio_play_sound at step kSineStep, then sets that
//     voice's gain to 0.5 through audio_sound_gain.
//   "physics_sandbox": rm_sandbox (320 x 240, black, speed 30), a physics
//     room (gravity (0, 10), 10 pixels to the metre): a static grey floor
//     300 x 16 centred at (160, 220), five red 16 x 16 boxes dropped above
//     it (two of them stacked), two green balls of radius 8 and an invisible
//     sensor 40 x 40 centred at (210, 150) that the first ball falls through.
//     Boxes collide with the floor, each other and the balls; balls with the
//     floor, each other and (events only) the sensor. Logged: "land
//     <box id>" the first time a box meets the floor, "sensor <ball id>" on
//     each sensor event, and at game end "rest <id> <x> <y> <image_angle>"
//     (%.2f) for every box and ball.
//   "physics_pendulum": rm_pendulum (320 x 240, black, speed 30), a physics
//     room (gravity (0, 10), 10 pixels to the metre): a red bob of radius 8
//     placed 60 pixels right of a static pivot at (kPendulumPivotX,
//     kPendulumPivotY) and joined to it there by a revolute joint made in the
//     room's creation code, and an open box (walls' inner faces at x = 190
//     and 300, the floor's top at y = 195) in which a block of blue liquid
//     particles (radius 2 pixels, 60 x 30 pixels centred at (245, 120)) is
//     made at the same time and drawn each frame with a white 4 x 4 sprite.
//     Logged: "pendulum <angle> <distance>" (%.2f) at each step, the bob's
//     angle from straight below the pivot (degrees, positive to the right)
//     and its distance from it; "start ..." after the particles are made
//     and "end ..." at game end: "<count> <group 0 centre y> <top y>
//     <bottom y> <left x> <right x>" (%.2f) of the particles.
//   "fresh_start": rm_fresh (64 x 48, speed 30) with obj_probe, which draws
//     a rectangle (8, 8)-(40, 32) in the draw colour. Its create event logs
//     "start ..." with what the game finds: the draw colour and alpha, the
//     text alignment and font, whether space is held, whether the 3D
//     transform stack is empty, the window caption, the application
//     surface's switches and size, the comparison epsilon, the time zone and
//     the vector sprites' anti-aliasing level; its first step logs
//     "step space <0 or 1>", whether space is held. The step after step
//     kFreshStartShotStep resizes the application surface to 32 x 24; its
//     step kFreshStartSteps ends the game (game_end); the game end event
//     changes each of the others, and turns fog on.
//   "compiled_calls": a compiled game in miniature, its functions written the
//     way the compiled game writes them (a stack-trace frame per function,
//     ids and indices read from the name records at each use, built-ins
//     called through their records). Scripts 0 scr_double and 1 scr_checked;
//     obj_test (object 0) has the events below. Its built-ins are
//     RegisterFixtureBuiltins'. Code entries:
//       0  vtl_Script_scr_double        result = vt_test_add(argument0, argument0)
//       1  vtl_Script_scr_checked       result = vt_test_real(argument0)   (line 3)
//       2  vtl_Object_obj_test_Step_0   records the ids of score and x, then
//                                       scr_double(21)
//       3  vtl_Object_obj_test_Draw_0   scr_checked(undefined)             (line 7)
//       4  vtl_Object_obj_test_Other_10 calls vt_test_missing, which no registry has
//       5  vtl_Object_obj_test_Step_1   x += 4; lives_left -= 1; score = x * 2;
//                                       y = 9 (refused: y is read-only here)
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/script/compiled_link.h"
#include "tests/common/error_recording.h"
#include "tests/common/fixture_game.h"

// Makes the named game in a fresh FixtureGame; false for an unknown name.
bool FixtureGame_Make(const std::string& name, FixtureGame* game);

namespace vttest {

constexpr int kSoundStep = 5;
void MakeSoundAtStep(FixtureGame& g);
constexpr int kSineStep = 10;
void MakeSineFromStep(FixtureGame& g);
void MakePhysicsSandbox(FixtureGame& g);
constexpr int kPendulumPivotX = 80, kPendulumPivotY = 40;
void MakePhysicsPendulum(FixtureGame& g);
constexpr int kFreshStartShotStep = 2;
constexpr int kFreshStartSteps = kFreshStartShotStep + 2;
void MakeFreshStart(FixtureGame& g);

// Name records of the compiled calls game; making the game puts them back at
// their compiled values.
extern CompiledVariableRef g_varScore;        // user variable "points", slot 0
extern CompiledVariableRef g_varLives;        // user variable "lives_left", slot 1
extern CompiledVariableRef g_varX;            // the built-in variable x (-1 as compiled)
extern CompiledVariableRef g_varScoreAgain;   // "points" used a second time
extern CompiledVariableRef g_varY;            // the built-in variable y (-1 as compiled)
extern CompiledFunctionRef g_fnAdd;           // "vt_test_add"
extern CompiledFunctionRef g_fnReal;          // "vt_test_real"
extern CompiledFunctionRef g_fnRecord;        // "vt_test_record"
extern CompiledFunctionRef g_fnScript;        // "scr_checked", a script named as a call
extern CompiledFunctionRef g_fnMissing;       // "vt_test_missing", no registry has it
extern CompiledFunctionRef g_fnMissingAgain;  // the same unknown name again

enum : int32_t {
    CODE_SCR_DOUBLE = 0,
    CODE_SCR_CHECKED = 1,
    CODE_STEP = 2,
    CODE_DRAW = 3,
    CODE_USER0 = 4,
    CODE_MOVE = 5,
    CODE_COUNT = 6,
};
constexpr int32_t kUserVariableCount = 2;

// Registers the test built-ins vt_test_add, vt_test_real, vt_test_record and
// the built-in variables x (the instance's x, writable) and y (reads 0,
// read-only).
void RegisterFixtureBuiltins();
// Values passed to vt_test_record, oldest first.
std::vector<double>& Recorded();
// Runs a compiled event of the current link record with self and other.
void RunEvent(int32_t codeIndex, CInstance* self = nullptr, CInstance* other = nullptr);

// The compiled calls game bound as the loader binds it: the engine reset,
// the game's built-ins registered, its link record received, its script
// chunk loaded and prepared, and both binding passes run. Errors are recorded
// (RecordErrorsTest).
class CompiledGameTest : public RecordErrorsTest {
protected:
    void SetUp() override;
    void TearDown() override;

    FixtureGame game;
    CompiledGameLink m_link{};
};

}  // namespace vttest
