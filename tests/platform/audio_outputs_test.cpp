/*
 * Checks two kinds of audio output that fetch sound through a callback given to Open. The SDL
 * device calls it from its own thread, so the test waits for frames to arrive. The WAV output
 * calls it from Render, so the test can count frames exactly and then compare the finished file
 * byte by byte.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/audio/audio_out.h"
#include "tests/common/temp_dir.h"
#include "tests/common/test_waits.h"

namespace {

// Atomic because the device thread adds to it while the test thread polls it.
struct Pulls {
    std::atomic<int64_t> frames{0};
};

void CountPulls(void* user, void* out, int32_t frames) {
    static_cast<Pulls*>(user)->frames += frames;
    std::memset(out, 0, static_cast<size_t>(frames) * 8);
}

// Writes one sample per frame, so it fits mono 16-bit formats only. The counter continues across
// calls, so a lost or repeated chunk would shift later samples.
void Ramp(void* user, void* out, int32_t frames) {
    auto* next = static_cast<int16_t*>(user);
    auto* s = static_cast<int16_t*>(out);
    for (int32_t i = 0; i < frames; ++i) s[i] = (*next)++;
}

TEST(AudioOutputs, SdlDevicePullsOnItsOwnThread) {
    // SDL's dummy driver: a device thread without sound hardware.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::unique_ptr<IAudioOut> out = AudioOut_Create(AudioOutKind::Sdl, "", nullptr);
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(out->SelfClocked());
    Pulls pulls;
    AudioFormat format;
    format.sample = AudioSampleFormat::F32;
    std::string error;
    ASSERT_TRUE(out->Open(format, &CountPulls, &pulls, &error)) << error;
    ASSERT_TRUE(out->Start());
    const auto until = std::chrono::steady_clock::now() + kTestPatience;
    while (pulls.frames == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GT(pulls.frames, 0);
    EXPECT_EQ(out->Render(1000), 0);  // its thread pulls, not Render
    out->Close();
    unsetenv("SDL_AUDIODRIVER");
}

TEST(AudioOutputs, WavFileHoldsExactlyTheFramesRendered) {
    TempDir dir;
    const std::string path = dir.File("mono.wav");
    {
        std::unique_ptr<IAudioOut> out = AudioOut_Create(AudioOutKind::Wav, path, nullptr);
        ASSERT_NE(out, nullptr);
        int16_t next = 0;
        AudioFormat format{8000, 1, AudioSampleFormat::S16, 100};
        ASSERT_TRUE(out->Open(format, &Ramp, &next, nullptr));
        EXPECT_EQ(out->Render(50), 0);  // not started
        ASSERT_TRUE(out->Start());
        EXPECT_EQ(out->Render(250), 250);
        out->Close();
    }
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), {});
    // 250 mono frames of 2 bytes make 500 bytes after a 44-byte header.
    ASSERT_EQ(b.size(), 44u + 500);
    EXPECT_EQ(std::memcmp(b.data(), "RIFF", 4), 0);
    uint32_t riff = 0, data = 0;
    uint16_t tag = 0;
    std::memcpy(&riff, b.data() + 4, 4);
    std::memcpy(&tag, b.data() + 20, 2);
    std::memcpy(&data, b.data() + 40, 4);
    EXPECT_EQ(riff, 36u + 500);
    EXPECT_EQ(tag, 1);
    EXPECT_EQ(data, 500u);
    int16_t last = 0;
    // Samples run from 0, so the 250th is 249. Frames pulled by the Render before Start would have
    // raised it.
    std::memcpy(&last, b.data() + 44 + 498, 2);
    EXPECT_EQ(last, 249);
    EXPECT_EQ(AudioOut_Create(AudioOutKind::Wav, "", nullptr), nullptr);
}

}  // namespace
