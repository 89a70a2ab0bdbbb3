// The box-shaped props: five hay bales, the cooler, the desk and the door,
// and the two unlit see-through models, the ground fog layers and the
// light pole's cone.
#include <array>
#include <functional>

#include "engine/script/stack_trace.h"
#include "game/game_names.h"
#include "game/game_values.h"
#include "game/models/prop_model_builder.h"

namespace {

struct Ground {
    double x, y;
};

// A five-faced box from its ground corners P0..P3 (counter-clockwise, P0 to
// P1 along its own x): top, own +y, -y, -x, +x sides, each a quad (a, b, c)
// (c, d, a). The side normals are those of the box turned by its angle;
// texture pairs are chosen by the caller per face and corner.
struct BoxFace {
    int a, b, c, d;  // ground corner indices
    bool top;        // all corners at z1; else a and d at z0, b and c at z1
    int normal;      // index into the normals
};
constexpr BoxFace kBoxFaces[5] = {
    {0, 1, 2, 3, true, 0},  {3, 3, 2, 2, false, 1}, {1, 1, 0, 0, false, 2},
    {0, 0, 3, 3, false, 3}, {2, 2, 1, 1, false, 4},
};

using Uv = std::array<double, 2>;

void Box(std::vector<PropVertex>& out, const std::array<Ground, 4>& p, double z0, double z1,
         const std::array<std::array<double, 3>, 5>& normals,
         const std::function<Uv(int face, int corner)>& uv) {
    for (int f = 0; f < 5; ++f) {
        const BoxFace& face = kBoxFaces[f];
        const int idx[4] = {face.a, face.b, face.c, face.d};
        PropCorner c[4];
        for (int k = 0; k < 4; ++k) {
            const double z = face.top ? z1 : (k == 0 || k == 3 ? z0 : z1);
            const Uv t = uv(f, k);
            c[k] = {p[idx[k]].x, p[idx[k]].y, z, t[0], t[1]};
        }
        const auto& n = normals[f];
        PropModel_Quad(out, c[0], c[1], c[2], c[3], n[0], n[1], n[2]);
    }
}

const std::array<std::array<double, 3>, 5> kAxisNormals = {
    {{0, 0, 1}, {0, 1, 0}, {0, -1, 0}, {-1, 0, 0}, {1, 0, 0}}};

// Before a bale's texture turn the top's corners take (0,0) (1,0) (1,1)
// (0,1) and every side's (0,0) (0,1) (1,1) (1,0).
Uv BaleUv(int face, int corner) {
    static const Uv kTop[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    static const Uv kSide[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    return face == 0 ? kTop[corner] : kSide[corner];
}

std::vector<PropVertex> Bales() {
    struct Bale {
        std::array<Ground, 4> p;
        double z0, z1;
        std::array<std::array<double, 3>, 5> normals;
        std::function<Uv(Uv)> turn;
    };
    const Bale bales[5] = {
        {{{{3.6, -13.2}, {15.6, -13.2}, {15.6, 10.8}, {3.6, 10.8}}},
         0,
         12,
         kAxisNormals,
         [](Uv t) { return t; }},
        {{{{18.8, -10.8}, {30.8, -10.8}, {30.8, 13.2}, {18.8, 13.2}}},
         0,
         12,
         kAxisNormals,
         [](Uv t) {
             return Uv{1 - t[0], 1 - t[1]};
         }},
        {{{{-10.4, -12}, {1.6, -12}, {1.6, 12}, {-10.4, 12}}},
         0,
         12,
         kAxisNormals,
         [](Uv t) {
             return Uv{t[1], 1 - t[0]};
         }},
        {{{{12.0625, -12.5162}, {24.0168, -11.4703}, {21.9251, 12.4384}, {9.9708, 11.3925}}},
         12,
         24,
         {{{0, 0, 1},
           {-0.0872, 0.9962, 0},
           {0.0872, -0.9962, 0},
           {-0.9962, -0.0872, 0},
           {0.9962, 0.0872, 0}}},
         [](Uv t) { return t; }},
        {{{{-31.5505, -11.1501}, {-19.7328, -13.2339}, {-15.5652, 10.4015}, {-27.3829, 12.4853}}},
         0,
         12,
         {{{0, 0, 1},
           {0.1736, 0.9848, 0},
           {-0.1736, -0.9848, 0},
           {-0.9848, 0.1736, 0},
           {0.9848, -0.1736, 0}}},
         [](Uv t) {
             return Uv{1 - t[1], t[0]};
         }},
    };
    std::vector<PropVertex> v;
    for (const Bale& b : bales)
        Box(v, b.p, b.z0, b.z1, b.normals,
            [&b](int face, int corner) { return b.turn(BaleUv(face, corner)); });
    return v;
}

// The lid takes u 0.0156..0.9844, v 0.0156..0.4844; every side the strip
// v 0.4531 (top) .. 1 (bottom), u 1 at corner a and 0 at corner d.
std::vector<PropVertex> Cooler() {
    std::vector<PropVertex> v;
    Box(v, {{{-5, -9}, {5, -9}, {5, 9}, {-5, 9}}}, 0, 11, kAxisNormals, [](int face, int corner) {
        static const Uv kTop[4] = {
            {0.0156, 0.4844}, {0.0156, 0.0156}, {0.9844, 0.0156}, {0.9844, 0.4844}};
        static const Uv kSide[4] = {{1, 1}, {1, 0.4531}, {0, 0.4531}, {0, 1}};
        return face == 0 ? kTop[corner] : kSide[corner];
    });
    return v;
}

// The desk's quads are split three ways: a b c, c d a (the long sides);
// a b c, d c b (the ends); a b c, b d c (the top).
std::vector<PropVertex> Desk() {
    enum Split { kCda, kDcb, kBdc };
    struct Face {
        PropCorner a, b, c, d;
        double nx, ny, nz;
        Split split;
    };
    const Face faces[5] = {
        {{-22, -13, 0, 0.5156, 0.3281},
         {22, -13, 0, 0, 0.3281},
         {22, -13, 22, 0.0016, 0.0016},
         {-22, -13, 22, 0.5141, 0.0016},
         0,
         -1,
         0,
         kCda},
        {{22, 13, 0, 0.5156, 0.6875},
         {-22, 13, 0, 0, 0.6875},
         {-22, 13, 22, 0.0016, 0.3766},
         {22, 13, 22, 0.5141, 0.3766},
         0,
         1,
         0,
         kCda},
        {{22, 13, 0, 0.6094, 0.3281},
         {22, 13, 22, 0.6109, 0.0172},
         {22, -13, 0, 0.875, 0.3281},
         {22, -13, 22, 0.8734, 0.0172},
         1,
         0,
         0,
         kDcb},
        {{-22, -13, 0, 0.875, 0.6875},
         {-22, -13, 22, 0.8734, 0.3766},
         {-22, 13, 0, 0.5938, 0.6875},
         {-22, 13, 22, 0.5953, 0.3766},
         -1,
         0,
         0,
         kDcb},
        {{22, -13, 22, -0.0025, 0.9944},
         {22, 13, 22, -0.0025, 0.7244},
         {-22, -13, 22, 0.5181, 0.9944},
         {-22, 13, 22, 0.5181, 0.7244},
         0,
         0,
         1,
         kBdc},
    };
    std::vector<PropVertex> v;
    for (const Face& f : faces) {
        PropModel_Triangle(v, f.a, f.b, f.c, f.nx, f.ny, f.nz);
        if (f.split == kCda) PropModel_Triangle(v, f.c, f.d, f.a, f.nx, f.ny, f.nz);
        if (f.split == kDcb) PropModel_Triangle(v, f.d, f.c, f.b, f.nx, f.ny, f.nz);
        if (f.split == kBdc) PropModel_Triangle(v, f.b, f.d, f.c, f.nx, f.ny, f.nz);
    }
    return v;
}

// Top, +y, -y, -x, +x; each face carries the whole texture once.
std::vector<PropVertex> Door() {
    std::vector<PropVertex> v;
    PropModel_Quad(v, {-8, -8, 28, 0, 0}, {8, -8, 28, 1, 0}, {8, 8, 28, 1, 1}, {-8, 8, 28, 0, 1}, 0,
                   0, 1);
    PropModel_Quad(v, {-8, 8, 0, 0, 0}, {-8, 8, 28, 0, 1}, {8, 8, 28, 1, 1}, {8, 8, 0, 1, 0}, 0, 1,
                   0);
    PropModel_Quad(v, {8, -8, 0, 0, 0}, {8, -8, 28, 0, 1}, {-8, -8, 28, 1, 1}, {-8, -8, 0, 1, 0}, 0,
                   -1, 0);
    PropModel_Quad(v, {-8, -8, 0, 0, 0}, {-8, -8, 28, 0, 1}, {-8, 8, 28, 1, 1}, {-8, 8, 0, 1, 0},
                   -1, 0, 0);
    PropModel_Quad(v, {8, 8, 0, 0, 0}, {8, 8, 28, 0, 1}, {8, -8, 28, 1, 1}, {8, -8, 0, 1, 0}, 1, 0,
                   0);
    return v;
}

// Five unit squares at z = 2, 7, 12, 17, 22, lowest first; u = x, v = y.
std::vector<PropVertex> GroundFog() {
    std::vector<PropVertex> v;
    for (double z = 2; z <= 22; z += 5)
        PropModel_Quad(v, {1, 1, z, 1, 1}, {0, 1, z, 0, 1}, {0, 0, z, 0, 0}, {1, 0, z, 1, 0}, 0, 0,
                       0);
    return v;
}

// The ring runs clockwise seen from above; triangle k is (P[k+1], P[k], A).
std::vector<PropVertex> LightCone() {
    static const Ground kRing[8] = {{22, -35}, {9, 18},   {58, 50},  {85, 21},
                                    {115, -1}, {81, -20}, {74, -54}, {46, -40}};
    const PropCorner apex = {51, 0, 64, 0.01, 0};
    std::vector<PropVertex> v;
    for (int k = 0; k < 8; ++k) {
        const Ground& next = kRing[(k + 1) % 8];
        const Ground& here = kRing[k];
        PropModel_Triangle(v, {next.x, next.y, 30, 0.99, 0}, {here.x, here.y, 30, 0.99, 0}, apex, 0,
                           0, 0);
    }
    return v;
}

RValue* Own(const CompiledVariableRef& global, PropVertexScript script,
            const std::vector<PropVertex>& list, CInstance* self, CInstance* other,
            RValue* result) {
    *result = RValue::Real(0);
    PropModel_Build(self, other, global, script, list);
    return result;
}

}  // namespace

RValue* vtl_Script_scr_mod_bales(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
    StackTraceScope frame(__func__);
    static const std::vector<PropVertex> list = Bales();
    return Own(uv::mod_bales, PropVertexScript::kNormalTexture, list, self, other, result);
}

RValue* vtl_Script_scr_mod_cooler(CInstance* self, CInstance* other, RValue* result, int,
                                  RValue**) {
    StackTraceScope frame(__func__);
    static const std::vector<PropVertex> list = Cooler();
    return Own(uv::mod_cooler, PropVertexScript::kNormalTexture, list, self, other, result);
}

RValue* vtl_Script_scr_mod_desk(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
    StackTraceScope frame(__func__);
    static const std::vector<PropVertex> list = Desk();
    return Own(uv::mod_desk, PropVertexScript::kNormalTexture, list, self, other, result);
}

RValue* vtl_Script_scr_mod_door(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
    StackTraceScope frame(__func__);
    static const std::vector<PropVertex> list = Door();
    return Own(uv::mod_door, PropVertexScript::kNormalTexture, list, self, other, result);
}

RValue* vtl_Script_scr_mod_ground_fog(CInstance* self, CInstance* other, RValue* result, int,
                                      RValue**) {
    StackTraceScope frame(__func__);
    static const std::vector<PropVertex> list = GroundFog();
    return Own(uv::mod_ground_fog, PropVertexScript::kTexture, list, self, other, result);
}

RValue* vtl_Script_scr_mod_light_pole_light(CInstance* self, CInstance* other, RValue* result, int,
                                            RValue**) {
    StackTraceScope frame(__func__);
    static const std::vector<PropVertex> list = LightCone();
    return Own(uv::mod_light_pole_light, PropVertexScript::kTexture, list, self, other, result);
}
