// Stand-in for the sound engine's voices and built-ins and the legacy sound
// layer, replaced when they are built in this folder.
#pragma once

#include <cstdint>

// The sound step of the game's preparation; always true.
bool Sound_Prepare();
// Stops every voice (game end).
void Audio_StopAll(int32_t flag);
// Deletes every legacy sound (shutdown).
void Sound_Free();
// Registers the sound_* and audio_* built-ins (the "Sound.." family).
void InitSoundFunctions();
