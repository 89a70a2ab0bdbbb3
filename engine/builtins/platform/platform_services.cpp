// The platform family's built-ins that do work here. Sections:
//   [virtual keys] [URLs] [OS information] [GUI size] [device mice]
//   [application surface, release mode] [player launch]
#include <cmath>

#include "engine/builtins/platform/platform_builtin_parts.h"
#include "engine/data/runner_load.h"
#include "engine/graphics/device.h"
#include "engine/graphics/display.h"
#include "engine/graphics/display_state.h"
#include "engine/graphics/surfaces.h"
#include "engine/room/room_draw.h"
#include "engine/room/room_table.h"
#include "engine/room/window_mapping.h"
#include "engine/run/input_state.h"
#include "engine/run/runner_startup.h"
#include "engine/runtime/command_line.h"
#include "engine/runtime/console.h"
#include "engine/runtime/ref_array.h"
#include "engine/runtime/string_values.h"
#include "engine/script/builtin_args.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/error_report.h"
#include "engine/shell/os_functions.h"
#include "engine/shell/os_info.h"
#include "engine/shell/url_open.h"
#include "engine/support/save_area.h"

namespace {

// The pointer devices whose raw positions the input layer keeps.
constexpr int32_t kRawDevices = 11;
constexpr double kGuiOffsetUnset = 2147483648.0;

void DrawableSize(int32_t* width, int32_t* height) {
    *width = *height = 0;
    GR_Display_GetDrawableSize(width, height);
}

// The raw window position of a pointer device as the input step left it
// (played back under -playback).
int32_t RawX(int32_t device) {
    return IO_PointerX(device);
}
int32_t RawY(int32_t device) {
    return IO_PointerY(device);
}

// The record of a virtual key's handle (1-128), or -1 with the runtime error.
int32_t VirtualKeySlot(RValue* args) {
    const int32_t handle = GetArgInt32(args, 0);
    if (handle >= 1 && handle <= IO_VIRTUAL_BUTTONS) return handle - 1;
    RaiseError("Illegal virtual key handle", false);
    return -1;
}

}  // namespace

// [virtual keys] ----------------------------------------------------------------

// The keys live in the input step's virtual-button table, which hit-tests
// and draws them.
PLATFORM_BUILTIN(F_VirtualKeyAdd) {
    result = RValue::Real(IO_AddVirtualButton(GetArgInt32(args, 0), GetArgInt32(args, 1),
                                              GetArgInt32(args, 2), GetArgInt32(args, 3),
                                              GetArgInt32(args, 4)));
}

PLATFORM_BUILTIN(F_VirtualKeyDelete) {
    const int32_t slot = VirtualKeySlot(args);
    if (slot >= 0) IO_FreeVirtualButton(slot);
}

PLATFORM_BUILTIN(F_VirtualKeyShow) {
    const int32_t slot = VirtualKeySlot(args);
    if (slot >= 0) IO_ShowVirtualButton(slot, true);
}

PLATFORM_BUILTIN(F_VirtualKeyHide) {
    const int32_t slot = VirtualKeySlot(args);
    if (slot >= 0) IO_ShowVirtualButton(slot, false);
}

// [URLs] --------------------------------------------------------------------------

// The _ext and _full forms ignore every argument after the first.
PLATFORM_BUILTIN(F_UrlOpen) {
    result = RValue::Real(0.0);
    if (argc < 1 ||
        (argc != 1 && BuiltinFunctions.current && BuiltinFunctions.current->argumentCount == 1)) {
        RaiseError("Illegal argument count", false);
        return;
    }
    if (args[0].Kind() != VALUE_STRING) {
        RaiseError("Illegal argument type", false);
        return;
    }
    switch (UrlOpen(GetArgString(args, 0))) {
        case UrlOpenResult::FileMissing:
            RaiseError(
                "Protocol missing from URL. Should start with http, https, mailto etc or "
                "reference a saved or included file.",
                false);
            break;
        case UrlOpenResult::FileProtocol:
            RaiseError("file URI protocol not support.", false);
            break;
        case UrlOpenResult::Opened:
        case UrlOpenResult::NotAUrl:
            break;
    }
}

// [OS information] ----------------------------------------------------------------

PLATFORM_BUILTIN(F_OsGetInfo) {
    result = RValue::Real(OS_GetInfoMap());
}

PLATFORM_BUILTIN(F_OsGetLanguage) {
    SetStringValue(&result, OS_GetLanguage().c_str());
}

PLATFORM_BUILTIN(F_OsGetRegion) {
    SetStringValue(&result, OS_GetRegion().c_str());
}

PLATFORM_BUILTIN(F_DisplayGetDpiX) {
    result = RValue::Real(GetDisplayDpiX());
}

PLATFORM_BUILTIN(F_DisplayGetDpiY) {
    result = RValue::Real(GetDisplayDpiY());
}

PLATFORM_BUILTIN(F_OsIsNetworkConnected) {
    result = RValue::Real(OS_IsNetworkConnected() ? 1.0 : 0.0);
}

PLATFORM_BUILTIN(F_OsIsPaused) {
    result = RValue::Real(OSFunctions.paused ? 1.0 : 0.0);
}

// [GUI size] ----------------------------------------------------------------------

namespace {

// Once the window exists, the drawing's view bounds become the new GUI
// space's at once.
void UpdateGuiBounds() {
    if (GraphicsDevice.initialised) GUI_UpdateBounds();
}

}  // namespace

PLATFORM_BUILTIN(F_DisplaySetGuiSize) {
    RoomDisplayState& d = Room_DisplayState();
    d.guiWidth = GetArgInt32(args, 0);
    d.guiHeight = GetArgInt32(args, 1);
    d.guiMaximise = false;
    d.guiMaximiseOffsetX = d.guiMaximiseOffsetY = kGuiOffsetUnset;
    d.guiMaximiseScaleX = d.guiMaximiseScaleY = 1.0f;
    UpdateGuiBounds();
    result = RValue::Real(0.0);
}

// Reads up to four arguments although two are declared.
PLATFORM_BUILTIN(F_DisplaySetGuiMaximise) {
    RoomDisplayState& d = Room_DisplayState();
    d.guiMaximise = true;
    d.guiMaximiseOffsetX = d.guiMaximiseOffsetY = kGuiOffsetUnset;
    d.guiMaximiseScaleX = d.guiMaximiseScaleY = 1.0f;
    d.guiWidth = d.guiHeight = -1;
    if (argc > 0) d.guiMaximiseScaleX = GetArgFloat(args, 0);
    if (argc > 1) d.guiMaximiseScaleY = GetArgFloat(args, 1);
    if (argc > 2) d.guiMaximiseOffsetX = GetArgFloat(args, 2);
    if (argc > 3) d.guiMaximiseOffsetY = GetArgFloat(args, 3);
    UpdateGuiBounds();
}

PLATFORM_BUILTIN(F_DisplayGetGuiWidth) {
    int32_t w = 0, h = 0;
    DrawableSize(&w, &h);
    const int32_t gui = Room_DisplayState().guiWidth;
    result = RValue::Real(gui >= 0 ? gui : w);
}

PLATFORM_BUILTIN(F_DisplayGetGuiHeight) {
    int32_t w = 0, h = 0;
    DrawableSize(&w, &h);
    const int32_t gui = Room_DisplayState().guiHeight;
    result = RValue::Real(gui >= 0 ? gui : h);
}

// [device mice] ---------------------------------------------------------------------

// (device, button): button -1 (any), 0 (none) or 1-3, held, pressed this
// step or released this step on that device.
PLATFORM_BUILTIN(F_MouseCheckButton) {
    result = RValue::Real(IO_MouseCheckDown(GetArgInt32(args, 1), GetArgInt32(args, 0)) ? 1 : 0);
}

PLATFORM_BUILTIN(F_MouseCheckButtonPressed) {
    result = RValue::Real(IO_MouseCheckPressed(GetArgInt32(args, 1), GetArgInt32(args, 0)) ? 1 : 0);
}

PLATFORM_BUILTIN(F_MouseCheckButtonReleased) {
    result =
        RValue::Real(IO_MouseCheckReleased(GetArgInt32(args, 1), GetArgInt32(args, 0)) ? 1 : 0);
}

PLATFORM_BUILTIN(F_MouseX) {
    result = RValue::Real(GR_Window_Mouse_Room_X(GetArgInt32(args, 0)));
}

PLATFORM_BUILTIN(F_MouseY) {
    result = RValue::Real(GR_Window_Mouse_Room_Y(GetArgInt32(args, 0)));
}

PLATFORM_BUILTIN(F_MouseXRaw) {
    const int32_t device = GetArgInt32(args, 0);
    result = RValue::Real(device >= 0 && device < kRawDevices ? RawX(device) : 0);
}

PLATFORM_BUILTIN(F_MouseYRaw) {
    const int32_t device = GetArgInt32(args, 0);
    result = RValue::Real(device >= 0 && device < kRawDevices ? RawY(device) : 0);
}

// Devices 0-9 through the GUI transform, rounded down; any other device
// leaves the result untouched.
PLATFORM_BUILTIN(F_DeviceMouseXToGui) {
    const int32_t device = GetArgInt32(args, 0);
    if (device < 0 || device >= CWindowMapping::kMouseDevices) return;
    float gx = 0.0f, gy = 0.0f;
    GUI_DeviceToGui(static_cast<float>(RawX(device)), static_cast<float>(RawY(device)), &gx, &gy);
    result = RValue::Real(std::floor(gx));
}

PLATFORM_BUILTIN(F_DeviceMouseYToGui) {
    const int32_t device = GetArgInt32(args, 0);
    if (device < 0 || device >= CWindowMapping::kMouseDevices) return;
    float gx = 0.0f, gy = 0.0f;
    GUI_DeviceToGui(static_cast<float>(RawX(device)), static_cast<float>(RawY(device)), &gx, &gy);
    result = RValue::Real(std::floor(gy));
}

// [application surface, release mode] -----------------------------------------------

PLATFORM_BUILTIN(F_AppSurfaceDrawEnable) {
    DisplayState.appSurfaceDrawEnable = GetArgReal(args, 0) > 0.5;
}

PLATFORM_BUILTIN(F_AppSurfaceEnable) {
    // The surface's own size is kept for the room drawing to give it again.
    const int32_t id = Surfaces.applicationSurface;
    if (DisplayState.appSurfaceEnabled && id >= 0 && GR_Surface_Exists(id)) {
        DisplayState.appSurfaceDefaultWidth = GR_Surface_Get_Width(id);
        DisplayState.appSurfaceDefaultHeight = GR_Surface_Get_Height(id);
    }
    DisplayState.appSurfaceEnabled = GetArgReal(args, 0) > 0.5;
}

PLATFORM_BUILTIN(F_AppSurfaceIsEnabled) {
    result = RValue::Real(DisplayState.appSurfaceEnabled ? 1.0 : 0.0);
}

// Left, top, right and bottom of the area the surface covers in the window,
// inside the bars when it is kept in proportion.
PLATFORM_BUILTIN(F_AppGetPosition) {
    int32_t l = 0, t = 0, r = 0, b = 0;
    GR_Window_Get_Letterbox(&l, &t, &r, &b);
    const double edges[4] = {static_cast<double>(l), static_cast<double>(t), static_cast<double>(r),
                             static_cast<double>(b)};
    result = RValue();
    for (int32_t i = 0; i < 4; ++i) *GetArrayElementRef(&result, i) = RValue::Real(edges[i]);
}

// A true argument selects the fast forms of the built-ins that have two.
PLATFORM_BUILTIN(F_ReleaseMode) {
    Runner_SetReleaseMode(GetArgReal(args, 0) < 0.5);
}

// [player launch] -------------------------------------------------------------------

// Reads the game and its arguments although four are declared; the runner
// restarts on the game with a way back to the first game file. The request
// also keeps the arguments file and the save folder.
PLATFORM_BUILTIN(F_PlayerRun) {
    const char* game = GetArgString(args, 0);
    if (!game) return;
    char path[2048] = {};
    const bool fromSave = SaveFileExists(game) || !BundleFileExists(game);
    if (fromSave ? !MakeSaveAreaPath(path, sizeof path, game)
                 : !MakeBundlePath(path, sizeof path, game))
        return;
    LaunchRequest request;
    request.gameFile = path;
    request.returnFile = LoadGame_FirstFileName();
    const char* arguments = argc > 1 ? GetArgString(args, 1) : nullptr;
    char argumentsPath[2048] = {};
    if (arguments && MakeSaveAreaPath(argumentsPath, sizeof argumentsPath, arguments))
        request.argumentsFile = argumentsPath;
    request.saveDirectory = SaveArea_GetDirectory();
    Runner_RequestLaunch(request);
    ReleaseConsole.Output("Launching game from zkg_player_run..\n");
}

PLATFORM_BUILTIN(F_PlayerRestarted) {
    result = RValue::Real(OSFunctions.runnerRestarted ? 1.0 : 0.0);
}

PLATFORM_BUILTIN(F_PlayerLaunchArgs) {
    SetStringValue(&result, CommandLine_Settings().launchArgs.c_str());
}
