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
    // The scissor rectangle in GL's window rows, or the whole window.
    bool whole = false;
    int32_t x = 0, y = 0, width = 0, height = 0;
};
extern CWindowClear WindowClear;

// Holds back a clear of the window's depth (to 1) and stencil over the
// current viewport, drawing what is batched first; false (nothing held back)
// when the window is not the target or clears are drawn as quads.
bool GR_D3D_Clear_Window_Depth_Later(int32_t stencil);
// Makes a held-back clear now if the window is the target and, unless
// regardless, the depth or stencil test is on.
void GR_GL_Settle_Window_Clear(bool regardless);
