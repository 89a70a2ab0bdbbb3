// Stand-ins for the rendering modules not built yet in this folder: primitive
// drawing and the window's drawing state, text drawing, cameras, the debug
// overlay's timing markers and the vertex built-in family. Each is replaced
// by the module named beside it when that is built; the calls do nothing.
#pragma once

#include <cstddef>
#include <cstdint>

class CRoom;
class ZKObjectBase;

// --- Window and drawing state (replaced by the window and primitive modules) --
void GR_Circle_InitTable();  // the circle table of primitive drawing
void GR_Window_Reset_Views();
void GR_Window_Set_Colour(int32_t colour);
// Game start: cursor (0 default, -1 none).
void GR_Window_Set_Cursor(int32_t cursor);
// The draw colour; the options' initial draw colour also sets it.
void GR_Draw_SetColour(uint32_t colour);
void GR_Draw_Set_Initial_Colour(uint32_t colour);
// The draw alpha quads of the draw-alpha rule take (primitive drawing keeps
// it): opaque until that module is built.
inline float GR_Draw_Get_Alpha() {
    return 1.0f;
}

// Debug-overlay timing markers around the phases of a step (replaced by the
// debug overlay).
inline void DebugTiming_Begin(uint32_t /*colour*/, const char* /*label*/) {}
inline void DebugTiming_End() {}

// --- Text drawing (replaced by the text module) -------------------------------
// Game end: text drawing state back to its defaults; shutdown frees it.
void GR_Text_Reset();
void GR_Text_Free();

// --- Cameras, layer format (replaced by the camera manager) -------------------
void GR_Camera_Register_Builtins();
// Before a data load: every camera goes and the default camera is made again.
void CameraManager_Clear();
void Camera_CreateDefault();
// The camera manager prepares a room being entered and releases it at room end.
void CameraManager_RoomStart(CRoom* room);
void CameraManager_RoomEnd();
// A view's area from its camera: the four corners of clip space through the
// camera's inverse view-projection, as x0, y0 .. x3, y3. False when the
// camera does not exist.
bool CameraManager_GetViewCorners(int32_t cameraId, float corners[8]);
// Whether a camera is active and is not a plain 2D camera (drawing then
// draws what it would cull).
bool CameraManager_ActiveCameraNot2D();
// The object the camera manager passes as self and other to camera scripts;
// null when it has not been made. The collector keeps it alive.
ZKObjectBase* CameraManager_ScriptObject();

// --- Built-in families (replaced by the vertex module) ------------
void RegisterVertexFunctions();
// Binds the vertex writers (vertex_position ... vertex_freeze) to their
// validating forms (validate) or their fast ones.
void SelectVertexWriters(bool validate);
