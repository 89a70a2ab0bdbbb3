// One builder behind every prop model script: a model is created (or a
// given one filled), a format of the script's flags is declared, one
// triangle list is written through the script's vertex script, and the
// model is closed and frozen. The vertex lists are data; the helpers below
// expand quads and smooth normals exactly as the literal lists were made.
#pragma once

#include <utility>
#include <vector>

#include "engine/runtime/rvalue.h"
#include "engine/script/compiled_variables.h"
#include "game/world/model_vertices.h"

class CInstance;

struct PropVertex {
    double x, y, z;
    double nx, ny, nz;
    double u, v;
};

// Which compatibility script writes the vertices: with normal and texture
// (flags 1, 1, 1), the same with an explicit white colour (1, 1, 1), or
// texture only (flags 1, 1, 0); the lists use no other.
using PropVertexScript = ModelVertexScript;

// Fills an empty model with the list as one frozen triangle list.
void PropModel_Fill(CInstance* self, CInstance* other, const RValue& model, PropVertexScript script,
                    const std::vector<PropVertex>& vertices);
// Creates a model into the global and fills it.
void PropModel_Build(CInstance* self, CInstance* other, const CompiledVariableRef& global,
                     PropVertexScript script, const std::vector<PropVertex>& vertices);

// A corner of a face before its normal is known.
struct PropCorner {
    double x, y, z, u, v;
};

// Appends the quad a, b, c, d as the triangles (a, b, c), (c, d, a), every
// vertex carrying the normal n.
void PropModel_Quad(std::vector<PropVertex>& out, const PropCorner& a, const PropCorner& b,
                    const PropCorner& c, const PropCorner& d, double nx, double ny, double nz);
// Appends one triangle with the normal n on its three vertices.
void PropModel_Triangle(std::vector<PropVertex>& out, const PropCorner& a, const PropCorner& b,
                        const PropCorner& c, double nx, double ny, double nz);

// Replaces the normals of vertices [first, last) by the smoothing rule: at
// every position, the sum of the unit normals of the triangles of that range
// with a corner there (each triangle once), normalised and rounded to four
// decimals.
void PropModel_Smooth(std::vector<PropVertex>& vertices, size_t first, size_t last);

// The same over several ranges forming one smoothing group.
void PropModel_SmoothGroup(std::vector<PropVertex>& vertices,
                           const std::vector<std::pair<size_t, size_t>>& ranges);

// Rounds to four decimals, as every literal of the lists is written.
double PropModel_Round4(double value);
