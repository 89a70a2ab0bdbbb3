// What the collector asks of rooms.
#pragma once

#include <cstdint>

// Marks (GC_MarkObject) every instance that a room keeps: the current room's
// active and inactive lists and the instances that templates hold (after
// room_assign). Rooms kept by the frame loop are marked by it.
void Room_MarkInstances(uint32_t* bitmap, int32_t bitCount);
