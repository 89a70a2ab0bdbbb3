// The road block (nine quads in five smoothing groups), the terminal (flat
// faces, bottom included), the snow pile (three rings, one smoothing
// group; built by its script only, which nothing calls) and the water raft
// (a seven-sided ring, one smoothing group over the exact corners).
#include <cmath>

#include "engine/script/stack_trace.h"
#include "game/game_names.h"
#include "game/game_values.h"
#include "game/models/prop_model_builder.h"

namespace {

using Range = std::pair<size_t, size_t>;
constexpr double kPi = 3.14159265358979323846;

std::vector<PropVertex> RoadBlock() {
    // Both orders split along a-c; true where (a, c, d) comes first.
    struct Face {
        PropCorner a, b, c, d;
        // The flag changes only the order of the two triangles in the list, not the surface or its
        // winding.
        bool acdFirst;
    };
    // Neighbouring faces repeat positions with their own texture pairs. There is no face at z = 0,
    // so the block is open below.
    static const Face kFaces[9] = {
        {{7, 22, 0, 0.4837, 0.5},
         {-7, 22, 0, 0.1726, 0.5},
         {-4, 22, 9, 0.2392, 0.3},
         {4, 22, 9, 0.417, 0.3},
         false},
        {{4, 22, 9, 0.417, 0.3},
         {-4, 22, 9, 0.2392, 0.3},
         {-3, 17.6, 22, 0.2615, 0.0111},
         {3, 17.6, 22, 0.3948, 0.0111},
         false},
        {{-7, -22, 0, 0.8743, 0.5},
         {7, -22, 0, 0.5632, 0.5},
         {4, -22, 9, 0.6299, 0.3},
         {-4, -22, 9, 0.8076, 0.3},
         false},
        {{-4, -22, 9, 0.8076, 0.3},
         {4, -22, 9, 0.6299, 0.3},
         {3, -17.6, 22, 0.6521, 0.0111},
         {-3, -17.6, 22, 0.7854, 0.0111},
         false},
        {{4, 22, 9, 0.0111, 0.3},
         {4, -22, 9, 0.9889, 0.3},
         {7, -22, 0, 0.9889, 0.5},
         {7, 22, 0, 0.0111, 0.5},
         true},
        {{3, 17.6, 22, 0.0111, 0.0111},
         {3, -17.6, 22, 0.9889, 0.0111},
         {4, -22, 9, 0.9889, 0.3},
         {4, 22, 9, 0.0111, 0.3},
         true},
        {{-3, 17.6, 22, 0.4333, 0.9914},
         {-3, -17.6, 22, 0.4333, 0.2334},
         {3, -17.6, 22, 0.5667, 0.2334},
         {3, 17.6, 22, 0.5667, 0.9914},
         true},
        {{-4, 22, 9, 0.9889, 0.3},
         {-4, -22, 9, 0.0111, 0.3},
         {-3, -17.6, 22, 0.0111, 0.0111},
         {-3, 17.6, 22, 0.9889, 0.0111},
         true},
        {{-7, 22, 0, 0.9889, 0.5},
         {-7, -22, 0, 0.0111, 0.5},
         {-4, -22, 9, 0.0111, 0.3},
         {-4, 22, 9, 0.9889, 0.3},
         true},
    };
    std::vector<PropVertex> v;
    std::vector<Range> ranges;
    for (const Face& f : kFaces) {
        // Taking the size before and after the two triangles gives each face its index range, so
        // ranges[i] always belongs to kFaces[i]. The group calls below rely on that order.
        const size_t first = v.size();
        if (f.acdFirst) {
            // Normals are zero for now; the smoothing groups fill them in after all faces exist.
            PropModel_Triangle(v, f.a, f.c, f.d, 0, 0, 0);
            PropModel_Triangle(v, f.a, f.b, f.c, 0, 0, 0);
        } else {
            PropModel_Triangle(v, f.a, f.b, f.c, 0, 0, 0);
            PropModel_Triangle(v, f.a, f.c, f.d, 0, 0, 0);
        }
        ranges.push_back({first, v.size()});
    }
    // Ends (1-2, 3-4), sides (5-6, 8-9) and the top.
    PropModel_SmoothGroup(v, {ranges[0], ranges[1]});
    // A corner such as (4, -22, 9) is used by an end and by a side. Because these are separate
    // groups, it gets a different normal in each and the edge between them stays sharp.
    PropModel_SmoothGroup(v, {ranges[2], ranges[3]});
    PropModel_SmoothGroup(v, {ranges[4], ranges[5]});
    // The top is smoothed alone, so its flat normal does not blend with the sloping faces round
    // it.
    PropModel_SmoothGroup(v, {ranges[6]});
    PropModel_SmoothGroup(v, {ranges[7], ranges[8]});
    return v;
}

// Every face carries a written normal and no smoothing follows. The side outline has five corners,
// so each side is a quad plus a triangle.
std::vector<PropVertex> Terminal() {
    std::vector<PropVertex> v;
    // The sloping front panel rises 9 while going back 15.75, so its normal is (0, 15.75 and 9
    // exchanged) scaled to length one: 0.4961 in y and 0.8682 in z.
    PropModel_Quad(v, {24, 13.5, 15, 1, 0.5938}, {-24, 13.5, 15, 0, 0.5937}, {-24, -2.25, 24, 0, 0},
                   {24, -2.25, 24, 1, 0}, 0, 0.4961, 0.8682);
    PropModel_Quad(v, {24, 13.5, 0, 0, 0}, {24, -13.5, 0, 0, 1}, {-24, -13.5, 0, 1, 1},
                   {-24, 13.5, 0, 1, 0}, 0, 0, -1);
    PropModel_Quad(v, {24, -13.5, 0, 0.4688, 0.625}, {24, -13.5, 24, 0.4688, 0.9844},
                   {-24, -13.5, 24, 0.9844, 0.9844}, {-24, -13.5, 0, 0.9844, 0.625}, 0, -1, 0);
    PropModel_Quad(v, {-24, 13.5, 0, 1, 1}, {-24, 13.5, 15, 1, 0.5938}, {24, 13.5, 15, 0, 0.5937},
                   {24, 13.5, 0, 0, 1}, 0, 1, 0);
    PropModel_Quad(v, {24, 13.5, 0, 0.6063, 0.9937}, {24, 13.5, 15, 0.6063, 0.7646},
                   {24, -2.25, 24, 0.7667, 0.6271}, {24, -13.5, 0, 0.8813, 0.9937}, 1, 0, 0);
    PropModel_Quad(v, {-24, -13.5, 0, 0.8813, 0.9937}, {-24, -2.25, 24, 0.7667, 0.6271},
                   {-24, 13.5, 15, 0.6063, 0.7646}, {-24, 13.5, 0, 0.6063, 0.9937}, -1, 0, 0);
    // Fills the corner at y = -13.5, z = 24 that the side quad leaves open. Both pieces use the
    // same texture pairs along their shared edge, so the picture continues across it.
    PropModel_Triangle(v, {24, -13.5, 0, 0.8813, 0.9937}, {24, -2.25, 24, 0.7667, 0.6271},
                       {24, -13.5, 24, 0.8813, 0.6271}, 1, 0, 0);
    // The other side has the same positions mirrored in x and its corners in reverse order, which
    // keeps it facing outwards.
    PropModel_Triangle(v, {-24, -13.5, 24, 0.8813, 0.6271}, {-24, -2.25, 24, 0.7667, 0.6271},
                       {-24, -13.5, 0, 0.8813, 0.9937}, -1, 0, 0);
    PropModel_Quad(v, {24, -2.25, 24, 0.4688, 0.5938}, {-24, -2.25, 24, 0.9844, 0.5938},
                   {-24, -13.5, 24, 0.9844, 0.7914}, {24, -13.5, 24, 0.4688, 0.7914}, 0, 0, 1);
    return v;
}

// The texture is laid on from straight above: z has no influence, and a point repeated in several
// triangles gets the same pair each time. For (27, 74) the pair is 1.7593 and 3.7378, so values
// can exceed 1.
PropCorner Projected(double x, double y, double z) {
    return {x, y, z, PropModel_Round4(1.0625 + x / 38.75), PropModel_Round4(1.828125 + y / 38.75)};
}

std::vector<PropVertex> SnowPile() {
    static const double kT[9][2] = {{4.5, 33.75},   {4.5, 3.375},    {2.25, -16.875},
                                    {4.5, -37.125}, {-4.5, -43.875}, {-6.75, -27},
                                    {-4.5, 6.75},   {-2.25, 40.5},   {2.25, 43.875}};
    static const double kS[10][2] = {
        {22.5, 37.125},   {22.5, 3.375},    {24.75, -20.25},  {22.5, -40.5},  {11.25, -57.375},
        {-13.5, -57.375}, {-22.5, -23.625}, {-24.75, 23.625}, {-6.75, 60.75}, {15.75, 60.75}};
    static const double kF[10][2] = {{27, 74},  {40, 43},   {38, 5},    {41, -20}, {36, -44},
                                     {18, -69}, {-22, -70}, {-36, -22}, {-38, 30}, {-18, 76}};
    // The helpers wrap their index, so the loops can ask for k + 1 at the end of a ring. The
    // tables are static, which lets the lambdas read them without a capture.
    auto t = [](int k) { return Projected(kT[k % 9][0], kT[k % 9][1], 22); };
    // Adding 10 before the remainder makes s(-1) mean corner 9; in C++ the remainder of -1 would
    // be negative and index outside the table.
    auto s = [](int k) { return Projected(kS[(k + 10) % 10][0], kS[(k + 10) % 10][1], 4); };
    auto f = [](int k) { return Projected(kF[k % 10][0], kF[k % 10][1], 1); };
    std::vector<PropVertex> v;
    // The upper ring has nine corners and the middle ring ten. Nine steps therefore leave one gap
    // between s(9) and s(0), which the single triangle after the loop closes at t(0).
    for (int k = 0; k < 9; ++k) {
        PropModel_Triangle(v, s(k), t(k), s(k + 1), 0, 0, 0);
        PropModel_Triangle(v, t(k), t(k + 1), s(k + 1), 0, 0, 0);
    }
    PropModel_Triangle(v, s(9), t(0), s(0), 0, 0, 0);
    // Seven triangles cover the nine-cornered top, zigzagging between its two sides without adding
    // a centre point.
    static const int kPlateau[7][3] = {{8, 7, 0}, {7, 6, 0}, {0, 6, 1}, {6, 5, 1},
                                       {1, 5, 2}, {5, 4, 2}, {2, 4, 3}};
    for (const auto& p : kPlateau) PropModel_Triangle(v, t(p[0]), t(p[1]), t(p[2]), 0, 0, 0);
    // The outer ring is paired with the middle ring one corner behind: step 0 joins f(0) and f(1)
    // to s(9) and s(0).
    for (int k = 0; k < 10; ++k) {
        PropModel_Triangle(v, f(k), s(k - 1), f(k + 1), 0, 0, 0);
        PropModel_Triangle(v, s(k - 1), s(k), f(k + 1), 0, 0, 0);
    }
    PropModel_Smooth(v, 0, v.size());
    return v;
}

std::vector<PropVertex> WaterRaft() {
    auto corner = [](double radius, int k, double z) {
        // Taking k modulo 7 before the angle makes corner 7 identical to corner 0 to the last bit.
        // An angle of a full turn would differ slightly through rounding, and the seam would no
        // longer match exactly when smoothed.
        const double a = 2 * kPi * (k % 7) / 7.0;
        return PropCorner{radius * std::cos(a), radius * std::sin(a), z, 0, 0};
    };
    // Texture pairs per quad corner a, b, c, d: outer band then inner band.
    static const double kUv[14][4][2] = {
        {{1.1406, 1}, {0.5, 1}, {0.3906, 0.5313}, {1, 0.5}},
        {{0.5, 1}, {0.0625, 1}, {0, 0.5469}, {0.3906, 0.5313}},
        {{1.1406, 1}, {0.5, 1}, {0.3906, 0.5313}, {1, 0.5}},
        {{0.5, 1}, {0.0625, 1}, {0, 0.5469}, {0.3906, 0.5313}},
        {{1.0625, 0}, {0.5, 1}, {0.3906, 0.5313}, {1, 0.5}},
        {{0.3051, 0.19}, {0.6869, 0.1891}, {0.6368, 0.2937}, {0.3556, 0.2944}},
        {{0.5, 1}, {0.0625, 1}, {0, 0.5469}, {0.3906, 0.5313}},
        {{0.3906, 0.5313}, {0.5, 0}, {1.0625, 0}, {1, 0.5}},
        {{0, 0.5469}, {0.0469, 0}, {0.5, 0}, {0.3906, 0.5313}},
        {{0.3906, 0.5313}, {0.5, 0}, {1.0625, 0}, {1, 0.5}},
        {{0, 0.5469}, {0.0469, 0}, {0.5, 0}, {0.3906, 0.5313}},
        {{0.3906, 0.5313}, {0.5, 0}, {1.1406, 1}, {1, 0.5}},
        {{0.6368, 0.2937}, {0.6719, 0.3906}, {0.3594, 0.3906}, {0.3556, 0.2944}},
        {{0, 0.5469}, {0.0469, 0}, {0.5, 0}, {0.3906, 0.5313}},
    };
    std::vector<PropVertex> v;
    for (int q = 0; q < 14; ++q) {
        // Quads 0 to 6 climb from radius 17.6 to the ridge at 12.96, and quads 7 to 13 descend to
        // 9.44784. Both use the same sector k, so quad 9 is the inner face of sector 2.
        const int k = q % 7;
        PropCorner c[4];
        if (q < 7) {
            c[0] = corner(17.6, k, 0), c[1] = corner(17.6, k + 1, 0);
            c[2] = corner(12.96, k + 1, 4), c[3] = corner(12.96, k, 4);
        } else {
            // The inner band starts at corner k + 1 on the ridge, so that its winding faces up and
            // towards the centre.
            c[0] = corner(12.96, k + 1, 4), c[1] = corner(9.44784, k + 1, 0);
            c[2] = corner(9.44784, k, 0), c[3] = corner(12.96, k, 4);
        }
        // The table follows the corner order chosen above, which differs between the bands;
        // changing either order means changing its rows too.
        for (int i = 0; i < 4; ++i) c[i].u = kUv[q][i][0], c[i].v = kUv[q][i][1];
        PropModel_Quad(v, c[0], c[1], c[2], c[3], 0, 0, 0);
    }
    // Normals from the exact corners, then every position to four decimals.
    PropModel_Smooth(v, 0, v.size());
    for (PropVertex& p : v) {
        // Only x and y need rounding, because z is exactly 0 or 4 and the texture values are
        // written with four decimals.
        p.x = PropModel_Round4(p.x);
        p.y = PropModel_Round4(p.y);
    }
    return v;
}

// The last step shared by the four scripts below, which differ only in the list they build and the
// variable reference they pass.
RValue* Own(const CompiledVariableRef& global, const std::vector<PropVertex>& list, CInstance* self,
            CInstance* other, RValue* result) {
    *result = RValue::Real(0);
    PropModel_Build(self, other, global, PropVertexScript::kNormalTexture, list);
    return result;
}

}  // namespace

RValue* vtl_Script_scr_mod_road_block(CInstance* self, CInstance* other, RValue* result, int,
                                      RValue**) {
    StackTraceScope frame(__func__);
    // The list is built on the first call and kept, so smoothing runs once however often the
    // script is called.
    static const std::vector<PropVertex> list = RoadBlock();
    return Own(uv::mod_road_block, list, self, other, result);
}

RValue* vtl_Script_scr_mod_terminal(CInstance* self, CInstance* other, RValue* result, int,
                                    RValue**) {
    StackTraceScope frame(__func__);
    static const std::vector<PropVertex> list = Terminal();
    return Own(uv::mod_terminal, list, self, other, result);
}

RValue* vtl_Script_scr_mod_snow_pile(CInstance* self, CInstance* other, RValue* result, int,
                                     RValue**) {
    StackTraceScope frame(__func__);
    static const std::vector<PropVertex> list = SnowPile();
    return Own(uv::mod_snow_pile, list, self, other, result);
}

RValue* vtl_Script_scr_mod_water_raft(CInstance* self, CInstance* other, RValue* result, int,
                                      RValue**) {
    StackTraceScope frame(__func__);
    // The static also keeps the vertices alive after Own returns.
    static const std::vector<PropVertex> list = WaterRaft();
    return Own(uv::mod_water_raft, list, self, other, result);
}
