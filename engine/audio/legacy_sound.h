// The legacy sound layer: plays the data file's sounds when the sound engine
// is not in use. Effects play on four library sources each, taken in turn, so
// a fifth overlapping play restarts the oldest. Slots (the ids CSound keeps)
// are never freed during a run.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/al.h"

struct LegacyEffect {
    ALuint buffer = 0;
    std::array<ALuint, 4> sources{};
    int32_t nextSource = 0;
    float volume = 1.0f;
    float volumeStep = 0.0f;
    int32_t fadeFrames = 0;
};

struct LegacySlot {
    bool inUse = false;
    bool paused = false;
    int32_t kind = 0;  // 1 music; anything else an effect
    std::unique_ptr<LegacyEffect> effect;
};

struct CLegacySound {
    float masterVolume = 1.0f;
    std::vector<LegacySlot> slots;
    std::string nextName;      // the file name of the next sound loaded
    std::string currentMusic;  // the music file last played, empty: none
};
extern CLegacySound LegacySound;

// Loads a sound of the kind from its WAV image (kinds 1 and 3 are music and
// load nothing) -> slot id.
int32_t SND_LoadFromMemory(const uint8_t* data, size_t length, int32_t kind);
void SND_SetNextName(const char* name);
void SND_Free(int32_t slot);
void SND_SetEffect(int32_t slot, int32_t effects);
void SND_SetPan(int32_t slot, double pan);
// Fades the slot's volume over time ms (at least one frame).
void SND_SetVolume(int32_t slot, int32_t fadeTime, double volume);
void SND_SetMasterVolume(float volume);
// A name ending ".mp3", ".mid" or ".midi" names the music; else the slot.
void SND_Play(const char* name, int32_t slot, bool loop);
void SND_Stop(const char* name, int32_t slot);
bool SND_IsPlaying(const char* name, int32_t slot);
void SND_StopAll();
// Once a frame: fades and the library error check.
void SoundHardware_Tick();
// Deletes every effect's sources and buffer (before the library closes).
void Sound_Free();
