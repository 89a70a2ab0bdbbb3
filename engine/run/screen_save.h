// The screen-save command behind action_snapshot: the window's back buffer,
// as drawn so far in this frame, written as a PNG file into the save area.
#pragma once

// The rectangle from (0, 0) of the window's base size (its size when made or
// last resized by the game). The alpha the drawing left is kept, unlike
// screen_save, which makes every pixel opaque. An empty or missing name is a
// non-fatal error and writes nothing.
void Command_ScreenSave(const char* name);
