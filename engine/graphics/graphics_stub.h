// Stand-ins for the rendering modules not built yet in this folder: the debug
// overlay's timing markers and the built-in families of shaders and vertex
// formats. Each is replaced by the module named beside it when that is
// built; the calls do nothing.
#pragma once

#include <cstddef>
#include <cstdint>

// Debug-overlay timing markers around the phases of a step (replaced by the
// debug overlay).
inline void DebugTiming_Begin(uint32_t /*colour*/, const char* /*label*/) {}
inline void DebugTiming_End() {}

// --- Built-in families (replaced by the shader and vertex modules) ------------
void GR_Shader_Register_Builtins();
void RegisterVertexFunctions();
// Binds the vertex writers (vertex_position ... vertex_freeze) to their
// validating forms (validate) or their fast ones.
void SelectVertexWriters(bool validate);
