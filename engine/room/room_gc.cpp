#include "engine/room/room_gc.h"

void Room_MarkInstances(uint32_t*, int32_t) {}
