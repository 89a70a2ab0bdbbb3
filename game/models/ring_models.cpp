// The fire hydrant and the light pole: prisms, tapered prisms and fans over
// rings of five corners. Geometry is laid out from the exact rings, normals
// smoothed per group from it, texture coordinates projected, and every
// number then written to four decimals.
#include <array>
#include <cmath>

#include "engine/script/stack_trace.h"
#include "game/game_names.h"
#include "game/game_values.h"
#include "game/models/prop_model_builder.h"

namespace {

// Both angle-built shapes divide by this through Rad, so every pentagon corner is worked out in
// double precision and rounded only at the end.
constexpr double kPi = 3.14159265358979323846;

// Ring corners stay at full precision. The smoothing, the face directions and the corner matching
// in LightPole all depend on the exact values.
struct P3 {
    double x, y, z;
};
using Ring = std::array<P3, 5>;
using Range = std::pair<size_t, size_t>;

double Rad(double degrees) {
    return degrees * kPi / 180.0;
}

// Normal and texture fields start at zero. Each triangle must later be covered by a smoothing
// group or by Flat, and by the texture loop of its model, or the zeros remain in the list.
void Tri(std::vector<PropVertex>& out, const P3& a, const P3& b, const P3& c) {
    for (const P3* p : {&a, &b, &c}) out.push_back({p->x, p->y, p->z, 0, 0, 0, 0, 0});
}

// Quad k: (A[k], A[k+1], B[k+1]), (B[k+1], B[k], A[k]).
void Quad(std::vector<PropVertex>& out, const Ring& a, const Ring& b, int k) {
    // Corner 4 wraps back to corner 0, so quad 4 closes the ring.
    const int j = (k + 1) % 5;
    Tri(out, a[k], a[j], b[j]);
    Tri(out, b[j], b[k], a[k]);
}

// The result is a half-open pair of vertex indexes. Indexes stay valid when later pieces make the
// vector reallocate, which pointers or iterators would not. A full band adds 30 vertices and one
// with a skipped quad adds 24.
Range Band(std::vector<PropVertex>& out, const Ring& a, const Ring& b, int skip = -1) {
    const size_t first = out.size();
    for (int k = 0; k < 5; ++k)
        if (k != skip) Quad(out, a, b, k);
    return {first, out.size()};
}

// Quad k (unless skipped) then cap triangle k, for k = 0..4. The cap closes
// ring B with (B[k+1], C, B[k]) or ring A with (A[k], C, A[k+1]). Returns
// the side triangles' and the cap triangles' ranges, interleaved.
struct Capped {
    // Sides and caps are kept apart so a caller can shade them separately or join them in one
    // group. With no skip on an empty list, sides start {0, 6}, {9, 15} and caps {6, 9}, {15, 18}.
    std::vector<Range> sides, caps;
};
// Only the side quad is left out for skip; the cap triangle of that step is still added, so the
// cap is always a full pentagon.
Capped CappedPiece(std::vector<PropVertex>& out, const Ring& a, const Ring& b, const P3& c,
                   bool capOnB, int skip = -1) {
    Capped r;
    for (int k = 0; k < 5; ++k) {
        const int j = (k + 1) % 5;
        size_t at = out.size();
        if (k != skip) {
            Quad(out, a, b, k);
            r.sides.push_back({at, out.size()});
        }
        at = out.size();
        // The two caps face opposite ways along the prism, hence the reversed corner order for
        // ring A.
        if (capOnB)
            Tri(out, b[j], c, b[k]);
        else
            Tri(out, a[k], c, a[j]);
        r.caps.push_back({at, out.size()});
    }
    return r;
}

// All five triangles turn the same way, d, b[k], b[k+1]; only the starting corner differs. If d
// lies in the plane of the ring, the fan becomes a flat pentagon.
Range PointFan(std::vector<PropVertex>& out, const Ring& b, const P3& d) {
    const size_t first = out.size();
    Tri(out, b[2], d, b[1]);
    Tri(out, b[3], d, b[2]);
    Tri(out, d, b[3], b[4]);
    Tri(out, d, b[4], b[0]);
    Tri(out, b[0], b[1], d);
    return {first, out.size()};
}

// Every vertex of the ranges carries the one normal.
void Flat(std::vector<PropVertex>& v, const std::vector<Range>& ranges, double nx, double ny,
          double nz) {
    for (const Range& r : ranges)
        for (size_t k = r.first; k < r.second; ++k) v[k].nx = nx, v[k].ny = ny, v[k].nz = nz;
}

// Run this last: the normals, the face directions of the hydrant and the exact corner matches of
// the pole all need unrounded positions.
void RoundPositions(std::vector<PropVertex>& v) {
    for (PropVertex& p : v) {
        p.x = PropModel_Round4(p.x);
        p.y = PropModel_Round4(p.y);
        p.z = PropModel_Round4(p.z);
    }
}

// Corners run counter-clockwise seen from above, which makes a Band going upwards face outwards.
// Horizontal(6, -90, 0) starts at (0, -6) and its next corner is about (5.7063, -1.8541).
Ring Horizontal(double r, double first, double z, double cx = 0, double cy = 0) {
    Ring ring;
    for (int k = 0; k < 5; ++k) {
        const double a = Rad(first + 72.0 * k);
        ring[k] = {cx + r * std::cos(a), cy + r * std::sin(a), z};
    }
    return ring;
}

std::vector<PropVertex> Hydrant() {
    std::vector<PropVertex> v;
    const Ring bodyLow = Horizontal(6, -90, 0), bodyHigh = Horizontal(6, -90, 18);
    Ring outletIn, outletOut, nozzle, nozzleOut, nozzleMinus, nozzleMinusOut;
    for (int k = 0; k < 5; ++k) {
        // The angle falls here because the outlet is extruded along +y; a rising angle in the x-z
        // plane would turn its sides inwards. The nozzle along +x needs the rising angle in the
        // y-z plane used below.
        const double a = Rad(90 - 72.0 * k);
        const double x = 3.75 * std::cos(a), z = 9.75 + 3.75 * std::sin(a);
        outletIn[k] = {x, 1.5, z};
        outletOut[k] = {x, 7.5, z};
        const double b = Rad(180 + 72.0 * k);
        const double y = -0.75 + 2.25 * std::cos(b), zn = 9.75 + 2.25 * std::sin(b);
        nozzle[k] = {1.5, y, zn};
        nozzleOut[k] = {7.5, y, zn};
    }
    // The -x nozzle takes the corners in the order 0, 4, 3, 2, 1.
    for (int k = 0; k < 5; ++k) {
        // Mirroring x reverses the winding, and walking the corners backwards restores it: k = 1
        // reads corner 4 and k = 4 reads corner 1.
        const int from = (5 - k) % 5;
        nozzleMinus[k] = {-1.5, nozzle[from].y, nozzle[from].z};
        nozzleMinusOut[k] = {-7.5, nozzle[from].y, nozzle[from].z};
    }
    const Range body = Band(v, bodyLow, bodyHigh);
    // The skipped quad is the lowest side of the outlet, between corners 2 and 3 at z of about
    // 6.716. The two nozzles leave out their matching underside, which is quad 1 on +x and quad 3
    // on -x because of the reversed order.
    const Capped outlet = CappedPiece(v, outletIn, outletOut, {0, 7.5, 9.75}, true, 2);
    const Capped plus = CappedPiece(v, nozzle, nozzleOut, {7.5, -0.75, 9.75}, true, 1);
    const Capped minus = CappedPiece(v, nozzleMinus, nozzleMinusOut, {-7.5, -0.75, 9.75}, true, 3);
    const Range cone = PointFan(v, bodyHigh, {0, 0, 21});
    const Range flange = PointFan(v, Horizontal(7.26, -90, 15), {0, 0, 15});

    // Body and cone share the ring at z = 18 and are smoothed together across it. The outlet and
    // nozzle caps stay out of their sides' groups, which keeps those rims sharp.
    PropModel_SmoothGroup(v, {body, cone});
    PropModel_SmoothGroup(v, outlet.sides);
    PropModel_SmoothGroup(v, plus.sides);
    PropModel_SmoothGroup(v, minus.sides);
    Flat(v, outlet.caps, 0, 1, 0);
    Flat(v, plus.caps, 1, 0, 0);
    Flat(v, minus.caps, -1, 0, 0);
    Flat(v, {flange}, 0, 0, 1);

    // A box projection per triangle along the dominant axis of its face.
    for (size_t t = 0; t < v.size(); t += 3) {
        const PropVertex &a = v[t], &b = v[t + 1], &c = v[t + 2];
        const double ex = b.x - a.x, ey = b.y - a.y, ez = b.z - a.z;
        const double fx = c.x - a.x, fy = c.y - a.y, fz = c.z - a.z;
        // The cross product is not normalised, since only its signs and the relative sizes of its
        // parts are used below.
        const double nx = ey * fz - ez * fy, ny = ez * fx - ex * fz, nz = ex * fy - ey * fx;
        for (size_t k = t; k < t + 3; ++k) {
            PropVertex& p = v[k];
            const double x = PropModel_Round4(p.x), y = PropModel_Round4(p.y),
                         z = PropModel_Round4(p.z);
            double u, w;
            // Ties go to z first, then to x. Body quad 0 faces mostly -y, so it takes the last
            // branch: its corner at x = 5.7063, z = 18 gets u = 0.3407 and v = 0.0281.
            if (std::abs(nz) >= std::abs(nx) && std::abs(nz) >= std::abs(ny)) {
                u = 0.5546875 + 0.0375 * x, w = 0.703125 + 0.0375 * y;
            } else if (std::abs(nx) >= std::abs(ny)) {
                // The sign follows the side the face looks to, so opposite faces read the texture
                // in the same direction instead of mirrored.
                u = 0.5546875 + (nx > 0 ? -0.0375 : 0.0375) * y, w = 0.703125 - 0.0375 * z;
            } else {
                u = 0.5546875 + (ny > 0 ? 0.0375 : -0.0375) * x, w = 0.703125 - 0.0375 * z;
            }
            p.u = PropModel_Round4(u), p.v = PropModel_Round4(w);
        }
    }
    RoundPositions(v);
    return v;
}

std::vector<PropVertex> LightPole() {
    std::vector<PropVertex> v;
    const Ring baseLow = Horizontal(10, 180, 0), baseHigh = Horizontal(8.1, 180, 5);
    // Lamp corner k = (50 - X[k], 0.75 Y[k]) of the base ring of that radius.
    Ring lampHigh, lampLow;
    const Ring unit10 = Horizontal(10, 180, 0), unit81 = Horizontal(8.1, 180, 0);
    for (int k = 0; k < 5; ++k) {
        // Subtracting from 50 mirrors the ring and reverses its winding. That suits this piece,
        // whose band runs downwards from lampHigh to lampLow.
        lampHigh[k] = {50 - unit81[k].x, 0.75 * unit81[k].y, 71.9239};
        lampLow[k] = {50 - unit10[k].x, 0.75 * unit10[k].y, 61.9239};
    }
    // The pole's cross-section: radius 5, squeezed to half across.
    double sa[5], sb[5];
    for (int k = 0; k < 5; ++k) {
        const double a = Rad(180 + 72.0 * k);
        sa[k] = 5 * std::cos(a), sb[k] = 2.5 * std::sin(a);
    }
    // This is the cosine of 45 degrees. Ring s1 lies in the plane x + z = 70, the slanted cut
    // between the upright shaft and the bend; its corner 0 is about (-3.5355, 73.5355) in x and z.
    const double h = std::sqrt(0.5);
    Ring s0, s1, s2, s3, s4;
    for (int k = 0; k < 5; ++k) {
        s0[k] = {sa[k], sb[k], 5};
        s1[k] = {h * sa[k], sb[k], 70 - h * sa[k]};
        s2[k] = {14.6447, sb[k], 85 - sa[k]};
        s3[k] = {34.6447, sb[k], 85 - sa[k]};
        s4[k] = {50 - sa[k], sb[k], 71.9239};
    }

    const Capped base = CappedPiece(v, baseLow, baseHigh, {0, 0, 5}, true);
    const Range shaft = Band(v, s0, s1);
    // Quad 2 is the underside of the arm, between the corners at z of about 80.955. It is left out
    // only here, while the shaft and the bends are full bands.
    const Range arm = Band(v, s2, s3, 2);
    const Range bend1 = Band(v, s1, s2);
    const Range bend2 = Band(v, s3, s4);
    const Capped lamp = CappedPiece(v, lampHigh, lampLow, {50, 0, 71.9239}, false);

    // Unlike the hydrant's nozzles, base and lamp smooth sides and caps together, so shading runs
    // over their rims.
    std::vector<Range> baseGroup = base.sides, lampGroup = lamp.sides;
    baseGroup.insert(baseGroup.end(), base.caps.begin(), base.caps.end());
    lampGroup.insert(lampGroup.end(), lamp.caps.begin(), lamp.caps.end());
    PropModel_SmoothGroup(v, baseGroup);
    PropModel_SmoothGroup(v, {shaft, arm, bend1, bend2});
    PropModel_SmoothGroup(v, lampGroup);

    // A projection along y; the upper rings of the base and the lamp take
    // the u of the radius-10 corner below them.
    auto upperCorner = [&](const PropVertex& p, const Ring& upper) {
        // Exact comparison works because Tri copies ring coordinates unchanged and nothing has
        // been rounded yet. Cap centres and pole corners match no entry and yield -1.
        for (int k = 0; k < 5; ++k)
            if (p.x == upper[k].x && p.y == upper[k].y && p.z == upper[k].z) return k;
        return -1;
    };
    for (PropVertex& p : v) {
        double x = PropModel_Round4(p.x);
        int k = upperCorner(p, baseHigh);
        // Corner 0 of the upper base ring has x = -8.1 but uses -10, which gives u = 0.85 rather
        // than 0.831. Side edges therefore stay vertical in the texture.
        if (k >= 0) x = PropModel_Round4(baseLow[k].x);
        k = upperCorner(p, lampHigh);
        if (k >= 0) x = PropModel_Round4(lampLow[k].x);
        p.u = PropModel_Round4(0.75 - 0.01 * x);
        p.v = PropModel_Round4(0.953125 - 0.01 * PropModel_Round4(p.z));
    }
    RoundPositions(v);
    return v;
}

}  // namespace

RValue* vtl_Script_scr_mod_fire_hydrant(CInstance* self, CInstance* other, RValue* result, int,
                                        RValue**) {
    StackTraceScope frame(__func__);
    *result = RValue::Real(0);
    // Built on the first call and kept for the life of the program; later calls pass the same list
    // again.
    static const std::vector<PropVertex> list = Hydrant();
    PropModel_Build(self, other, uv::mod_fire_hydrant, PropVertexScript::kNormalTexture, list);
    return result;
}

RValue* vtl_Script_scr_mod_light_pole(CInstance* self, CInstance* other, RValue* result, int,
                                      RValue**) {
    StackTraceScope frame(__func__);
    *result = RValue::Real(0);
    // As with the hydrant, the geometry is computed once and only the build call repeats.
    static const std::vector<PropVertex> list = LightPole();
    PropModel_Build(self, other, uv::mod_light_pole, PropVertexScript::kNormalTexture, list);
    return result;
}
