// What start-up, the frame loop, room changes and shutdown ask of rendering
// (stand-in until rendering is built in this folder). No graphics device
// exists yet: frames are begun and ended without drawing, and the device,
// texture, camera and text calls do nothing. End_Frame still records whether
// the frame was to be presented, which the application shell reads.
#pragma once

#include <cstdint>

class CRoom;

// --- Frames -----------------------------------------------------------------
void Start_Frame();
// Ends the frame; present: it is shown (the shell presents it).
void End_Frame(bool present);
// Whether a frame was ended with presentation since the flag was cleared.
bool GR_Frame_Presented();
void GR_Frame_SetPresented(bool presented);

// Debug-overlay timing markers around the phases of a step.
inline void DebugTiming_Begin(uint32_t /*colour*/, const char* /*label*/) {}
inline void DebugTiming_End() {}

// --- Device -----------------------------------------------------------------
// The window size from the data file's header is handed to the graphics layer.
void GR_GL_Set_Display_Size(int32_t width, int32_t height);
// display_reset: the device's reset hook, then the reset itself.
void GR_D3D_Prepare_Reset();
void GR_D3D_Reset_Display();
// Every render and sampler state is sent again at the start of a step; the
// manager's defaults come back at game end.
void RenderStateManager_ForceFlush();
void RenderStateManager_ResetDefaults();
// Shutdown: vertex formats, device objects, textures, text drawing, device.
void VertexFormat_Free_All();
void GR_D3D_FreeDeviceObjects();
void GR_Texture_FreeAll();
void GR_Text_Free();
void GR_D3D_Shutdown();

// --- Start-up tables and game state ---------------------------------------
void GR_Circle_InitTable();  // the circle table of primitive drawing
void GR_Window_Reset_Views();
void GR_Camera_Register_Builtins();
// Game start: cursor (0 default, -1 none), texture interpolation, and in the
// layer format the draw colour from the options.
void GR_Window_Set_Cursor(int32_t cursor);
void GR_Texture_Set_Interpolation(bool on);
void GR_Draw_SetColour(uint32_t colour);
// Game end: text drawing state back to its defaults.
void GR_Text_Reset();

// --- Cameras (layer format) ----------------------------------------------
// The camera manager prepares a room being entered and releases it at room end.
void CameraManager_RoomStart(CRoom* room);
void CameraManager_RoomEnd();
// A view's area from its camera: the four corners of clip space through the
// camera's inverse view-projection, as x0, y0 .. x3, y3. False when the
// camera does not exist.
bool CameraManager_GetViewCorners(int32_t cameraId, float corners[8]);

// --- Built-in families --------------------------------------------------
void GR_Shader_Register_Builtins();
void GR_VertexFormat_Register_Builtins();
void RegisterVertexFunctions();
