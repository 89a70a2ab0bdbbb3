// Rendering calls of the frame loop (stand-in: no graphics device yet).
#include "engine/graphics/frame_hooks.h"

namespace {
// Stays raised once set: End_Frame raises it, and of the calls here only
// GR_Frame_SetPresented(false) lowers it.
bool g_framePresented = false;
}

void Start_Frame() {}
void End_Frame(bool present) {
    // A frame ended without presentation leaves the flag alone, so a presented frame followed by
    // an unpresented one still reads as presented.
    if (present) g_framePresented = true;
}
bool GR_Frame_Presented() {
    return g_framePresented;
}
void GR_Frame_SetPresented(bool presented) {
    g_framePresented = presented;
}

void GR_GL_Set_Display_Size(int32_t, int32_t) {}
void GR_D3D_Prepare_Reset() {}
void GR_D3D_Reset_Display() {}
void RenderStateManager_ForceFlush() {}
void RenderStateManager_ResetDefaults() {}
void VertexFormat_Free_All() {}
void GR_D3D_FreeDeviceObjects() {}
void GR_Texture_FreeAll() {}
void GR_Text_Free() {}
void GR_D3D_Shutdown() {}

void GR_Circle_InitTable() {}
void GR_Window_Reset_Views() {}
void GR_Camera_Register_Builtins() {}
void GR_Window_Set_Cursor(int32_t) {}
void GR_Texture_Set_Interpolation(bool) {}
void GR_Draw_SetColour(uint32_t) {}
void GR_Text_Reset() {}

void CameraManager_RoomStart(CRoom*) {}
void CameraManager_RoomEnd() {}
// Gives the answer for a camera that does not exist and leaves the array unwritten, so test the
// result before reading corners.
bool CameraManager_GetViewCorners(int32_t, float*) {
    return false;
}

void GR_Shader_Register_Builtins() {}
void GR_VertexFormat_Register_Builtins() {}
void RegisterVertexFunctions() {}
