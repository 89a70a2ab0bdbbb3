/*
 * Keeps the button table in one fixed array that is searched from the front. Handles are resolved
 * by Record, which returns null outside the table, so that deleting, showing and hiding share one
 * range check. The hit test returns a zero-based index, not a handle.
 */
#include "engine/run/virtual_keys.h"

CVirtualKeys VirtualKeys;

// VirtualKeys_Add builds its handle from index and never sets it, so every record needs its index
// from here; VirtualKeys_Clear gets it by constructing a new table.
CVirtualKeys::CVirtualKeys() {
    for (int32_t i = 0; i < kVirtualKeyCount; ++i) records[i].index = static_cast<int16_t>(i);
}

namespace {

VirtualKeyRecord* Record(int32_t handle) {
    if (handle < 1 || handle > kVirtualKeyCount) return nullptr;
    return &VirtualKeys.records[handle - 1];
}

}  // namespace

void VirtualKeys_Clear() {
    VirtualKeys = CVirtualKeys{};
}

int32_t VirtualKeys_Add(int32_t x, int32_t y, int32_t width, int32_t height, int32_t key) {
    for (VirtualKeyRecord& r : VirtualKeys.records) {
        if (r.flags != 0) continue;
        r.x = x;
        r.y = y;
        r.width = width;
        r.height = height;
        r.right = x + width;
        r.bottom = y + height;
        r.u = r.v = 0;
        r.key = key;
        r.mouseButton = 0;
        r.flags = kVirtualKeyInUse;
        return r.index + 1;
    }
    return -1;
}

bool VirtualKeys_Delete(int32_t handle) {
    VirtualKeyRecord* r = Record(handle);
    // Clears the visible bit together with the in-use bit.
    if (r) r->flags = 0;
    return r != nullptr;
}

bool VirtualKeys_Show(int32_t handle) {
    VirtualKeyRecord* r = Record(handle);
    if (r) r->flags |= kVirtualKeyVisible;
    return r != nullptr;
}

bool VirtualKeys_Hide(int32_t handle) {
    VirtualKeyRecord* r = Record(handle);
    if (r) r->flags &= static_cast<uint16_t>(~kVirtualKeyVisible);
    return r != nullptr;
}

int32_t VirtualKeys_HitTest(int32_t x, int32_t y) {
    for (int32_t i = 0; i < kVirtualKeysHitTested; ++i) {
        const VirtualKeyRecord& r = VirtualKeys.records[i];
        // Visibility is not asked for, so a hidden button still reacts. With x 10 and width 20,
        // points 10 to 29 hit and 30 does not. Where rectangles overlap, the lowest index wins.
        if ((r.flags & kVirtualKeyInUse) && r.x <= x && x < r.right && r.y <= y && y < r.bottom)
            return i;
    }
    return -1;
}
