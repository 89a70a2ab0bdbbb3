#include "engine/room/room_draw_stub.h"

void DrawRoom() {}
void Room_ResizeWindow() {}
