// Stand-in for the rendering module not built yet in this folder: the
// built-in family of shaders, replaced by the shader module; the call does
// nothing.
#pragma once

#include <cstddef>
#include <cstdint>

// --- Built-in families (replaced by the shader module) ------------------------
void GR_Shader_Register_Builtins();
