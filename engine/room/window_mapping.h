// Where the application surface sits in the window (kept in proportion and
// centred when the keep-aspect option is on), and the mapping of window
// pixels to room positions through the visible views and back.
#pragma once

#include <cstdint>

struct CWindowMapping {
    static constexpr int32_t kMouseDevices = 10;
    // Each mouse device's position in window pixels, as input last saw it.
    int32_t mouseX[kMouseDevices] = {};
    int32_t mouseY[kMouseDevices] = {};
};
extern CWindowMapping WindowMapping;
// Every mouse device back at (0, 0).
void WindowMapping_Reset();

// The application surface's rectangle in the window: left, top, right, bottom.
void GR_Window_Get_Letterbox(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom);
// Window pixel to room position through one entry of the view table; the
// outputs stay untouched for a hidden or degenerate view.
void GR_Window_To_View_Coords(int32_t view, int32_t wx, int32_t wy, int32_t* rx, int32_t* ry);
// Room position to pixel on the render target through one view.
void GR_View_Room_To_Window(int32_t view, int32_t* x, int32_t* y, float rx, float ry);
// The topmost view drawn to the window under the window pixel, or -1.
int32_t GR_Window_Find_View_At(int32_t wx, int32_t wy);
void GR_Window_To_Room_Coords(int32_t wx, int32_t wy, int32_t* rx, int32_t* ry);
// The room position of mouse device 0..9 (0 for any other device).
int32_t GR_Window_Mouse_Room_X(int32_t device);
int32_t GR_Window_Mouse_Room_Y(int32_t device);
// Input's side: a device's window position.
void GR_Window_SetMouseWindowPosition(int32_t device, int32_t x, int32_t y);
