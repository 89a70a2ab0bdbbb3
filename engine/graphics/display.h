// The display: the engine's video back end (engine/runtime/platform_services.h) as the
// graphics layer uses it, and the game view drawn into it. The window opens
// once the data file's header gives the game's size, and stays open across
// restarts; frames are bracketed by the view and shown through the back end.
// Without a video back end there is nothing to open or show.
#pragma once

#include <cstdint>
#include <vector>

// The window size from the data file's header: the window is opened at that
// size when it is not open yet. A back end that cannot open reports why on
// the error console and false is answered (true when the window is open or
// there is no video back end to open).
bool GR_GL_Set_Display_Size(int32_t width, int32_t height);
// Shows the frame drawn since the last one, after waiting for swapInterval
// vertical blanks (0: at once).
void GR_Display_Present(int32_t swapInterval);
// The display's refresh rate in Hz; 0 when unknown.
double GR_Display_RefreshRate();
// True when a window (or off-screen surface) is open.
bool GR_Display_IsOpen();
// The drawable's size in pixels (0 x 0 without one).
void GR_Display_GetDrawableSize(int32_t* width, int32_t* height);
// Framebuffer 0 as RGBA rows from the top; false without an open surface.
bool GR_Display_ReadPixels(std::vector<uint8_t>* rgba, int32_t* width, int32_t* height);

// The game view: its logical render size (points), whether its next frame
// starts with a clear, and the drawable's size in pixels as it was when the
// current frame began (pointer positions are in these pixels).
struct CGLView {
    int32_t renderWidth = 0;
    int32_t renderHeight = 0;
    bool requiresClear = true;
    int32_t frameWidth = 0;
    int32_t frameHeight = 0;
};
extern CGLView GLView;
// The view's sizes forgotten, a clear asked for: as before the first window.
void GR_Display_Reset();

// What the display asks of the input layer above it (filled when that layer
// is installed; empty: nothing is told): the window's size in points and its
// drawable's in pixels, each time they are taken, so that pointer positions
// are scaled from points to pixels.
struct CDisplayHooks {
    void (*viewSized)(int32_t boundsWidth, int32_t boundsHeight, int32_t backingWidth,
                      int32_t backingHeight) = nullptr;
};
extern CDisplayHooks DisplayHooks;

// setRenderSize: a new size asks for a clear at the next frame; the same size
// changes nothing.
void GR_View_SetRenderSize(int32_t width, int32_t height);
// beginRender: viewport and scissor over the whole drawable, depth writes on,
// clear colour black and clear depth 1; the drawable is cleared when a clear
// is due or clear is set (the splash is drawn on a cleared view); then
// scissor test, blending and depth test on.
void GR_View_BeginRender(bool clear);
// endRender: back to framebuffer 0; with flip the default clear values are
// set again over the whole drawable; all drawing is finished.
void GR_View_EndRender(bool flip);
// The drawable's size taken again within a frame, after the display was reset
// (a full-screen switch resizes the window at once): the frame's steps then
// read the window's new size, not the one the frame began with.
void GR_View_SyncSize();
