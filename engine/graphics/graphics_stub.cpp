#include "engine/graphics/graphics_stub.h"

namespace {
struct FrameState {
    // Whether a frame was ended to be presented; the shell reads and clears it.
    bool presented = false;
    int64_t number = 0;
    int64_t batchFlushes = 0;
};
FrameState g_frame;
}  // namespace

void Start_Frame() {
    ++g_frame.number;
}
int64_t GR_Frame_Number() {
    return g_frame.number;
}
void GR_Batch_Flush() {
    ++g_frame.batchFlushes;
}
int64_t GR_Batch_FlushCount() {
    return g_frame.batchFlushes;
}
void End_Frame(bool present) {
    if (present) g_frame.presented = true;
}
bool GR_Frame_Presented() {
    return g_frame.presented;
}
void GR_Frame_SetPresented(bool presented) {
    g_frame.presented = presented;
}

bool GR_D3D_Init(uint32_t, uint32_t, uint32_t) {
    return true;
}
void GR_D3D_Set_Display_Mode() {}
void GR_D3D_Prepare_Reset() {}
void GR_D3D_Reset_Display() {}
void GR_D3D_FreeDeviceObjects() {}
void GR_D3D_Shutdown() {}

void RenderStateManager_ForceFlush() {}
void RenderStateManager_ResetDefaults() {}
void VertexFormat_Free_All() {}

void GR_Circle_InitTable() {}
void GR_Window_Reset_Views() {}
void GR_Window_Set_Colour(int32_t) {}
void GR_Window_Set_Cursor(int32_t) {}
void GR_Draw_SetColour(uint32_t) {}
void GR_Draw_Set_Initial_Colour(uint32_t) {}

void GR_Text_Reset() {}
void GR_Text_Free() {}

void GR_Camera_Register_Builtins() {}
void CameraManager_Clear() {}
void Camera_CreateDefault() {}
void CameraManager_RoomStart(CRoom*) {}
void CameraManager_RoomEnd() {}
bool CameraManager_GetViewCorners(int32_t, float*) {
    return false;
}
bool CameraManager_ActiveCameraNot2D() {
    return false;
}
ZKObjectBase* CameraManager_ScriptObject() {
    return nullptr;
}

void GR_Shader_Register_Builtins() {}
void GR_VertexFormat_Register_Builtins() {}
void RegisterVertexFunctions() {}
void SelectVertexWriters(bool) {}
