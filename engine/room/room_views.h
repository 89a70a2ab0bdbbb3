// The current room's views before each frame is drawn: legacy views follow
// their instance within borders and speed limits, layer-format views let
// their cameras update; the visible ones go to the renderer's view table.
// Also the room drawing camera of full-window and whole-room passes with its
// cache of prepared 2D cameras.
#pragma once

#include <cstdint>

class CInstance;
class CCamera;

// The followed instance: an instance id above 99999, else the first live
// instance of that object or of an object derived from it; null for none.
CInstance* Room_FindFollowTarget(int32_t target);
void Room_UpdateViews();
// View and projection of the room drawing camera for a pass over the given
// room rectangle; it becomes the active camera.
void Room_SetViewCamera(float x, float y, float w, float h, float angle);

struct CViewCameraCache {
    static constexpr int32_t kEntries = 16;
    CCamera* cameras[kEntries] = {};
    int32_t lastUse[kEntries] = {-1, -1, -1, -1, -1, -1, -1, -1,
                                 -1, -1, -1, -1, -1, -1, -1, -1};
};
// A cached camera of that rectangle and angle, or null.
CCamera* ViewCameraCache_Find(float x, float y, float w, float h, float angle);
void ViewCameraCache_Store(const CCamera& camera);
void ViewCameraCache_Free();
// Fills the cameras' hooks into rooms, instances and scripts.
void RoomViews_Install();
