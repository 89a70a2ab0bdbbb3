/*
 * Drives the null audio output by hand through Render. Mix is handed over as the callback and
 * tallies into a MixRecord, so what Render returns can be compared with what the callback was
 * asked for. The lifecycle test runs Open, Start, Render, Stop, Close, with calls that must be
 * refused placed around each stage. The others cover rejected formats and the fallback to the null
 * output.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/audio/audio_out.h"

namespace {

struct MixRecord {
    int calls = 0;
    int64_t frames = 0;
    int32_t largest = 0;
};

void Mix(void* user, void* out, int32_t frames) {
    auto* r = static_cast<MixRecord*>(user);
    ++r->calls;
    r->frames += frames;
    r->largest = std::max(r->largest, frames);
    std::memset(out, 0x7F, static_cast<size_t>(frames) * 4);  // S16 stereo: 4 bytes a frame
}

TEST(NullAudioOut, PullsOnlyWhileRunningInBlocks) {
    MixRecord record;
    TNullAudioOut out;
    AudioFormat format;  // 48000 Hz, stereo, S16, 1600-frame blocks
    std::string error;
    ASSERT_TRUE(out.Open(format, &Mix, &record, &error)) << error;
    EXPECT_EQ(out.Render(1000), 0);  // not started
    ASSERT_TRUE(out.Start());
    // 4000 frames are pulled as 1600 + 1600 + 800: three callbacks, the last one short.
    EXPECT_EQ(out.Render(4000), 4000);
    EXPECT_EQ(record.calls, 3);
    EXPECT_EQ(record.largest, 1600);
    EXPECT_EQ(out.Render(0), 0);
    EXPECT_EQ(out.Render(-5), 0);
    out.Stop();
    EXPECT_EQ(out.Render(100), 0);
    out.Close();
    EXPECT_FALSE(out.Start());
    // Still 4000, so none of the refused renders reached the callback.
    EXPECT_EQ(record.frames, 4000);
}

TEST(NullAudioOut, RefusesFormatsOutsideTheLimits) {
    // Each row has one field out of range: first the rate, then the channel count, then the block
    // size.
    const AudioFormat bad[] = {
        {7999, 2, AudioSampleFormat::S16, 512},  {192001, 2, AudioSampleFormat::S16, 512},
        {48000, 0, AudioSampleFormat::F32, 512}, {48000, 9, AudioSampleFormat::F32, 512},
        {48000, 2, AudioSampleFormat::S16, 0},   {48000, 2, AudioSampleFormat::S16, 65537},
    };
    for (const AudioFormat& f : bad) {
        TNullAudioOut out;
        std::string error;
        EXPECT_FALSE(out.Open(f, &Mix, nullptr, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(out.IsOpen());
    }
}

TEST(NullAudioOut, UnavailableOutputsFallBackToNull) {
    MixRecord record;
    testing::internal::CaptureStdout();
    std::unique_ptr<IAudioOut> out =
        AudioOut_OpenWithFallback(AudioOutKind::Sdl, "", AudioFormat{}, &Mix, &record);
    const std::string log = testing::internal::GetCapturedStdout();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->Kind(), AudioOutKind::Null);
    EXPECT_TRUE(out->IsOpen());
    EXPECT_NE(log.find("\"sdl\""), std::string::npos);
    EXPECT_NE(log.find("null output"), std::string::npos);

    // Without channels the null output refuses too, so no output comes back at all.
    AudioFormat bad;
    bad.channels = 0;
    testing::internal::CaptureStdout();
    EXPECT_EQ(AudioOut_OpenWithFallback(AudioOutKind::Null, "", bad, &Mix, &record), nullptr);
    testing::internal::GetCapturedStdout();
}

}  // namespace
