// The window's own settings kept by the graphics layer: the colour the room
// clear uses, the caption, the cursor kind, the full-screen request and the
// size limits the application shell reads when it sizes the window.
#pragma once

#include <cstdint>
#include <string>

struct CWindowState {
    uint32_t colour = 0xFF000000u;
    bool hasCaption = false;
    std::string caption;
    int32_t cursor = 0;
    // The full-screen state asked for; the display reset brings the window
    // to it.
    bool fullscreen = false;
    // A pending display reset: the main tick counts it down at the start of
    // each tick and resets the display when it reaches 1.
    int32_t resetCountdown = 0;
    int32_t minWidth = -1, maxWidth = -1, minHeight = -1, maxHeight = -1;
};
extern CWindowState WindowState;

void GR_Window_Set_Colour(int32_t colour);
// The colour without its alpha.
int32_t GR_Window_Get_Colour();
// Null or empty keeps an empty caption.
void GR_Window_Set_Caption(const char* text);
// Null before any caption was set.
const char* GR_Window_Get_Caption();
// Asks for full screen or the window; the display reset of the next tick
// applies it.
void GR_Window_Set_Fullscreen(bool fullscreen);
bool GR_Window_Get_Fullscreen();
// Kinds -1 (no cursor) and -5 hide the system cursor; every other shows it.
void GR_Window_Set_Cursor(int32_t cursor);
int32_t GR_Window_Get_Cursor();
// Both sizes must be positive, else nothing changes.
void GR_Window_Set_Size(int32_t width, int32_t height);
void GR_Window_Set_Limits(int32_t minWidth, int32_t maxWidth, int32_t minHeight,
                          int32_t maxHeight);
// The window's drawable as recorded at the start of the frame; the engine's
// drawing size while no display is open.
int32_t GR_Window_Get_Width();
int32_t GR_Window_Get_Height();
// Back to the state of a fresh process.
void GR_Window_ResetState();
