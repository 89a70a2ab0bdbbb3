// The couch and the beach umbrella: smoothed pieces whose normals follow
// from the positions as emitted (the sum of the unit normals of every
// triangle with a corner at a position, each triangle once).
#include <cmath>

#include "engine/script/stack_trace.h"
#include "game/game_names.h"
#include "game/game_values.h"
#include "game/models/prop_model_builder.h"

namespace {

// A couch corner: position, then the texel in sixtieths of the texture.
struct Sixtieths {
    double x, y, z, U, V;
};

PropCorner Texel(const Sixtieths& s) {
    return {s.x, s.y, s.z, PropModel_Round4(s.U / 60), PropModel_Round4(s.V / 60)};
}

// Seat base (top, -x, +x, -y, +y), the +x armrest (top, inner, outer, +y
// end), the -x armrest (the same moved by -52.5), the backrest (top, -x
// end, +x end, back, front).
std::vector<PropVertex> Couch() {
    static const Sixtieths kQuads[18][4] = {
        {{31.25, -12.1875, 7.5, 21, 5},
         {31.25, 12.1875, 7.5, 47, 5},
         {-31.25, 12.1875, 7.5, 47, 55},
         {-31.25, -12.1875, 7.5, 21, 55}},
        {{-30, -11.25, 0, 22, 30},
         {-31.25, -12.1875, 7.5, 21, 18},
         {-31.25, 12.1875, 7.5, 47, 18},
         {-30, 11.25, 0, 46, 30}},
        {{30, 11.25, 0, 14, 30},
         {31.25, 12.1875, 7.5, 13, 18},
         {31.25, -12.1875, 7.5, 39, 18},
         {30, -11.25, 0, 38, 30}},
        {{30, -11.25, 0, 6, 30},
         {31.25, -12.1875, 7.5, 5, 18},
         {-31.25, -12.1875, 7.5, 55, 18},
         {-30, -11.25, 0, 54, 30}},
        {{-30, 11.25, 0, 6, 30},
         {-31.25, 12.1875, 7.5, 5, 18},
         {31.25, 12.1875, 7.5, 55, 18},
         {30, 11.25, 0, 54, 30}},
        {{31.25, -4.6875, 12.5, 29, 5},
         {31.25, 14.0625, 13.125, 49, 5},
         {21.25, 14.0625, 13.125, 49, 13},
         {21.25, -4.6875, 12.5, 29, 13}},
        {{21.25, -4.6875, 7.5, 29, 18},
         {21.25, -4.6875, 12.5, 29, 10},
         {21.25, 14.0625, 13.125, 49, 9},
         {21.25, 13.125, 7.5, 48, 18}},
        {{31.25, 13.125, 7.5, 12, 18},
         {31.25, 14.0625, 13.125, 11, 9},
         {31.25, -4.6875, 12.5, 31, 10},
         {31.25, -4.6875, 7.5, 31, 18}},
        {{21.25, 13.125, 7.5, 47, 18},
         {21.25, 14.0625, 13.125, 47, 9},
         {31.25, 14.0625, 13.125, 55, 9},
         {31.25, 13.125, 7.5, 55, 18}},
        {{-21.25, -4.6875, 12.5, 29, 47},
         {-21.25, 14.0625, 13.125, 49, 47},
         {-31.25, 14.0625, 13.125, 49, 55},
         {-31.25, -4.6875, 12.5, 29, 55}},
        {{-31.25, -4.6875, 7.5, 29, 18},
         {-31.25, -4.6875, 12.5, 29, 10},
         {-31.25, 14.0625, 13.125, 49, 9},
         {-31.25, 13.125, 7.5, 48, 18}},
        {{-21.25, 13.125, 7.5, 12, 18},
         {-21.25, 14.0625, 13.125, 11, 9},
         {-21.25, -4.6875, 12.5, 31, 10},
         {-21.25, -4.6875, 7.5, 31, 18}},
        {{-31.25, 13.125, 7.5, 5, 18},
         {-31.25, 14.0625, 13.125, 5, 9},
         {-21.25, 14.0625, 13.125, 13, 9},
         {-21.25, 13.125, 7.5, 13, 18}},
        {{32.5, -14.0625, 16.875, 19, 4},
         {32.5, -3.75, 16.875, 30, 4},
         {-32.5, -3.75, 16.875, 30, 56},
         {-32.5, -14.0625, 16.875, 19, 56}},
        {{-31.25, -12.1875, 7.5, 21, 18},
         {-32.5, -14.0625, 16.875, 19, 3},
         {-32.5, -3.75, 16.875, 30, 3},
         {-31.25, -4.6875, 7.5, 29, 18}},
        {{31.25, -4.6875, 7.5, 31, 18},
         {32.5, -3.75, 16.875, 30, 3},
         {32.5, -14.0625, 16.875, 41, 3},
         {31.25, -12.1875, 7.5, 39, 18}},
        {{31.25, -12.1875, 7.5, 5, 18},
         {32.5, -14.0625, 16.875, 4, 3},
         {-32.5, -14.0625, 16.875, 56, 3},
         {-31.25, -12.1875, 7.5, 55, 18}},
        {{-31.25, -4.6875, 7.5, 5, 18},
         {-32.5, -3.75, 16.875, 4, 3},
         {32.5, -3.75, 16.875, 56, 3},
         {31.25, -4.6875, 7.5, 55, 18}},
    };
    std::vector<PropVertex> v;
    for (const auto& q : kQuads)
        PropModel_Quad(v, Texel(q[0]), Texel(q[1]), Texel(q[2]), Texel(q[3]), 0, 0, 0);
    PropModel_Smooth(v, 0, v.size());
    return v;
}

// Laid out upright, then tilted 20 degrees about x so the top leans to -y;
// every coordinate rounded to four decimals.
PropCorner Tilted(double x, double y, double z, double u, double v) {
    const double a = 20.0 * M_PI / 180.0;
    return {PropModel_Round4(x), PropModel_Round4(y * std::cos(a) - z * std::sin(a)),
            PropModel_Round4(y * std::sin(a) + z * std::cos(a)), u, v};
}

std::vector<PropVertex> Umbrella() {
    std::vector<PropVertex> v;
    // The pole: one card facing the tilted +y, nothing on its back.
    PropModel_Quad(v, Tilted(1.75, 0, 0, 0.3031, 0.1313), Tilted(-1.75, 0, 0, 0.2031, 0.1313),
                   Tilted(-1.75, 0, 45.5, 0.2031, 0.0313), Tilted(1.75, 0, 45.5, 0.3031, 0.0313), 0,
                   0.9397, 0.342);
    // The canopy: rim corners R1..R8 (index 0..7) at local height 38.5, not a
    // regular octagon; the apex at 52.5.
    static const double kRim[8][2] = {{28, 0},  {21, 21},   {0, 28},  {-17.5, 21},
                                      {-28, 0}, {-21, -21}, {0, -28}, {17.5, -21}};
    auto rim = [](int i, double u) { return Tilted(kRim[i][0], kRim[i][1], 38.5, u, 1); };
    const PropCorner apex = Tilted(0, 0, 52.5, 0.5, 0.0156);
    // Segments in emission order; true where the apex comes first.
    static const struct {
        int first;
        bool apexFirst;
    } kSegments[8] = {{1, false}, {0, true},  {2, false}, {5, false},
                      {4, true},  {6, false}, {3, false}, {7, false}};
    const size_t canopy = v.size();
    for (const auto& s : kSegments) {
        const PropCorner a = rim(s.first, 0), b = rim((s.first + 1) % 8, 1);
        if (s.apexFirst)
            PropModel_Triangle(v, apex, a, b, 0, 0, 0);
        else
            PropModel_Triangle(v, a, b, apex, 0, 0, 0);
    }
    PropModel_Smooth(v, canopy, v.size());
    return v;
}

}  // namespace

RValue* vtl_Script_scr_mod_couch(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
    StackTraceScope frame(__func__);
    *result = RValue::Real(0);
    static const std::vector<PropVertex> list = Couch();
    PropModel_Build(self, other, uv::mod_couch, PropVertexScript::kNormalTexture, list);
    return result;
}

RValue* vtl_Script_scr_mod_beach_umbrella(CInstance* self, CInstance* other, RValue* result, int,
                                          RValue**) {
    StackTraceScope frame(__func__);
    *result = RValue::Real(0);
    static const std::vector<PropVertex> list = Umbrella();
    PropModel_Build(self, other, uv::mod_beach_umbrella, PropVertexScript::kNormalTexture, list);
    return result;
}
