// The Sound family: the legacy sound_* built-ins, the CD stubs and
// MCI_command, then the audio_* built-ins of the sound engine.
#pragma once

// Registers the whole family in its fixed order (135 names).
void InitSoundFunctions();
// The audio_* names (93), registered last by InitSoundFunctions.
void RegisterAudioFunctions();
