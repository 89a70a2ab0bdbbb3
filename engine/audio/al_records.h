// The audio library's records: the context, source and buffer records that
// the API, the mixer and the devices share, and the library's process-wide
// record.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/al.h"
#include "engine/audio/al_device.h"
#include "engine/runtime/mutex.h"

struct ALBufferRecord {
    ALBufferRecord* next = nullptr;
    ALBufferRecord* prev = nullptr;
    ALBufferRecord* queueNext = nullptr;
    ALBufferRecord* queuePrev = nullptr;
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    ALenum format = 0;
    int32_t frequency = 0;
    uint32_t frameCount = 0;
    uint32_t flags = 0;  // bit 0: owns data
    ALuint id = 0;
    char* name = nullptr;  // null: "test"
};

struct ALSourceRecord {
    ALSourceRecord* next = nullptr;
    ALSourceRecord* prev = nullptr;
    ALBufferRecord* queueHead = nullptr;
    ALBufferRecord* queueTail = nullptr;
    uint32_t buffersQueued = 0;
    int32_t buffersProcessed = 0;
    int32_t listenerMask = 1;
    ALuint id = 0;
    ALenum state = AL_INITIAL;
    uint8_t justStarted = 0;
    uint8_t nonPositional = 0;
    float appliedGains[9] = {};
    float effectivePitch = 1.0f;
    int64_t playTimeStamp = 0;
    int32_t framesMixedLastBlock = 0;
    float pitch = 1.0f;
    float appliedGain = 1.0f;
    float gain = 1.0f;
    float coneOuterGain = 0.0f;
    float minGain = 0.0f;
    float maxGain = 1.0f;
    float coneInnerAngle = 360.0f;
    float coneOuterAngle = 360.0f;
    float referenceDistance = 1.0f;
    float maxDistance = 3.4028235e38f;
    float rolloffFactor = 1.0f;
    float position[3] = {};
    float velocity[3] = {};
    float direction[3] = {};
    uint8_t relative = 0;
    uint8_t looping = 0;
    ALenum distanceModel = AL_INVERSE_DISTANCE_CLAMPED;
    uint32_t playPosition = 0;
    uint32_t positionFraction = 0;  // low 14 bits of a 2^14 fixed-point position
    float dopplerFactor = 1.0f;
    ALBufferRecord* currentBuffer = nullptr;
    ALenum sourceType = AL_UNDETERMINED;
};

struct ALContextRecord {
    ALenum errorCode = AL_NO_ERROR;
    ALenum distanceModel = 0;
    float listenerPosition[3] = {0, 0, 0};
    float listenerVelocity[3] = {0, 0, 0};
    float listenerUp[3] = {0, 1, 0};
    float listenerAt[3] = {0, 0, -1};
    float listenerGain = 1.0f;
    float dopplerFactor = 1.0f;
    float dopplerVelocity = 1.0f;
    float speedOfSound = 343.3f;
    int32_t playListenerMask = 1;
    Mutex mutex{"ALC"};
    ALSourceRecord* firstSource = nullptr;
    ALSourceRecord* lastSource = nullptr;
    ALuint nextSourceId = 1;
    ALSourceRecord* freeSources = nullptr;
    ALBufferRecord* firstBuffer = nullptr;
    ALBufferRecord* lastBuffer = nullptr;
    ALuint nextBufferId = 1;
    ALCdevice* device = nullptr;
};

// The library's process-wide state: the current context and the mixer's
// buffers and clocks (the mix and scratch buffers are used under "ALC" only).
struct ALLibraryState {
    std::atomic<ALContextRecord*> current{nullptr};
    std::vector<float> mix;
    std::vector<float> scratch;
    // Written by the main thread each frame, read by the mixer.
    std::atomic<int64_t> frameTimeStamp{0};
    std::atomic<int64_t> lastMixTime{0};
    // The capture device, made on first use.
    std::unique_ptr<ALCdevice> capture;
};
extern ALLibraryState ALLibrary;

// Lookups in the current context (call with "ALC" held).
ALSourceRecord* AL_FindSource(ALContextRecord* c, ALuint id);
ALBufferRecord* AL_FindBuffer(ALContextRecord* c, ALuint id);
