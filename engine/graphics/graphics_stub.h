// Stand-ins for the rendering modules not built yet in this folder: the
// built-in families of shaders and vertex formats. Each is replaced by the module named beside it when that is
// built; the calls do nothing.
#pragma once

#include <cstddef>
#include <cstdint>

// --- Built-in families (replaced by the shader and vertex modules) ------------
void GR_Shader_Register_Builtins();
void RegisterVertexFunctions();
// Binds the vertex writers (vertex_position ... vertex_freeze) to their
// validating forms (validate) or their fast ones.
void SelectVertexWriters(bool validate);
