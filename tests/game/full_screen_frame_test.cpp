// Full screen toggled in a level: the toggle frees every surface at the next
// frame (the display reset), the application surface included, and the
// frame drawn after it must still show the level's ground, in full screen
// and back in a window.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tests/common/build_paths.h"
#include "tests/common/builtin_call.h"
#include "tests/common/offscreen_runner.h"
#include "tests/game/game_harness.h"
#include "tests/game/scenario_pixels.h"

namespace {

// The floor textures of the yard scenario's bands, whose hues the art's
// palette table gives: cement, dirt, grass, sand, snow, indoor, varnished
// wood, wood, water.
const char* const kFloorTextures[] = {"bg_cement", "bg_dirt",         "bg_grass",
                                      "bg_sand",   "bg_snow",         "spr_floor",
                                      "bg_wood_varnish", "bg_wood_floor", "bg_water"};

class FullScreenFrameTest : public GameHarness {
protected:
    FullScreenFrameTest() {
        offscreen = true;
        gameFile = vttest::BoardGameFile();  // the sample board
    }

    // Each time with the level's own floor models (ReleaseLevelModels).
    void EnterAtNoon() {
        ReleaseLevelModels();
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
        for (const char* texture : kFloorTextures) {
            const std::vector<uint8_t> key = scenario::KeyColour(texture);
            int pixels = 0;
            for (size_t at = 0; at + 4 <= rgba.size(); at += 4)
                pixels += rgba[at] + rgba[at + 1] + rgba[at + 2] > 60 &&
                          scenario::SameHue(&rgba[at], key.data(), 0.015);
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
