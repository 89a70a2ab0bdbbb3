// Stand-in for the audio engine, replaced by the sound engine and the audio
// library when they are built in this folder. There are no sounds yet: the
// output device (the engine's, engine/runtime/engine.h) is opened and fed
// silence, and everything else does nothing.
#pragma once

#include <cstddef>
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

// --- The legacy sound layer (replaced by the legacy sound layer) --------------
// Loads a sound of the kind (0..3) from its file bytes (none: played by name,
// kind 3) -> slot id, -1 when it cannot. The stand-in hands out ids and plays
// nothing.
int32_t SND_LoadFromMemory(const uint8_t* data, size_t length, int32_t kind);
// The file name of the next sound loaded (messages, playing by name).
void SND_SetNextName(const char* name);
void SND_Free(int32_t slot);
void SND_SetEffect(int32_t slot, int32_t effects);
void SND_SetVolume(int32_t slot, int32_t fadeTime, double volume);
void SND_SetPan(int32_t slot, double pan);
