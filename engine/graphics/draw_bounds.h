// Draws of a frozen vertex buffer that cannot reach the view are not sent.
//
// A frozen buffer keeps the box of its positions, taken once as it freezes.
// A program that places each vertex at the world-view-projection of its
// position, (x, y, z, 1) times the matrix, puts every vertex of the buffer
// inside the image of that box, the convex hull of its eight corners in clip
// space. When all eight corners lie beyond one plane of the clip volume
// (w + x, w - x, w + y, w - y, w + z or w - z below zero), so does every
// triangle, which GL clips away whole: the draw would make no fragment, and
// it is left out with its vertices unprocessed. Points and lines are always
// drawn (a wide one may reach pixels its vertex's position does not).
//
// A triangle list keeps the box of each run of its vertices as well, and a
// draw of it sends only the runs that may reach the view, neighbouring runs
// in one call: the triangles left out make no fragment, and those sent keep
// their order, so the pixels are the same. Strips and fans are sent whole or
// not at all (a strip cut at an odd vertex would turn its triangles over,
// and a fan needs its first vertex).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ZKVertexFormat;

// The box of a buffer's positions; not known unless every one was read.
struct VertexBounds {
    bool known = false;
    float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
};

// Vertices a run: whole triangles of a list.
constexpr int32_t kBoundsRunVertices = 384;

// The boxes of a buffer: of all its vertices, and of each run of
// kBoundsRunVertices in order where there is more than one run.
struct VertexBoxes {
    VertexBounds whole;
    std::vector<VertexBounds> runs;
};

// The boxes of the position element of count vertices at data, z 0 for a
// position of two components (GL's own fill). Not known where the format has
// no single position element of two or three floats for the programs to
// read, the bytes do not hold count vertices, or a position is not finite.
VertexBoxes GR_Vertex_Boxes(const uint8_t* data, int64_t bytes, int32_t count,
                            const ZKVertexFormat& format);

// Whether the box lies wholly beyond one plane of the clip volume under m,
// the engine's matrix layout (clip = (x, y, z, 1) m, row by row), with a
// margin for the rounding of the GL's own transform of the same corners.
bool GR_Bounds_Outside_Clip(const VertexBounds& box, const float m[16]);

struct DrawRange {
    int32_t first = 0, count = 0;
};
// The ranges of a draw of count vertices under m that may reach the view,
// in order: none when the whole box lies beyond a plane; for a triangle list
// (list true) the runs whose boxes do not, neighbours joined; otherwise, and
// wherever the boxes are not known, [0, count).
void GR_Visible_Ranges(const VertexBoxes& boxes, bool list, int32_t count, const float m[16],
                       std::vector<DrawRange>* out);

// Whether a game shader's vertex program sets gl_Position as the engine's
// world-view-projection times its position attribute: comments, white space
// and the version line aside, gl_Position written once, exactly
//   gl_Position = vt_Matrices[4] * vec4(in_Position, 1.0);
// (the index may be MATRIX_WORLD_VIEW_PROJECTION, the attribute taken whole
// or as .xyz, the one 1, 1. or 1.0); in_Position and vt_Matrices named
// nowhere else but in their declarations; and no macro but the engine's own
// matrix names at their own values.
bool Shader_Position_Is_World_View_Projection(const std::string& vertex);
