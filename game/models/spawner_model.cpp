// The zombie spawner: five leaning pentagonal spikes round the centre on a
// square ground plate. Every corner of a spike carries its own normal
// wherever it is repeated.
#include "engine/script/stack_trace.h"
#include "game/game_names.h"
#include "game/game_values.h"
#include "game/models/prop_model_builder.h"

namespace {

// A regular pentagon of radius 5.94, counter-clockwise from +x; corner 1 is 5.94 times the cosine
// and sine of 72 degrees.
constexpr double kBaseOffset[5][2] = {
    {5.94, 0}, {1.8356, 5.6493}, {-4.8056, 3.4914}, {-4.8056, -3.4914}, {1.8356, -5.6493}};
// Six values for five corners: corner 0 is used at both ends of the strip, with 0.1563 in the
// first triangle and 0.8563 in the last.
constexpr double kBaseU[6] = {0.1563, 0.2963, 0.4363, 0.5763, 0.7163, 0.8563};
constexpr double kApexU[5] = {0.2263, 0.3662, 0.5063, 0.6463, 0.7863};

struct Spike {
    // The base centre at z = 0, then the apex position. In every row the apex is nearer the origin
    // than the base, so the spikes lean inwards.
    double cx, cy, ax, ay;
    double normals[6][3];  // apex, b0 .. b4
};

const Spike kSpikes[5] = {
    {-41.58,
     -23.76,
     -29.997,
     -14.85,
     {{0.1321, 0.1012, 0.9861},
      {0.9911, -0.0097, -0.1324},
      {0.2966, 0.9442, -0.1436},
      {-0.7726, 0.5929, 0.2272},
      {-0.726, -0.5259, 0.443},
      {0.325, -0.9138, 0.2438}}},
    {0,
     -47.52,
     -1.485,
     -32.967,
     {{-0.019, 0.1642, 0.9862},
      {0.9854, 0.02, 0.169},
      {0.3122, 0.9337, -0.175},
      {-0.8105, 0.5789, -0.0893},
      {-0.7895, -0.5375, 0.2963},
      {0.2871, -0.8524, 0.4371}}},
    {38.61,
     -14.85,
     25.839,
     -8.316,
     {{-0.1428, 0.0712, 0.9872},
      {0.9129, 0.0196, 0.4077},
      {0.2985, 0.9507, 0.0846},
      {-0.7916, 0.5794, -0.194},
      {-0.8081, -0.5888, -0.0128},
      {0.2628, -0.8971, 0.3552}}},
    {20.79,
     38.61,
     15.444,
     25.542,
     {{-0.0602, -0.1493, 0.987},
      {0.9668, -0.0264, 0.2541},
      {0.2753, 0.8579, 0.4338},
      {-0.8043, 0.5556, 0.2108},
      {-0.8058, -0.5747, -0.1428},
      {0.3151, -0.9422, -0.1137}}},
    {-35.64,
     32.67,
     -25.542,
     21.384,
     {{0.1157, -0.1255, 0.9853},
      {0.9952, 0.009, -0.0971},
      {0.3237, 0.897, 0.301},
      {-0.7301, 0.5179, 0.4458},
      {-0.7849, -0.596, 0.1696},
      {0.2949, -0.9373, -0.1857}}},
};

std::vector<PropVertex> Spawner() {
    std::vector<PropVertex> v;
    for (const Spike& s : kSpikes) {
        // The texture u is passed separately from k because corner 0 needs two different values.
        auto base = [&s](int k, double u) {
            // Row 0 belongs to the apex, so base corner k is row k + 1.
            const double* n = s.normals[1 + k];
            return PropVertex{PropModel_Round4(s.cx + kBaseOffset[k][0]),
                              PropModel_Round4(s.cy + kBaseOffset[k][1]),
                              0,
                              n[0],
                              n[1],
                              n[2],
                              u,
                              0.1875};
        };
        for (int t = 0; t < 5; ++t) {
            v.push_back(base(t, kBaseU[t]));
            // The corner wraps but the texture index must not: for t = 4 this is corner 0 with
            // kBaseU[5]. Wrapping both would run the texture backwards across the last side.
            v.push_back(base((t + 1) % 5, kBaseU[t + 1]));
            const double* n = s.normals[0];
            // The apex is repeated once per side with one shared normal and only its u changing.
            v.push_back({s.ax, s.ay, 41.58, n[0], n[1], n[2], kApexU[t], 0.8875});
        }
    }
    // The corners run counter-clockwise seen from above, matching the upward normal. The spikes
    // have no bottom faces of their own.
    PropModel_Quad(v, {43.65, 44.62, 0, 1, 1}, {-47.53, 44.62, 0, 0, 1}, {-47.53, -50.44, 0, 0, 0},
                   {43.65, -50.44, 0, 1, 0}, 0, 0, 1);
    return v;
}

}  // namespace

RValue* vtl_Script_scr_mod_zombie_spawner(CInstance* self, CInstance* other, RValue* result, int,
                                          RValue**) {
    StackTraceScope frame(__func__);
    *result = RValue::Real(0);
    // Computed on the first call only, then reused.
    static const std::vector<PropVertex> list = Spawner();
    PropModel_Build(self, other, uv::mod_zombie_spawner, PropVertexScript::kNormalTexture, list);
    return result;
}
