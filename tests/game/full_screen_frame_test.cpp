// Full screen toggled in a level: the toggle frees every surface at the next
// frame (the display reset), the application surface included, and the
// frame drawn after it must still show the level's ground, in full screen
// and back in a window.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tests/common/builtin_call.h"
#include "tests/common/offscreen_runner.h"
#include "tests/game/game_harness.h"

namespace {

// The placeholder floor textures' colours, fully lit at noon (the yard
// scenario's bands): cement, dirt, grass, sand, snow, indoor, varnished
// wood, wood, water.
struct Rgb {
    int r, g, b;
};
const Rgb kFloorColours[] = {{108, 218, 192}, {137, 92, 133}, {63, 48, 187},
                             {146, 86, 134},  {172, 122, 88}, {120, 110, 90},
                             {72, 42, 188},   {155, 80, 135}, {174, 214, 186}};

class FullScreenFrameTest : public GameHarness {
protected:
    FullScreenFrameTest() { offscreen = true; }

    void EnterAtNoon() {
        SetGlobal("game_mode", 1);
        SetGlobal("coop", 0);
        SetGlobal("weather", 0);
        SetGlobal("weatherSelected", 0);
        GotoRoom("rm_onslaught_facility");
        StartPlay();
    }

    // How many floor colours cover at least 1,000 pixels of the frame.
    int FloorColoursShown() const {
        int32_t w = 0, h = 0;
        const std::vector<uint8_t> rgba = Screen(&w, &h);
        int shown = 0;
        for (const Rgb& c : kFloorColours) {
            int pixels = 0;
            for (size_t at = 0; at + 4 <= rgba.size(); at += 4)
                if (std::abs(rgba[at] - c.r) <= 6 && std::abs(rgba[at + 1] - c.g) <= 6 &&
                    std::abs(rgba[at + 2] - c.b) <= 6)
                    ++pixels;
            if (pixels >= 1000) ++shown;
        }
        return shown;
    }
};

// The packed game's header allows switching: the window follows and the
// level fills a 1920 x 1080 screen. A header that does not allow it keeps the
// window as it is, but the display reset runs all the same.
TEST_F(FullScreenFrameTest, TheFrameAfterEachToggleDrawsTheLevel) {
    OffscreenRunner_SetScreen(1920, 1080);
    for (const bool switching : {false, true}) {
        SCOPED_TRACE(switching ? "the packed game's header" : "switching refused");
        if (switching)
            OffscreenRunner_AllowFullScreenSwitch();
        else
            OffscreenRunner_RefuseFullScreenSwitch();
        EnterAtNoon();
        Step(2);
        const int before = FloorColoursShown();
        ASSERT_GE(before, 5);
        for (const bool full : {true, false}) {
            SCOPED_TRACE(full ? "full screen" : "windowed");
            CallBuiltin("window_set_fullscreen", {N(full ? 1 : 0)});
            Step();
            EXPECT_EQ(CallBuiltin("window_get_fullscreen").val, full ? 1 : 0);
            // The window was told at this frame's start, and the frame has
            // the size it took: the screen's in full screen.
            EXPECT_EQ(OffscreenRunner_FullScreen(), switching && full);
            int32_t w = 0, h = 0;
            Screen(&w, &h);
            EXPECT_EQ(w, switching && full ? 1920 : 1280);
            EXPECT_EQ(h, switching && full ? 1080 : 720);
            EXPECT_EQ(FloorColoursShown(), before);
            // The reset freed it: the frame's draw made it again.
            EXPECT_EQ(CallBuiltin("surface_exists", {Global("application_surface")}).val, 1);
        }
    }
}

}  // namespace
