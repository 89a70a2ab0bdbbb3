// The vertex writers compiled scripts call with plain arguments: the fast
// writer on the buffer of the id, nothing for an unknown one. Inline, so that
// a script's loop of writes keeps no call per element and advances the
// writers' cursor only. The whole-vertex forms at the end take the elements
// a script writes in a row (position, colour, then texture coordinates
// and normal where it writes them) in one call, with the bytes and counts
// of those element calls.
#pragma once

#include <cstdint>

#include "engine/graphics/vertex_buffer.h"
#include "engine/graphics/vertex_run.h"

namespace vertex_direct_detail {

template <int kFloats>
inline void Floats(int32_t buffer, const float (&v)[kFloats]) {
    VertexCursor_Put(buffer, v);
}

inline void Word(int32_t buffer, uint32_t word) {
    const uint32_t v[1] = {word};
    VertexCursor_Put(buffer, v);
}

}  // namespace vertex_direct_detail

inline void vertex_position_direct(int32_t buffer, float x, float y) {
    vertex_direct_detail::Floats<2>(buffer, {x, y});
}
inline void vertex_position_3d_direct(int32_t buffer, float x, float y, float z) {
    vertex_direct_detail::Floats<3>(buffer, {x, y, z});
}
inline void vertex_texcoord_direct(int32_t buffer, float u, float v) {
    vertex_direct_detail::Floats<2>(buffer, {u, v});
}
inline void vertex_normal_direct(int32_t buffer, float nx, float ny, float nz) {
    vertex_direct_detail::Floats<3>(buffer, {nx, ny, nz});
}
inline void vertex_float1_direct(int32_t buffer, float a) {
    vertex_direct_detail::Floats<1>(buffer, {a});
}
inline void vertex_float2_direct(int32_t buffer, float a, float b) {
    vertex_direct_detail::Floats<2>(buffer, {a, b});
}
inline void vertex_float3_direct(int32_t buffer, float a, float b, float c) {
    vertex_direct_detail::Floats<3>(buffer, {a, b, c});
}
inline void vertex_float4_direct(int32_t buffer, float a, float b, float c, float d) {
    vertex_direct_detail::Floats<4>(buffer, {a, b, c, d});
}
inline void vertex_colour_direct(int32_t buffer, uint32_t colour, double alpha) {
    vertex_direct_detail::Word(buffer, Vertex_ColourWord(colour, alpha));
}
inline void vertex_argb_direct(int32_t buffer, uint32_t argb) {
    vertex_direct_detail::Word(buffer, Vertex_ArgbWord(argb));
}
inline void vertex_ubyte4_direct(int32_t buffer, uint32_t b0, uint32_t b1, uint32_t b2,
                                 uint32_t b3) {
    // The bytes in memory order: b0 first.
    vertex_direct_detail::Word(
        buffer, (b0 & 0xFFu) | (b1 & 0xFFu) << 8 | (b2 & 0xFFu) << 16 | (b3 & 0xFFu) << 24);
}

// [whole vertices] ---------------------------------------------------------------

inline void vertex_position_3d_colour_direct(int32_t buffer, float x, float y, float z,
                                             uint32_t colour, double alpha) {
    VertexCursor_PutVertex<3, 1>(
        buffer, {VertexWord(x), VertexWord(y), VertexWord(z), Vertex_ColourWord(colour, alpha)});
}
inline void vertex_position_3d_colour_texcoord_direct(int32_t buffer, float x, float y, float z,
                                                      uint32_t colour, double alpha, float u,
                                                      float v) {
    VertexCursor_PutVertex<3, 1, 2>(
        buffer, {VertexWord(x), VertexWord(y), VertexWord(z), Vertex_ColourWord(colour, alpha),
                 VertexWord(u), VertexWord(v)});
}
inline void vertex_position_3d_colour_normal_direct(int32_t buffer, float x, float y, float z,
                                                    uint32_t colour, double alpha, float nx,
                                                    float ny, float nz) {
    VertexCursor_PutVertex<3, 1, 3>(
        buffer, {VertexWord(x), VertexWord(y), VertexWord(z), Vertex_ColourWord(colour, alpha),
                 VertexWord(nx), VertexWord(ny), VertexWord(nz)});
}
inline void vertex_position_3d_colour_texcoord_normal_direct(int32_t buffer, float x, float y,
                                                             float z, uint32_t colour, double alpha,
                                                             float u, float v, float nx, float ny,
                                                             float nz) {
    VertexCursor_PutVertex<3, 1, 2, 3>(
        buffer, {VertexWord(x), VertexWord(y), VertexWord(z), Vertex_ColourWord(colour, alpha),
                 VertexWord(u), VertexWord(v), VertexWord(nx), VertexWord(ny), VertexWord(nz)});
}
