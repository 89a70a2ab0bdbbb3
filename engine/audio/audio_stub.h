// Stand-in for the sound engine's built-ins, replaced when the "Sound.."
// family is registered in this folder.
#pragma once

// The sound step of the game's preparation; always true.
bool Sound_Prepare();
// Registers the sound_* and audio_* built-ins (the "Sound.." family).
void InitSoundFunctions();
