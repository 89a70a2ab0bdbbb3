// What the game step and room start ask of the room draw pipeline and the
// room's window sizing (stand-in until they are built in this folder): there
// is no graphics device yet, so nothing is drawn or resized.
#pragma once

// Draws one frame of the current room (the drawing phase of a step).
void DrawRoom();
// Sizes the window for the current room (room start).
void Room_ResizeWindow();
