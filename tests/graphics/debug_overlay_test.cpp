// Frame timing markers, fps_real, the overlay's tab stops and colour helpers,
// its taps, and the frame-rate line and header drawn on Mesa's off-screen
// context.
#include <gtest/gtest.h>

#include "engine/graphics/debug_overlay.h"
#include "engine/graphics/device.h"
#include "engine/graphics/display_state.h"
#include "engine/graphics/matrices.h"
#include "tests/common/engine_clock.h"
#include "tests/common/graphics_fixture.h"

namespace {

// Tests the debug overlay from its timing data to its pixels. The timing tests run on a virtual
// clock, so durations are exact; the tap tests feed positions through a hook and look at the flags
// that result; the pixel tests end a frame, which draws the overlay, and read the screen back.
// They all work on the one global DebugOverlay, so the fixtures reset it, along with the hooks,
// clock or device values they changed.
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
    // The shown frame rate counts the previous frame's present too; fps_real
    // does not.
    GraphicsDevice.presentMicros = 5000;
    DebugOverlay_Draw();
    // TearDown does not reset GraphicsDevice, so the present time is cleared here.
    GraphicsDevice.presentMicros = 0;
    // The frame took 5000 + 15000 = 20000 microseconds. Adding the present of 5000 gives 1000000 /
    // 25000 = 40; without it, 1000000 / 20000 = 50.
    EXPECT_FLOAT_EQ(DebugOverlay.frameRate, 40.0f);
    EXPECT_FLOAT_EQ(DebugOverlay.fpsReal, 50.0f);
    EXPECT_FLOAT_EQ(DisplayState.fpsReal, 50.0f);
    // The frame itself takes marker 0, so "Update" is marker 1. Drawing the overlay closes the
    // frame's marker and the frame.
    EXPECT_EQ(DebugOverlay.count, 2);
    EXPECT_EQ(DebugOverlay.markers[0].colour, 0xFF000080u);
    EXPECT_EQ(DebugOverlay.markers[1].end - DebugOverlay.markers[1].start, 5000);
    EXPECT_FALSE(DebugOverlay.frameOpen);
}

TEST_F(TimingTest, ARefusedMarkerNeverClosesTheOneBelow) {
    DebugTiming_FrameStart();
    // Counting starts at 1 because FrameStart already holds marker 0. The loop fills the table
    // without closing a marker.
    for (int i = 1; i < CDebugOverlay::kMaxMarkers; ++i) DebugTiming_Begin(0, "m");
    ASSERT_EQ(DebugOverlay.count, CDebugOverlay::kMaxMarkers);
    clock->Advance(100);
    DebugTiming_Begin(0, "refused");
    DebugTiming_End();
    EXPECT_EQ(DebugOverlay.count, CDebugOverlay::kMaxMarkers);
    // The first End belongs to the refused Begin, so the last stored marker is still open, its end
    // equal to its start although 100 has passed. The second End closes it. Without this pairing,
    // later Ends would close the wrong markers.
    EXPECT_EQ(DebugOverlay.markers[CDebugOverlay::kMaxMarkers - 1].end,
              DebugOverlay.markers[CDebugOverlay::kMaxMarkers - 1].start);
    DebugTiming_End();
    EXPECT_EQ(DebugOverlay.markers[CDebugOverlay::kMaxMarkers - 1].end, 100);
}

TEST(DebugOverlayTest, TabsMoveToTheNextMultipleOf64) {
    // A position already on a multiple stays there: 64 gives 64 and 0 gives 0, while 65 goes on to
    // 128.
    const float cases[][2] = {{10, 64}, {64, 64}, {65, 128}, {0, 0}};
    for (const auto& c : cases) EXPECT_EQ(DebugOverlay_TabStop(c[0]), c[1]) << c[0];
}

TEST(DebugOverlayTest, ColourHelpers) {
    EXPECT_EQ(Colour_AlphaToByte(1.5f), 255);
    EXPECT_EQ(Colour_AlphaToByte(-0.2f), 0);
    // The helpers round differently: 0.5 x 255 = 127.5 is cut to 127 here, while the merge below
    // gives 0x80, or 128, and turns 0.25 x 255 = 63.75 into 0x40, or 64. The merge also drops the
    // alpha of its inputs.
    EXPECT_EQ(Colour_AlphaToByte(0.5f), 127);
    EXPECT_EQ(Colour_Merge(0x000000, 0xFFFFFF, 0.5f), 0x808080u);
    EXPECT_EQ(Colour_Merge(0xFF000000u, 0xFF0000FFu, 0.25f), 0x000040u);
    EXPECT_EQ(Colour_Pack(1, 2, 3, 4), 0x04010203u);
    EXPECT_EQ(Colour_WithAlpha(0x12345678u, 0x9A), 0x9A345678u);
    // The tab adds no width: the result is the same 22 that the two letters advance below, before
    // the shadow's 2.
    EXPECT_EQ(DebugOverlay_TextWidth("A\tB", 3), 22);
    // The shadowed text's advance has room for its shadow.
    EXPECT_EQ(DebugOverlay_DrawText(0, 0, 0, 0, "AB"), 22.0f + 2.0f);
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
    // Scans the top 9 rows and reads the first byte of each 4-byte pixel. Asking for more than 10
    // bright pixels proves that text is there without tying the test to the exact glyphs.
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < kSize; ++x) lit += s[(y * kSize + x) * 4] > 200;
    EXPECT_GT(lit, 10);
}

TEST_F(OverlayPixelTest, NothingIsDrawnWhenHidden) {
    End_Frame(false);
    const std::vector<uint8_t> s = Screen();
    int lit = 0;
    // The same threshold over the whole screen: with no flag set nothing may pass it, which shows
    // that the pixels counted above come from the overlay.
    for (int i = 0; i < kSize * kSize; ++i) lit += s[i * 4] > 200;
    EXPECT_EQ(lit, 0);
}

// Taps reach the overlay through its hook; a test sets the next one.
struct FakeTap {
    bool released = false;
    float x = 0, y = 0;
};
// Global, because the hook's lambda captures nothing and has to find the next tap here.
FakeTap g_tap;

class OverlayTapTest : public ::testing::Test {
protected:
    void SetUp() override {
        DebugOverlay = CDebugOverlay();
        // This size makes each cell of the 10 x 10 grid 64 x 48 pixels, the numbers Cell uses.
        GraphicsDevice.windowWidth = 640;
        GraphicsDevice.windowHeight = 480;
        DebugOverlayHooks.tap = [](float* x, float* y) {
            *x = g_tap.x;
            *y = g_tap.y;
            return g_tap.released;
        };
    }
    void TearDown() override {
        DebugOverlay = CDebugOverlay();
        DebugOverlayHooks = CDebugOverlayHooks();
        GraphicsDevice = CGraphicsDevice();
        g_tap = FakeTap();
    }
    // The centre of a cell of the 10 x 10 grid over the 640 x 480 window.
    static FakeTap Cell(uint32_t step) {
        // The low byte of a step is the column and the next byte the row: 0x0302 is column 2, row
        // 3, with its centre at (160, 168).
        return {true, (static_cast<float>(step & 0xFF) + 0.5f) * 64.0f,
                (static_cast<float>(step >> 8 & 0xFF) + 0.5f) * 48.0f};
    }
    // n must not exceed the length of the table behind steps, as nothing here checks it.
    static std::vector<FakeTap> Cells(const uint32_t* steps, int32_t n) {
        std::vector<FakeTap> taps;
        for (int32_t i = 0; i < n; ++i) taps.push_back(Cell(steps[i]));
        return taps;
    }
    static void Tap(const FakeTap& t) {
        g_tap = t;
        DebugOverlay_HandleInput();
    }
};

TEST_F(OverlayTapTest, TapSequencesAdvanceResetAndComplete) {
    const std::vector<FakeTap> header = Cells(kHeaderTaps, 7);
    // Takes the list by value, so the shared header sequence stays unchanged from case to case.
    auto with = [](std::vector<FakeTap> taps, size_t at, FakeTap extra) {
        taps.insert(taps.begin() + static_cast<std::ptrdiff_t>(at), extra);
        return taps;
    };
    // One cell off is inside the tolerance of 1.
    std::vector<FakeTap> nudged = header;
    nudged[1].x -= 64;
    nudged[4].y -= 48;
    // (320, 240) is column 5, row 5, a wrong cell that throws away the progress made so far. At x
    // = 700 a tap is beyond the 640 wide window and leaves the progress as it was. Completing a
    // sequence sets the progress back to 0.
    struct Case {
        const char* name;
        std::vector<FakeTap> taps;
        bool completed;
        int32_t progress;
    } cases[] = {
        {"all seven", header, true, 0},
        {"within the tolerance", nudged, true, 0},
        {"six of seven", std::vector<FakeTap>(header.begin(), header.end() - 1), false, 6},
        {"a wrong cell starts over", with(header, 3, {true, 320, 240}), false, 0},
        {"and all seven after it complete", with(with(header, 0, {true, 320, 240}), 0, header[0]),
         true, 0},
        {"outside the grid is ignored", with(header, 3, {true, 700, 240}), true, 0},
    };
    for (const Case& c : cases) {
        DebugOverlay.tapProgress = 0;
        // Overwritten by each tap, so it ends up holding the answer to the last one.
        bool completed = false;
        for (const FakeTap& t : c.taps)
            completed = DebugOverlay_MatchTapSequence(kHeaderTaps, 7, t.x, t.y);
        EXPECT_EQ(completed, c.completed) << c.name;
        EXPECT_EQ(DebugOverlay.tapProgress, c.progress) << c.name;
    }
}

TEST_F(OverlayTapTest, TapsShowHideAndToggle) {
    const std::vector<FakeTap> header = Cells(kHeaderTaps, 7), menu = Cells(kMenuTaps, 8);
    // The toggles are 20 rows apart, like the menu lines, and the AUDIO one reaches down to y =
    // 45. CLOSE begins 80 pixels from the right edge: 640 - 80 = 560, with x = 560 itself outside.
    const FakeTap close = {true, 600, 88}, fps = {true, 40, 18}, audio = {true, 40, 38};
    const uint8_t shown = kOverlayHeader, both = kOverlayHeader | kOverlayMenu;
    // In the row with three AUDIO taps the flag starts on and goes off, on, off, so it ends up
    // cleared.
    struct Case {
        const char* name;
        uint8_t before;
        std::vector<FakeTap> taps;
        uint8_t after;
    } cases[] = {
        {"the header sequence shows the header", 0, header, shown},
        {"the menu sequence needs the header", 0, menu, 0},
        {"the menu sequence shows the menu", shown, menu, both},
        {"CLOSE hides both", both | kOverlayFps, {close}, kOverlayFps},
        {"CLOSE's left edge is outside", both, {{true, 560, 88}}, both},
        {"CLOSE's top row is inside", both, {{true, 600, 81}}, 0},
        {"below CLOSE is outside", both, {{true, 600, 96}}, both},
        {"the AUDIO toggle's last row", both, {{true, 40, 45}}, both | kOverlayAudio},
        {"below the AUDIO toggle", both, {{true, 40, 46}}, both},
        {"the FPS toggle", both, {fps}, both | kOverlayFps},
        {"the AUDIO toggle twice", both | kOverlayAudio, {audio, audio, audio}, both},
        {"toggles need the menu", shown, {fps, audio}, shown},
        {"beside the toggles", both, {{true, 80, 18}}, both},
        {"no release, no tap", 0, {{false, 32, 24}}, 0},
    };
    for (const Case& c : cases) {
        DebugOverlay.flags = c.before;
        DebugOverlay.tapProgress = 0;
        for (const FakeTap& t : c.taps) Tap(t);
        EXPECT_EQ(DebugOverlay.flags, c.after) << c.name;
    }
}

class OverlayHeaderTest : public OverlayPixelTest {
protected:
    // gtest runs the constructor before SetUp, so the size is in place when the base fixture's
    // SetUp runs.
    OverlayHeaderTest() {
        screenWidth = 320;
        screenHeight = 120;
    }
    void TearDown() override {
        DebugOverlayHooks = CDebugOverlayHooks();
        OverlayPixelTest::TearDown();
    }
    // The screen after drawing the header as the overlay does at the end of a
    // frame, and after drawing the texts it should hold with the primitives.
    std::vector<uint8_t> Overlay(uint8_t flags) {
        GR_D3D_Clear(0xFF808080u, 0, 7, 1);
        DebugOverlay.flags = flags;
        End_Frame(false);
        return Screen();
    }
    std::vector<uint8_t> Expected(const std::vector<const char*>& plain, const char* game) {
        // Overlay has ended its frame, so a new one is started for the reference picture.
        Start_Frame();
        GR_D3D_Clear(0xFF808080u, 0, 7, 1);
        DebugOverlay_Begin2D();
        // Alpha 0xC0 leaves 63/255 of the background: 128 x 63 / 255 is about 32, or 0x20. Alpha
        // is blended the same way: 192 x 192 / 255 + 63 is about 208, or 0xD0.
        DebugOverlay_DrawRect(0xC0000000u, 0, 0, 320, 100);
        DebugOverlay_DrawTextCentred(kWhite, 40, 320, "Zeko Games Runner v1.0(9999)[r45024] ");
        if (game) DebugOverlay_DrawTextCentred(kWhite, 54, 320, "%s", game);
        DebugOverlay_DrawTextPlain(kWhite, 240, 80, "CLOSE");
        for (size_t i = 0; i < plain.size(); ++i)
            DebugOverlay_DrawTextPlain(kWhite, 10, 10 + 20.0f * static_cast<float>(i), "%s",
                                       plain[i]);
        DebugOverlay_End2D();
        return Screen();
    }
    static constexpr uint32_t kWhite = 0xFFFFFFFFu;
};

TEST_F(OverlayHeaderTest, TheHeaderShowsTheGameAndTheMenu) {
    DebugOverlayHooks.gameInfo = [](const char** name, int32_t* major, int32_t* minor) {
        *name = "fixture";
        *major = 2;
        *minor = 5;
        return true;
    };
    // The FPS flag is left out on purpose, so the two menu lines show one OFF and one ON.
    const std::vector<uint8_t> drawn = Overlay(kOverlayHeader | kOverlayMenu | kOverlayAudio);
    // The bar darkens the top 100 rows to a quarter of the grey; below it
    // nothing changes.
    EXPECT_TRUE(Near(drawn, 320, 300, 5, 0xD0202020u));
    EXPECT_TRUE(Near(drawn, 320, 300, 110, 0xFF808080u));
    EXPECT_EQ(drawn, Expected({"FPS : OFF", "AUDIO : ON"}, "Game : fixture v2.5"));
}

TEST_F(OverlayHeaderTest, WithoutAGameOrMenuOnlyTheRunnerLine) {
    const std::vector<uint8_t> drawn = Overlay(kOverlayHeader);
    // CLOSE is part of this picture too: Expected draws it without a condition, as it belongs to
    // the header and not to the menu.
    EXPECT_EQ(drawn, Expected({}, nullptr));
}

}  // namespace
