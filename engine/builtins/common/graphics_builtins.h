// Registration of the graphics built-in families built so far.
#pragma once

#include <cstdint>

#include "engine/builtins/buffers/vertex_direct.h"

class CInstance;
struct RValue;

// vertex_format_begin, vertex_format_add_* and vertex_format_end/delete.
void GR_VertexFormat_Register_Builtins();

// The vertex buffer built-ins (validating writers).
void RegisterVertexFunctions();
// Binds vertex_position ... vertex_freeze to their validating forms
// (validate) or their fast ones.
void SelectVertexWriters(bool validate);

// Entry points compiled scripts call with plain arguments: begin and end as
// the built-ins; the writers (vertex_direct.h) are the fast ones and skip an
// unknown buffer.
void vertex_begin_direct(int32_t buffer, uint32_t format);
void vertex_end_direct(int32_t buffer);

// camera_* and view_*, in their fixed order.
void GR_Camera_Register_Builtins();

// shader_* and the texture-stage built-ins.
void GR_Shader_Register_Builtins();
// shader_enable_corner_id, a name of the Graphic family's registration.
void F_ShaderEnableCornerId(RValue& result, CInstance* self, CInstance* other, int argc,
                            RValue* args);
