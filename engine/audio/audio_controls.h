// Changing and querying a sound or a voice after it exists: gain with timed
// fades, pitch, length, track position, pause and resume, and the playing and
// paused tests. An id of 400000 and up names a voice, any other a sound.
#pragma once

#include <cstdint>

struct CAudioVoice;

// The gain of a sound or voice, faded over time ms (0: at once). Gains below
// 0 become 0; a fade stops at 1, an immediate change does not.
void Audio_SoundGain(int32_t id, int32_t timeMs, float gain);
float Audio_GetSoundGain(int32_t id);
// Clamped to 0.0039 .. 256.
void Audio_SoundPitch(int32_t id, float pitch);
float Audio_GetSoundPitch(int32_t id);
// Seconds; -1 when unknown.
float Audio_SoundLength(int32_t id);
void Audio_SetTrackPos(int32_t id, float seconds);
float Audio_GetTrackPos(int32_t id);
void Audio_PauseSound(int32_t id);
void Audio_ResumeSound(int32_t id);
void Audio_PauseAll();
void Audio_ResumeAll();
bool Audio_IsPlaying(int32_t id);
bool Audio_IsPaused(int32_t id);

// A stream's position within a sound of length seconds: wrapped when
// looping, held at the end otherwise.
float Audio_OggPositionInLength(float position, float length, bool loop);

// The gain of every asset of the audio group.
void Audio_SetGroupGain(int32_t group, float gain, int32_t timeMs);

void Audio_ApplyVoiceGain(CAudioVoice* voice);
void Audio_ApplySoundGain(int32_t soundId);
