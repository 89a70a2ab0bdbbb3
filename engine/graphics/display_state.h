// The live display values the built-in variables, the room drawing and the
// window mapping share: the application surface, the view being drawn, the
// measured frame rate, the anti-aliasing levels and the application
// surface's switches.
#pragma once

#include <cstdint>

struct CDisplayState {
    int32_t applicationSurface = -1;
    int32_t viewCurrent = 0;
    float fpsReal = 0.0f;
    int32_t displayAA = 0;
    // The application surface's switches: drawn to the window, in use, and
    // the size the room drawing gives it while in use (0: the window's).
    bool appSurfaceDrawEnable = true;
    bool appSurfaceEnabled = true;
    int32_t appSurfaceWidth = 0;
    int32_t appSurfaceHeight = 0;
    // The size application_surface_enable saved from the enabled surface,
    // which the room drawing gives it again when it comes back into use (0:
    // the window's).
    int32_t appSurfaceDefaultWidth = 0;
    int32_t appSurfaceDefaultHeight = 0;
};
extern CDisplayState DisplayState;

// Back to the state of a fresh process: no application surface, drawn to the
// window at the window's size.
void DisplayState_Reset();
