#include "engine/graphics/graphics_stub.h"

void GR_Circle_InitTable() {}
void GR_Draw_SetColour(uint32_t) {}
void GR_Draw_Set_Initial_Colour(uint32_t) {}

void GR_Text_Reset() {}
void GR_Text_Free() {}

void GR_Shader_Register_Builtins() {}
void RegisterVertexFunctions() {}
void SelectVertexWriters(bool) {}
