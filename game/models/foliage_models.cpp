// The pine tree (a thin trunk and twelve sloping foliage cards in four
// tiers) and the potted plant (a six-sided pot with a soil cap and eight
// rising leaves). Two cards and two leaves are fixed literally; the others
// are laid out here from their tier height, edge lengths, heading, reach
// and bend, chosen once.
#include <algorithm>
#include <array>
#include <cmath>

#include "engine/script/stack_trace.h"
#include "game/game_names.h"
#include "game/game_values.h"
#include "game/models/prop_model_builder.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

double Rad(double degrees) {
    return degrees * kPi / 180.0;
}

struct V3 {
    double x, y, z;
};

V3 Cross(const V3& a, const V3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

V3 Sub(const V3& a, const V3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

double Dot(const V3& a, const V3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

double Len(const V3& a) {
    return std::sqrt(Dot(a, a));
}

// The angle between the planes of (a, b, c) and (c, d, a), in degrees.
double Bend(const V3& a, const V3& b, const V3& c, const V3& d) {
    const V3 n1 = Cross(Sub(b, a), Sub(c, a)), n2 = Cross(Sub(d, c), Sub(a, c));
    const double cosine = Dot(n1, n2) / (Len(n1) * Len(n2));
    return std::acos(std::max(-1.0, std::min(1.0, cosine))) * 180.0 / kPi;
}

V3 Rounded(const V3& p) {
    return {PropModel_Round4(p.x), PropModel_Round4(p.y), PropModel_Round4(p.z)};
}

// A quad (a, b, c), (c, d, a) smoothed on its own: a and c carry the mean
// of both triangles' normals, b and d their own triangle's.
void SmoothQuad(std::vector<PropVertex>& v, const PropCorner& a, const PropCorner& b,
                const PropCorner& c, const PropCorner& d) {
    const size_t first = v.size();
    PropModel_Quad(v, a, b, c, d, 0, 0, 0);
    PropModel_Smooth(v, first, v.size());
}

// A pine card: the inner edge (c, d) horizontal at zIn about a midpoint
// 0.2 out along the heading, the outer edge (a, b) at zOut with its
// midpoint at the reach, turned about the vertical by the angle that gives
// the bend.
struct CardPlan {
    double zIn, zOut, inner, outer, heading, reach, bend;
};

std::array<V3, 4> CardCorners(const CardPlan& p, double turn) {
    const double h = Rad(p.heading);
    const V3 dir = {std::cos(h), std::sin(h), 0}, t = {-std::sin(h), std::cos(h), 0};
    const double ct = std::cos(Rad(turn)), st = std::sin(Rad(turn));
    const V3 to = {t.x * ct - t.y * st, t.x * st + t.y * ct, 0};
    const V3 in = {0.2 * dir.x, 0.2 * dir.y, p.zIn},
             out = {p.reach * dir.x, p.reach * dir.y, p.zOut};
    const V3 a = {out.x - to.x * p.outer / 2, out.y - to.y * p.outer / 2, p.zOut};
    const V3 b = {out.x + to.x * p.outer / 2, out.y + to.y * p.outer / 2, p.zOut};
    const V3 c = {in.x + t.x * p.inner / 2, in.y + t.y * p.inner / 2, p.zIn};
    const V3 d = {in.x - t.x * p.inner / 2, in.y - t.y * p.inner / 2, p.zIn};
    return {Rounded(a), Rounded(b), Rounded(c), Rounded(d)};
}

std::array<V3, 4> PlanCard(const CardPlan& p) {
    double lo = 0, hi = 30;
    for (int i = 0; i < 60; ++i) {
        const double mid = (lo + hi) / 2;
        const auto c = CardCorners(p, mid);
        (Bend(c[0], c[1], c[2], c[3]) < p.bend ? lo : hi) = mid;
    }
    return CardCorners(p, p.bend == 0 ? 0 : (lo + hi) / 2);
}

void Card(std::vector<PropVertex>& v, const std::array<V3, 4>& k) {
    SmoothQuad(v, {k[0].x, k[0].y, k[0].z, 0.9956, 0}, {k[1].x, k[1].y, k[1].z, 0, 0},
               {k[2].x, k[2].y, k[2].z, 0, 1}, {k[3].x, k[3].y, k[3].z, 0.9956, 1});
}

std::vector<PropVertex> Pine() {
    std::vector<PropVertex> v;
    const double apexU[3] = {0.4533, 0.4693, 0.4853};
    const struct {
        double x, y, nx, ny, nz;
    } kBase[3] = {{1.32, 0, 0.9991, 0, 0.0416},
                  {-0.66, 1.1432, -0.4996, 0.8653, 0.0416},
                  {-0.66, -1.1432, -0.4996, -0.8653, 0.0416}};
    const double baseU[4] = {0.4227, 0.4387, 0.4547, 0.4707};
    for (int s = 0; s < 3; ++s) {
        const auto &p = kBase[s], &q = kBase[(s + 1) % 3];
        v.push_back({p.x, p.y, 0, p.nx, p.ny, p.nz, baseU[s], 1.0005});
        v.push_back({q.x, q.y, 0, q.nx, q.ny, q.nz, baseU[s + 1], 1.0005});
        v.push_back({0, 0, 31.68, 0, 0, 1, apexU[s], 0.8969});
    }
    static const CardPlan kCards[12] = {
        {12.54, 9.9, 8.25, 9.2459, 89, 11.39, 0.6},   {12.54, 9.9, 8.25, 8.2592, 330, 12.28, 2.1},
        {12.54, 9.9, 8.25, 8.25, 208, 12.27, 0},      {19.14, 15.18, 6.6, 6.5971, 30, 10.67, 2.6},
        {19.14, 15.18, 6.6, 6.2787, 271, 10.46, 1.3}, {19.14, 15.18, 6.6, 5.7036, 147, 10.19, 1.1},
        {25.74, 21.78, 5.28, 5.3211, 0, 7.91, 3.7},   {25.74, 21.78, 5.28, 5.1789, 240, 8.46, 2.5},
        {25.74, 21.78, 5.28, 5.28, 116, 7.94, 0},     {32.34, 27.72, 4.224, 3.6673, 302, 6.3, 3.3},
        {32.34, 27.72, 4.224, 3.908, 179, 6.43, 3.1}, {32.34, 27.72, 4.224, 4.0691, 61, 6.28, 2.6},
    };
    for (int k = 0; k < 12; ++k) {
        if (k == 0) {
            Card(v, {V3{4.95, 11.55, 9.9}, V3{-4.29, 11.22, 9.9}, V3{-3.96, 0.33, 12.54},
                     V3{4.29, 0.33, 12.54}});
        } else if (k == 6) {
            Card(v, {V3{7.5768, -2.7456, 21.78}, V3{8.2368, 2.5344, 21.78},
                     V3{0.2112, 2.5344, 25.74}, V3{0.2112, -2.7456, 25.74}});
        } else {
            Card(v, PlanCard(kCards[k]));
        }
    }
    return v;
}

// A leaf: the inner edge (a, d) at zIn about a midpoint 2 out along the
// heading; the outer edge (b, c) at the given heights, its midpoint the
// leaf's length away.
struct LeafPlan {
    double zIn, zb, zc, inner, outer, length, heading, bend;
};

void Leaf(std::vector<PropVertex>& v, const std::array<V3, 4>& k) {
    SmoothQuad(v, {k[0].x, k[0].y, k[0].z, 0.505, 0}, {k[1].x, k[1].y, k[1].z, 0.505, 1},
               {k[2].x, k[2].y, k[2].z, 1, 1}, {k[3].x, k[3].y, k[3].z, 1, 0});
}

std::array<V3, 4> LeafCorners(const LeafPlan& p, double turn) {
    const double h = Rad(p.heading);
    const V3 dir = {std::cos(h), std::sin(h), 0};
    const V3 t = {-std::sin(h), std::cos(h), 0};
    const V3 to = {-std::sin(h + Rad(turn)), std::cos(h + Rad(turn)), 0};
    const double rise = (p.zb + p.zc) / 2 - p.zIn;
    const double run = std::sqrt(p.length * p.length - rise * rise);
    const double outerRun = std::sqrt(p.outer * p.outer - (p.zb - p.zc) * (p.zb - p.zc));
    const V3 in = {2 * dir.x, 2 * dir.y, p.zIn};
    const V3 out = {in.x + run * dir.x, in.y + run * dir.y, 0};
    return {Rounded({in.x - t.x * p.inner / 2, in.y - t.y * p.inner / 2, p.zIn}),
            Rounded({out.x - to.x * outerRun / 2, out.y - to.y * outerRun / 2, p.zb}),
            Rounded({out.x + to.x * outerRun / 2, out.y + to.y * outerRun / 2, p.zc}),
            Rounded({in.x + t.x * p.inner / 2, in.y + t.y * p.inner / 2, p.zIn})};
}

// The outer edge's heights alone may bend a leaf more than it should; the
// leaf's outer edge is then turned a little about the vertical until its bend is the
// closest to the stated one.
std::array<V3, 4> PlanLeaf(const LeafPlan& p, double bend) {
    double best = 0, bestError = 1e9;
    for (int step = -2000; step <= 2000; ++step) {
        const double turn = step * 0.01;
        const auto c = LeafCorners(p, turn);
        const double error = std::abs(Bend(c[0], c[1], c[2], c[3]) - bend) + std::abs(turn) * 1e-6;
        if (error < bestError) bestError = error, best = turn;
    }
    return LeafCorners(p, best);
}

std::vector<PropVertex> PottedPlant() {
    std::vector<PropVertex> v;
    // Pot: sector by sector, the side quad then the cap triangle; sides one
    // smoothing group, the cap flat.
    std::vector<std::pair<size_t, size_t>> sides;
    static const double kCapUv[6][2] = {{0.1279, 0.2519}, {0.1223, 0.2616}, {0.111, 0.2616},
                                        {0.1054, 0.2519}, {0.111, 0.2421},  {0.1223, 0.2421}};
    auto ring = [](double r, int k, double z, double u) {
        const double a = Rad(60.0 * (k % 6));
        const double v = k == 6 ? 1 : PropModel_Round4(k / 6.0);
        return PropCorner{PropModel_Round4(r * std::cos(a)), PropModel_Round4(r * std::sin(a)), z,
                          u, v};
    };
    for (int k = 0; k < 6; ++k) {
        const PropCorner b0 = ring(10, k, -11, 0.475), b1 = ring(10, k + 1, -11, 0.475);
        const PropCorner t0 = ring(9, k, 9, 0), t1 = ring(9, k + 1, 9, 0);
        const size_t first = v.size();
        PropModel_Triangle(v, b0, b1, t1, 0, 0, 0);
        PropModel_Triangle(v, t1, t0, b0, 0, 0, 0);
        sides.push_back({first, v.size()});
        const int j = (k + 1) % 6;
        PropModel_Triangle(v, {t1.x, t1.y, 9, kCapUv[j][0], kCapUv[j][1]},
                           {0, 0, 9, 0.1166, 0.2519}, {t0.x, t0.y, 9, kCapUv[k][0], kCapUv[k][1]},
                           0, 0, 1);
    }
    PropModel_SmoothGroup(v, sides);
    static const LeafPlan kLeaves[8] = {
        {10.88, 18.08, 17.36, 7.04, 7.0767, 18.23, 270, 5.8},
        {10.88, 20.48, 19.76, 6.336, 6.3768, 16.98, 229, 5.9},
        {10.88, 18.08, 18.08, 6.6528, 6.6528, 17.51, 175, 0},
        {11.6, 20, 20, 5.3223, 5.3222, 14.5, 130, 0},
        {10.88, 16.88, 16.88, 6.3867, 6.3867, 16.46, 89, 0},
        {10.88, 18.08, 18.08, 5.9396, 5.9396, 15.97, 44, 0},
        {10.88, 18.08, 17.36, 6.1178, 6.1272, 15.94, 354, 4.1},
        {10.88, 15.68, 15.08, 4.8942, 4.9308, 12.58, 314, 7},
    };
    for (int k = 0; k < 8; ++k) {
        if (k == 0) {
            Leaf(v, {V3{-4.0832, -2.112, 10.88}, V3{-4.0832, -19.008, 18.08},
                     V3{2.9568, -19.008, 17.36}, V3{2.9568, -2.112, 10.88}});
        } else if (k == 4) {
            Leaf(v, {V3{3.9711, -0.1075, 10.88}, V3{4.2386, 15.2182, 16.88},
                     V3{-2.1471, 15.3296, 16.88}, V3{-2.4146, 0.0039, 10.88}});
        } else {
            Leaf(v, PlanLeaf(kLeaves[k], kLeaves[k].bend));
        }
    }
    return v;
}

}  // namespace

RValue* vtl_Script_scr_mod_pine_tree(CInstance* self, CInstance* other, RValue* result, int,
                                     RValue**) {
    StackTraceScope frame(__func__);
    *result = RValue::Real(0);
    static const std::vector<PropVertex> list = Pine();
    PropModel_Build(self, other, uv::mod_pine_tree, PropVertexScript::kNormalTexture, list);
    return result;
}

RValue* vtl_Script_scr_mod_plant_potted(CInstance* self, CInstance* other, RValue* result, int,
                                        RValue**) {
    StackTraceScope frame(__func__);
    *result = RValue::Real(0);
    static const std::vector<PropVertex> list = PottedPlant();
    PropModel_Build(self, other, uv::mod_plant_potted, PropVertexScript::kNormalTexture, list);
    return result;
}
