#include <cmath>

#include "tests/audio/audio_fixture.h"

namespace {

using MixerTest = ALContextTest;

ALint State(ALuint s) {
    ALint v = 0;
    alGetSourcei(s, AL_SOURCE_STATE, &v);
    return v;
}

ALint Offset(ALuint s) {
    ALint v = 0;
    alGetSourcei(s, AL_SAMPLE_OFFSET, &v);
    return v;
}

TEST_F(MixerTest, HalfRateBufferConsumesHalfTheFrames) {
    const std::vector<int16_t> data(4096, 100);
    const ALuint s = Source();
    alSourcei(s, AL_BUFFER, static_cast<ALint>(Buffer(AL_FORMAT_MONO16, data, 24000)));
    alSourcePlay(s);
    Mix(512);
    EXPECT_EQ(Offset(s), 256);
    // A pitch of 1.5 moves 0.75 source frames per output frame.
    alSourcef(s, AL_PITCH, 1.5f);
    Mix(512);
    EXPECT_EQ(Offset(s), 256 + 384);
    // An offset set keeps the fraction of a frame already stepped: half a
    // frame, then half again, is one more frame.
    alSourcef(s, AL_PITCH, 1.0f);
    Mix(1);
    alSourcef(s, AL_SAMPLE_OFFSET, 10);
    Mix(1);
    EXPECT_EQ(Offset(s), 11);
}

// A source without a position has no doppler shift, but its own pitch
// still sets the rate it is read and advanced at.
TEST_F(MixerTest, ANonPositionalSourcePlaysAtItsPitch) {
    std::vector<int16_t> ramp(64);
    for (int i = 0; i < 64; ++i) ramp[i] = static_cast<int16_t>(i * 256);
    const ALuint s = Source();
    alSourcei(s, AL_BUFFER, static_cast<ALint>(Buffer(AL_FORMAT_MONO16, ramp, 48000)));
    alSourcei(s, AL_NON_POSITIONAL, 1);
    alSourcef(s, AL_PITCH, 2.0f);
    alSourcePlay(s);
    const std::vector<float> out = Mix(8);
    for (int k : {1, 3, 7}) EXPECT_NEAR(out[2 * k], 2 * k * 256 / 32768.0f, 1e-6f) << k;
    EXPECT_EQ(Offset(s), 16);
}

TEST_F(MixerTest, CentredMonoSourceReachesBothSpeakersAt0_7071) {
    const std::vector<int16_t> data(1024, 16384);  // 0.5
    struct Row {
        float z;  // the source on the listener's axis (ahead is -z)
        float expected;
    } rows[] = {{-2.0f, 0.5f * 0.70710678f}, {0.0f, 0.5f * 0.70710678f}};
    for (const Row& r : rows) {
        const ALuint s = Source();
        alSourcei(s, AL_BUFFER, static_cast<ALint>(Buffer(AL_FORMAT_MONO16, data, 48000)));
        alSourcei(s, AL_DISTANCE_MODEL, AL_NONE);
        alSource3f(s, AL_POSITION, 0, 0, r.z);
        alSourcePlay(s);
        const std::vector<float> out = Mix(64);
        EXPECT_NEAR(out[20], r.expected, 1e-4f) << r.z;
        EXPECT_NEAR(out[21], r.expected, 1e-4f) << r.z;
        alSourceStop(s);
    }
}

TEST_F(MixerTest, SixteenBitOutputClampsToItsRange) {
    device.format = AL_FORMAT_STEREO16;
    SetupSpeakerPanning(&device);
    const std::vector<float> high(64, 0.75f), low(64, -0.75f);
    for (const auto* data : {&high, &high}) {
        const ALuint s = Source();
        alSourcei(s, AL_BUFFER, static_cast<ALint>(Buffer(AL_FORMAT_MONO_FLOAT32, *data, 48000)));
        alSourcei(s, AL_NON_POSITIONAL, 1);
        alSourcePlay(s);
    }
    std::vector<int16_t> out(2 * 32);
    MixSources(&device, out.data(), 32);
    EXPECT_EQ(out[10], 32767);  // 1.5 × 32768 clamped
    for (ALuint id : {1u, 2u}) alSourceStop(id);
    for (int i = 0; i < 2; ++i) {
        const ALuint s = Source();
        alSourcei(s, AL_BUFFER, static_cast<ALint>(Buffer(AL_FORMAT_MONO_FLOAT32, low, 48000)));
        alSourcei(s, AL_NON_POSITIONAL, 1);
        alSourcePlay(s);
    }
    MixSources(&device, out.data(), 32);
    EXPECT_EQ(out[10], -32768);
}

TEST_F(MixerTest, GainChangeRampsLinearlyOverOneBlock) {
    const std::vector<float> data(4096, 0.5f);
    const ALuint s = Source();
    alSourcei(s, AL_BUFFER, static_cast<ALint>(Buffer(AL_FORMAT_MONO_FLOAT32, data, 48000)));
    alSourcei(s, AL_NON_POSITIONAL, 1);
    alSourcePlay(s);
    EXPECT_NEAR(Mix(100)[2 * 50], 0.5f, 1e-6f);  // just started: no ramp
    alSourcef(s, AL_GAIN, 0.0f);
    const std::vector<float> out = Mix(100);
    for (int k : {0, 25, 50, 99}) EXPECT_NEAR(out[2 * k], 0.5f * (1.0f - k / 100.0f), 1e-4f) << k;
    EXPECT_NEAR(Mix(100)[2 * 10], 0.0f, 1e-7f);
    float gain = 1;
    alGetSourcef(s, AL_GAIN, &gain);
    EXPECT_EQ(gain, 0.0f);
}

TEST_F(MixerTest, LoopingSourceWrapsIntoItsBuffer) {
    std::vector<int16_t> data(10);
    for (int i = 0; i < 10; ++i) data[i] = static_cast<int16_t>(i * 1000);
    const ALuint s = Source();
    alSourcei(s, AL_BUFFER, static_cast<ALint>(Buffer(AL_FORMAT_MONO16, data, 48000)));
    alSourcei(s, AL_LOOPING, 1);
    alSourcei(s, AL_NON_POSITIONAL, 1);
    alSourcePlay(s);
    alSourcef(s, AL_SAMPLE_OFFSET, 7);
    const std::vector<float> out = Mix(6);
    EXPECT_EQ(Offset(s), 3);  // 7 + 6 passes the end by 3
    EXPECT_EQ(State(s), AL_PLAYING);
    EXPECT_NEAR(out[2 * 3], 0.0f, 1e-6f);  // frame 10 is frame 0 again
    EXPECT_NEAR(out[2 * 4], 1000.0f / 32768, 1e-6f);
}

TEST_F(MixerTest, QueuedSourceEndingMidBlockStopsAndCountsItsBuffers) {
    const std::vector<int16_t> data(100, 8000);
    const ALuint s = Source();
    const ALuint b[2] = {Buffer(AL_FORMAT_MONO16, data, 48000), Buffer(AL_FORMAT_MONO16, data, 48000)};
    alSourceQueueBuffers(s, 2, b);
    alSourcei(s, AL_NON_POSITIONAL, 1);
    alSourcePlay(s);
    const std::vector<float> out = Mix(256);
    EXPECT_GT(out[2 * 150], 0.2f);         // the second buffer plays
    EXPECT_EQ(out[2 * 220], 0.0f);         // silent after both ended
    EXPECT_EQ(State(s), AL_STOPPED);
    ALint processed = 0;
    alGetSourcei(s, AL_BUFFERS_PROCESSED, &processed);
    EXPECT_EQ(processed, 2);
    EXPECT_EQ(Offset(s), 0);
}

TEST_F(MixerTest, SourceStartedBetweenBlocksStartsPartWay) {
    const std::vector<int16_t> data(44100, 8000);
    device.frequency = 44100;
    ALLibrary.lastMixTime = 1000000;
    ALLibrary.frameTimeStamp = 1005000;  // 5 ms after the last block
    const ALuint s = Source();
    alSourcei(s, AL_BUFFER, static_cast<ALint>(Buffer(AL_FORMAT_MONO16, data, 44100)));
    alSourcei(s, AL_NON_POSITIONAL, 1);
    alSourcePlay(s);
    std::vector<float> out(2 * 512);
    MixSources(&device, out.data(), 512);
    EXPECT_EQ(out[2 * 219], 0.0f);
    EXPECT_GT(out[2 * 220], 0.2f);
    UpdateSourcePositions(&device, 512);
    EXPECT_EQ(Offset(s), 512 - 220);
}

TEST_F(MixerTest, EmptyOrUnmixableBuffersNeverHangOrReadPastTheEnd) {
    const ALuint s = Source();
    ALuint empty = 0;
    alGenBuffers(1, &empty);  // no data: no frames
    alSourcei(s, AL_BUFFER, static_cast<ALint>(empty));
    alSourcei(s, AL_LOOPING, 1);
    alSourcePlay(s);
    Mix(64);
    EXPECT_EQ(State(s), AL_STOPPED);

    // Double samples have no mixing function: nothing is added, the source moves on.
    const std::vector<double> doubles(1000, 0.5);
    const ALuint d = Source();
    alSourcei(d, AL_BUFFER, static_cast<ALint>(Buffer(AL_FORMAT_MONO_DOUBLE, doubles, 48000)));
    alSourcei(d, AL_NON_POSITIONAL, 1);
    alSourcePlay(d);
    EXPECT_EQ(Mix(64)[10], 0.0f);
    EXPECT_EQ(Offset(d), 64);

    // An offset set past the end of a one-shot buffer ends it at once.
    const std::vector<int16_t> few(4, 100);
    const ALuint o = Source();
    alSourcei(o, AL_BUFFER, static_cast<ALint>(Buffer(AL_FORMAT_MONO16, few, 48000)));
    alSourcePlay(o);
    alSourcef(o, AL_SAMPLE_OFFSET, 1000);
    Mix(64);
    EXPECT_EQ(State(o), AL_STOPPED);
}

// A stereo source's sides by the device's channels (left to 0, right to 1,
// the back pair as the front, the centre and low-frequency channels half of
// each); unsigned 8-bit samples are centred on 128 and read a frame at a
// time, without the next frame blended in.
TEST_F(MixerTest, StereoSourceKeepsItsSidesOnAStereoDevice) {
    const std::vector<int16_t> sides = {16384, -8192, 16384, -8192, 16384, -8192, 16384, -8192};
    const float l = 0.5f, r = -0.25f;
    struct Row {
        ALenum device;
        std::vector<float> frame;  // the device's first frame
    } rows[] = {
        {AL_FORMAT_STEREO_FLOAT32, {l, r}},
        {AL_FORMAT_QUAD32, {l, r, l, r}},
        // (5.1 has five speakers: a source without a position reaches the
        // first five channels.)
        {AL_FORMAT_51CHN32, {l, r, (l + r) / 2, (l + r) / 2, l}},
        {AL_FORMAT_71CHN32, {l, r, (l + r) / 2, (l + r) / 2, l, r, l, r}},
        {AL_FORMAT_MONO_FLOAT32, {(l + r) / 2}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << row.device);
        device.format = row.device;
        SetupSpeakerPanning(&device);
        const ALuint s = Source();
        alSourcei(s, AL_BUFFER, static_cast<ALint>(Buffer(AL_FORMAT_STEREO16, sides, 48000)));
        alSourcei(s, AL_NON_POSITIONAL, 1);
        alSourcePlay(s);
        const std::vector<float> out = Mix(2);
        for (size_t k = 0; k < row.frame.size(); ++k) EXPECT_NEAR(out[k], row.frame[k], 1e-6f) << k;
        alSourceStop(s);
    }
    device.format = AL_FORMAT_STEREO_FLOAT32;
    SetupSpeakerPanning(&device);
    // Half rate: each 8-bit frame is read twice, unblended.
    const std::vector<uint8_t> bytes = {192, 64, 192, 64};
    const ALuint s = Source();
    alSourcei(s, AL_BUFFER, static_cast<ALint>(Buffer(AL_FORMAT_MONO8, bytes, 24000)));
    alSourcei(s, AL_NON_POSITIONAL, 1);
    alSourcePlay(s);
    const std::vector<float> out = Mix(4);
    const float expected[4] = {0.5f, 0.5f, -0.5f, -0.5f};
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(out[2 * k], expected[k], 1e-6f) << k;
}

// A paused source goes on from where it stood when played again; play
// gives a source the context's play listener mask, and a device mixes only
// sources sharing a bit of its own mask (though every playing source moves on).
TEST_F(MixerTest, PlayResumesAPauseAndTakesThePlayListenerMask) {
    const std::vector<float> data(4800, 0.5f);
    const ALuint s = Source();
    alSourcei(s, AL_BUFFER, static_cast<ALint>(Buffer(AL_FORMAT_MONO_FLOAT32, data, 48000)));
    alSourcei(s, AL_NON_POSITIONAL, 1);
    alSourcePlay(s);
    Mix(100);
    alSourcePause(s);
    Mix(100);
    EXPECT_EQ(Offset(s), 100);
    alSourcePlay(s);
    EXPECT_EQ(Offset(s), 100);
    Mix(10);
    EXPECT_EQ(Offset(s), 110);
    alSourceStop(s);

    struct Row {
        ALint mask;
        bool heard;
    } rows[] = {{2, false}, {3, true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.mask);
        alSetPlayListenerMask(r.mask);
        const ALuint t = Source();
        alSourcei(t, AL_BUFFER, static_cast<ALint>(Buffer(AL_FORMAT_MONO_FLOAT32, data, 48000)));
        alSourcei(t, AL_NON_POSITIONAL, 1);
        alSourcePlay(t);
        EXPECT_EQ(Mix(10)[4] != 0.0f, r.heard);
        EXPECT_EQ(Offset(t), 10);
        alSourceStop(t);
    }
    alSetPlayListenerMask(1);
}

TEST(SpeakerPanning, LayoutsFollowTheDeviceFormat) {
    struct Row {
        ALenum format;
        uint32_t speakers;
    } rows[] = {{AL_FORMAT_MONO16, 1},  {AL_FORMAT_STEREO_FLOAT32, 2}, {AL_FORMAT_QUAD32, 4},
                {AL_FORMAT_51CHN32, 5}, {AL_FORMAT_61CHN32, 6},        {AL_FORMAT_71CHN32, 8}};
    for (const Row& r : rows) {
        ALCdevice d;
        d.format = r.format;
        SetupSpeakerPanning(&d);
        EXPECT_EQ(d.speakerCount, r.speakers) << std::hex << r.format;
        for (int p = 0; p < 512; p += 37) {
            float power = 0;
            for (float g : d.panning[p]) power += g * g;
            EXPECT_NEAR(power, 1.0f, 1e-5f) << p;  // constant power all round
        }
    }
    ALCdevice stereo;
    stereo.format = AL_FORMAT_STEREO16;
    SetupSpeakerPanning(&stereo);
    EXPECT_NEAR(stereo.panning[128][1], 1.0f, 1e-6f);  // hard right
    EXPECT_NEAR(stereo.panning[384][0], 1.0f, 1e-6f);  // hard left
    // 7.1 pans over its first seven speakers: the low-frequency channel takes
    // no panned share anywhere round.
    ALCdevice wide;
    wide.format = AL_FORMAT_71CHN32;
    SetupSpeakerPanning(&wide);
    for (int p = 0; p < 512; ++p) EXPECT_EQ(wide.panning[p][3], 0.0f) << p;
}

}  // namespace
