// A sync group of the Ogg streaming layer, several sounds
// decoded at one shared position, mixed in 16-bit integer arithmetic with a
// gain ramp per sound, and played through one private non-positional source
// fed by two buffers.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "engine/audio/ogg_audio.h"

struct COggSyncThread {
    OggMessages messages;
    std::atomic<bool> endRequest{false};
    bool destroyRequest = false;
    bool created = false;
    std::vector<std::unique_ptr<SOggChannel>> channels;
    int32_t soundsAdded = 0;
    int32_t groupIndex = -1;
    // Frames in the buffers already played, and frames decoded (where the
    // next fill starts).
    int64_t playedFrames = 0;
    int64_t decodedFrames = 0;
    int32_t fails = 0;
    std::vector<uint8_t> commandCopies;
    Mutex mutex{"OggMutex"};
    Thread worker;
    std::atomic<bool> suspendAcknowledged{false};
    // Requests, cleared when taken.
    bool stopRequest = false, startRequest = false, pauseRequest = false, resumeRequest = false;
    bool loop = false;
    std::atomic<bool> playing{false};
    std::vector<uint8_t> mixBlock = std::vector<uint8_t>(2 * kOggHalfBytes);
    ALuint buffers[2] = {0, 0};
    ALuint source = 0;
    int32_t nextHalf = 0;
    // Channels taking part in the current play, the format and rate taken at
    // its start.
    int32_t mixed = 0;
    ALenum format = AL_FORMAT_STEREO16;
    int32_t rate = 44100;

    int16_t* Half(int i) { return reinterpret_cast<int16_t*>(mixBlock.data() + i * kOggHalfBytes); }
};

// Adds the channel's next decoded piece into the group's half with a linear
// gain ramp from its applied gain to its sound's gain, saturating at
// -32767 .. 32767. The bytes decoded.
int32_t FillAndMixSyncChannel(SOggChannel& ch, COggSyncThread& group, int16_t* half, bool looping);
