// Stand-in for the audio engine, replaced by the sound engine and the audio
// library when they are built in this folder. There are no sounds yet: the
// output device (the engine's, engine/runtime/engine.h) is opened and fed
// silence, and everything else does nothing.
#pragma once

#include <cstdint>

// The sound hardware starts: the engine's audio output is opened and
// started, playing silence (preparation of the game, before Sound_Prepare).
void SND_Init();
// The per-frame sound tick (hardware, then the audio engine), once per main
// tick right after the frame wait.
void SND_Tick();
// Quits the sound hardware (shutdown): the output is stopped and closed.
void SND_Quit();
// The sound step of the game's preparation; always true.
bool Sound_Prepare();
// The audio engine's preparation step, after every other.
void Audio_Prepare();
// Stops every voice (game end).
void Audio_StopAll(int32_t flag);
// Deletes every sound (shutdown).
void Sound_Free();
// Registers the sound_* and audio_* built-ins (the "Sound.." family).
void InitSoundFunctions();
