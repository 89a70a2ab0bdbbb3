// The vertex buffer built-ins, the second step of "Buffers..", and what
// compiled scripts reach without the table: the writer switch and the direct
// entry points (the fast writers themselves are inline in vertex_direct.h).
#pragma once

#include <cstdint>

#include "engine/builtins/buffers/vertex_direct.h"

// The vertex buffer built-ins (validating writers).
void RegisterVertexFunctions();
// Binds vertex_position ... vertex_freeze to their validating forms
// (validate) or their fast ones, the fast element writers with their typed
// forms (vertex_direct.h).
void SelectVertexWriters(bool validate);

// Entry points compiled scripts call with plain arguments: begin and end as
// the built-ins; the writers (vertex_direct.h) are the fast ones and skip an
// unknown buffer.
void vertex_begin_direct(int32_t buffer, uint32_t format);
void vertex_end_direct(int32_t buffer);
