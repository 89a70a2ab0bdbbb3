// The vertex writers compiled scripts call with plain arguments: the fast
// writer on the buffer of the id, nothing for an unknown one. Inline, so that
// a script's loop of writes keeps no call per element and advances the
// writers' cursor only. The whole-vertex forms at the end take the elements
// a script writes in a row (position, colour, then texture coordinates
// and normal where it writes them) in one call, with the bytes and counts
// of those element calls.
//
// The typed forms (at the end) are the fast writers on the numbers of a call
// whose arguments are all reals: the table runs them for such a call while
// the fast writers are bound, and compiled code that names them runs them
// inline (compiled_typed_calls.h).
#pragma once

#include <bit>
#include <cstdint>

#include "engine/graphics/vertex_buffer.h"
#include "engine/graphics/vertex_run.h"
#include "engine/script/builtin_args.h"

namespace vertex_direct_detail {

template <int kFloats>
inline void Floats(int32_t buffer, const float (&v)[kFloats]) {
    VertexCursor_Put(buffer, v);
}

inline void Word(int32_t buffer, uint32_t word) {
    const uint32_t v[1] = {word};
    VertexCursor_Put(buffer, v);
}

// Four byte values in memory order (b0 first) as one word.
inline uint32_t Ubyte4Word(uint32_t b0, uint32_t b1, uint32_t b2, uint32_t b3) {
    return (b0 & 0xFFu) | (b1 & 0xFFu) << 8 | (b2 & 0xFFu) << 16 | (b3 & 0xFFu) << 24;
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
    vertex_direct_detail::Word(buffer, vertex_direct_detail::Ubyte4Word(b0, b1, b2, b3));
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

// [typed forms] -------------------------------------------------------------------
//
// Each reads its numbers as the fast writer's getters read a real (the buffer
// and the integer values as GetArgInt32 reads one, the others narrowed to
// float, the colour's alpha as it is), stores what the writer stores and
// gives the writer's result, 0.

namespace vertex_direct_detail {

inline int32_t Id(double buffer) {
    return Builtin_RealToInt32(buffer);
}

// A typed form's store. A buffer number with exactly the bits of the id the
// cursor holds, with the write position at or below the limit, is the fast
// built-ins' inline case (the same tests): the value goes in with no reading
// of the id. Anything else is the direct writer's, on the id the number
// reads as; both store the same bytes.
template <typename T, int kCount>
inline void Put(double buffer, const T (&value)[kCount]) {
    CVertexCursor& c = VertexCursor;
    // Both tests in one branch; the empty cursor's null write wraps past any
    // limit.
    const bool held = std::bit_cast<uint64_t>(buffer) == c.idReal;
    const bool room = reinterpret_cast<uintptr_t>(c.write) - 1 < c.limit;
    if (__builtin_expect(held & room, 1)) {
        // Float stores, words included (their bits as they are), so that no
        // store is taken as touching the table or a result's kind.
        float* to = reinterpret_cast<float*>(c.write);
        for (int i = 0; i < kCount; ++i) to[i] = std::bit_cast<float>(value[i]);
        c.write += sizeof value;
        if (--c.left == 0) {
            c.left = c.perVertex;
            ++c.vertices;
        }
        return;
    }
    VertexCursor_Put(Id(buffer), value);
}
inline uint32_t Unsigned(double value) {
    return static_cast<uint32_t>(Builtin_RealToInt32(value));
}
inline float Narrow(double value) {
    return static_cast<float>(value);
}

}  // namespace vertex_direct_detail

inline double vertex_position_typed(double buffer, double x, double y) {
    using namespace vertex_direct_detail;
    Put<float, 2>(buffer, {Narrow(x), Narrow(y)});
    return 0;
}
inline double vertex_position_3d_typed(double buffer, double x, double y, double z) {
    using namespace vertex_direct_detail;
    Put<float, 3>(buffer, {Narrow(x), Narrow(y), Narrow(z)});
    return 0;
}
inline double vertex_texcoord_typed(double buffer, double u, double v) {
    using namespace vertex_direct_detail;
    Put<float, 2>(buffer, {Narrow(u), Narrow(v)});
    return 0;
}
inline double vertex_normal_typed(double buffer, double nx, double ny, double nz) {
    using namespace vertex_direct_detail;
    Put<float, 3>(buffer, {Narrow(nx), Narrow(ny), Narrow(nz)});
    return 0;
}
inline double vertex_float1_typed(double buffer, double a) {
    using namespace vertex_direct_detail;
    Put<float, 1>(buffer, {Narrow(a)});
    return 0;
}
inline double vertex_float2_typed(double buffer, double a, double b) {
    using namespace vertex_direct_detail;
    Put<float, 2>(buffer, {Narrow(a), Narrow(b)});
    return 0;
}
inline double vertex_float3_typed(double buffer, double a, double b, double c) {
    using namespace vertex_direct_detail;
    Put<float, 3>(buffer, {Narrow(a), Narrow(b), Narrow(c)});
    return 0;
}
inline double vertex_float4_typed(double buffer, double a, double b, double c, double d) {
    using namespace vertex_direct_detail;
    Put<float, 4>(buffer, {Narrow(a), Narrow(b), Narrow(c), Narrow(d)});
    return 0;
}
inline double vertex_colour_typed(double buffer, double colour, double alpha) {
    using namespace vertex_direct_detail;
    Put<uint32_t, 1>(buffer, {Vertex_ColourWord(Unsigned(colour), alpha)});
    return 0;
}
inline double vertex_argb_typed(double buffer, double argb) {
    using namespace vertex_direct_detail;
    Put<uint32_t, 1>(buffer, {Vertex_ArgbWord(Unsigned(argb))});
    return 0;
}
inline double vertex_ubyte4_typed(double buffer, double b0, double b1, double b2, double b3) {
    using namespace vertex_direct_detail;
    Put<uint32_t, 1>(buffer, {Ubyte4Word(Unsigned(b0), Unsigned(b1), Unsigned(b2), Unsigned(b3))});
    return 0;
}
