// The Shaders family's own registrations, the first two steps of "Shaders..":
// the shader and texture-stage built-ins, then the vertex-format built-ins.
#pragma once

class CInstance;
struct RValue;

// shader_* and the texture-stage built-ins.
void GR_Shader_Register_Builtins();
// vertex_format_begin, vertex_format_add_* and vertex_format_end/delete.
void GR_VertexFormat_Register_Builtins();

// shader_enable_corner_id, a name of the Graphic family's registration.
void F_ShaderEnableCornerId(RValue& result, CInstance* self, CInstance* other, int argc,
                            RValue* args);
