// The window and screen capture. Window settings go to the window state of
// the graphics layer (engine/graphics/window_state.h), which passes them on
// to the application shell through its window hooks; the switches this
// platform has no use for answer fixed values. The capture built-ins read
// the back buffer as drawn so far this frame.
//
// Saved screenshots are PNG files of the save area: write_png_file_Support
// maps the name there (names that would leave it are refused) and writes
// through a temporary file, so a failed write leaves no half file.
#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/builtins/graphic/graphic_builtins.h"
#include "engine/graphics/display_state.h"
#include "engine/graphics/png_writer.h"
#include "engine/graphics/viewport.h"
#include "engine/graphics/window_hooks.h"
#include "engine/graphics/window_state.h"
#include "engine/room/window_mapping.h"
#include "engine/runtime/memory_manager.h"
#include "engine/script/builtin_args.h"

namespace {

// [window flags] -------------------------------------------------------------------

GRAPHIC_BUILTIN(F_WindowSetFullscreen) {
    GR_Window_Set_Fullscreen(GetArgBool(args, 0));
}

GRAPHIC_BUILTIN(F_WindowGetFullscreen) {
    result = RValue::Real(GR_Window_Get_Fullscreen() ? 1 : 0);
}

// Visibility, border, icons, stay-on-top and sizing belong to the shell's
// window, which keeps its own; the flag is read and dropped. Each name has
// its own function (the tag), as the table gives each its own entry.
template <int Tag>
GRAPHIC_BUILTIN(F_WindowSetIgnoredFlag) {
    GetArgBool(args, 0);
}

GRAPHIC_BUILTIN(F_WindowGetVisible) {
    result = RValue::Real(1);
}

template <int Tag>
GRAPHIC_BUILTIN(F_WindowGetZero) {
    result = RValue::Real(0);
}

// [caption, cursor, colour] --------------------------------------------------------

GRAPHIC_BUILTIN(F_WindowSetCaption) {
    GR_Window_Set_Caption(GetArgString(args, 0));
}

GRAPHIC_BUILTIN(F_WindowGetCaption) {
    const char* caption = GR_Window_Get_Caption();
    result = RValue::Text(caption ? caption : "");
}

GRAPHIC_BUILTIN(F_WindowSetCursor) {
    GR_Window_Set_Cursor(GetArgInt32(args, 0));
}

GRAPHIC_BUILTIN(F_WindowGetCursor) {
    result = RValue::Real(GR_Window_Get_Cursor());
}

GRAPHIC_BUILTIN(F_WindowSetColour) {
    GR_Window_Set_Colour(GetArgInt32(args, 0));
}

GRAPHIC_BUILTIN(F_WindowGetColour) {
    result = RValue::Real(GR_Window_Get_Colour());
}

// [limits, position and size] --------------------------------------------------------

void SetLimits(int32_t minWidth, int32_t maxWidth, int32_t minHeight, int32_t maxHeight) {
    GR_Window_Set_Limits(minWidth, maxWidth, minHeight, maxHeight);
    if (WindowHooks.setWindowLimits)
        WindowHooks.setWindowLimits(minWidth, minHeight, maxWidth, maxHeight);
}

GRAPHIC_BUILTIN(F_WindowSetMinWidth) {
    const CWindowState& w = WindowState;
    SetLimits(GetArgInt32(args, 0), w.maxWidth, w.minHeight, w.maxHeight);
}

GRAPHIC_BUILTIN(F_WindowSetMaxWidth) {
    const CWindowState& w = WindowState;
    SetLimits(w.minWidth, GetArgInt32(args, 0), w.minHeight, w.maxHeight);
}

GRAPHIC_BUILTIN(F_WindowSetMinHeight) {
    const CWindowState& w = WindowState;
    SetLimits(w.minWidth, w.maxWidth, GetArgInt32(args, 0), w.maxHeight);
}

GRAPHIC_BUILTIN(F_WindowSetMaxHeight) {
    const CWindowState& w = WindowState;
    SetLimits(w.minWidth, w.maxWidth, w.minHeight, GetArgInt32(args, 0));
}

void SetPosition(int32_t x, int32_t y) {
    if (WindowHooks.setWindowPosition) WindowHooks.setWindowPosition(x, y);
}

GRAPHIC_BUILTIN(F_WindowSetPosition) {
    SetPosition(GetArgInt32(args, 0), GetArgInt32(args, 1));
}

GRAPHIC_BUILTIN(F_WindowSetSize) {
    const int32_t width = GetArgInt32(args, 0);
    GR_Window_Set_Size(width, GetArgInt32(args, 1));
}

GRAPHIC_BUILTIN(F_WindowSetRectangle) {
    const int32_t x = GetArgInt32(args, 0);
    const int32_t y = GetArgInt32(args, 1);
    const int32_t width = GetArgInt32(args, 2);
    const int32_t height = GetArgInt32(args, 3);
    SetPosition(x, y);
    GR_Window_Set_Size(width, height);
}

GRAPHIC_BUILTIN(F_WindowCenter) {
    if (WindowHooks.centerWindow) WindowHooks.centerWindow();
}

GRAPHIC_BUILTIN(F_WindowDefault) {}

GRAPHIC_BUILTIN(F_WindowGetX) {
    result = RValue::Real(WindowHooks.getWindowX ? WindowHooks.getWindowX() : 0);
}

GRAPHIC_BUILTIN(F_WindowGetY) {
    result = RValue::Real(WindowHooks.getWindowY ? WindowHooks.getWindowY() : 0);
}

GRAPHIC_BUILTIN(F_WindowGetWidth) {
    result = RValue::Real(GR_Window_Get_Width());
}

GRAPHIC_BUILTIN(F_WindowGetHeight) {
    result = RValue::Real(GR_Window_Get_Height());
}

// Eight reals per display: the part of the rectangle on it (zeros when
// none), then the display's own rectangle.
GRAPHIC_BUILTIN(F_WindowGetVisibleRects) {
    const double x1 = GetArgReal(args, 0), y1 = GetArgReal(args, 1);
    const double x2 = GetArgReal(args, 2), y2 = GetArgReal(args, 3);
    std::vector<double> records;
    if (WindowHooks.getScreenList) WindowHooks.getScreenList(&records, x1, y1, x2, y2);
    SetResultRealArray(result, static_cast<int32_t>(records.size()), records.data());
}

// [mouse] --------------------------------------------------------------------------

GRAPHIC_BUILTIN(F_WindowMouseGetX) {
    result = RValue::Real(WindowMapping.mouseX[0]);
}

GRAPHIC_BUILTIN(F_WindowMouseGetY) {
    result = RValue::Real(WindowMapping.mouseY[0]);
}

GRAPHIC_BUILTIN(F_WindowMouseSet) {
    const int32_t x = GetArgInt32(args, 0);
    const int32_t y = GetArgInt32(args, 1);
    if (WindowHooks.setMousePosition) WindowHooks.setMousePosition(x, y);
}

// Device 0's window position through one view; the window position itself
// when the view does not map it (hidden or empty).
void ViewMouse(int32_t view, int32_t* x, int32_t* y) {
    *x = WindowMapping.mouseX[0];
    *y = WindowMapping.mouseY[0];
    GR_Window_To_View_Coords(view, *x, *y, x, y);
}

GRAPHIC_BUILTIN(F_WindowViewMouseGetX) {
    int32_t x = 0, y = 0;
    ViewMouse(GetArgInt32(args, 0), &x, &y);
    result = RValue::Real(x);
}

GRAPHIC_BUILTIN(F_WindowViewMouseGetY) {
    int32_t x = 0, y = 0;
    ViewMouse(GetArgInt32(args, 0), &x, &y);
    result = RValue::Real(y);
}

GRAPHIC_BUILTIN(F_WindowViewsMouseGetX) {
    result = RValue::Real(GR_Window_Mouse_Room_X(0));
}

GRAPHIC_BUILTIN(F_WindowViewsMouseGetY) {
    result = RValue::Real(GR_Window_Mouse_Room_Y(0));
}

template <int Tag>
GRAPHIC_BUILTIN(F_WindowMouseSetIgnored) {}

// [screen capture] -------------------------------------------------------------------

// Reads the window rectangle and writes it, fully opaque, as a PNG file.
void SaveScreenRectangle(const char* name, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!name || w <= 0 || h <= 0) return;
    uint8_t* block = GR_GL_Read_Screen_Pixels(x, y, w, h);
    if (!block) return;
    const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
    for (size_t i = 0; i < count; ++i) block[i * 4 + 3] = 255;
    write_png_file_Support(name, block, w, h);
    VT_FREE(block);
}

GRAPHIC_BUILTIN(F_ScreenSave) {
    const char* name = GetArgString(args, 0);
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    GR_Window_Get_Letterbox(&left, &top, &right, &bottom);
    SaveScreenRectangle(name, left, top, right - left, bottom - top);
}

// The rectangle is clipped to the window before anything is read: a negative
// corner moves to 0 and the size shrinks by as much; the size is cut at the
// window's right and bottom edges.
GRAPHIC_BUILTIN(F_ScreenSavePart) {
    const char* name = GetArgString(args, 0);
    int64_t x = GetArgInt32(args, 1);
    int64_t y = GetArgInt32(args, 2);
    int64_t w = GetArgInt32(args, 3);
    int64_t h = GetArgInt32(args, 4);
    if (x < 0) w += x, x = 0;
    if (y < 0) h += y, y = 0;
    w = std::min<int64_t>(GR_Window_Get_Width() - x, w);
    h = std::min<int64_t>(GR_Window_Get_Height() - y, h);
    if (w <= 0 || h <= 0) return;
    SaveScreenRectangle(name, static_cast<int32_t>(x), static_cast<int32_t>(y),
                        static_cast<int32_t>(w), static_cast<int32_t>(h));
}

// The pixel word under a room position of the view being drawn.
uint32_t PixelUnder(RValue* args) {
    const float rx = GetArgFloat(args, 0);
    const float ry = GetArgFloat(args, 1);
    int32_t x = 0, y = 0;
    GR_View_Room_To_Window(DisplayState.viewCurrent, &x, &y, rx, ry);
    if (x < 0 || y < 0 || x >= GR_Window_Get_Width() || y >= GR_Window_Get_Height()) return 0;
    return GR_D3D_Get_Pixel(x, y);
}

GRAPHIC_BUILTIN(F_DrawGetPixel) {
    result = RValue::Real(PixelUnder(args) & 0xFFFFFFu);
}

GRAPHIC_BUILTIN(F_DrawGetPixelExt) {
    result = RValue::Real(PixelUnder(args));
}

constexpr GraphicEntry kWindowEntries[] = {
    {"window_set_visible", F_WindowSetIgnoredFlag<0>, 1},
    {"window_get_visible", F_WindowGetVisible, 0},
    {"window_set_fullscreen", F_WindowSetFullscreen, 1},
    {"window_get_fullscreen", F_WindowGetFullscreen, 0},
    {"window_set_showborder", F_WindowSetIgnoredFlag<1>, 1},
    {"window_get_showborder", F_WindowGetZero<0>, 0},
    {"window_set_showicons", F_WindowSetIgnoredFlag<2>, 1},
    {"window_get_showicons", F_WindowGetZero<1>, 0},
    {"window_set_stayontop", F_WindowSetIgnoredFlag<3>, 1},
    {"window_get_stayontop", F_WindowGetZero<2>, 0},
    {"window_set_sizeable", F_WindowSetIgnoredFlag<4>, 1},
    {"window_get_sizeable", F_WindowGetZero<3>, 0},
    {"window_set_caption", F_WindowSetCaption, 1},
    {"window_get_caption", F_WindowGetCaption, 0},
    {"window_set_cursor", F_WindowSetCursor, 1},
    {"window_get_cursor", F_WindowGetCursor, 0},
    {"window_set_color", F_WindowSetColour, 1},
    {"window_set_colour", F_WindowSetColour, 1},
    {"window_get_color", F_WindowGetColour, 0},
    {"window_get_colour", F_WindowGetColour, 0},
    {"window_set_min_width", F_WindowSetMinWidth, 1},
    {"window_set_max_width", F_WindowSetMaxWidth, 1},
    {"window_set_min_height", F_WindowSetMinHeight, 1},
    {"window_set_max_height", F_WindowSetMaxHeight, 1},
    {"window_set_position", F_WindowSetPosition, 2},
    {"window_set_size", F_WindowSetSize, 2},
    {"window_set_rectangle", F_WindowSetRectangle, 4},
    {"window_center", F_WindowCenter, 0},
    {"window_default", F_WindowDefault, 0},
    {"window_get_x", F_WindowGetX, 0},
    {"window_get_y", F_WindowGetY, 0},
    {"window_get_width", F_WindowGetWidth, 0},
    {"window_get_height", F_WindowGetHeight, 0},
    {"window_get_visible_rects", F_WindowGetVisibleRects, 4},
    {"window_mouse_get_x", F_WindowMouseGetX, 0},
    {"window_mouse_get_y", F_WindowMouseGetY, 0},
    {"window_mouse_set", F_WindowMouseSet, 2},
    {"window_view_mouse_get_x", F_WindowViewMouseGetX, 1},
    {"window_view_mouse_get_y", F_WindowViewMouseGetY, 1},
    {"window_view_mouse_set", F_WindowMouseSetIgnored<0>, 3},
    {"window_views_mouse_get_x", F_WindowViewsMouseGetX, 0},
    {"window_views_mouse_get_y", F_WindowViewsMouseGetY, 0},
    {"window_views_mouse_set", F_WindowMouseSetIgnored<1>, 2},
};

constexpr GraphicEntry kCaptureEntries[] = {
    {"screen_save", F_ScreenSave, 1},
    {"screen_save_part", F_ScreenSavePart, 5},
    {"draw_getpixel", F_DrawGetPixel, 2},
    {"draw_getpixel_ext", F_DrawGetPixelExt, 2},
};

}  // namespace

void RegisterGraphicWindowFunctions() {
    RegisterGraphicEntries(kWindowEntries);
}

void RegisterGraphicCaptureFunctions() {
    RegisterGraphicEntries(kCaptureEntries);
}
