#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/al.h"
#include "engine/audio/al_device.h"
#include "engine/audio/al_util.h"
#include "engine/runtime/platform_services.h"
#include "engine/runtime/timing.h"
#include "platform/audio/wave_image.h"
#include "tests/common/console_capture.h"
#include "tests/common/engine_clock.h"
#include "tests/common/temp_dir.h"
#include "tests/common/test_waits.h"

namespace {

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteMonoWave(const std::string& path, uint32_t rate, const std::vector<int16_t>& samples) {
    std::vector<uint8_t> w;
    auto raw = [&w](const char* t) { w.insert(w.end(), t, t + 4); };
    auto u32 = [&w](uint32_t v) {
        for (int i = 0; i < 4; ++i) w.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    const uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
    raw("RIFF"), u32(36 + bytes), raw("WAVE"), raw("fmt "), u32(16);
    const uint8_t fmt[4] = {1, 0, 1, 0};
    w.insert(w.end(), fmt, fmt + 4);
    u32(rate), u32(rate * 2);
    const uint8_t tail[4] = {2, 0, 16, 0};
    w.insert(w.end(), tail, tail + 4);
    raw("data"), u32(bytes);
    const auto* p = reinterpret_cast<const uint8_t*>(samples.data());
    w.insert(w.end(), p, p + bytes);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(w.data()),
                                                 static_cast<std::streamsize>(w.size()));
}

class DeviceTest : public ::testing::Test {
protected:
    // Time stands still: the output renders exactly what the test pumps.
    void SetUp() override {
        Engine_SetClock(std::make_unique<VirtualClock>());
        Timing_Init();
    }
    void TearDown() override {
        Engine_SetClock(nullptr);
        Timing_Init();
        AL_UtilExit();
        AL_FreeCaptureDevice();
        Engine.audioOut.reset();
        Engine.audioIn.reset();
    }
    TempDir dir;
};

TEST_F(DeviceTest, WavOutputRendersTheFramesOfTheElapsedTime) {
    const std::string path = dir.File("out.wav");
    Engine.audioOut = AudioOut_Create(AudioOutKind::Wav, path, nullptr);
    ASSERT_TRUE(AL_UtilInit(nullptr, nullptr));
    ALuint source = 0, buffer = 0;
    alGenSources(1, &source);
    alGenBuffers(1, &buffer);
    const std::vector<float> ones(48000, 0.25f);
    alBufferData(buffer, AL_FORMAT_MONO_FLOAT32, ones.data(), 48000 * 4, 48000);
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcei(source, AL_NON_POSITIONAL, 1);
    alSourcePlay(source);
    const int64_t start = Timing_Time();
    AL_UtilPump(start + 50000);   // 2400 frames
    AL_UtilPump(start + 100000);  // 2400 more
    AL_UtilPump(start + 100000);  // nothing new
    ASSERT_TRUE(AL_UtilExit());
    const std::vector<uint8_t> file = ReadFile(path);
    ASSERT_EQ(file.size(), 44u + 4800 * 8);
    uint16_t tag = 0;
    uint32_t dataSize = 0;
    std::memcpy(&tag, file.data() + 20, 2);
    std::memcpy(&dataSize, file.data() + 40, 4);
    EXPECT_EQ(tag, 3);
    EXPECT_EQ(dataSize, 4800u * 8);
    float sample = 0;
    std::memcpy(&sample, file.data() + 44 + 8 * 1000, 4);
    EXPECT_FLOAT_EQ(sample, 0.25f);
}

// The discard device mixes a 1,600-frame block for every 33,333 us of the
// engine's time (at 48 kHz), and catches up after a stall: 100 ms is three
// blocks at once.
TEST_F(DeviceTest, TheNullDeviceMixesABlockForEachBlockOfElapsedTime) {
    VirtualClock& clock = UseClock<VirtualClock>();
    ASSERT_TRUE(AL_UtilInit(nullptr, nullptr));  // no output: the discard device
    ALuint source = 0, buffer = 0;
    alGenSources(1, &source);
    alGenBuffers(1, &buffer);
    const std::vector<int16_t> data(96000, 1000);
    alBufferData(buffer, AL_FORMAT_MONO16, data.data(), 96000 * 2, 48000);
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcei(source, AL_NON_POSITIONAL, 1);
    alSourcePlay(source);
    const auto offset = [source] {
        ALint v = 0;
        alGetSourcei(source, AL_SAMPLE_OFFSET, &v);
        return v;
    };
    // The device's thread mixes on its own: wait for the frames it owes,
    // then a little longer for any it should not mix.
    const auto settled = [&offset](ALint owed) {
        const auto deadline = std::chrono::steady_clock::now() + kTestPatience;
        while (offset() < owed && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return offset();
    };
    clock.Advance(100000);
    EXPECT_EQ(settled(4800), 4800);
    clock.Advance(33332);  // a frame short of the next block
    EXPECT_EQ(settled(4800), 4800);
    clock.Advance(1);
    EXPECT_EQ(settled(6400), 6400);
    // The device stops before the clock it reads goes.
    ASSERT_TRUE(AL_UtilExit());
}

TEST_F(DeviceTest, UnopenableOutputFallsBackToTheNullDevice) {
    Engine.audioOut = AudioOut_Create(AudioOutKind::Wav, dir.File("missing/dir/out.wav"), nullptr);
    // Captured with the console on, whatever an earlier test left it at.
    bool opened = false;
    const std::string out = CapturedLog([&] { opened = AL_UtilInit(nullptr, nullptr); });
    ASSERT_TRUE(opened);
    EXPECT_NE(out.find("Could not initialize audio output device.  Falling back to use dummy output."),
              std::string::npos)
        << out;
    ALCdevice* device = alcGetContextsDevice(alcGetCurrentContext());
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->format, AL_FORMAT_STEREO16);
    EXPECT_EQ(device->frequency, 48000u);
}

TEST_F(DeviceTest, CaptureFoldsTheInputRateDownToTheRequestedRate) {
    const std::string path = dir.File("in.wav");
    WriteMonoWave(path, 48000, std::vector<int16_t>(96000, 1200));
    Engine.audioIn = AudioIn_CreateWav(path);
    ALCdevice* capture = alcCaptureOpenDevice(nullptr, 16000, AL_FORMAT_MONO16, 32000);
    alcCaptureStart(capture);  // opens at 16000 Hz: a ratio of 3
    int32_t available = 0;
    alcGetIntegerv(capture, ALC_CAPTURE_SAMPLES, 1, &available);
    EXPECT_EQ(available, 0);
    EXPECT_EQ(Engine.audioIn->Pump(4800), 4800);
    alcGetIntegerv(capture, ALC_CAPTURE_SAMPLES, 1, &available);
    EXPECT_EQ(available, 1600);
    std::vector<int16_t> out(1600, 0);
    alcCaptureSamples(capture, out.data(), 1600);
    for (int16_t v : out) ASSERT_EQ(v, 1200);
    // A request for more than a second of input cannot overrun the scratch block.
    Engine.audioIn->Pump(91200);
    std::vector<int16_t> big(40000);
    alcCaptureSamples(capture, big.data(), 40000);
    EXPECT_EQ(big[29999], 1200);
    EXPECT_TRUE(alcCaptureCloseDevice(capture));
}

}  // namespace

namespace {

// The capture ring: one byte always stays free, writes that cross the end of
// the block wrap and read back in order, reads take only what waits.
TEST(RingBufferTest, HoldsOneByteLessThanItsCapacityAndWrapsInOrder) {
    RingBuffer ring(8);
    const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(ring.Free(), 7u);
    EXPECT_EQ(ring.Write(bytes, 7), 7u);
    EXPECT_EQ(ring.Write(bytes + 7, 1), 0u);  // the eighth byte does not fit
    EXPECT_EQ(ring.Used(), 7u);
    EXPECT_EQ(ring.Free(), 0u);

    uint8_t out[16] = {};
    EXPECT_EQ(ring.Read(out, 5), 5u);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 5), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    // Crosses the end of the block: split, and read back in order.
    const uint8_t more[4] = {9, 10, 11, 12};
    EXPECT_EQ(ring.Write(more, 4), 4u);
    EXPECT_EQ(ring.Read(out, 16), 6u);  // only what waits
    EXPECT_EQ(std::vector<uint8_t>(out, out + 6), (std::vector<uint8_t>{6, 7, 9, 10, 11, 12}));
    EXPECT_EQ(ring.Read(out, 4), 0u);  // empty
    EXPECT_EQ(ring.Used(), 0u);
    EXPECT_EQ(ring.Free(), 7u);
}

}  // namespace
