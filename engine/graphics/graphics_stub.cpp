#include "engine/graphics/graphics_stub.h"

void GR_Circle_InitTable() {}

void GR_Shader_Register_Builtins() {}
void RegisterVertexFunctions() {}
void SelectVertexWriters(bool) {}
