// The virtual-button table: rectangles in GUI space that act as a keyboard
// key (or, with key 0, a mouse button) while a pointer touches them. Scripts
// add, show, hide and delete them; the options file's buttons live here too.
// Each step the input layer hit-tests the pointer contacts against the table
// (only the first 32 records take part) and draws the visible records.
//
// 128 records; record i has the handle i + 1. A record is free when its flags
// word is 0 (bit 0 in use, bit 1 visible), so showing a deleted record makes
// it taken again (drawn, never hit) until it is hidden.
//
// Main thread only.
#pragma once

#include <cstdint>

constexpr int32_t kVirtualKeyCount = 128;
// Records at or beyond this index are drawn but never hit.
constexpr int32_t kVirtualKeysHitTested = 32;
constexpr uint16_t kVirtualKeyInUse = 1u << 0;
constexpr uint16_t kVirtualKeyVisible = 1u << 1;

struct VirtualKeyRecord {
    uint16_t flags = 0;
    int16_t index = 0;
    int32_t x = 0, y = 0;
    int32_t right = 0, bottom = 0;  // exclusive edges
    int32_t width = 0, height = 0;
    int32_t u = 0, v = 0;  // the picture's texture offset (options-file buttons)
    int32_t key = 0;       // virtual key; 0: the mouse button below
    int32_t mouseButton = 0;
};

struct CVirtualKeys {
    VirtualKeyRecord records[kVirtualKeyCount];
    CVirtualKeys();
};
extern CVirtualKeys VirtualKeys;

// Every record free again.
void VirtualKeys_Clear();
// Takes the first free record for a key rectangle (in use, not visible):
// its handle, or -1 when every record is taken.
int32_t VirtualKeys_Add(int32_t x, int32_t y, int32_t width, int32_t height, int32_t key);
// False for a handle outside 1-128 (nothing changes).
bool VirtualKeys_Delete(int32_t handle);
bool VirtualKeys_Show(int32_t handle);
bool VirtualKeys_Hide(int32_t handle);
// The index of the first in-use record among the hit-tested ones whose
// rectangle holds the GUI point, or -1.
int32_t VirtualKeys_HitTest(int32_t x, int32_t y);
