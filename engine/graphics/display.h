// The display: the engine's video back end (engine/runtime/engine.h) as the
// graphics layer uses it. The window opens once the data file's header gives
// the game's size, and stays open across restarts; frames are shown through
// it. Without a video back end there is nothing to open or show.
#pragma once

#include <cstdint>

// The window size from the data file's header: the window is opened at that
// size when it is not open yet. A back end that cannot open reports why on
// the error console and the game runs without a window.
void GR_GL_Set_Display_Size(int32_t width, int32_t height);
// Shows the frame drawn since the last one, after waiting for swapInterval
// vertical blanks (0: at once).
void GR_Display_Present(int32_t swapInterval);
// The display's refresh rate in Hz; 0 when unknown.
double GR_Display_RefreshRate();
