// A current library context without an output device, and a device record
// that tests mix into memory with MixSources.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/audio/al.h"
#include "engine/audio/al_device.h"
#include "engine/audio/al_records.h"
#include "engine/audio/audio_voices.h"
#include "engine/runtime/command_line.h"
#include "engine/support/async_requests.h"
#include "engine/support/buffer_table.h"

class ALContextTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_context = alcCreateContext(&device);
        alcMakeContextCurrent(m_context);
        device.format = AL_FORMAT_STEREO_FLOAT32;
        device.frequency = 48000;
        SetupSpeakerPanning(&device);
        ALLibrary.lastMixTime = 0;
        ALLibrary.frameTimeStamp = 0;
    }
    void TearDown() override {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(m_context);
    }

    ALuint Source() {
        ALuint id = 0;
        alGenSources(1, &id);
        return id;
    }
    // A buffer over samples (kept by the test).
    template <typename T>
    ALuint Buffer(ALenum format, const std::vector<T>& samples, int rate) {
        ALuint id = 0;
        alGenBuffers(1, &id);
        alBufferData(id, format, samples.data(), static_cast<ALsizei>(samples.size() * sizeof(T)),
                     rate);
        return id;
    }
    // frames of the device's float mix.
    std::vector<float> Mix(int32_t frames) {
        std::vector<float> out(static_cast<size_t>(frames) * FormatChannelCount(device.format));
        MixSources(&device, out.data(), frames);
        UpdateSourcePositions(&device, frames);
        return out;
    }

    ALCdevice device;
    ALCcontext* m_context = nullptr;
};

// The sound engine over that context, with no sounds of a data file, no
// pending events and no buffers before and after.
class SoundEngineContextTest : public ALContextTest {
protected:
    void SetUp() override {
        ALContextTest::SetUp();
        CommandLine_Settings().noAudio = false;
        AsyncRequest_FreeAll();
        Audio_Init(true, false);
    }
    void TearDown() override {
        Audio_Quit();
        SoundEngine = CSoundEngine{};
        AsyncRequest_FreeAll();
        FreeAllBuffers();
        ALContextTest::TearDown();
    }
};
