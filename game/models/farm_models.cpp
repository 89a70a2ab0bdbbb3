// The round hay bale (a lying seven-sided prism without its bottom side)
// and the tractor (hood, two heptagonal rear wheels, a double-pyramid
// chassis, two hexagonal front wheels, seat and steering-wheel card).
#include "engine/script/stack_trace.h"
#include "game/game_names.h"
#include "game/game_values.h"
#include "game/models/prop_model_builder.h"

namespace {

using Range = std::pair<size_t, size_t>;

// Appends with zero normals, to be filled in by a smoothing call, and returns the vertices added
// as a half-open index range. Indices stay valid when the vector grows; pointers would not.
Range Quad(std::vector<PropVertex>& v, const PropCorner& a, const PropCorner& b,
           const PropCorner& c, const PropCorner& d) {
    const size_t first = v.size();
    PropModel_Quad(v, a, b, c, d, 0, 0, 0);
    return {first, v.size()};
}

// With the default zero normal the returned range must be passed to a smoothing call; callers that
// give a flat normal can ignore it.
Range Triangle(std::vector<PropVertex>& v, const PropCorner& a, const PropCorner& b,
               const PropCorner& c, double nx = 0, double ny = 0, double nz = 0) {
    const size_t first = v.size();
    PropModel_Triangle(v, a, b, c, nx, ny, nz);
    return {first, v.size()};
}

// Triangle i over s[i], s[i+1], s[i+2], the last two swapped for odd i.
void Strip(std::vector<PropVertex>& v, const std::vector<PropCorner>& s, double ny) {
    // Written as i + 2 < size so that a list of fewer than two corners cannot wrap the unsigned
    // count. Seven corners give five triangles.
    for (size_t i = 0; i + 2 < s.size(); ++i) {
        // Neighbouring triangles of a strip turn opposite ways; the swap gives them all the same
        // winding.
        if (i % 2 == 0)
            PropModel_Triangle(v, s[i], s[i + 1], s[i + 2], 0, ny, 0);
        else
            PropModel_Triangle(v, s[i], s[i + 2], s[i + 1], 0, ny, 0);
    }
}

// Sides go in and are smoothed before the caps are added, so the caps keep their flat normals and
// the rim stays a hard edge.
std::vector<PropVertex> RoundBale() {
    struct Corner {
        double x, z, capU, capV;
    };
    // The profile in x and z, used at y = -20 and y = 20. capV falls as z rises: the top corner at
    // 38.096 has 0.0419, the lowest has 0.9584.
    static const Corner kP[7] = {
        {19.4559, 13.2615, 0.0424, 0.638},   {8.3665, -0.0889, 0.3086, 0.9584},
        {-8.9854, 0.2573, 0.725, 0.9501},    {-19.5335, 14.0394, 0.9782, 0.6193},
        {-15.3348, 30.8793, 0.8774, 0.2151}, {0.4489, 38.096, 0.4986, 0.0419},
        {15.9323, 30.2555, 0.127, 0.2301},
    };
    // Sides P0-P1, P2-P3 ... P6-P0 (the bottom P1-P2 left out), with the u
    // of each end of the side.
    static const struct {
        // Each side carries its own u pair because a corner can need two values: P4 ends one side
        // at 0.3346 and starts the next at 0.7699.
        int a, b;
        double ua, ub;
    } kSides[6] = {{0, 1, 0, 0.0837},     {2, 3, 0.1673, 0.251}, {3, 4, 0.251, 0.3346},
                   {4, 5, 0.7699, 0.846}, {5, 6, 0.846, 0.922},  {6, 0, 0.922, 0.9981}};
    std::vector<PropVertex> v;
    for (const auto& s : kSides) {
        const Corner &pa = kP[s.a], &pb = kP[s.b];
        Quad(v, {pa.x, -20, pa.z, s.ua, 0}, {pb.x, -20, pb.z, s.ub, 0}, {pb.x, 20, pb.z, s.ub, 1},
             {pa.x, 20, pa.z, s.ua, 1});
    }
    // Covers the whole list, which at this point holds nothing but the sides.
    PropModel_Smooth(v, 0, v.size());
    auto cap = [](int k, double y) {
        return PropCorner{kP[k].x, y, kP[k].z, kP[k].capU, kP[k].capV};
    };
    // The strip zigzags down from the top corner: 5 6 4, then 6 0 4, then 4 0 3 and so on.
    Strip(v, {cap(5, 20), cap(6, 20), cap(4, 20), cap(0, 20), cap(3, 20), cap(1, 20), cap(2, 20)},
          1);
    // Left and right are exchanged against the other cap, so the first triangle is 5 4 6 and the
    // winding faces -y.
    Strip(
        v,
        {cap(5, -20), cap(4, -20), cap(6, -20), cap(3, -20), cap(0, -20), cap(2, -20), cap(1, -20)},
        -1);
    return v;
}

// Position in the tractor's own x and z, not relative to the hub; both faces and the tread share
// the one texture pair.
struct WheelCorner {
    double x, z, u, v;
};

// Corners in order of falling angle, the hub last; side 1 (bottom) left
// out. Tread, face at y0 and face at y1 are three smoothing groups.
void Wheel(std::vector<PropVertex>& v, const WheelCorner* corners, int n, double y0, double y1) {
    // The array must hold n + 1 entries, since the hub is read at index n.
    const WheelCorner& c = corners[n];
    std::vector<Range> tread;
    for (int k = 0; k < n; ++k) {
        const WheelCorner &p = corners[k], &q = corners[(k + 1) % n];
        // Only the tread skips side 1; both faces still get all n triangles. For n = 7 that makes
        // six quads and fourteen triangles.
        if (k != 1)
            tread.push_back(Quad(v, {p.x, y0, p.z, p.u, p.v}, {q.x, y0, q.z, q.u, q.v},
                                 {q.x, y1, q.z, q.u, q.v}, {p.x, y1, p.z, p.u, p.v}));
        // This face always gets the -y normal, so y0 must be the smaller of the two.
        Triangle(v, {p.x, y0, p.z, p.u, p.v}, {c.x, y0, c.z, c.u, c.v}, {q.x, y0, q.z, q.u, q.v}, 0,
                 -1, 0);
        // p and q change places against the face at y0, so the winding is turned along with the
        // normal.
        Triangle(v, {q.x, y1, q.z, q.u, q.v}, {c.x, y1, c.z, c.u, c.v}, {p.x, y1, p.z, p.u, p.v}, 0,
                 1, 0);
    }
    // The tread quads lie between face triangles in the list, so they are passed as separate
    // ranges; one span would draw the flat faces into the smoothing.
    PropModel_SmoothGroup(v, tread);
}

std::vector<PropVertex> Tractor() {
    std::vector<PropVertex> v;
    // Hood: five quads, each its own smoothing group.
    const double u0 = 0.5195, u1 = 1, v1 = 0.4805;
    // Only u and v are used from these two tables; the zero positions are replaced by those in
    // faces.
    const PropCorner kTopUv[4] = {
        {0, 0, 0, u0, 0}, {0, 0, 0, u1, 0}, {0, 0, 0, u1, v1}, {0, 0, 0, u0, v1}};
    const PropCorner kSideUv[4] = {
        {0, 0, 0, u0, 0}, {0, 0, 0, u0, v1}, {0, 0, 0, u1, v1}, {0, 0, 0, u1, 0}};
    struct P {
        double x, y, z;
    };
    // P and M mark the +y and -y twin of a point. The hood narrows from 10 to 8.1 on each side
    // towards larger x.
    const P eP{-3.25, 10, 21.5}, eM{-3.25, -10, 21.5}, aP{2, 10, 44.5}, aM{2, -10, 44.5};
    const P dP{40.7675, 8.1, 16.515}, dM{40.7675, -8.1, 16.515};
    const P bP{40.7675, 8.1, 32.715}, bM{40.7675, -8.1, 32.715};
    // Corner order must match the texture tables: the four upright faces start at a bottom corner
    // and go up, as eP, aP, bP, dP does. The underside is not built.
    const P faces[5][4] = {
        {aM, bM, bP, aP}, {eP, aP, bP, dP}, {dM, bM, aM, eM}, {eM, aM, aP, eP}, {dP, bP, bM, dM}};
    for (int f = 0; f < 5; ++f) {
        const PropCorner* uv = f == 0 ? kTopUv : kSideUv;
        PropCorner c[4];
        for (int k = 0; k < 4; ++k)
            c[k] = {faces[f][k].x, faces[f][k].y, faces[f][k].z, uv[k].u, uv[k].v};
        // Smoothing only this quad's range keeps its normals from blending with the neighbouring
        // faces that share its corners.
        const Range r = Quad(v, c[0], c[1], c[2], c[3]);
        PropModel_Smooth(v, r.first, r.second);
    }
    static const WheelCorner kRear[8] = {
        {-5.5126, 15.501, 0.9688, 0.7969},   {-16.3673, 1.959, 0.8422, 0.9527},
        {-33.7226, 2.0023, 0.6513, 0.9522},  {-44.5096, 15.5982, 0.5313, 0.793},
        {-40.6055, 32.5087, 0.5756, 0.6166}, {-24.9501, 39.9999, 0.7478, 0.5342},
        {-9.3323, 32.4308, 0.9196, 0.6175},  {-25, 20, 0.7473, 0.7542},
    };
    // The same outline serves both rear wheels, mirrored in y; each call still names the lower y
    // first.
    Wheel(v, kRear, 7, 15, 25);
    Wheel(v, kRear, 7, -25, -15);
    // Chassis: the two bottom faces left out; top, +y and -y groups.
    const PropCorner tTop = {-25, 15, 30, 0.0078, 0.4805},
                     tMinusTop = {-25, -15, 30, 0.0039, 0.0039};
    // Same points as the top corners, kept apart because the +y side needs another texture pair
    // than the top does.
    const PropCorner tSide = {-25, 15, 30, 0.0039, 0.0039},
                     tMinusSide = {-25, -15, 30, 0.0039, 0.0039};
    const PropCorner lP = {-25, 15, 10, 0.0078, 0.4805}, lM = {-25, -15, 10, 0.0078, 0.4805};
    // The two tips, ahead of and behind the upright rectangle at x = -25 that both pyramids share
    // as their base.
    const PropCorner f = {15, 0, 20, 0.4922, 0.2148}, r = {-40, 0, 20, 0.4922, 0.2148};
    const Range top1 = Triangle(v, tTop, tMinusTop, f);
    const Range top2 = Triangle(v, tTop, r, tMinusTop);
    // The two top triangles meet along the edge at x = -25, and grouping them shades across it
    // while the edges to the sides stay hard.
    PropModel_SmoothGroup(v, {top1, top2});
    const Range plus1 = Triangle(v, f, lP, tSide);
    const Range plus2 = Triangle(v, lP, r, tSide);
    PropModel_SmoothGroup(v, {plus1, plus2});
    const Range minus1 = Triangle(v, lM, tMinusSide, r);
    const Range minus2 = Triangle(v, f, tMinusSide, lM);
    PropModel_SmoothGroup(v, {minus1, minus2});
    // Six corners at radius 10 around the hub, which is the seventh entry, so n is 6.
    static const WheelCorner kFront[7] = {
        {45, 10, 0.9716, 0.7554}, {40, 1.3397, 0.8616, 0.9459},  {30, 1.3397, 0.6416, 0.9459},
        {25, 10, 0.5316, 0.7554}, {30, 18.6603, 0.6484, 0.5586}, {40, 18.6603, 0.8555, 0.5586},
        {35, 10, 0.7516, 0.7554},
    };
    Wheel(v, kFront, 6, 10, 15);
    Wheel(v, kFront, 6, -15, -10);
    // Seat and steering-wheel card, flat.
    Triangle(v, {-22.5, 7.5, 37.5, 0.6773, 0.3133}, {-22.5, -7.5, 37.5, 0.6773, 0.1633},
             {-10, 0, 35, 0.8023, 0.2383}, 0.1961, 0, 0.9806);
    // The card rises 10 over a run of 10 in x, which gives the normal (-0.7071, 0, 0.7071).
    PropModel_Quad(v, {2.5, 6.25, 50, 0.4844, 0.9844}, {-7.5, 6.25, 40, 0.0117, 0.9844},
                   {-7.5, -6.25, 40, 0.0117, 0.5156}, {2.5, -6.25, 50, 0.4844, 0.5156}, -0.7071, 0,
                   0.7071);
    return v;
}

}  // namespace

RValue* vtl_Script_scr_mod_round_bale(CInstance* self, CInstance* other, RValue* result, int,
                                      RValue**) {
    StackTraceScope frame(__func__);
    *result = RValue::Real(0);
    // Built on the first call and kept, so later calls pass the same vertices without smoothing
    // them again.
    static const std::vector<PropVertex> list = RoundBale();
    PropModel_Build(self, other, uv::mod_round_bale, PropVertexScript::kNormalTexture, list);
    return result;
}

RValue* vtl_Script_scr_mod_tractor(CInstance* self, CInstance* other, RValue* result, int,
                                   RValue**) {
    StackTraceScope frame(__func__);
    *result = RValue::Real(0);
    // Built once like the bale's list; changes to the shape take effect only through Tractor, as
    // the list is const.
    static const std::vector<PropVertex> list = Tractor();
    PropModel_Build(self, other, uv::mod_tractor, PropVertexScript::kNormalTexture, list);
    return result;
}
