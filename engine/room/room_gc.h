// Internal header of the rooms: room_install.cpp hands the marker to the
// collector.
//
// What the collector asks of rooms.
#pragma once

#include <cstdint>

// Marks (GC_MarkObject) every instance that a room keeps: the current room's
// active and inactive lists, those of the persistent rooms the frame loop
// keeps, and the instances that templates hold (after room_assign).
void Room_MarkInstances(uint32_t* bitmap, int32_t bitCount);
