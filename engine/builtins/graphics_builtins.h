// Registration of the graphics built-in families built so far.
#pragma once

// vertex_format_begin, vertex_format_add_* and vertex_format_end/delete.
void GR_VertexFormat_Register_Builtins();
// shader_* and the texture-stage built-ins.
void GR_Shader_Register_Builtins();
