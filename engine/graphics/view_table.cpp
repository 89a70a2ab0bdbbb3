/*
 * Holds the fixed table of 32 views, which callers fill, hide and read by index; an index outside
 * it changes nothing and reads as null.
 */
#include "engine/graphics/view_table.h"

#include "engine/graphics/display_state.h"

CViewTable ViewTable;

namespace {

bool InRange(int32_t index) {
    return index >= 0 && index < CViewTable::kViews;
}

}  // namespace

void GR_Window_Reset_Views() {
    DisplayState.appSurfaceEnabled = true;
    // Also puts the port scales back to 1 and the surface and camera ids to -1.
    ViewTable = CViewTable();
}

void GR_View_Set(int32_t index, int32_t surfaceId, int32_t cameraId, float portX, float portY,
                 float portWidth, float portHeight, float viewX, float viewY, float viewWidth,
                 float viewHeight, float angle) {
    if (!InRange(index)) return;
    ZKView& v = ViewTable.views[index];
    v.visible = true;
    v.surfaceId = surfaceId;
    v.cameraId = cameraId;
    v.portX = portX;
    v.portY = portY;
    v.portWidth = portWidth;
    v.portHeight = portHeight;
    v.viewX = viewX;
    v.viewY = viewY;
    v.viewWidth = viewWidth;
    v.viewHeight = viewHeight;
    v.angle = angle;
}

// The entry keeps its rectangles and ids and GR_View_Get still returns it, so readers must test
// visible.
void GR_View_Hide(int32_t index) {
    if (InRange(index)) ViewTable.views[index].visible = false;
}

const ZKView* GR_View_Get(int32_t index) {
    return InRange(index) ? &ViewTable.views[index] : nullptr;
}
