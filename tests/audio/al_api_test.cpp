/*
 * Calls the al* functions as a program would and pins both the error each call raises and the
 * state it leaves behind. The fixture supplies the sources, the buffers and the mixing step.
 * alGetError clears the error it returns, so the order of calls and checks matters: an error left
 * unread would turn up in a later check. The later tests follow buffers through attaching,
 * queueing, stopping and deletion.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "tests/audio/audio_fixture.h"

namespace {

using ALApiTest = ALContextTest;

// One property set on a source and what must follow. Where error is not AL_NO_ERROR, stored is the
// value the source had before the call, which here is its default.
struct FloatRow {
    ALenum parameter;
    float value;
    ALenum error;
    float stored;  // read back with alGetSourcef
};

TEST_F(ALApiTest, SourcefAcceptsOnlyItsRanges) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // An accepted value may still be adjusted: pitch 0 raises no error but reads back as 0.001,
    // while pitch -1 is refused and leaves 1. The NaN row matters because every ordered comparison
    // with NaN is false, so a check for "below the minimum or above the maximum" would let it
    // through.
    const FloatRow rows[] = {
        {AL_PITCH, 0.0f, AL_NO_ERROR, 0.001f},       {AL_PITCH, -1.0f, AL_INVALID_VALUE, 1.0f},
        {AL_PITCH, 2.0f, AL_NO_ERROR, 2.0f},         {AL_MIN_GAIN, 1.5f, AL_INVALID_VALUE, 0.0f},
        {AL_MAX_GAIN, 0.25f, AL_NO_ERROR, 0.25f},    {AL_CONE_INNER_ANGLE, 361, AL_INVALID_VALUE, 360},
        {AL_CONE_OUTER_GAIN, nan, AL_INVALID_VALUE, 0.0f},
        {AL_DOPPLER_FACTOR, 0.5f, AL_NO_ERROR, 0.5f}, {AL_REFERENCE_DISTANCE, -1, AL_INVALID_VALUE, 1},
        {AL_SEC_OFFSET, 1.0f, AL_INVALID_VALUE, 0.0f},  // no buffer to count seconds in
    };
    for (const FloatRow& r : rows) {
        // A fresh source for each row keeps the rows independent; on a shared one the refused
        // pitch -1 would read back the 0.001 of the row before.
        const ALuint s = Source();
        alSourcef(s, r.parameter, r.value);
        EXPECT_EQ(alGetError(), r.error) << std::hex << r.parameter;
        // No row expects -5, so a getter that writes nothing fails the comparison.
        float got = -5;
        alGetSourcef(s, r.parameter, &got);
        EXPECT_FLOAT_EQ(got, r.stored) << std::hex << r.parameter;
    }
    const ALuint s = Source();
    // An unknown parameter is an enum error, unlike the rows' known parameters with bad values.
    alSourcef(s, 0x1234, 1.0f);
    EXPECT_EQ(alGetError(), AL_INVALID_ENUM);
}

// Offsets far past a buffer's end are held at the largest position the
// source stores, integer reads at the largest int32, and the mix wraps the
// looping source back into its buffer.
TEST_F(ALApiTest, HugeOffsetsAreHeldAtTheirLargestValues) {
    const std::vector<int16_t> samples(100, 1000);
    // 100 samples at 100 Hz last one second, so seconds turn into samples by a factor of 100.
    const ALuint b = Buffer(AL_FORMAT_MONO16, samples, 100);
    const ALuint s = Source();
    alSourcei(s, AL_BUFFER, static_cast<ALint>(b));
    alSourcei(s, AL_LOOPING, 1);
    alSourcePlay(s);
    struct Row {
        ALenum parameter;
        float value;
        float samples;  // read back with alGetSourcef
        ALint seconds;  // read back with alGetSourcei
    };
    // 1e30 seconds is held at sample 4294967295, which is 42949672 whole seconds. 3e9 samples
    // still fit and are kept. The last row shows that a normal offset works again afterwards: 0.5
    // s is sample 50, and its whole seconds are 0.
    const Row rows[] = {
        {AL_SEC_OFFSET, 1e30f, 4294967295.0f, 42949672},
        {AL_SAMPLE_OFFSET, 3e9f, 3e9f, 30000000},
        {AL_SEC_OFFSET, 0.5f, 50.0f, 0},
    };
    for (const Row& r : rows) {
        alSourcef(s, r.parameter, r.value);
        EXPECT_EQ(alGetError(), AL_NO_ERROR) << r.value;
        float samples = 0;
        alGetSourcef(s, AL_SAMPLE_OFFSET, &samples);
        EXPECT_FLOAT_EQ(samples, r.samples) << r.value;
        ALint whole = 0, seconds = 0;
        alGetSourcei(s, AL_SAMPLE_OFFSET, &whole);
        // Compared as double because a float cannot hold 2147483647 exactly. The first two rows
        // are cut to that limit; the last stays 50.
        EXPECT_EQ(whole, std::min<double>(r.samples, 2147483647.0)) << r.value;
        alGetSourcei(s, AL_SEC_OFFSET, &seconds);
        EXPECT_EQ(seconds, r.seconds) << r.value;
    }
    // The table left the offset at 50, so a huge one is set again before mixing. Only the range 0
    // to 99 is checked afterwards, not the exact position.
    alSourcef(s, AL_SAMPLE_OFFSET, 3e9f);
    Mix(10);
    ALint wrapped = -1;
    alGetSourcei(s, AL_SAMPLE_OFFSET, &wrapped);
    EXPECT_TRUE(wrapped >= 0 && wrapped < 100) << wrapped;
    // Integer reads of other float properties are held at the largest int32 too; a plain cast of
    // 1e30 would be undefined behaviour.
    alSourcef(s, AL_MAX_DISTANCE, 1e30f);
    ALint distance = 0;
    alGetSourcei(s, AL_MAX_DISTANCE, &distance);
    EXPECT_EQ(distance, 2147483647);
}

TEST_F(ALApiTest, ErrorsAreReturnedOnceAndUnknownIdsAreNamed) {
    alDistanceModel(AL_EXPONENT_DISTANCE_CLAMPED + 1);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    // The second read shows that the first one cleared the error.
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    alDistanceModel(AL_NONE);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    // Setters ignore an unknown source; every other operation names it.
    alSourcef(77, AL_GAIN, 0.5f);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    // The unary plus turns each lambda into a plain function pointer; without it the elements
    // would have different types and the list could not be deduced.
    for (auto op : {+[] { alSourcePlay(77); }, +[] { alSourceStop(77); },
                    +[] { alSourcePause(77); }, +[] { alBufferOwnData(77); },
                    +[] { ALuint b = 1; alSourceQueueBuffers(77, 1, &b); }}) {
        op();
        EXPECT_EQ(alGetError(), AL_INVALID_NAME);
    }
    ALint value = 0;
    alGetBufferi(0, AL_SIZE, &value);
    EXPECT_EQ(alGetError(), AL_INVALID_NAME);
    // The id is as bad as in the call before, yet the null pointer decides which error is
    // reported.
    alGetBufferi(0, AL_SIZE, nullptr);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
}

TEST_F(ALApiTest, BufferDataChecksFormatAndFrameSize) {
    const std::vector<int16_t> three(3);
    ALuint b = 0;
    alGenBuffers(1, &b);
    // Six bytes are one and a half stereo 16-bit frames of four bytes each, so the size is
    // refused.
    alBufferData(b, AL_FORMAT_STEREO16, three.data(), 6, 44100);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    // Six bytes would not fill a quad frame either, but the format error comes first.
    alBufferData(b, AL_FORMAT_QUAD16, three.data(), 6, 44100);
    EXPECT_EQ(alGetError(), AL_INVALID_ENUM);
    alBufferData(b, AL_FORMAT_MONO16, three.data(), 0, 44100);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    // A file's rate field read as a negative or zero count of frames a second.
    for (ALsizei rate : {0, -21982}) {
        alBufferData(b, AL_FORMAT_MONO16, three.data(), 6, rate);
        EXPECT_EQ(alGetError(), AL_INVALID_VALUE) << rate;
    }
    // The same six bytes are three whole mono frames, and the refused calls before have not
    // spoiled the buffer.
    alBufferData(b, AL_FORMAT_MONO16, three.data(), 6, 22050);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    ALint v = 0;
    alGetBufferi(b, AL_BITS, &v);
    EXPECT_EQ(v, 16);
    alGetBufferi(b, AL_CHANNELS, &v);
    EXPECT_EQ(v, 1);
    alGetBufferi(b, AL_FREQUENCY, &v);
    EXPECT_EQ(v, 22050);
}

TEST_F(ALApiTest, QueueUnqueueAndStop) {
    const std::vector<int16_t> data(8);
    const ALuint s = Source();
    ALuint b[3] = {Buffer(AL_FORMAT_MONO16, data, 8000), Buffer(AL_FORMAT_MONO16, data, 8000),
                   Buffer(AL_FORMAT_MONO16, data, 8000)};
    alSourceQueueBuffers(s, 3, b);
    ALint v = 0;
    alGetSourcei(s, AL_BUFFERS_QUEUED, &v);
    EXPECT_EQ(v, 3);
    alGetSourcei(s, AL_BUFFER, &v);
    EXPECT_EQ(v, 1);  // attached, not the id
    ALuint out[3] = {};
    alSourceUnqueueBuffers(s, 2, out);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);  // none processed yet
    // The refused call must take nothing off the queue, not even part of the request.
    alGetSourcei(s, AL_BUFFERS_QUEUED, &v);
    EXPECT_EQ(v, 3);
    // The source was never played; stopping it still marks all three buffers as processed, which
    // is what lets them be unqueued.
    alSourceStop(s);
    alGetSourcei(s, AL_BUFFERS_PROCESSED, &v);
    EXPECT_EQ(v, 3);
    alSourceUnqueueBuffers(s, 2, out);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    // Buffers leave from the front in the order they were queued, so b[2] is the one that remains.
    EXPECT_EQ(out[0], b[0]);
    EXPECT_EQ(out[1], b[1]);
    alGetSourcei(s, AL_BUFFERS_QUEUED, &v);
    EXPECT_EQ(v, 1);
    // Detaching the buffer clears the processed count; the queue stays.
    alSourceStop(s);
    alSourcei(s, AL_BUFFER, 0);
    alGetSourcei(s, AL_BUFFERS_PROCESSED, &v);
    EXPECT_EQ(v, 0);
    alGetSourcei(s, AL_BUFFERS_QUEUED, &v);
    EXPECT_EQ(v, 1);
}

TEST_F(ALApiTest, BufferSwitchOnlyWhileStoppedAndDeletedSourcesComeBack) {
    const std::vector<int16_t> data(8);
    const ALuint b = Buffer(AL_FORMAT_MONO16, data, 8000);
    const ALuint s = Source();
    alSourcei(s, AL_BUFFER, static_cast<ALint>(b));
    alSourcef(s, AL_GAIN, 0.25f);
    alSourcePlay(s);
    // Detaching counts as a switch as well, so it is refused while the source plays.
    alSourcei(s, AL_BUFFER, 0);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    alSourceStop(s);
    alSourcei(s, AL_BUFFER, static_cast<ALint>(b));
    EXPECT_EQ(alGetError(), AL_NO_ERROR);

    // A new source reports the applied gain until a block has been mixed.
    float gain = 0;
    alGetSourcef(s, AL_GAIN, &gain);
    EXPECT_FLOAT_EQ(gain, 1.0f);

    alDeleteSources(1, &s);
    const ALuint again = Source();
    // The id of the deleted source is handed out again, so an old copy of it would now name the
    // new source.
    EXPECT_EQ(again, s);
    ALint state = 0;
    alGetSourcei(again, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_STOPPED);
}

TEST_F(ALApiTest, DeletingABufferDetachesItFromItsSources) {
    const std::vector<int16_t> data(64, 1000);
    const ALuint b = Buffer(AL_FORMAT_MONO16, data, 48000);
    const ALuint playing = Source(), queued = Source();
    alSourcei(playing, AL_BUFFER, static_cast<ALint>(b));
    // Looping keeps the source from ending by itself, so the stop seen below comes from deleting
    // the buffer.
    alSourcei(playing, AL_LOOPING, 1);
    alSourcePlay(playing);
    const ALuint b2 = Buffer(AL_FORMAT_MONO16, data, 48000);
    // The doomed buffer stands behind another one, so the deletion has to find it further down the
    // queue and leave b2 in place.
    const ALuint both[2] = {b2, b};
    alSourceQueueBuffers(queued, 2, both);
    alDeleteBuffers(1, &b);
    EXPECT_FALSE(alIsBuffer(b));
    ALint v = 0;
    alGetSourcei(playing, AL_BUFFER, &v);
    EXPECT_EQ(v, 0);
    alGetSourcei(playing, AL_SOURCE_STATE, &v);
    EXPECT_EQ(v, AL_STOPPED);
    alGetSourcei(queued, AL_BUFFERS_QUEUED, &v);
    EXPECT_EQ(v, 1);
    Mix(256);  // nothing left to read freed memory
}

}  // namespace
