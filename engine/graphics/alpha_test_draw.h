// Draws the alpha test cannot thin. The built-in programs discard a fragment
// whose alpha is at or below the reference (ref / 255); a fragment's alpha
// is the vertex colour's alpha, times the texel's in the textured programs
// (lighting keeps the colour's alpha, fog mixes colour only). When the least
// alpha any vertex of a frozen buffer has and the least any texel of the
// base texture has, at every level, give a product above the reference by a
// whole step (1/255, far beyond the rounding of interpolation and sampling),
// no fragment is discarded, and the program without the alpha test writes
// the same colour, depth and stencil. It is the one chosen then: a fragment
// program that never discards lets the software rasteriser test and write
// depth before shading rather than after, so fragments hidden by what is
// already drawn are never shaded. On Mesa's llvmpipe the ground fog's five
// layers drawn a second time over their own depth (four of them hidden)
// took 13 ms instead of 17.5; drawn over the world, where nearly every
// fragment passes, the tick costs the same within the noise.
//
// The least alphas are looked at when the bytes are handed over, as the
// opaque draw looks (opaque_draw.h): a buffer's vertices when it is frozen,
// a texture's texels when they are uploaded (the levels made from them
// average them, so none goes lower). What nothing looked at counts as 0,
// which keeps the alpha test.
#pragma once

#include <cstdint>

struct ZKVertexFormat;

// The least colour alpha, in 255ths rounded down, of count vertices of the
// format at data; 0 when the format has no colour element, a colour element
// is of a kind the check does not read, or count vertices do not fit in
// bytes. Every colour element counts (a game shader reads the first, the
// built-in programs the last).
uint8_t GR_Vertex_Colours_Alpha_Floor(const uint8_t* data, int64_t bytes, int32_t count,
                                      const ZKVertexFormat& format);

// The least alpha of a width x height RGBA block; 0 for none.
uint8_t GR_Texels_Alpha_Floor(const uint8_t* rgba, int32_t width, int32_t height);

// Whether the alpha test, on with the reference given, can discard no
// fragment of a built-in program whose fragments have at least the colour
// alpha floor times the texel alpha floor (pass 255 for an untextured one).
bool GR_Alpha_Test_Keeps_Every_Fragment(int32_t reference, uint8_t colourFloor, uint8_t texelFloor);
