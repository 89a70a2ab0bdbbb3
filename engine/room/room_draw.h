// Drawing one frame of the current room: the application surface kept
// alive, the pre-draw event, one pass of the room's contents per visible
// view (or one for the whole room), the post-draw event, the surface stack
// check, presentation of the application surface in the window, the three
// GUI events in GUI space and the cursor sprite. Also the window size a room
// asks for.
//
// Sections of the implementation: the frame (room_draw.cpp), draw events and
// layer scripts (room_draw_events.cpp), the legacy depth merge
// (room_draw_legacy.cpp), layers and their elements (layer_draw.cpp).
#pragma once

#include <cstdint>

#include "engine/room/layer_draw.h"

class CInstance;
class CRoom;

constexpr const char* kUnbalancedSurfaceStack =
    "Unbalanced surface stack. You MUST use surface_reset_target() for each set.";

struct CRoomDrawState {
    // The GUI matrix's inverse: window pixels to GUI space.
    float guiInverse[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The texture of the surface the view being drawn goes into, -1 otherwise.
    int32_t viewTexture = -1;
    // The instance whose draw event or default drawing runs, null otherwise.
    CInstance* drawnInstance = nullptr;
    // The cursor sprite (-1: none), kept by the frame loop above.
    int32_t (*cursorSprite)() = nullptr;
};
extern CRoomDrawState RoomDraw;
// The GUI matrix the identity, no view texture, no instance drawn; the
// cursor hook is kept.
void RoomDraw_Reset();

void DrawRoom();
// The current room's contents for one pass over the rectangle.
void DrawTheRoom(const RoomDrawRect& rect);
// A draw event for the room's instances, deepest first. In a layer room
// whose layers run no begin or end scripts, when exactly one object is
// listed for the event and it has exactly one instance, only that instance's
// layer is visited; when no listed object has an instance, nothing is.
void Room_PerformDrawEvent(const RoomDrawRect& rect, int32_t type, int32_t subtype);
// The same without the single-instance shortcut; with clearFirst the target
// is cleared with the window colour once, just before the first instance
// that runs the event. Whether that clear happened.
bool Room_PerformPreDrawEvent(const RoomDrawRect& rect, int32_t type, int32_t subtype,
                              bool clearFirst);
// The draw event of a frame whose window clear was held back (a presentation
// that covers the window makes it need no colour): with clearBeforeCode the
// target is cleared with the window colour once, just before the first code
// the walk runs (a layer's shader or script, an instance's event), so that
// whatever that code changes or draws starts from the cleared window.
void Room_PerformPostDrawEvent(const RoomDrawRect& rect, int32_t type, int32_t subtype,
                               bool clearBeforeCode);
// A layer's begin or end script (nothing for -1), with the current event
// naming the layer meanwhile.
void Layer_RunScript(int32_t layerId, int32_t script, int32_t type, int32_t subtype);
// The application surface stretched into the window rectangle, centred in
// proportion with keepAspect; resetStates sends the plain drawing states
// straight to the device first and every state again afterwards.
void Room_PresentApplicationSurface(float x, float y, float width, float height, bool keepAspect,
                                    bool resetStates);
// Where keep aspect puts a sw x sh image in the rectangle: x, y, w, h.
void Room_FitRectangle(float sw, float sh, float x, float y, float width, float height,
                       float out[4]);

// GUI space: the GUI-to-window matrix with its scale and offset.
struct GuiTransform {
    float matrix[16];
    float sx, sy, ox, oy;
};
GuiTransform GUI_ComputeTransform();
// A window pixel in GUI space through the inverse of the GUI matrix, single
// precision, unrounded.
void GUI_DeviceToGui(float x, float y, float* gx, float* gy);
void GUI_BeginDraw();
// The GUI view bounds again (after the GUI size changed).
void GUI_UpdateBounds();

// An instance drawn by its draw event or, without one, by its sprite;
// truncate picks the frame of the simple form as the instances-only pass
// does.
void Room_DrawInstance(CInstance* instance, bool truncate);
// Backgrounds, the depth merge of instances, tiles and particle systems, and
// foregrounds of a room without layers.
void Room_DrawLegacy(CRoom* room, const RoomDrawRect& rect);
void Room_DrawLayers(CRoom* room, const RoomDrawRect& rect);

// Sizes the window for the current room: its visible views' ports, or the
// room without views, within the display.
void Room_ResizeWindow();
