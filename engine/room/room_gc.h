// What the collector asks of rooms and layers (stand-in until rooms are built
// in this folder: only the current room's lists exist yet).
#pragma once

#include <cstdint>

// Marks (GC_MarkObject) every instance that a room keeps: the current room's
// active and inactive lists, the instances of every kept persistent room, and
// the layer system's script instance when it is set.
void Room_MarkInstances(uint32_t* bitmap, int32_t bitCount);
