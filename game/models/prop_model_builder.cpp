// The common build procedure of the prop model scripts (see
// prop_model_builder.h).
#include "game/models/prop_model_builder.h"

#include <cmath>
#include <map>
#include <tuple>

#include "engine/script/compiled_calls.h"
#include "game/game_names.h"
#include "game/game_values.h"

namespace {

constexpr double kTriangleList = 4;
constexpr double kWhite = 16777215;

RValue Real(double value) {
    return RValue::Real(value);
}

struct Vec {
    double x, y, z;
};

Vec Sub(const PropVertex& a, const PropVertex& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Vec Cross(const Vec& a, const Vec& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// A zero vector comes back unchanged instead of dividing by zero. A triangle with no area
// therefore adds nothing to a smoothing sum, and normals that cancel exactly give a zero normal
// rather than NaN.
Vec Unit(const Vec& a) {
    const double len = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    if (len == 0) return {0, 0, 0};
    return {a.x / len, a.y / len, a.z / len};
}

}  // namespace

// For example, 0.33333 scales to 3333.3, rounds to 3333 and returns 0.3333; -0.00002 rounds to
// negative zero and returns plain 0.0.
double PropModel_Round4(double value) {
    const double r = std::round(value * 10000.0) / 10000.0;
    return r == 0 ? 0.0 : r;  // no negative zero in a literal
}

void PropModel_Fill(CInstance* self, CInstance* other, const RValue& model, PropVertexScript script,
                    const std::vector<PropVertex>& vertices) {
    // The format's third flag has to agree with what the vertex script writes, so both follow from
    // the same argument.
    const bool normals = script != PropVertexScript::kTexture;
    RValue format, r;
    CallScript(vtl_Script_d3d_model_create_format_2, self, other, format, Real(1), Real(1),
               Real(normals ? 1 : 0));
    CallScript(vtl_Script_d3d_model_primitive_begin_2, self, other, r, model, format,
               Real(kTriangleList));
    {
        // The colour reaches only the script that takes one.
        ModelPiece piece(self, other, model, script, Real(kWhite), Real(1));
        // The enclosing block ends the piece's lifetime before the primitive is closed below.
        for (const PropVertex& p : vertices) piece.Put(p.x, p.y, p.z, p.nx, p.ny, p.nz, p.u, p.v);
    }
    CallScript(vtl_Script_d3d_model_primitive_end_2, self, other, r, model);
}

// The global's old value is overwritten, not destroyed, so a rebuild relies on the earlier model
// having been destroyed first.
void PropModel_Build(CInstance* self, CInstance* other, const CompiledVariableRef& global,
                     PropVertexScript script, const std::vector<PropVertex>& vertices) {
    RValue model;
    CallScript(vtl_Script_d3d_model_create_2, self, other, model);
    GlobalVar(global) = model;
    PropModel_Fill(self, other, model, script, vertices);
}

void PropModel_Triangle(std::vector<PropVertex>& out, const PropCorner& a, const PropCorner& b,
                        const PropCorner& c, double nx, double ny, double nz) {
    for (const PropCorner* p : {&a, &b, &c})
        out.push_back({p->x, p->y, p->z, nx, ny, nz, p->u, p->v});
}

void PropModel_Quad(std::vector<PropVertex>& out, const PropCorner& a, const PropCorner& b,
                    const PropCorner& c, const PropCorner& d, double nx, double ny, double nz) {
    PropModel_Triangle(out, a, b, c, nx, ny, nz);
    // Starting at c keeps the winding of the first triangle, so a flat convex quad gets the same
    // computed normal from both halves.
    PropModel_Triangle(out, c, d, a, nx, ny, nz);
}

void PropModel_Smooth(std::vector<PropVertex>& vertices, size_t first, size_t last) {
    PropModel_SmoothGroup(vertices, {{first, last}});
}

// Sums are completed over all ranges before any normal is written, so pieces in separate ranges
// still blend where they touch. Unit normals (0, 0, 1) and (1, 0, 0) meeting at a position sum to
// (1, 0, 1), which gives (0.7071, 0, 0.7071).
void PropModel_SmoothGroup(std::vector<PropVertex>& vertices,
                           const std::vector<std::pair<size_t, size_t>>& ranges) {
    using Key = std::tuple<double, double, double>;
    // Positions match only when their coordinates are exactly equal; corners differing in the last
    // decimal are not blended.
    std::map<Key, Vec> sums;
    for (const auto& [first, last] : ranges) {
        // Each range must start on a triangle boundary. For the range 6 to 12, t takes 6 and 9.
        for (size_t t = first; t + 2 < last; t += 3) {
            // Normalising first gives large and small triangles equal weight.
            const Vec n =
                Unit(Cross(Sub(vertices[t + 1], vertices[t]), Sub(vertices[t + 2], vertices[t])));
            // A triangle counts once at a position even if two of its
            // corners coincide there.
            std::map<Key, bool> seen;
            for (size_t k = t; k < t + 3; ++k) {
                const Key key{vertices[k].x, vertices[k].y, vertices[k].z};
                if (seen[key]) continue;
                seen[key] = true;
                Vec& s = sums[key];
                s.x += n.x, s.y += n.y, s.z += n.z;
            }
        }
    }
    for (const auto& [first, last] : ranges) {
        for (size_t k = first; k < last; ++k) {
            const Vec n = Unit(sums[Key{vertices[k].x, vertices[k].y, vertices[k].z}]);
            vertices[k].nx = PropModel_Round4(n.x);
            vertices[k].ny = PropModel_Round4(n.y);
            vertices[k].nz = PropModel_Round4(n.z);
        }
    }
}
