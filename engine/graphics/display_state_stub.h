// What the built-in variables ask of the rendering layer (stand-in until
// rendering is built in this folder): the display values
// (application surface, view being drawn, measured frame rate, anti-aliasing
// levels) and the room position of each mouse device.
#pragma once

#include <cstdint>

struct CDisplayState {
    static constexpr int32_t kMouseDevices = 10;

    int32_t applicationSurface = -1;
    int32_t viewCurrent = 0;
    float fpsReal = 0.0f;
    int32_t displayAA = 0;
    // Room position of each mouse device, as the window layer computed it.
    int32_t mouseX[kMouseDevices] = {};
    int32_t mouseY[kMouseDevices] = {};
    // The application surface's switches: drawn to the window, in use, and
    // the size the room drawing gives it while in use (0: the window's).
    bool appSurfaceDrawEnable = true;
    bool appSurfaceEnabled = true;
    int32_t appSurfaceWidth = 0;
    int32_t appSurfaceHeight = 0;
};
extern CDisplayState DisplayState;

// Room position of mouse device 0-9 (0 for any other device).
int32_t GR_Window_Mouse_Room_X(int32_t device);
int32_t GR_Window_Mouse_Room_Y(int32_t device);
// The window layer's side: the position it computed for a device.
void GR_Window_SetMouseRoomPosition(int32_t device, int32_t x, int32_t y);
