// Registration of the graphics built-in families built so far.
#pragma once

#include <cstdint>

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
// the built-ins; the writers are the fast ones and skip an unknown buffer.
void vertex_begin_direct(int32_t buffer, uint32_t format);
void vertex_end_direct(int32_t buffer);
void vertex_position_direct(int32_t buffer, float x, float y);
void vertex_position_3d_direct(int32_t buffer, float x, float y, float z);
void vertex_texcoord_direct(int32_t buffer, float u, float v);
void vertex_normal_direct(int32_t buffer, float nx, float ny, float nz);
void vertex_float1_direct(int32_t buffer, float a);
void vertex_float2_direct(int32_t buffer, float a, float b);
void vertex_float3_direct(int32_t buffer, float a, float b, float c);
void vertex_float4_direct(int32_t buffer, float a, float b, float c, float d);
void vertex_colour_direct(int32_t buffer, uint32_t colour, double alpha);
void vertex_argb_direct(int32_t buffer, uint32_t argb);
void vertex_ubyte4_direct(int32_t buffer, uint32_t b0, uint32_t b1, uint32_t b2, uint32_t b3);

// camera_* and view_*, in their fixed order.
void GR_Camera_Register_Builtins();

// shader_* and the texture-stage built-ins.
void GR_Shader_Register_Builtins();
// shader_enable_corner_id, a name of the Graphic family's registration.
void F_ShaderEnableCornerId(RValue& result, CInstance* self, CInstance* other, int argc,
                            RValue* args);
