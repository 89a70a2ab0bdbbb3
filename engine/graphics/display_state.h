// What the built-in variables ask of the rendering layer (stand-in until
// rendering is built in this folder): the view record, the display values
// (application surface, view being drawn, measured frame rate, anti-aliasing
// levels), the room position of each mouse device and the view-bounds mark.
#pragma once

#include <cstdint>

// One view of a room: the part of the room shown (view) and where on the
// screen it is drawn (port). Speeds of -1 follow without limit; the followed
// object is an object index or an instance id; surface -1 draws to the
// current target.
struct ZKView {
    bool visible = false;
    float xview = 0.0f;
    float yview = 0.0f;
    float wview = 640.0f;
    float hview = 480.0f;
    int32_t xport = 0;
    int32_t yport = 0;
    int32_t wport = 640;
    int32_t hport = 480;
    float angle = 0.0f;
    int32_t hborder = 32;
    int32_t vborder = 32;
    int32_t hspeed = -1;
    int32_t vspeed = -1;
    int32_t object = -1;
    int32_t surfaceId = -1;
    int32_t cameraId = -1;
};

struct CDisplayState {
    int32_t applicationSurface = -1;
    int32_t viewCurrent = 0;
    float fpsReal = 0.0f;
    int32_t displayAA = 0;
};
extern CDisplayState DisplayState;

// Room position of mouse device 0-9 (0 for any other device).
int32_t GR_Window_Mouse_Room_X(int32_t device);
int32_t GR_Window_Mouse_Room_Y(int32_t device);
// The window layer's side: the position it computed for a device.
void GR_Window_SetMouseRoomPosition(int32_t device, int32_t x, int32_t y);

// The visible-area bounds must be recomputed before their next use.
void GR_D3D_Invalidate_View_Bounds();
// True once bounds were invalidated and not yet recomputed; Take clears it.
bool GR_D3D_TakeViewBoundsInvalid();
