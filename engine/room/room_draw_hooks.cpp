/*
 * Gives DrawRoom and Room_ResizeWindow empty bodies, so calling either changes nothing.
 */
#include "engine/room/room_draw_hooks.h"

void DrawRoom() {}
void Room_ResizeWindow() {}
