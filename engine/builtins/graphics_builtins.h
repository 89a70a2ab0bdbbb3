// Registration of the graphics built-in families built so far.
#pragma once

// vertex_format_begin, vertex_format_add_* and vertex_format_end/delete.
void GR_VertexFormat_Register_Builtins();
// camera_* and view_*, in their fixed order.
void GR_Camera_Register_Builtins();
