// The broad-leaved tree (a three-sided trunk inside an eight-sided crown
// whose apex leans toward each triangle's ring edge) and the palm (a
// leaning six-sided trunk and six flat fronds).
#include <cmath>

#include "engine/script/stack_trace.h"
#include "game/game_names.h"
#include "game/game_values.h"
#include "game/models/prop_model_builder.h"

namespace {

std::vector<PropVertex> Tree() {
    // Trunk: (base corner 1, base corner 2, apex) per side, flat.
    const PropVertex trunk[9] = {
        {3, 0, 0, 0.4996, 0.8654, 0.0394, 0.5265, 0.5206},
        {-1.5, 2.5981, 0, 0.4996, 0.8654, 0.0394, 0.5332, 0.5206},
        {0, 0, 38, 0.4996, 0.8654, 0.0394, 0.5298, 0.5406},
        {-1.5, 2.5981, 0, -0.9992, 0, 0.0394, 0.5332, 0.5206},
        {-1.5, -2.5981, 0, -0.9992, 0, 0.0394, 0.5398, 0.5206},
        {0, 0, 38, -0.9992, 0, 0.0394, 0.5365, 0.5406},
        {-1.5, -2.5981, 0, 0.4996, -0.8654, 0.0394, 0.5398, 0.5206},
        {3, 0, 0, 0.4996, -0.8654, 0.0394, 0.5465, 0.5206},
        {0, 0, 38, 0.4996, -0.8654, 0.0394, 0.5432, 0.5406},
    };
    // The vector starts as the trunk (9 vertices) with room for the crown's
    // 24, rather than an insert into an empty vector, which g++ 12 at -O3
    // reports as an overflow of its zero-sized block.
    std::vector<PropVertex> v(trunk, trunk + 9);
    v.reserve(9 + 24);
    // Crown ring by heading / 45.
    static const PropVertex kRing[8] = {
        {18.3848, 0, 17, 0.8165, 0, 0.5774, 1, 0.5},
        {14.1421, 14.1421, 17, 0.5605, 0.5605, 0.6097, 1, 1},
        {0, 18.3848, 17, 0, 0.8165, 0.5774, 0.5, 1},
        {-14.1421, 14.1421, 17, -0.5605, 0.5605, 0.6097, 0, 1},
        {-18.3848, 0, 17, -0.8165, 0, 0.5774, 0, 0.5},
        {-14.1421, -14.1421, 17, -0.5605, -0.5605, 0.6097, 0, 0},
        {0, -18.3848, 17, 0, -0.8165, 0.5774, 0.5, 0},
        {14.1421, -14.1421, 17, 0.5605, -0.5605, 0.6097, 1, 0},
    };
    // (h, h + 45, apex) for h = 180, 135, ..., 225; the apex leans toward
    // the triangle's ring edge.
    static const struct {
        int first;
        double nx, ny, nz;
    } kCrown[8] = {
        {4, -0.5306, -0.2307, 0.8156}, {3, -0.5306, 0.2307, 0.8156},  {2, -0.2307, 0.5306, 0.8156},
        {1, 0.2307, 0.5306, 0.8156},   {0, 0.5306, 0.2307, 0.8156},   {7, 0.5306, -0.2307, 0.8156},
        {6, 0.2307, -0.5306, 0.8156},  {5, -0.2307, -0.5306, 0.8156},
    };
    for (const auto& t : kCrown) {
        v.push_back(kRing[t.first]);
        v.push_back(kRing[(t.first + 1) % 8]);
        v.push_back({0, 0, 43, t.nx, t.ny, t.nz, 0.5, 0.5});
    }
    return v;
}

std::vector<PropVertex> Palm() {
    std::vector<PropVertex> v;
    // Trunk sides counter-clockwise from heading 0, flat.
    static const struct {
        double x1, y1, u1, x2, y2, u2, nx, ny, nz;
    } kSides[6] = {
        {2, 0, 0.0625, 1, 1.7321, 0.125, 0.842, 0.4861, 0.234},
        {1, 1.7321, 0.125, -1, 1.7321, 0.0625, 0, 0.9962, 0.0876},
        {-1, 1.7321, 0.0625, -2, 0, 0.125, -0.8642, 0.499, -0.0646},
        {-2, 0, 0.125, -1, -1.7321, 0.0625, -0.8642, -0.499, -0.0646},
        {-1, -1.7321, 0.0625, 1, -1.7321, 0.125, 0, -0.9962, 0.0876},
        {1, -1.7321, 0.125, 2, 0, 0.0625, 0.842, -0.4861, 0.234},
    };
    for (const auto& s : kSides)
        PropModel_Triangle(v, {s.x1, s.y1, 0, s.u1, 0.1719}, {s.x2, s.y2, 0, s.u2, 0.1719},
                           {-3.473, 0, 19.6962, 0.0469, 1}, s.nx, s.ny, s.nz);
    // Fronds: a and d at the tip, b and c at the stem end.
    static const struct {
        double a[3], b[3], c[3], d[3];
        double nx, ny, nz;
        bool swapped;  // emitted (b, a, c), (d, c, a)
    } kFronds[6] = {
        {{9.4128, 4.3952, 17.805},
         {-3.7137, 4.3952, 18.5367},
         {-3.7137, -0.4048, 18.5367},
         {9.4128, -0.4048, 17.805},
         0.0557,
         0,
         0.9984,
         false},
        {{-13.2182, -8.776, 13.8146},
         {-1.3015, -4.1792, 18.9621},
         {-2.9991, 0.5568, 18.6627},
         {-14.9158, -4.0399, 13.5152},
         -0.3711,
         -0.0745,
         0.9256,
         false},
        {{-1.0605, -12.2579, 19.0046},
         {-7.0481, -1.727, 17.9488},
         {-3.159, 0.553, 18.6345},
         {2.8286, -9.9779, 19.6903},
         -0.1736,
         0,
         0.9848,
         true},
        {{-1.0258, 13.5839, 19.0107},
         {1.2726, 0.3481, 19.416},
         {-3.6155, -0.5271, 18.5541},
         {-5.9138, 12.7087, 18.1488},
         -0.1736,
         0,
         0.9848,
         true},
        {{8.4494, -5.9148, 23.7277},
         {-0.3888, 3.5888, 19.123},
         {-3.8985, 0.0249, 18.5042},
         {4.9397, -9.4786, 23.1088},
         -0.3212,
         0.154,
         0.9344,
         false},
        {{-15.3054, 4.35, 19.5391},
         {-5.6109, -3.4663, 18.2022},
         {-2.7243, 0.0269, 18.7112},
         {-12.4188, 7.8432, 20.0481},
         0.0121,
         -0.154,
         0.988,
         false},
    };
    for (const auto& f : kFronds) {
        const PropCorner a = {f.a[0], f.a[1], f.a[2], 0.7719, 0};
        const PropCorner b = {f.b[0], f.b[1], f.b[2], 0.7719, 1};
        const PropCorner c = {f.c[0], f.c[1], f.c[2], 0.4063, 1};
        const PropCorner d = {f.d[0], f.d[1], f.d[2], 0.4063, 0};
        if (f.swapped) {
            PropModel_Triangle(v, b, a, c, f.nx, f.ny, f.nz);
            PropModel_Triangle(v, d, c, a, f.nx, f.ny, f.nz);
        } else {
            PropModel_Quad(v, a, b, c, d, f.nx, f.ny, f.nz);
        }
    }
    return v;
}

}  // namespace

RValue* vtl_Script_scr_mod_tree(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
    StackTraceScope frame(__func__);
    *result = RValue::Real(0);
    static const std::vector<PropVertex> list = Tree();
    PropModel_Build(self, other, uv::mod_tree, PropVertexScript::kNormalTexture, list);
    return result;
}

RValue* vtl_Script_scr_mod_palm_tree(CInstance* self, CInstance* other, RValue* result, int,
                                     RValue**) {
    StackTraceScope frame(__func__);
    *result = RValue::Real(0);
    static const std::vector<PropVertex> list = Palm();
    PropModel_Build(self, other, uv::mod_palm_tree, PropVertexScript::kNormalTexture, list);
    return result;
}
