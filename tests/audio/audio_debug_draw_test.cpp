// The library's source display: its rows and queue boxes as laid out, and as
// drawn on Mesa's off-screen context.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/al.h"
#include "engine/audio/al_records.h"
#include "engine/audio/audio_debug_draw.h"
#include "engine/graphics/debug_overlay.h"
#include "engine/graphics/device.h"
#include "tests/audio/audio_fixture.h"
#include "tests/common/graphics_fixture.h"
#include "tests/common/pixel_colours.h"

namespace {

// Two sources: one playing through two queued buffers, half way into the
// first; one paused on a named buffer. A third, never played, is not listed.
struct Sources {
    explicit Sources(ALContextRecord* context) {
        alGenSources(3, ids);
        alGenBuffers(3, buffers);
        for (ALuint b : buffers) alBufferData(b, AL_FORMAT_MONO16, samples.data(), 400, 8000);
        alBufferName(buffers[2], "snd_named");
        alSourceQueueBuffers(ids[0], 2, buffers);
        alSourcePlay(ids[0]);
        alSourceQueueBuffers(ids[1], 1, &buffers[2]);
        alSourcePlay(ids[1]);
        alSourcePause(ids[1]);
        AL_FindSource(context, ids[0])->playPosition = 100;
        AL_FindSource(context, ids[0])->appliedGain = 0.5f;
    }
    ALuint ids[3] = {};
    ALuint buffers[3] = {};
    std::vector<int16_t> samples = std::vector<int16_t>(200, 1000);
};

class SourceDisplayTest : public ALContextTest {
protected:
    void SetUp() override {
        ALContextTest::SetUp();
        DebugOverlay_Init();
    }
};

TEST_F(SourceDisplayTest, EachListedSourceHasARowAndABoxPerQueuedBuffer) {
    const Sources s(m_context);
    const AudioDebugItems items = AL_DebugItems();
    const float line = static_cast<float>(DebugOverlay.lineHeight);
    std::vector<std::string> texts;
    std::vector<const AudioDebugItem*> boxes;
    for (const AudioDebugItem& item : items) {
        if (!item.text.empty() && item.colour != kBlue) texts.push_back(item.text);
        if (item.text.empty()) boxes.push_back(&item);
    }
    const std::string b0 = std::to_string(s.buffers[0]), b2 = std::to_string(s.buffers[2]);
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "Audio Debug!", "Active Sources",
                         // id, buffer, processed, queued, gain, name, position
                         std::to_string(s.ids[0]), b0, "0", "2", "32768", "test      ", "00000064",
                         std::to_string(s.ids[1]), b2, "0", "1", "65536", "snd_named ", "00000000"}));
    // Rows one line apart in the state's colour; the bar half way into the
    // current buffer's box.
    ASSERT_EQ(boxes.size(), 5u);
    EXPECT_EQ(boxes[0]->y, 100 + 2 * line);
    EXPECT_EQ(boxes[0]->colour, kWhite);
    EXPECT_EQ(boxes[1]->x, boxes[0]->x + 50);
    EXPECT_EQ(boxes[1]->w, 1);
    EXPECT_EQ(boxes[2]->x, boxes[0]->x + 105);
    EXPECT_EQ(boxes[3]->y, 100 + 3 * line);
    EXPECT_EQ(boxes[3]->colour, kYellow);
    EXPECT_EQ(boxes[4]->x, boxes[3]->x);
    EXPECT_EQ(boxes[4]->colour, kBlue);
}

TEST_F(SourceDisplayTest, NothingWithoutAContext) {
    alcMakeContextCurrent(nullptr);
    EXPECT_TRUE(AL_DebugItems().empty());
}

class SourceDisplayPixelTest : public PixelTest {
protected:
    SourceDisplayPixelTest() {
        screenWidth = 640;
        screenHeight = 160;
    }
    void SetUp() override {
        PixelTest::SetUp();
        context = alcCreateContext(&device);
        alcMakeContextCurrent(context);
    }
    void TearDown() override {
        DebugOverlay = CDebugOverlay();
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        PixelTest::TearDown();
    }
    ALCdevice device;
    ALCcontext* context = nullptr;
};

TEST_F(SourceDisplayPixelTest, TheAudioFlagDrawsTheRowsAtTheEndOfTheFrame) {
    const Sources s(context);
    const AudioDebugItems items = AL_DebugItems();
    const AudioDebugItem* paused = nullptr;
    for (const AudioDebugItem& item : items)
        if (item.text.empty() && item.colour == kYellow) paused = &item;
    ASSERT_NE(paused, nullptr);
    // Left of the box's id text, inside the box.
    const int32_t x = static_cast<int32_t>(paused->x) + 20;
    const int32_t y = static_cast<int32_t>(paused->y) + DebugOverlay.lineHeight / 2;
    ASSERT_LT(x, screenWidth);
    DebugOverlay.flags = kOverlayAudio;
    End_Frame(false);
    EXPECT_TRUE(Near(Screen(), screenWidth, x, y, kYellow));
}

}  // namespace
