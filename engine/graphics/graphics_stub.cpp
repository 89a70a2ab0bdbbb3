/*
 * Empty bodies let callers link and run without these modules; the functions that return something
 * report that there is no camera.
 */
#include "engine/graphics/graphics_stub.h"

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
// The corner array is left unwritten, so it holds nothing usable after false.
bool CameraManager_GetViewCorners(int32_t, float*) {
    return false;
}
bool CameraManager_ActiveCameraNot2D() {
    return false;
}
ZKObjectBase* CameraManager_ScriptObject() {
    return nullptr;
}

void RegisterVertexFunctions() {}
void SelectVertexWriters(bool) {}
