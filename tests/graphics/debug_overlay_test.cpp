// Frame timing markers, fps_real, the overlay's tab stops and colour helpers,
// and the frame-rate line drawn on Mesa's off-screen context.
#include <gtest/gtest.h>

#include "engine/graphics/debug_overlay.h"
#include "engine/graphics/device.h"
#include "engine/graphics/display_state_stub.h"
#include "tests/common/engine_clock.h"
#include "tests/common/graphics_fixture.h"

namespace {

class TimingTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock = &UseClock<VirtualClock>();
        DebugOverlay = CDebugOverlay();
    }
    void TearDown() override {
        DebugOverlay = CDebugOverlay();
        DisplayState = CDisplayState();
        UseSystemClock();
    }
    VirtualClock* clock = nullptr;
};

TEST_F(TimingTest, TheTotalMarkerGivesFpsReal) {
    DebugTiming_FrameStart();
    DebugTiming_Begin(0xFF00FF00u, "Update");
    clock->Advance(5000);
    DebugTiming_End();
    clock->Advance(15000);
    DebugOverlay_Draw();
    EXPECT_FLOAT_EQ(DebugOverlay.fpsReal, 50.0f);
    EXPECT_FLOAT_EQ(DisplayState.fpsReal, 50.0f);
    EXPECT_EQ(DebugOverlay.count, 2);
    EXPECT_EQ(DebugOverlay.markers[1].end - DebugOverlay.markers[1].start, 5000);
    EXPECT_FALSE(DebugOverlay.frameOpen);
}

TEST_F(TimingTest, ARefusedMarkerNeverClosesTheOneBelow) {
    DebugTiming_FrameStart();
    for (int i = 1; i < CDebugOverlay::kMaxMarkers; ++i) DebugTiming_Begin(0, "m");
    ASSERT_EQ(DebugOverlay.count, CDebugOverlay::kMaxMarkers);
    clock->Advance(100);
    DebugTiming_Begin(0, "refused");
    DebugTiming_End();
    EXPECT_EQ(DebugOverlay.count, CDebugOverlay::kMaxMarkers);
    EXPECT_EQ(DebugOverlay.markers[CDebugOverlay::kMaxMarkers - 1].end,
              DebugOverlay.markers[CDebugOverlay::kMaxMarkers - 1].start);
    DebugTiming_End();
    EXPECT_EQ(DebugOverlay.markers[CDebugOverlay::kMaxMarkers - 1].end, 100);
}

TEST(DebugOverlayTest, TabsMoveToTheNextMultipleOf64) {
    const float cases[][2] = {{10, 64}, {64, 64}, {65, 128}, {0, 0}};
    for (const auto& c : cases) EXPECT_EQ(DebugOverlay_TabStop(c[0]), c[1]) << c[0];
}

TEST(DebugOverlayTest, ColourHelpers) {
    EXPECT_EQ(Colour_AlphaToByte(1.5f), 255);
    EXPECT_EQ(Colour_AlphaToByte(-0.2f), 0);
    EXPECT_EQ(Colour_AlphaToByte(0.5f), 127);
    EXPECT_EQ(Colour_Merge(0x000000, 0xFFFFFF, 0.5f), 0x808080u);
    EXPECT_EQ(Colour_Pack(1, 2, 3, 4), 0x04010203u);
    EXPECT_EQ(Colour_WithAlpha(0x12345678u, 0x9A), 0x9A345678u);
    EXPECT_EQ(DebugOverlay_TextWidth("A\tB", 3), 22);
}

class OverlayPixelTest : public PixelTest {
protected:
    void TearDown() override {
        DebugOverlay = CDebugOverlay();
        PixelTest::TearDown();
    }
};

TEST_F(OverlayPixelTest, TheFrameRateLineIsDrawnWhenShown) {
    DebugOverlay.flags = kOverlayFps;
    End_Frame(false);
    const std::vector<uint8_t> s = Screen();
    int lit = 0;
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < kSize; ++x) lit += s[(y * kSize + x) * 4] > 200;
    EXPECT_GT(lit, 10);
}

TEST_F(OverlayPixelTest, NothingIsDrawnWhenHidden) {
    End_Frame(false);
    const std::vector<uint8_t> s = Screen();
    int lit = 0;
    for (int i = 0; i < kSize * kSize; ++i) lit += s[i * 4] > 200;
    EXPECT_EQ(lit, 0);
}

}  // namespace
