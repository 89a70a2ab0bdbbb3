// The window's depth and stencil clear held back until a draw into the window
// tests depth or stencil. With depth and stencil tests off GL neither reads
// nor writes those buffers, so a frame whose window draws never turn them on
// (a plain copy of the application surface, then flat GUI drawing) skips the
// clear, and one that does gets it just before its first such draw.
#pragma once

#include <cstdint>

struct CWindowClear {
    bool pending = false;
    int32_t stencil = 0;
    // The scissor rectangle in GL's window rows, or the whole window; its
    // left and top as the viewport counts them (rows from the top).
    bool whole = false;
    int32_t x = 0, y = 0, width = 0, height = 0;
    int32_t left = 0, top = 0;
};
extern CWindowClear WindowClear;

// Holds back a clear of the window's depth (to 1) and stencil over the
// current viewport, drawing what is batched first; false (nothing held back)
// when the window is not the target or clears are drawn as quads.
bool GR_D3D_Clear_Window_Depth_Later(int32_t stencil);
// Before a draw: makes a held-back clear now if the window is the target and
// GL tests depth or stencil (asked of GL itself, which the frame's start
// sets behind the render states' back).
void GR_GL_Settle_Window_Clear();
// Before another clear of the window: the held-back one is dropped when that
// clear rewrites depth and stencil over all it covers, else made now.
void GR_GL_Settle_Window_Clear_Before_Clear(bool depthAndStencil);
