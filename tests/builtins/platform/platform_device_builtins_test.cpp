// The platform family's device mice, GUI positions, application-surface
// switches and player launch, on the input step's state and the window's
// placement of the application surface.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/builtins/platform/platform_builtins.h"
#include "engine/graphics/device.h"
#include "engine/graphics/display.h"
#include "engine/graphics/display_state.h"
#include "engine/graphics/surfaces.h"
#include "engine/graphics/view_table.h"
#include "engine/graphics/viewport.h"
#include "engine/room/room_table.h"
#include "engine/room/window_mapping.h"
#include "engine/run/gesture_objects.h"
#include "engine/run/input_state.h"
#include "engine/run/keyboard_mouse.h"
#include "engine/run/runner_startup.h"
#include "engine/runtime/command_line.h"
#include "engine/runtime/console.h"
#include "engine/data/runner_load.h"
#include "engine/shell/os_functions.h"
#include "engine/runtime/ref_array.h"
#include "engine/script/builtin_functions.h"
#include "engine/support/save_area.h"
#include "tests/common/builtin_call.h"
#include "tests/common/file_areas.h"
#include "tests/common/graphics_fixture.h"

namespace {

class PlatformDeviceBuiltins : public NullDeviceTest {
protected:
    void SetUp() override {
        NullDeviceTest::SetUp();
        FreeBuiltinFunctions();
        RegisterOSFunctions();
        IO_Init();
    }
    void TearDown() override {
        FreeBuiltinFunctions();
        NullDeviceTest::TearDown();
    }
    // One input step with the view's left button held (or not) at (x, y).
    static void Step(bool held, int32_t x = 0, int32_t y = 0) {
        ViewInput_MouseButton(1, held, false, x, y);
        IO_Update();
    }
    static double Real(const char* name, std::vector<RValue> args) {
        return CallBuiltin(name, std::move(args)).val;
    }
    // held, pressed, released of (device, button) as "hpr" letters, "-" for no.
    static std::string Checks(int32_t device, int32_t button) {
        std::string s;
        s += Real("device_mouse_check_button", {N(device), N(button)}) == 1.0 ? 'h' : '-';
        s += Real("device_mouse_check_button_pressed", {N(device), N(button)}) == 1.0 ? 'p' : '-';
        s += Real("device_mouse_check_button_released", {N(device), N(button)}) == 1.0 ? 'r' : '-';
        return s;
    }
};

TEST_F(PlatformDeviceBuiltins, MouseChecksReadTheHeldPressedAndReleasedButtons) {
    struct Case {
        int32_t device, button;
        const char* pressing;  // the step the left button goes down
        const char* holding;   // the next step, still down
        const char* letting;   // the step it comes up
    } cases[] = {
        {0, 1, "hp-", "h--", "--r"},   // the left button
        {0, -1, "hp-", "h--", "--r"},  // any button
        {0, 0, "--r", "-pr", "hp-"},   // no button has the flag
        {0, 2, "---", "---", "---"},   // the right button
        {0, 4, "---", "---", "---"},   // no such button
        {1, 1, "---", "---", "---"},   // another pointer device
        {10, 1, "---", "---", "---"},  // no such device
    };
    std::vector<std::string> pressing, holding, letting;
    Step(true, 5, 5);
    for (const Case& c : cases) pressing.push_back(Checks(c.device, c.button));
    Step(true, 5, 5);
    for (const Case& c : cases) holding.push_back(Checks(c.device, c.button));
    Step(false, 5, 5);
    for (const Case& c : cases) letting.push_back(Checks(c.device, c.button));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const std::string what = std::to_string(c.device) + "," + std::to_string(c.button);
        EXPECT_EQ(pressing[i], c.pressing) << what;
        EXPECT_EQ(holding[i], c.holding) << what;
        EXPECT_EQ(letting[i], c.letting) << what;
    }
    // The Zeko_ names are the same functions.
    Step(true, 5, 5);
    EXPECT_EQ(Real("Zeko_MouseCheckButtonPressed", {N(0), N(1)}), 1.0);
    // The room position of a device's pointer, not its raw one.
    WindowMapping.mouseX[1] = 77;
    WindowMapping.mouseY[1] = 33;
    EXPECT_EQ(Real("device_mouse_x", {N(1)}), 77.0);
    EXPECT_EQ(Real("Zeko_MouseY", {N(1)}), 33.0);
    EXPECT_EQ(Real("device_mouse_raw_x", {N(1)}), 0.0);
    WindowMapping = CWindowMapping{};
}

TEST_F(PlatformDeviceBuiltins, GuiPositionsGoThroughTheGuiTransform) {
    GraphicsDevice.windowWidth = 640;
    GraphicsDevice.windowHeight = 480;
    CallBuiltin("display_set_gui_size", {N(320), N(240)});
    Step(false, 101, 51);
    EXPECT_EQ(Real("device_mouse_raw_x", {N(0)}), 101.0);
    EXPECT_EQ(Real("device_mouse_raw_y", {N(0)}), 51.0);
    // Half the window's size: half its pixels, rounded down.
    EXPECT_EQ(Real("device_mouse_x_to_gui", {N(0)}), 50.0);
    EXPECT_EQ(Real("device_mouse_y_to_gui", {N(0)}), 25.0);
    const RValue kept = CallBuiltin("device_mouse_x_to_gui", {N(10)}, RValue::Text("kept"));
    EXPECT_EQ(kept.Kind(), VALUE_STRING);
    // Gestures report their GUI positions through the same transform.
    float gx = 0.0f, gy = 0.0f;
    Gesture_WindowToGui(101.0f, 51.0f, &gx, &gy);
    EXPECT_FLOAT_EQ(gx, 50.5f);
    EXPECT_FLOAT_EQ(gy, 25.5f);

    // Kept in proportion: a 400 x 300 surface in a 1000 x 600 window sits
    // between bars 100 wide; the GUI spans the surface.
    GraphicsDevice.windowWidth = 1000;
    GraphicsDevice.windowHeight = 600;
    GraphicsDevice.keepAspect = true;
    ViewTable.appSurfaceInUse = true;
    DisplayState.appSurfaceWidth = 400;
    DisplayState.appSurfaceHeight = 300;
    CallBuiltin("display_set_gui_size", {N(400), N(300)});
    Step(false, 500, 300);
    EXPECT_EQ(Real("device_mouse_x_to_gui", {N(0)}), 200.0);
    EXPECT_EQ(Real("device_mouse_y_to_gui", {N(0)}), 150.0);
}

TEST_F(PlatformDeviceBuiltins, ApplicationPositionIsTheSurfacesPlaceBetweenTheBars) {
    const struct {
        bool keepAspect;
        double left, top, right, bottom;
    } cases[] = {{true, 0, 60, 1920, 1140}, {false, 0, 0, 1920, 1200}};
    for (const auto& c : cases) {
        GraphicsDevice.windowWidth = 1920;
        GraphicsDevice.windowHeight = 1200;
        GraphicsDevice.keepAspect = c.keepAspect;
        ViewTable.appSurfaceInUse = true;
        DisplayState.appSurfaceWidth = 1280;
        DisplayState.appSurfaceHeight = 720;
        RValue edges = CallBuiltin("application_get_position");
        std::vector<double> got;
        for (int32_t i = 0; i < 4; ++i) got.push_back(GetArrayElementRef(&edges, i)->val);
        EXPECT_EQ(got, (std::vector<double>{c.left, c.top, c.right, c.bottom})) << c.keepAspect;
    }
}

TEST_F(PlatformDeviceBuiltins, DisablingTheSurfaceKeepsItsOwnSize) {
    // The application surface as the room drawing makes it.
    const int32_t id = GR_Surface_Create(320, 200, -1);
    ASSERT_GE(id, 0);
    Surfaces.applicationSurface = id;
    Surfaces.applicationWidth = 320;
    Surfaces.applicationHeight = 200;
    // Drawing the surface to the window: on above one half.
    for (const auto& [flag, on] : {std::pair{1.0, true}, {0.5, false}, {0.6, true}, {0.0, false}}) {
        CallBuiltin("application_surface_draw_enable", {N(flag)});
        EXPECT_EQ(DisplayState.appSurfaceDrawEnable, on) << flag;
    }
    DisplayState.appSurfaceEnabled = true;
    CallBuiltin("application_surface_enable", {N(0)});
    EXPECT_EQ(Real("application_surface_is_enabled", {}), 0.0);
    EXPECT_EQ(DisplayState.appSurfaceDefaultWidth, 320);
    EXPECT_EQ(DisplayState.appSurfaceDefaultHeight, 200);
    // Disabled already: nothing is saved again.
    Surfaces.applicationWidth = 50;
    CallBuiltin("application_surface_enable", {N(1)});
    EXPECT_EQ(DisplayState.appSurfaceDefaultWidth, 320);
    GR_Surface_Free(id, true);
    Surfaces.applicationSurface = kApplicationSurfaceNone;
}

TEST_F(PlatformDeviceBuiltins, PlayerLaunchKeepsItsArgumentsFile) {
    ScopedFileAreas areas;
    LoadGame_SetFirstFileName("/games/first.ios");
    Console_SetSilent(false);
    testing::internal::CaptureStdout();
    CallBuiltin("zkg_player_run", {S("next.ios"), S("launch.txt"), N(0), N(0)});
    fflush(stdout);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Launching game from zkg_player_run..\n"),
              std::string::npos);
    Console_SetSilent(true);
    const LaunchRequest* launch = Runner_PendingLaunch();
    ASSERT_NE(launch, nullptr);
    // The way back is the first game file this process loaded.
    EXPECT_EQ(launch->returnFile, "/games/first.ios");
    EXPECT_EQ(launch->gameFile, areas.save.File("next.ios"));
    EXPECT_EQ(launch->argumentsFile, areas.save.File("launch.txt"));
    EXPECT_EQ(launch->saveDirectory, SaveArea_GetDirectory());
    // A game only in the bundle is launched from there; one in both places
    // from the save area.
    areas.bundle.Write("shipped.ios", "x");
    CallBuiltin("zkg_player_run", {S("shipped.ios"), S("launch.txt"), N(0), N(0)});
    ASSERT_NE(Runner_PendingLaunch(), nullptr);
    EXPECT_EQ(Runner_PendingLaunch()->gameFile, areas.bundle.File("shipped.ios"));
    areas.save.Write("shipped.ios", "y");
    CallBuiltin("zkg_player_run", {S("shipped.ios"), S("launch.txt"), N(0), N(0)});
    EXPECT_EQ(Runner_PendingLaunch()->gameFile, areas.save.File("shipped.ios"));
    LoadGame_SetFirstFileName("");
    // The launch arguments and the restart flag.
    CommandLine_Settings().launchArgs = "level=3";
    EXPECT_EQ(std::string(CallBuiltin("zkg_player_launch_args", {}).pString->Text()), "level=3");
    CommandLine_ResetAll();
    OSFunctions.runnerRestarted = true;
    EXPECT_EQ(Real("zkg_player_restarted", {}), 1.0);
    OSFunctions_Reset();
}

// A set GUI size is the GUI's extent whatever the window; maximising (even
// with no arguments) makes the drawable size the extent again.
TEST_F(PlatformDeviceBuiltins, TheGuiSizeIsSetOrFollowsTheWindow) {
    GraphicsDevice.windowWidth = 1000;
    GraphicsDevice.windowHeight = 600;
    const RValue set = CallBuiltin("display_set_gui_size", {N(640), N(360)}, RValue::Text("kept"));
    EXPECT_EQ(set.Kind(), VALUE_REAL);
    EXPECT_EQ(set.val, 0.0);
    EXPECT_EQ(Real("display_get_gui_width", {}), 640.0);
    EXPECT_EQ(Real("display_get_gui_height", {}), 360.0);
    CallBuiltin("display_set_gui_maximise", {});
    int32_t w = -1, h = -1;
    GR_Display_GetDrawableSize(&w, &h);
    EXPECT_EQ(Real("display_get_gui_width", {}), w);
    EXPECT_EQ(Real("display_get_gui_height", {}), h);
    EXPECT_EQ(Real("zkg_player_restarted", {}), 0.0);

    // Each setting takes the view bounds into the new GUI space at once:
    // here a GUI of 500 x 300 over the 1000 x 600 window, then maximised at
    // a scale of 4.
    const auto bounds = [] {
        const tagZKRECT& b = Viewport.bounds;
        return std::vector<int32_t>{b.left, b.top, b.right, b.bottom};
    };
    Viewport.bounds = {1, 2, 3, 4};
    CallBuiltin("display_set_gui_size", {N(500), N(300)});
    EXPECT_EQ(bounds(), (std::vector<int32_t>{0, 0, 500, 300}));
    CallBuiltin("display_set_gui_maximise", {N(4), N(4)});
    EXPECT_EQ(bounds(), (std::vector<int32_t>{0, 0, 250, 150}));
    // Up to four arguments: the scales, then the offsets.
    CallBuiltin("display_set_gui_maximize", {N(2), N(3), N(10), N(20)});
    const RoomDisplayState& d = Room_DisplayState();
    EXPECT_EQ(std::vector<double>({d.guiMaximiseScaleX, d.guiMaximiseScaleY, d.guiMaximiseOffsetX,
                                   d.guiMaximiseOffsetY}),
              std::vector<double>({2.0, 3.0, 10.0, 20.0}));
}

}  // namespace
