/*
 * Tests microphone recording without a microphone: a WAV file stands in as the audio input, and
 * each test pushes samples through it by hand with Pump. Audio_Tick then turns waiting samples
 * into asynchronous events, and DeliverCaptures hands those out and keeps copies to check. A
 * device has to be listed before it can be started, so both tests depend on the order of their
 * calls.
 */
#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio/al_device.h"
#include "engine/audio/audio_recording.h"
#include "engine/audio/audio_voices.h"
#include "engine/runtime/command_line.h"
#include "engine/runtime/platform_services.h"
#include "engine/support/async_requests.h"
#include "engine/support/buffer.h"
#include "engine/support/buffer_table.h"
#include "engine/support/ds_map.h"
#include "platform/audio/audio_in.h"
#include "tests/audio/audio_fixture.h"
#include "tests/common/builtin_call.h"
#include "tests/common/console_capture.h"
#include "tests/common/temp_dir.h"

namespace {

struct Captured {
    std::string map;
    std::vector<int16_t> samples;
};
// The delivery callback captures nothing, so it reaches the list through this static.
std::vector<Captured>& Events() {
    static std::vector<Captured> events;
    return events;
}

// The asynchronous phase: each recording event's map and its buffer's
// samples (the buffer is freed after the event).
std::vector<Captured> DeliverCaptures() {
    // The list outlives a call, so without this a second delivery would return the first one's
    // events again.
    Events().clear();
    AsyncRequests_Deliver([](int32_t subtype) {
        if (subtype != ASYNC_EVENT_AUDIO_RECORDING) return;
        Captured c{DsMapText(AsyncRequests.loadMap), {}};
        const RValue key = RValue::Text("buffer_id");
        if (const CDS_Map* map = GetDsMapLocked(AsyncRequests.loadMap))
            if (const DsMapNode* n = map->Find(&key))
                if (const IBuffer* b = GetBuffer(static_cast<int32_t>(n->value.val))) {
                    // Two bytes a sample: 3202 used bytes give 1601 samples.
                    c.samples.resize(static_cast<size_t>(b->m_UsedSize) / 2);
                    std::memcpy(c.samples.data(), b->m_pData, c.samples.size() * 2);
                }
        // Reached even when the map names no buffer; the event then counts with empty samples.
        Events().push_back(c);
    });
    return Events();
}

// A 16-bit mono WAV at 16000 Hz whose sample i is i.
void WriteRamp(const std::string& path, int32_t count) {
    std::vector<uint8_t> w;
    auto raw = [&w](const char* s) { w.insert(w.end(), s, s + 4); };
    auto u32 = [&w](uint32_t v) {
        // Lowest byte first: 16036 (0x3EA4) is written as A4 3E 00 00.
        for (int i = 0; i < 4; ++i) w.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    // The RIFF size leaves out its own 8-byte header: 8000 samples give 36 + 16000 = 16036.
    raw("RIFF"), u32(36 + 2 * static_cast<uint32_t>(count)), raw("WAVE"), raw("fmt "), u32(16);
    const uint8_t fmt[16] = {1, 0, 1, 0, 0x80, 0x3E, 0, 0, 0, 0x7D, 0, 0, 2, 0, 16, 0};
    w.insert(w.end(), fmt, fmt + 16);
    raw("data"), u32(2 * static_cast<uint32_t>(count));
    // The ramp rises only while count stays within 32768, the range of a signed 16-bit sample.
    for (int32_t i = 0; i < count; ++i) w.push_back(static_cast<uint8_t>(i)), w.push_back(static_cast<uint8_t>(i >> 8));
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(w.data()), static_cast<std::streamsize>(w.size()));
}

class RecordingTest : public SoundEngineContextTest {
protected:
    void SetUp() override {
        SoundEngineContextTest::SetUp();
        WriteRamp(dir.File("in.wav"), 8000);
        Engine.audioIn = AudioIn_CreateWav(dir.File("in.wav"));
    }
    void TearDown() override {
        SoundEngineContextTest::TearDown();
        AL_FreeCaptureDevice();
        // Engine is global, so the input must be dropped here; it goes after the capture device is
        // freed.
        Engine.audioIn.reset();
    }
    TempDir dir;
};

TEST_F(RecordingTest, DeviceIndicesAreCheckedAgainstTheLastListing) {
    const std::string log = CapturedLog([] {
        // Must come before the count below, which makes the listing: device 0 is refused until
        // then.
        EXPECT_EQ(Audio_StartRecording(0), -1);
        EXPECT_EQ(Audio_GetRecorderCount(), 1);
        EXPECT_EQ(Audio_GetRecorderInfo(1), -1);
        EXPECT_EQ(Audio_StartRecording(-1), -1);
    });
    EXPECT_EQ(log,
              "audio_start_recording: device 0 not available\n"
              "audio_get_recorder_info: device 1 no longer attached\n"
              "audio_start_recording: device -1 out of range\n");
    const int32_t info = Audio_GetRecorderInfo(0);
    EXPECT_EQ(DsMapText(info), "channels=0 data_format=4 index=0 name=default sample_rate=16000");
}

TEST_F(RecordingTest, EventsOnlyPastATenthOfASecondWaiting) {
    Audio_GetRecorderCount();
    ASSERT_EQ(Audio_StartRecording(0), 0);
    EXPECT_EQ(CapturedLog([] { EXPECT_EQ(Audio_StartRecording(0), -1); }),
              "audio_start_recording: device 0 already recording\n");
    // Exactly 1600 samples waiting: nothing yet, and they stay waiting.
    Engine.audioIn->Pump(1600);
    // A tenth of a second at 16000 Hz is 1600 samples, and the limit itself raises no event.
    Audio_Tick();
    EXPECT_TRUE(DeliverCaptures().empty());
    // One sample more makes 1601, and the event carries them all, not just the excess.
    Engine.audioIn->Pump(1);
    Audio_Tick();
    const std::vector<Captured> events = DeliverCaptures();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].map, "buffer_id=0 channel_index=0 data_len=3202");
    ASSERT_EQ(events[0].samples.size(), 1601u);
    // The input's ramp, as the capture's rate fold passes it on.
    EXPECT_TRUE(std::is_sorted(events[0].samples.begin(), events[0].samples.end()));
    // The input's last pumped value is 1600; the bound leaves one step for the rate fold.
    EXPECT_GE(events[0].samples.back(), 1599);
    // The buffer went with the event; the ring is empty again.
    EXPECT_EQ(GetBuffer(0), nullptr);
    Audio_Tick();
    EXPECT_TRUE(DeliverCaptures().empty());
    EXPECT_EQ(Audio_StopRecording(0), 0);
    // The first stop ended the recording, so a second has nothing to stop.
    EXPECT_EQ(Audio_StopRecording(0), -1);
}

}  // namespace
