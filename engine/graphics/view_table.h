// The renderer's view table: the copy of the current room's visible views
// that window mapping and drawing read, refilled before each frame is drawn.
#pragma once

#include <cstdint>

struct ZKView {
    bool visible = false;
    float viewX = 0, viewY = 0, viewWidth = 0, viewHeight = 0;
    float portX = 0, portY = 0, portWidth = 0, portHeight = 0;
    float angle = 0;
    int32_t surfaceId = -1;  // -1: the application surface
    int32_t cameraId = -1;
};

struct CViewTable {
    static constexpr int32_t kViews = 32;
    ZKView views[kViews];
    // The application surface is in use: the room drawing copies its enabled
    // switch here each time it draws the room; letterboxing reads it.
    bool appSurfaceInUse = true;
    // Application surface size over the visible views' port extent.
    float portScaleX = 1.0f, portScaleY = 1.0f;
};
extern CViewTable ViewTable;

// Start-up: the application surface enabled and in use, every entry hidden.
void GR_Window_Reset_Views();
void GR_View_Set(int32_t index, int32_t surfaceId, int32_t cameraId, float portX, float portY,
                 float portWidth, float portHeight, float viewX, float viewY, float viewWidth,
                 float viewHeight, float angle);
void GR_View_Hide(int32_t index);
// The entry, or null for an index outside 0..31.
const ZKView* GR_View_Get(int32_t index);
