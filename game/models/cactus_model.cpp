// The cactus: one five-sided stem (a truncated pyramid widening upward with
// a pyramid cap) placed three times, trunk, high arm, low arm. Normals are
// smoothed within each placed stem from the placed positions; positions and
// normals are then rounded to four decimals.
#include <cmath>

#include "engine/script/stack_trace.h"
#include "game/game_names.h"
#include "game/game_values.h"
#include "game/models/prop_model_builder.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Point {
    double x, y, z;
};

// The stem's corner texture pairs; index 0..4 base ring, 5..9 top ring,
// 10 apex. Corners 1 and 4, and 2 and 3, share values (girth mirrored).
constexpr double kCornerUv[11][2] = {{0.8296, 0.7957}, {0.8296, 0.5582}, {0.8296, 0.3207},
                                     {0.8296, 0.3207}, {0.8296, 0.5582}, {0.4375, 0.875},
                                     {0.4337, 0.5582}, {0.3906, 0.25},   {0.3906, 0.25},
                                     {0.4337, 0.5582}, {0.2969, 0.6719}};

Point StemCorner(int index) {
    if (index == 10) return {0, 0, 18};
    const int k = index % 5;
    const double r = index < 5 ? std::sqrt(3.0) : 2 * std::sqrt(3.0);
    const double a = 72.0 * k * kPi / 180.0;
    return {-0.5 + r * std::cos(a), r * std::sin(a), index < 5 ? 0.0 : 13.0};
}

Point Trunk(const Point& p) {
    return p;
}

Point HighArm(const Point& p) {
    const double c = std::cos(kPi / 6), s = std::sin(kPi / 6);
    return {0.5 * (p.x * c - p.z * s) - 2, 0.5 * p.y, 0.5 * (p.x * s + p.z * c) + 10};
}

Point LowArm(const Point& p) {
    const double c40 = std::cos(40 * kPi / 180), s40 = std::sin(40 * kPi / 180);
    const double c = 0.425 * std::cos(kPi / 4);
    return {c * (-p.x * c40 + p.y + p.z * s40), c * (-p.x * c40 - p.y + p.z * s40),
            0.425 * (p.x * s40 + p.z * c40) + 4};
}

// The stem's 15 triangles, side by side: (B_k, B_j, T_j), (T_k, T_j, A),
// (T_j, T_k, B_k); in side 2 the ring corner of index s takes its own pair.
void Stem(std::vector<PropVertex>& out, Point (*place)(const Point&), int s) {
    const size_t first = out.size();
    for (int k = 0; k < 5; ++k) {
        const int j = (k + 1) % 5;
        const int tri[3][3] = {{k, j, 5 + j}, {5 + k, 5 + j, 10}, {5 + j, 5 + k, k}};
        for (const auto& t : tri) {
            for (int corner : t) {
                const Point p = place(StemCorner(corner));
                double u = kCornerUv[corner][0], v = kCornerUv[corner][1];
                if (k == 2 && corner == s) u = 0.7969, v = 0.2813;
                if (k == 2 && corner == 5 + s) u = 0.3906, v = 0.125;
                out.push_back({p.x, p.y, p.z, 0, 0, 0, u, v});
            }
        }
    }
    // A corner placed twice gives the same doubles, so the smoothing finds
    // it by its exact placed position.
    PropModel_Smooth(out, first, out.size());
    for (size_t i = first; i < out.size(); ++i) {
        out[i].x = PropModel_Round4(out[i].x);
        out[i].y = PropModel_Round4(out[i].y);
        out[i].z = PropModel_Round4(out[i].z);
    }
}

std::vector<PropVertex> Cactus() {
    std::vector<PropVertex> v;
    Stem(v, Trunk, 3);
    Stem(v, HighArm, 3);
    Stem(v, LowArm, 2);
    return v;
}

}  // namespace

RValue* vtl_Script_scr_mod_cactus(CInstance* self, CInstance* other, RValue* result, int,
                                  RValue**) {
    StackTraceScope frame(__func__);
    *result = RValue::Real(0);
    static const std::vector<PropVertex> list = Cactus();
    PropModel_Build(self, other, uv::mod_cactus, PropVertexScript::kNormalTexture, list);
    return result;
}
