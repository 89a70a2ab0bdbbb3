// What the game step and room start ask of the room draw pipeline and the
// room's window sizing (stand-in until they are built in this folder): one
// pass over the whole room without views, backgrounds or tiles.
#pragma once

// Draws one frame of the current room (the drawing phase of a step): the
// room's colour, then every visible instance from the deepest, by its draw
// event or, without one, its sprite.
void DrawRoom();
// Sizes the window for the current room (room start): nothing yet.
void Room_ResizeWindow();
