// Display settings and vector-sprite antialiasing. This platform has one
// display mode: the mode setters change nothing but still reset the graphics
// device at once (every surface is gone afterwards), as a mode change would;
// display_reset waits for the next frame. The frame-timing switches are the
// frame loop's (engine/run/frame_loop.h).
#include <algorithm>

#include "engine/builtins/graphic/graphic_builtins.h"
#include "engine/data/vector_draw.h"
#include "engine/graphics/device.h"
#include "engine/graphics/window_state.h"
#include "engine/run/frame_loop.h"
#include "engine/runtime/timing.h"
#include "engine/script/builtin_args.h"

namespace {

// A mode change: nothing to change here, but the device is reset during the
// call, in the middle of the step.
void ResetForModeChange(RValue& result) {
    GR_D3D_Set_Display_Mode();
    GR_D3D_Reset_Display();
    result = RValue::Real(1);
}

// [display answers] --------------------------------------------------------------

GRAPHIC_BUILTIN(F_DisplayGetWidth) {
    result = RValue::Real(GR_D3D_Get_Display_Width());
}

GRAPHIC_BUILTIN(F_DisplayGetHeight) {
    result = RValue::Real(GR_D3D_Get_Display_Height());
}

GRAPHIC_BUILTIN(F_DisplayGetColourDepth) {
    result = RValue::Real(32);
}

GRAPHIC_BUILTIN(F_DisplayGetFrequency) {
    result = RValue::Real(60);
}

// display_landscape.
GRAPHIC_BUILTIN(F_DisplayGetOrientation) {
    result = RValue::Real(0);
}

// [display modes] ----------------------------------------------------------------

// The arguments are read (their kinds checked) and not used.
GRAPHIC_BUILTIN(F_DisplaySetSize) {
    GetArgInt32(args, 0);
    GetArgInt32(args, 1);
    ResetForModeChange(result);
}

GRAPHIC_BUILTIN(F_DisplaySetColourDepth) {
    GetArgInt32(args, 0);
    ResetForModeChange(result);
}

GRAPHIC_BUILTIN(F_DisplaySetFrequency) {
    GetArgInt32(args, 0);
    ResetForModeChange(result);
}

GRAPHIC_BUILTIN(F_DisplaySetAll) {
    for (int n = 0; n < 4; ++n) GetArgInt32(args, n);
    ResetForModeChange(result);
}

GRAPHIC_BUILTIN(F_DisplayTestAll) {
    for (int n = 0; n < 4; ++n) GetArgInt32(args, n);
    result = RValue::Real(1);
}

// The antialias level is read and not used (one level here); the
// vertical-sync switch takes effect through the reset of the next frame.
GRAPHIC_BUILTIN(F_DisplayReset) {
    GetArgInt32(args, 0);
    FrameLoop.verticalSync = GetArgBool(args, 1) ? 1 : 0;
    WindowState.resetCountdown = 1;
}

// [display mouse] ------------------------------------------------------------------

GRAPHIC_BUILTIN(F_DisplayMouseGetX) {
    result = RValue::Real(0);
}

GRAPHIC_BUILTIN(F_DisplayMouseGetY) {
    result = RValue::Real(0);
}

GRAPHIC_BUILTIN(F_DisplayMouseSet) {}

// [frame switches] -----------------------------------------------------------------

GRAPHIC_BUILTIN(F_DrawEnableDrawEvent) {
    FrameLoop.drawEventSwitch = GetArgBool(args, 0);
}

// Windows-only switches: nothing to set, 0 answered. Each name has its own
// function (the tag), as the table gives each its own entry.
template <int Tag>
GRAPHIC_BUILTIN(F_DisplayZero) {
    result = RValue::Real(0);
}

// The frame loop keeps the sleep flag: set for sleep timing (method 0),
// clear for counting vertical blanks (method 1).
GRAPHIC_BUILTIN(F_DisplaySetTimingMethod) {
    const int32_t method = GetArgInt32(args, 0);
    if (method == 0) FrameLoop.timingMethod = 1;
    if (method == 1) FrameLoop.timingMethod = 0;
}

GRAPHIC_BUILTIN(F_DisplayGetTimingMethod) {
    result = RValue::Real(FrameLoop.timingMethod != 0 ? 0 : 1);
}

GRAPHIC_BUILTIN(F_DisplaySetSleepMargin) {
    Timing_SetSleepMargin(GetArgInt32(args, 0));
}

GRAPHIC_BUILTIN(F_DisplayGetSleepMargin) {
    result = RValue::Real(static_cast<uint32_t>(Timing_GetSleepMargin()));
}

// [vector-sprite antialiasing] -------------------------------------------------------

GRAPHIC_BUILTIN(F_DrawEnableSwfAa) {
    VectorDraw.antialias = GetArgBool(args, 0);
}

GRAPHIC_BUILTIN(F_DrawSetSwfAaLevel) {
    VectorDraw.antialiasLevel = std::clamp(GetArgFloat(args, 0), 0.0f, 1.0f);
}

GRAPHIC_BUILTIN(F_DrawGetSwfAaLevel) {
    result = RValue::Real(VectorDraw.antialiasLevel);
}

constexpr GraphicEntry kDisplayEntries[] = {
    {"display_get_width", F_DisplayGetWidth, 0},
    {"display_get_height", F_DisplayGetHeight, 0},
    {"display_get_colordepth", F_DisplayGetColourDepth, 0},
    {"display_get_frequency", F_DisplayGetFrequency, 0},
    {"display_get_orientation", F_DisplayGetOrientation, 0},
    {"display_set_size", F_DisplaySetSize, 2},
    {"display_set_colordepth", F_DisplaySetColourDepth, 1},
    {"display_set_frequency", F_DisplaySetFrequency, 1},
    {"display_set_all", F_DisplaySetAll, 4},
    {"display_test_all", F_DisplayTestAll, 4},
    {"display_reset", F_DisplayReset, 1},
    {"display_mouse_get_x", F_DisplayMouseGetX, 0},
    {"display_mouse_get_y", F_DisplayMouseGetY, 0},
    {"display_mouse_set", F_DisplayMouseSet, 2},
    {"draw_enable_drawevent", F_DrawEnableDrawEvent, 1},
    {"display_get_windows_vertex_buffer_method", F_DisplayZero<0>, 0},
    {"display_get_windows_alternate_sync", F_DisplayZero<1>, 0},
    {"display_set_windows_vertex_buffer_method", F_DisplayZero<2>, 1},
    {"display_set_windows_alternate_sync", F_DisplayZero<3>, 1},
    {"display_set_ui_visibility", F_DisplayZero<4>, 1},
    {"display_set_timing_method", F_DisplaySetTimingMethod, 1},
    {"display_get_timing_method", F_DisplayGetTimingMethod, 0},
    {"display_set_sleep_margin", F_DisplaySetSleepMargin, 1},
    {"display_get_sleep_margin", F_DisplayGetSleepMargin, 0},
};

constexpr GraphicEntry kSwfAaEntries[] = {
    {"draw_enable_swf_aa", F_DrawEnableSwfAa, 1},
    {"draw_set_swf_aa_level", F_DrawSetSwfAaLevel, 1},
    {"draw_get_swf_aa_level", F_DrawGetSwfAaLevel, 0},
};

}  // namespace

void RegisterGraphicDisplayFunctions() {
    RegisterGraphicEntries(kDisplayEntries);
}

void RegisterGraphicSwfAaFunctions() {
    RegisterGraphicEntries(kSwfAaEntries);
}
