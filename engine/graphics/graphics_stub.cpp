#include "engine/graphics/graphics_stub.h"

void GR_Shader_Register_Builtins() {}
