// The sound engine's voices: every playing instance of a sound is a voice
// bound to one library source of a fixed pool. Voices are chosen or stolen by
// priority, stopped softly over two frames and updated once a frame.
//
// Identifiers share one signed space: 0 .. asset count - 1 asset sounds,
// 100000 + n buffer sounds, 200000 + n play queues, 300000 + n streams,
// 400000 and up voices (ids start at 400001).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/al.h"

struct CAudioSound;

constexpr int32_t kBufferSoundBase = 100000;
constexpr int32_t kQueueBase = 200000;
constexpr int32_t kStreamBase = 300000;
constexpr int32_t kVoiceBase = 400000;
// A soft-stopped voice's priority: below any the game can ask for, so it is
// stolen first.
constexpr float kStoppingPriority = -1000000000.0f;

inline bool Audio_IsQueueId(int32_t id) {
    return id >= kQueueBase && id < kStreamBase;
}

// A sound played through the Ogg streaming channels rather than a buffer.
bool Audio_IsOgg(const CAudioSound* sound);

inline ALint Audio_SourceState(ALuint source) {
    ALint state = AL_INITIAL;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
}

struct CAudioVoice {
    bool loop = false;
    bool active = false;
    int32_t stopCountdown = 0;  // 0 playing; 1, 2 soft stop in progress
    bool oggVoice = false;
    bool stopRequested = false;
    int32_t id = 0;
    int32_t soundId = -1;
    int32_t sourceSlot = -1;
    float priority = 1.0f;
    float gain = 1.0f;
    float pitch = 1.0f;
    float gainStep = 0.0f;
    int32_t fadeFrames = 0;
    int32_t listenerMask = 1;
    int32_t emitter = -1;  // index in the emitter table, -1 none
};

// What the voices need from above: the frame rate that fades count in.
struct SoundEngineHooks {
    int32_t (*frameRate)() = nullptr;  // null or <= 0: 30
};

struct CSoundEngine {
    bool enabled = false;  // the data file's engine flag, cleared by -noaudio
    std::vector<ALuint> sources;
    std::vector<std::unique_ptr<CAudioVoice>> voices;  // slot = list index
    int32_t maxVoices = 0;
    int32_t nextVoiceId = kVoiceBase + 1;
    int32_t storedMaxVoices = 127;
    bool startThreadsForOgg = true;
    bool startTimeTaken = false;
    int64_t startTime = 0;
    int64_t audioTime = 0;
    SoundEngineHooks hooks;
};
extern CSoundEngine SoundEngine;

// Start-up: with the engine flag set (and no -noaudio) creates the sources,
// the streaming channels and the listener defaults. startThreads false
// (tests) leaves the streaming passes to the caller.
void Audio_Init(bool engineFlag, bool startThreads = true);
void Audio_Quit();
bool Audio_Enabled();
// Creates count sources and the streaming channels over them.
void Audio_CreateSources(int32_t count);
void Audio_ChannelNum(int32_t count);

// The sound an id names (not a voice id), or null.
CAudioSound* Audio_ResolveSound(int32_t id);
// The active voice with that id whose stop countdown is 0, or null.
CAudioVoice* Audio_FindVoice(int32_t voiceId);
ALuint Audio_VoiceSource(const CAudioVoice& voice);

CAudioVoice* Audio_AllocateVoice(int32_t soundId, float priority);
bool Audio_StartVoice(CAudioSound* sound, CAudioVoice* voice);
void Audio_StopVoice(CAudioVoice* voice, bool immediate);
void Audio_ReleaseVoice(CAudioVoice* voice);
bool Audio_VoiceIsPlaying(const CAudioVoice* voice);

// Play operations: the voice id, -1 when nothing plays (0 for a sound that
// does not resolve).
int32_t Audio_PlaySimpleSound(int32_t soundId, float priority, bool loop);
int32_t Audio_PlaySoundAt(int32_t soundId, float x, float y, float z, float falloffRef,
                          float falloffMax, float falloffFactor, int32_t falloffModel,
                          bool loop, float priority);
// On an active emitter: its position, falloff, mask, gain and pitch.
int32_t Audio_PlaySound(int32_t emitter, int32_t soundId, bool loop, float priority);
void Audio_StopSound(int32_t id);
void Audio_StopAll(int32_t immediate);
// Once a frame (after the legacy layer's tick).
void Audio_Tick();
