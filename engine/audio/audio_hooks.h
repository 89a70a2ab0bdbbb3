// What start-up, the frame loop and shutdown ask of the audio engine
// (stand-in until audio is built in this folder). Without an audio engine
// there is nothing to tick, stop or free, so each call does nothing.
#pragma once

#include <cstdint>

// The per-frame sound tick (hardware, then the audio engine), once per main
// tick right after the frame wait.
void SND_Tick();
// Quits the sound hardware (shutdown).
void SND_Quit();
// Stops every voice (game end).
void Audio_StopAll(int32_t flag);
// Deletes every sound (shutdown).
void Sound_Free();
// Registers the sound_* and audio_* built-ins (the "Sound.." family).
void InitSoundFunctions();
