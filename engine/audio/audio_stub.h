// Stand-in for the sound engine's voices and built-ins and the legacy sound
// layer, replaced when they are built in this folder.
#pragma once

#include <cstddef>
#include <cstdint>

// The sound step of the game's preparation; always true.
bool Sound_Prepare();
// Stops every voice (game end).
void Audio_StopAll(int32_t flag);
// Deletes every legacy sound (shutdown).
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
