// Stand-ins for the rendering modules not built yet in this folder: the
// graphics device and its frames, textures, the render-state manager, text
// drawing, cameras and the built-in families of shaders and vertex formats.
// Each is replaced by the module named beside it when that is built. No
// graphics device exists yet: frames are begun and ended without drawing and
// the other calls do nothing; End_Frame still records whether the frame was
// to be presented, which the application shell reads.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/graphics/texture_stub.h"

class CRoom;
class ZKObjectBase;

// --- Frames (replaced by the graphics device) --------------------------------
void Start_Frame();
// Ends the frame; present: it is shown (the shell presents it).
void End_Frame(bool present);
// Whether a frame was ended with presentation since the flag was cleared.
bool GR_Frame_Presented();
void GR_Frame_SetPresented(bool presented);
// The number of frames begun so far (the glyph cache stamps its cells with it).
int64_t GR_Frame_Number();

// --- Vertex batch (replaced by the batcher) -----------------------------------
// Sends the queued vertices; the stand-in only counts the calls.
void GR_Batch_Flush();
int64_t GR_Batch_FlushCount();

// Debug-overlay timing markers around the phases of a step (replaced by the
// debug overlay).
inline void DebugTiming_Begin(uint32_t /*colour*/, const char* /*label*/) {}
inline void DebugTiming_End() {}

// --- Device (replaced by the graphics device) ----------------------------------
// The device is made for the window size and the header's info flags; false
// when it cannot be.
bool GR_D3D_Init(uint32_t width, uint32_t height, uint32_t flags);
void GR_D3D_Set_Display_Mode();
// display_reset: the device's reset hook, then the reset itself.
void GR_D3D_Prepare_Reset();
void GR_D3D_Reset_Display();
// Run before an error box or a modal dialog is shown.
inline void GR_D3D_Prepare_For_Dialog() {}
// Shutdown: device objects, then the device.
void GR_D3D_FreeDeviceObjects();
void GR_D3D_Shutdown();

// --- Render state (replaced by the render-state manager) ----------------------
// Every render and sampler state is sent again at the start of a step; the
// manager's defaults come back at game end.
void RenderStateManager_ForceFlush();
void RenderStateManager_ResetDefaults();
void VertexFormat_Free_All();

// --- Textures and textured-quad drawing: texture_stub.h ----------------------

// --- Window and drawing state (replaced by the window and primitive modules) --
void GR_Circle_InitTable();  // the circle table of primitive drawing
void GR_Window_Reset_Views();
void GR_Window_Set_Colour(int32_t colour);
// Game start: cursor (0 default, -1 none).
void GR_Window_Set_Cursor(int32_t cursor);
// The draw colour; the options' initial draw colour also sets it.
void GR_Draw_SetColour(uint32_t colour);
void GR_Draw_Set_Initial_Colour(uint32_t colour);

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

// --- Built-in families (replaced by the shader and vertex modules) ------------
void GR_Shader_Register_Builtins();
void GR_VertexFormat_Register_Builtins();
void RegisterVertexFunctions();
// Binds the vertex writers (vertex_position ... vertex_freeze) to their
// validating forms (validate) or their fast ones.
void SelectVertexWriters(bool validate);
