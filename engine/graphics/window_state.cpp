/*
 * Keeps the window's settings in one global record and passes some of them on to the shell through
 * the hook table, skipping empty hooks. Caption and cursor are stored and passed on at once, a new
 * size is only passed on, and colour, limits and the full-screen request are only stored for
 * others to read.
 */
#include "engine/graphics/window_state.h"

#include "engine/graphics/device.h"
#include "engine/graphics/display.h"
#include "engine/graphics/window_hooks.h"

CWindowState WindowState;

void GR_Window_Set_Colour(int32_t colour) {
    WindowState.colour = static_cast<uint32_t>(colour) | 0xFF000000u;
}

int32_t GR_Window_Get_Colour() {
    return static_cast<int32_t>(WindowState.colour & 0xFFFFFFu);
}

void GR_Window_Set_Caption(const char* text) {
    WindowState.caption = text ? text : "";
    WindowState.hasCaption = true;
    if (WindowHooks.setWindowCaption) WindowHooks.setWindowCaption(WindowState.caption.c_str());
}

const char* GR_Window_Get_Caption() {
    return WindowState.hasCaption ? WindowState.caption.c_str() : nullptr;
}

void GR_Window_Set_Fullscreen(bool fullscreen) {
    WindowState.fullscreen = fullscreen;
    // Queued even when the state asked for is the current one; 1 makes the reset due at the next
    // tick.
    WindowState.resetCountdown = 1;
}

bool GR_Window_Get_Fullscreen() {
    return WindowState.fullscreen;
}

void GR_Window_Set_Cursor(int32_t cursor) {
    WindowState.cursor = cursor;
    // Hiding or showing goes first, then the kind itself is passed on, for the two hiding kinds as
    // well.
    const bool hide = cursor == -1 || cursor == -5;
    void (*show)() = hide ? WindowHooks.hideMouseCursor : WindowHooks.showMouseCursor;
    if (show) show();
    if (WindowHooks.setWindowCursor) WindowHooks.setWindowCursor(cursor);
}

int32_t GR_Window_Get_Cursor() {
    return WindowState.cursor;
}

void GR_Window_Set_Size(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return;
    if (WindowHooks.setWindowSize) WindowHooks.setWindowSize(width, height);
}

// Both width limits come first here, while the setWindowLimits hook takes both minimums first.
void GR_Window_Set_Limits(int32_t minWidth, int32_t maxWidth, int32_t minHeight,
                          int32_t maxHeight) {
    WindowState.minWidth = minWidth;
    WindowState.maxWidth = maxWidth;
    WindowState.minHeight = minHeight;
    WindowState.maxHeight = maxHeight;
}

int32_t GR_Window_Get_Width() {
    return GR_Display_IsOpen() && GLView.frameWidth > 0 ? GLView.frameWidth
                                                        : GraphicsDevice.windowWidth;
}

int32_t GR_Window_Get_Height() {
    return GR_Display_IsOpen() && GLView.frameHeight > 0 ? GLView.frameHeight
                                                         : GraphicsDevice.windowHeight;
}

void GR_Window_ResetState() {
    WindowState = CWindowState();
}
