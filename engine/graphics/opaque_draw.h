// Draws known to write only opaque colour. Under the source-over blend
// (source factor SRC_ALPHA or ONE, destination ONE_MINUS_SRC_ALPHA, the same
// for colour and alpha, added) a fragment of alpha 1 writes its own colour
// and alpha and keeps nothing of the destination: the blend is then the
// identity, and the software rasteriser pays for reading and mixing the
// destination for nothing. A draw of a frozen vertex buffer is opaque when
// all three hold:
//   - its program's alpha is the vertex colour's alpha times the base
//     texture's: a built-in textured program (lighting keeps the colour's
//     alpha, fog mixes colour only, the alpha test only discards), or a game
//     shader whose sources are exactly that product;
//   - every vertex of the buffer has colour alpha 255;
//   - every texel of the base texture, at every level, has alpha 255 (its
//     texels and the levels made from them are all GL can sample: no wrap
//     mode of the engine reads a border).
// Such a draw is made with blending off, which writes the same bytes.
#pragma once

#include <cstdint>
#include <string>

struct GLTexture;
struct ShaderProgram;
struct ZKVertexFormat;

// Whether a game shader's sources make its output alpha the vertex colour's
// alpha (in_Colour, passed on unchanged as v_vColour) times that of the
// texel vt_BaseTexture gives at v_vTexcoord. Comments, white space and the
// version line aside, the fragment program must be the product and its three
// declarations and nothing else; the vertex program may do anything but
// write v_vColour other than once from in_Colour, or redefine either name.
bool Shader_Alpha_Is_Colour_Times_Texel(const std::string& vertex, const std::string& fragment);

// Whether every one of count vertices of the format at data has alpha 255
// (1.0 for a float colour) in each colour element; false when the format
// has no colour element or count vertices do not fit in bytes.
bool GR_Vertex_Colours_Opaque(const uint8_t* data, int64_t bytes, int32_t count,
                              const ZKVertexFormat& format);

// Whether every texel of a width x height RGBA block has alpha 255.
bool GR_Texels_Opaque(const uint8_t* rgba, int32_t width, int32_t height);

// Whether GL blends by source-over now (blending on, the factors above).
bool GR_GL_Blend_Is_Source_Over();
