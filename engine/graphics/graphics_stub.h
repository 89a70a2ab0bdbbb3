// Stand-ins for the rendering modules not built yet in this folder: primitive
// drawing, text drawing, the debug
// overlay's timing markers and the built-in families of shaders and vertex
// formats. Each is replaced by the module named beside it when that is
// built; the calls do nothing.
#pragma once

#include <cstddef>
#include <cstdint>

// --- Window and drawing state (replaced by the window and primitive modules) --
void GR_Circle_InitTable();  // the circle table of primitive drawing
// The draw colour; the options' initial draw colour also sets it.
void GR_Draw_SetColour(uint32_t colour);
void GR_Draw_Set_Initial_Colour(uint32_t colour);
// The draw alpha quads of the draw-alpha rule take (primitive drawing keeps
// it): opaque until that module is built.
inline float GR_Draw_Get_Alpha() {
    return 1.0f;
}

// Debug-overlay timing markers around the phases of a step (replaced by the
// debug overlay).
inline void DebugTiming_Begin(uint32_t /*colour*/, const char* /*label*/) {}
inline void DebugTiming_End() {}

// --- Text drawing (replaced by the text module) -------------------------------
// Game end: text drawing state back to its defaults; shutdown frees it.
void GR_Text_Reset();
void GR_Text_Free();

// --- Built-in families (replaced by the shader and vertex modules) ------------
void GR_Shader_Register_Builtins();
void RegisterVertexFunctions();
// Binds the vertex writers (vertex_position ... vertex_freeze) to their
// validating forms (validate) or their fast ones.
void SelectVertexWriters(bool validate);
