// Vertex buffers for the drawing tests: formats of a list of element types,
// and a quad over a square window in the format of position, colour and
// texture coordinate (the texture's corners at the window's), left open to
// the batch or frozen into a buffer object.
#pragma once

#include <cstdint>
#include <vector>

struct ZKVertexFormat;

// A new format of the element types, usage colour for types 4 to 6 and
// position for 3.
const ZKVertexFormat* TestVertexFormat(const std::vector<int32_t>& types);

// The buffer id of two triangles covering a size x size window, vertex k of
// the colour word colours[k] (0xAABBGGRR); frozen when asked.
int32_t TestWindowQuad(int32_t size, const uint32_t (&colours)[6], bool frozen);
