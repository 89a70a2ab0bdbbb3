// The sound engine's sound record: one per playable sound (asset sounds,
// buffer sounds, play queues, streams).
#pragma once

#include <cstdint>
#include <string>

struct CAudioSound {
    std::string fileName;  // assets: the record's file name; streams: the path
    std::string name;      // the asset's name, for messages
    float gain = 1.0f;
    float pitch = 1.0f;
    // The bound audio entry's bytes (after its length word) and their count,
    // checked against the block that holds them; null until bound.
    const uint8_t* audioData = nullptr;
    uint32_t audioLength = 0;
    int32_t bufferIndex = -1;
    uint64_t bufferSerial = 0;  // of the binary buffer at bufferIndex
    int32_t audioEntryIndex = -1;
    int32_t libraryBuffer = 0;  // 0 or -1: none
    float gainStep = 0.0f;
    int32_t fadeFrames = 0;
    bool streamed = false;
    bool compressed = false;
    bool decompressOnLoad = false;
    bool deleted = false;
    const uint8_t* oggData = nullptr;
    int32_t oggLength = 0;
    std::string resolvedPath;  // streamed sounds: found on first play
    float length = -1.0f;      // seconds; -1 while unknown
    int32_t sampleRate = 0;    // 0 while unknown
    int32_t channels = 1;
    int64_t totalSamples = 0;
    float startOffset = 0.0f;
    int32_t audioGroup = 0;
    int32_t queueFormat = 0;
    int32_t queueChannelLayout = 0;
    // The source slot of the voice a play queue plays on, -1 none; that voice
    // is the queue's only while its sound id is still the queue's.
    int32_t queueVoiceSlot = -1;
    bool queueFlag = false;
};
