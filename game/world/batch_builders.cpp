// The pieces the room-start batching appends to a shared model whose
// triangle-list primitive the caller has open: one wall instance's box
// (scr_add_to_block_model) and one floor tile's quad
// (scr_add_floor_to_model). Both read the calling instance (self) and write
// room coordinates, since the shared models are drawn with the identity
// world transform. Neither opens, closes nor draws a model.
#include <algorithm>

#include "engine/script/compiled_calls.h"
#include "engine/script/compiled_variables.h"
#include "engine/script/stack_trace.h"
#include "game/game_names.h"
#include "game/game_values.h"
#include "game/world/model_vertices.h"

namespace {

constexpr double kWhite = 16777215;
// Side faces show one texture repeat per 32 units of height.
constexpr double kRepeatHeight = 32;

RValue Real(double value) {
    return RValue::Real(value);
}

struct BoxCorner {
    double x, y, z, u, v;
};

struct BoxFace {
    double nx, ny, nz;
    BoxCorner a, b, c, d;
};

}  // namespace

// model, Lx, Ly, H: the top and four sides of an upright box on z = 0,
// centred on self's (x, y), 2 Lx image_xscale by 2 Ly image_yscale, as five
// quads of two triangles (a, b, c) and (c, d, a): 30 vertices, no bottom.
RValue* vtl_Script_scr_add_to_block_model(CInstance* self, CInstance* other, RValue* result,
                                          int argc, RValue** args) {
    StackTraceScope frame(__func__);
    *result = Real(0);
    const RValue model = Arg(argc, args, 0);
    const double lx = Num(Arg(argc, args, 1)), ly = Num(Arg(argc, args, 2));
    const double h = Num(Arg(argc, args, 3));
    const double x = Num(GetVar(self, bv::x)), y = Num(GetVar(self, bv::y));
    const double sx = Num(GetVar(self, bv::image_xscale));
    const double sy = Num(GetVar(self, bv::image_yscale));
    const double x0 = x - lx * sx, x1 = x + lx * sx;
    const double y0 = y - ly * sy, y1 = y + ly * sy;
    // Of two equal ratios the first is taken: Lx = Ly gives 1 for both.
    const double u = std::min(lx / ly, 1.0) * sx, v = std::min(ly / lx, 1.0) * sy;
    const double t = h / kRepeatHeight;
    const BoxFace faces[5] = {
        {0, 0, 1, {x0, y0, h, 0, 0}, {x1, y0, h, u, 0}, {x1, y1, h, u, v}, {x0, y1, h, 0, v}},
        {0, 1, 0, {x0, y1, 0, 0, 0}, {x0, y1, h, 0, t}, {x1, y1, h, u, t}, {x1, y1, 0, u, 0}},
        {0, -1, 0, {x1, y0, 0, 0, 0}, {x1, y0, h, 0, t}, {x0, y0, h, u, t}, {x0, y0, 0, u, 0}},
        {-1, 0, 0, {x0, y0, 0, 0, 0}, {x0, y0, h, 0, t}, {x0, y1, h, v, t}, {x0, y1, 0, v, 0}},
        {1, 0, 0, {x1, y1, 0, 0, 0}, {x1, y1, h, 0, t}, {x1, y0, h, v, t}, {x1, y0, 0, v, 0}},
    };
    ModelPiece piece(self, other, model, ModelVertexScript::kNormalTextureColour, Real(kWhite),
                     Real(1));
    for (const BoxFace& f : faces) {
        const BoxCorner* order[6] = {&f.a, &f.b, &f.c, &f.c, &f.d, &f.a};
        for (const BoxCorner* c : order) piece.Put(c->x, c->y, c->z, f.nx, f.ny, f.nz, c->u, c->v);
    }
    return result;
}

// model, half size, height: self's tile as two triangles facing up, the
// texture repeated once per unscaled tile (u to image_xscale, v to
// image_yscale).
RValue* vtl_Script_scr_add_floor_to_model(CInstance* self, CInstance* other, RValue* result,
                                          int argc, RValue** args) {
    StackTraceScope frame(__func__);
    *result = Real(0);
    const RValue model = Arg(argc, args, 0);
    const double half = Num(Arg(argc, args, 1));
    const RValue z = Arg(argc, args, 2);
    const double x = Num(GetVar(self, bv::x)), y = Num(GetVar(self, bv::y));
    const double sx = Num(GetVar(self, bv::image_xscale));
    const double sy = Num(GetVar(self, bv::image_yscale));
    const double left = x - half * sx, right = x + half * sx;
    const double top = y - half * sy, bottom = y + half * sy;
    const double corners[6][4] = {{left, top, 0, 0},       {right, top, sx, 0},
                                  {right, bottom, sx, sy}, {right, bottom, sx, sy},
                                  {left, bottom, 0, sy},   {left, top, 0, 0}};
    if (z.Kind() == VALUE_REAL) {
        ModelPiece piece(self, other, model, ModelVertexScript::kNormalTexture);
        for (const auto& c : corners) piece.Put(c[0], c[1], z.val, 0, 0, 1, c[2], c[3]);
        return result;
    }
    // A height of another kind reaches the script as it is.
    RValue r;
    for (const auto& c : corners)
        CallScript(vtl_Script_d3d_model_vertex_normal_texture_2, self, other, r, model, Real(c[0]),
                   Real(c[1]), z, Real(0), Real(0), Real(1), Real(c[2]), Real(c[3]));
    return result;
}
