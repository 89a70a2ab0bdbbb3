// Display and window built-ins against the headless video layer (the null
// back end's window record, reached through the shell's window glue), the
// frame-timing switches, and screen capture drawn off-screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "engine/builtins/graphic/graphic_builtins.h"
#include "engine/data/vector_draw.h"
#include "engine/graphics/device.h"
#include "engine/graphics/display.h"
#include "engine/graphics/display_state.h"
#include "engine/graphics/image_png.h"
#include "engine/graphics/matrices.h"
#include "engine/graphics/primitives.h"
#include "engine/graphics/surfaces.h"
#include "engine/graphics/view_table.h"
#include "engine/graphics/window_hooks.h"
#include "engine/graphics/window_state.h"
#include "engine/run/frame_loop.h"
#include "engine/runtime/command_line.h"
#include "engine/runtime/platform_services.h"
#include "engine/runtime/ref_array.h"
#include "engine/runtime/timing.h"
#include "engine/shell/window_delegate.h"
#include "engine/shell/window_glue.h"
#include "tests/common/builtin_call.h"
#include "tests/common/file_areas.h"
#include "tests/common/graphics_fixture.h"
#include "tests/common/pixel_colours.h"

namespace {

// Drives the display, window, timing and screen-capture built-ins by name and checks where their
// effects end up. In WindowBuiltins, window calls go from the built-in through WindowHooks to the
// shell's glue and on to the null video layer, whose window record is compared with the values
// passed in. In CaptureBuiltins pixels are drawn off-screen, then read back with the pixel getters
// or saved as PNG and decoded again. Both depend on process-wide state, so the fixtures and the
// tests themselves put back what they change; Reals and Call unpack results for the tests.
std::vector<double> Reals(const RValue& array) {
    std::vector<double> out;
    if (!array.IsArray() || array.pArray->m_RowCount == 0) return out;
    for (int32_t i = 0; i < array.pArray->m_Rows[0].m_Length; ++i)
        out.push_back(array.pArray->m_Rows[0].m_Elements[i].val);
    return out;
}

double Call(const char* name, std::vector<RValue> args = {}) {
    return CallBuiltin(name, std::move(args)).val;
}

class WindowBuiltins : public RecordErrorsTest {
protected:
    void SetUp() override {
        RecordErrorsTest::SetUp();
        auto owned = std::make_unique<TNullVideo>();
        // The raw pointer is taken before ownership moves to the engine, which leaves owned empty.
        video = owned.get();
        Engine.video = std::move(owned);
        WindowDelegate_Reset();
        CommandLine_Settings().headless = false;
        GR_GL_Set_Display_Size(640, 480);
        // The shell's window glue only (its other hooks stay out of the
        // process's later tests).
        WindowHooks.hideMouseCursor = HideMouseCursorM;
        WindowHooks.showMouseCursor = ShowMouseCursorM;
        WindowHooks.getScreenList = GetScreenListM;
        WindowHooks.setWindowSize = SetWindowSizeM;
        WindowHooks.setWindowPosition = SetWindowPositionM;
        WindowHooks.getWindowX = GetWindowXM;
        WindowHooks.getWindowY = GetWindowYM;
        WindowHooks.setMousePosition = SetMousePositionM;
        WindowHooks.setWindowCaption = SetWindowCaptionM;
        WindowHooks.setWindowLimits = SetWindowLimitsM;
        WindowHooks.setWindowCursor = SetWindowCursorM;
        FreeBuiltinFunctions();
        InitGraphicFunctions();
    }
    // WindowHooks and the state records are process-wide; later tests would otherwise still reach
    // the glue or see changed timing. The values are the ones the tests expect at the start:
    // timingMethod 0, for one, is what display_get_timing_method reports as 1.
    void TearDown() override {
        FreeBuiltinFunctions();
        WindowHooks = CWindowHooks();
        GR_Window_ResetState();
        FrameLoop.timingMethod = 0;
        FrameLoop.verticalSync = 1;
        FrameLoop.drawEventSwitch = true;
        Timing_SetSleepMargin(10);
        VectorDraw.antialias = false;
        VectorDraw.antialiasLevel = 1.0f;
        WindowDelegate_Reset();
        Engine_ReleasePlatform();
        RecordErrorsTest::TearDown();
    }
    TNullVideo* video = nullptr;
};

TEST_F(WindowBuiltins, CaptionPositionSizeAndLimitsReachTheWindow) {
    // The quotes are part of the string passed in; the window's title comes out without them,
    // while the text read back has them.
    CallBuiltin("window_set_caption", {S("\"Valmorth\"")});
    EXPECT_EQ(video->Window().title, "Valmorth");
    EXPECT_EQ(ResultText(CallBuiltin("window_get_caption")), "\"Valmorth\"");
    CallBuiltin("window_set_position", {N(30), N(40)});
    EXPECT_EQ(Call("window_get_x"), 30);
    EXPECT_EQ(Call("window_get_y"), 40);
    const int32_t stored = WindowDelegate.storedWidth;
    // With a width of 0 the size is not taken, so the stored width keeps its earlier value.
    CallBuiltin("window_set_size", {N(0), N(600)});
    EXPECT_EQ(WindowDelegate.storedWidth, stored);
    CallBuiltin("window_set_size", {N(320), N(200)});
    EXPECT_EQ(WindowDelegate.storedWidth, 320);
    CallBuiltin("window_set_min_width", {N(100)});
    CallBuiltin("window_set_max_height", {N(900)});
    EXPECT_EQ(video->Window().minWidth, 100);
    EXPECT_EQ(video->Window().maxHeight, 900);
    EXPECT_EQ(WindowState.minWidth, 100);
}

TEST_F(WindowBuiltins, CursorFullScreenColourAndMouse) {
    CallBuiltin("window_set_cursor", {N(-5)});
    EXPECT_FALSE(video->Window().cursorVisible);
    CallBuiltin("window_set_cursor", {N(-2)});
    EXPECT_TRUE(video->Window().cursorVisible);
    EXPECT_EQ(Call("window_get_cursor"), -2);
    // Asked for now, applied by the reset of the next frame.
    CallBuiltin("window_set_fullscreen", {N(1)});
    // The getter already reports the request, so it can differ from the window's real state until
    // the reset.
    EXPECT_EQ(Call("window_get_fullscreen"), 1);
    EXPECT_FALSE(video->Window().fullScreen);
    EXPECT_EQ(WindowState.resetCountdown, 1);
    CallBuiltin("window_set_colour", {N(0x123456)});
    EXPECT_EQ(Call("window_get_color"), 0x123456);
    CallBuiltin("window_mouse_set", {N(5), N(6)});
    EXPECT_EQ(video->Window().warpX, 5);
    EXPECT_EQ(video->Window().warpY, 6);
    EXPECT_EQ(Call("window_get_visible"), 1);
    EXPECT_EQ(Call("window_get_stayontop"), 0);
}

TEST_F(WindowBuiltins, VisibleRectsGiveZerosForARectangleOffEveryDisplay) {
    const std::vector<double> off =
        Reals(CallBuiltin("window_get_visible_rects", {N(-500), N(-500), N(-400), N(-400)}));
    // Eight numbers per display: four for the visible part of the asked rectangle, four that stay
    // the same whatever is asked.
    ASSERT_EQ(off.size() % 8, 0u);
    ASSERT_FALSE(off.empty());
    EXPECT_EQ(std::vector<double>(off.begin(), off.begin() + 4), std::vector<double>(4, 0));
    const std::vector<double> on =
        Reals(CallBuiltin("window_get_visible_rects", {N(-10), N(20), N(100), N(200)}));
    ASSERT_EQ(on.size(), off.size());
    // The left edge -10 is cut to the display's 0; the other three edges stay as given.
    EXPECT_EQ(std::vector<double>(on.begin(), on.begin() + 4),
              (std::vector<double>{0, 20, 100, 200}));
    EXPECT_EQ(std::vector<double>(on.begin() + 4, on.begin() + 8),
              std::vector<double>(off.begin() + 4, off.begin() + 8));
}

TEST_F(WindowBuiltins, TimingSwitchesAndFixedDisplayAnswers) {
    EXPECT_EQ(Call("display_get_timing_method"), 1);
    CallBuiltin("display_set_timing_method", {N(2)});
    EXPECT_EQ(Call("display_get_timing_method"), 1);
    CallBuiltin("display_set_timing_method", {N(0)});
    EXPECT_EQ(Call("display_get_timing_method"), 0);
    // The built-in's numbers are the reverse of the field's: 0 is stored as 1, and the field's
    // default 0 reads as 1.
    EXPECT_EQ(FrameLoop.timingMethod, 1);
    CallBuiltin("display_set_sleep_margin", {N(-1)});
    // The margin is read back as an unsigned 32-bit number, so -1 becomes 2^32 - 1.
    EXPECT_EQ(Call("display_get_sleep_margin"), 4294967295.0);
    CallBuiltin("draw_set_swf_aa_level", {N(3)});
    // The level is held between 0 and 1: 3 becomes 1 and -3 becomes 0.
    EXPECT_EQ(Call("draw_get_swf_aa_level"), 1);
    CallBuiltin("draw_set_swf_aa_level", {N(-3)});
    EXPECT_EQ(Call("draw_get_swf_aa_level"), 0);
    CallBuiltin("display_reset", {N(4), N(0)});
    EXPECT_EQ(FrameLoop.verticalSync, 0);
    // Like the full-screen switch, display_reset asks for a reset on the next frame instead of
    // doing it in the call.
    EXPECT_EQ(WindowState.resetCountdown, 1);
    CallBuiltin("draw_enable_drawevent", {N(0)});
    EXPECT_FALSE(FrameLoop.drawEventSwitch);
    EXPECT_EQ(Call("display_get_colordepth"), 32);
    EXPECT_EQ(Call("display_get_frequency"), 60);
    EXPECT_EQ(Call("display_test_all", {N(1), N(2), N(3), N(4)}), 1);
    EXPECT_EQ(Call("display_set_ui_visibility", {N(1)}), 0);
    EXPECT_EQ(Call("display_mouse_get_x"), 0);
}

// Screen capture on Mesa's off-screen context.
class CaptureBuiltins : public PixelTest {
protected:
    void SetUp() override {
        PixelTest::SetUp();
        FreeBuiltinFunctions();
        InitGraphicFunctions();
    }
    void TearDown() override {
        FreeBuiltinFunctions();
        PixelTest::TearDown();
    }
    // The saved PNG's pixels, empty when there is no file.
    static std::vector<uint8_t> Saved(const std::string& path, int32_t* w, int32_t* h) {
        std::ifstream in(path, std::ios::binary);
        if (!in.good()) return {};
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        const uint8_t* pixels = PNG_Decode(bytes.data(), bytes.size(), w, h, false);
        std::vector<uint8_t> out;
        // The decoder's buffer is copied, four bytes to a pixel, before PNG_Free_Decoded gives it
        // up; a file that does not decode leaves the list empty too.
        if (pixels) out.assign(pixels, pixels + static_cast<size_t>(*w) * *h * 4);
        PNG_Free_Decoded();
        return out;
    }
};

TEST_F(CaptureBuiltins, APartSavedFromLeftOfTheWindowIsClippedAndOpaque) {
    ScopedFileAreas areas;
    // Transparent black everywhere, a red column at x = 2.
    GR_D3D_Clear(0x00000000u, 0, 7, 1.0f);
    // Colours carry red in the low byte, so 0x0000FF is red.
    CallBuiltin("draw_set_colour", {N(0x0000FF)});
    CallBuiltin("draw_rectangle", {N(2), N(0), N(2), N(63), N(0)});
    CallBuiltin("screen_save_part", {S("shot.png"), N(-10), N(0), N(50), N(8)});
    int32_t w = 0, h = 0;
    const std::vector<uint8_t> shot = Saved(areas.save.File("shot.png"), &w, &h);
    ASSERT_FALSE(shot.empty());
    // The part runs from -10 to 39; ten columns lie off the window, so 50 - 10 = 40 are left.
    EXPECT_EQ(w, 40);
    EXPECT_EQ(h, 8);
    // Byte 3 of each pixel is its alpha. The screen was cleared to alpha 0, so 255 has to come
    // from the saving.
    for (size_t i = 3; i < shot.size(); i += 4) ASSERT_EQ(shot[i], 255) << i / 4;
    // The red column is still at x = 2, so the image starts at screen column 0 and is not padded
    // or moved by the ten cut columns.
    EXPECT_EQ(shot[2 * 4], 255);
    EXPECT_EQ(shot[3 * 4], 0);
    // Above the top likewise: the rows above are cut off, and the first row
    // saved is the screen's top row (red, besides the column).
    CallBuiltin("draw_rectangle", {N(0), N(0), N(63), N(0), N(0)});
    // The comma runs the save first and then loads the file it wrote.
    const std::vector<uint8_t> top =
        (CallBuiltin("screen_save_part", {S("top.png"), N(0), N(-3), N(8), N(8)}),
         Saved(areas.save.File("top.png"), &w, &h));
    ASSERT_FALSE(top.empty());
    EXPECT_EQ(w, 8);
    // Three of the eight rows are above the screen, so five remain, with the red top row first; an
    // image stored upside down would have it last.
    EXPECT_EQ(h, 5);
    EXPECT_EQ(top[0], 255);
    EXPECT_EQ(top[8 * 4], 0);
    // x = 70 is past the 64 columns, so nothing is left to save and no file may appear.
    CallBuiltin("screen_save_part", {S("none.png"), N(70), N(0), N(8), N(8)});
    EXPECT_FALSE(std::filesystem::exists(areas.save.File("none.png")));
    CallBuiltin("screen_save", {S("whole.png")});
    EXPECT_FALSE(Saved(areas.save.File("whole.png"), &w, &h).empty());
    EXPECT_EQ(w, kSize);
    // The drawing colour outlives the calls above, so it goes back to white for later tests.
    CallBuiltin("draw_set_colour", {N(0xFFFFFF)});
}

TEST_F(CaptureBuiltins, APixelReadGivesTheColourAndTheWord) {
    GR_D3D_Clear(0x80000000u, 0, 7, 1.0f);
    CallBuiltin("draw_set_colour", {N(0x0000FF)});
    CallBuiltin("draw_set_alpha", {N(1)});
    CallBuiltin("draw_rectangle", {N(10), N(10), N(20), N(20), N(0)});
    EXPECT_EQ(Call("draw_getpixel", {N(12), N(12)}), 255);
    const auto word = static_cast<uint32_t>(Call("draw_getpixel_ext", {N(12), N(12)}));
    EXPECT_EQ(word & 0xFFFFFFu, 0xFFu);
    EXPECT_EQ(Call("draw_getpixel", {N(30), N(30)}), 0);
    // The whole word, its alpha byte included, as an unsigned number.
    EXPECT_EQ(Call("draw_getpixel_ext", {N(30), N(30)}), 2147483648.0);
    CallBuiltin("draw_set_colour", {N(0xFFFFFF)});
}

// With a surface of another height bound, the read counts that surface's
// rows: a red row 2 of a 64 x 16 surface is found at y 2 and nowhere else.
TEST_F(CaptureBuiltins, APixelReadOnABoundSurfaceReadsItsOwnRows) {
    const int32_t surface = GR_Surface_Create(kSize, 16, -1);
    ASSERT_GE(surface, 0);
    ASSERT_TRUE(GR_Surface_Set_Target(0, surface));
    GR_D3D_Clear(0xFF000000u, 0, 7, 1.0f);
    CallBuiltin("draw_set_colour", {N(0x0000FF)});
    CallBuiltin("draw_rectangle", {N(0), N(2), N(kSize - 1), N(2), N(0)});
    // Row 13 is where the red line would turn up if the 16 rows were counted from the bottom (15 -
    // 2).
    for (const int y : {1, 2, 3, 13}) {
        SCOPED_TRACE(y);
        EXPECT_EQ(Call("draw_getpixel", {N(5), N(y)}), y == 2 ? 255 : 0);
    }
    // The surface is unbound before it is freed, so the target does not name a freed surface.
    GR_Surface_Reset_Target();
    GR_Surface_Free(surface, true);
    CallBuiltin("draw_set_colour", {N(0xFFFFFF)});
}

// With the ratio kept and the application surface drawn, screen_save keeps
// only the part of the window that shows the surface: a 64 x 32 surface in
// the 64 x 64 window is the band from row 16 to row 47.
TEST_F(CaptureBuiltins, AScreenSaveKeepsTheLetterboxedSurfaceOnly) {
    ScopedFileAreas areas;
    GR_D3D_Clear(0xFF000000u, 0, 7, 1.0f);
    CallBuiltin("draw_set_colour", {N(0x0000FF)});
    CallBuiltin("draw_rectangle", {N(0), N(16), N(kSize - 1), N(16), N(0)});
    const CDisplayState display = DisplayState;
    DisplayState.appSurfaceWidth = kSize;
    DisplayState.appSurfaceHeight = kSize / 2;
    GraphicsDevice.keepAspect = true;
    ViewTable.appSurfaceInUse = true;
    CallBuiltin("screen_save", {S("band.png")});
    // Put back before the checks: a failing ASSERT leaves the test at once and would skip anything
    // after it.
    GraphicsDevice.keepAspect = false;
    ViewTable.appSurfaceInUse = false;
    DisplayState = display;
    int32_t w = 0, h = 0;
    const std::vector<uint8_t> band = Saved(areas.save.File("band.png"), &w, &h);
    ASSERT_FALSE(band.empty());
    EXPECT_EQ(w, kSize);
    // The surface fills the width at scale 1, so 32 of the 64 rows are kept, starting at (64 -
    // 32)/2 = 16.
    EXPECT_EQ(h, kSize / 2);
    EXPECT_EQ(band[0], 255);                         // row 16, red
    EXPECT_EQ(band[static_cast<size_t>(w) * 4], 0);  // row 17
    CallBuiltin("draw_set_colour", {N(0xFFFFFF)});
}

}  // namespace
