// Whole one-face models in the manner of the legacy floor, wall and
// rectangle calls: each builds a four-vertex triangle fan through the model
// scripts and returns the handle; the caller draws it with
// d3d_model_draw_2(model, pr_trianglefan, texture).
#include "engine/script/compiled_calls.h"
#include "engine/script/compiled_variables.h"
#include "engine/script/stack_trace.h"
#include "game/game_names.h"
#include "game/game_values.h"

namespace {

constexpr double kWhite = 16777215;
constexpr double kTriangleFan = 6;
constexpr double kLegacyAlpha = -1;

RValue Real(double value) {
    return RValue::Real(value);
}

// Within the engine's comparison epsilon.
bool Equals(const RValue& value, double target) {
    return value == target;
}

// A model with one open fan primitive of the format's elements.
RValue OpenFan(CInstance* self, CInstance* other, double textured, double normals) {
    RValue model, format, r;
    CallScript(vtl_Script_d3d_model_create_2, self, other, model);
    CallScript(vtl_Script_d3d_model_create_format_2, self, other, format, Real(textured), Real(1),
               Real(normals));
    CallScript(vtl_Script_d3d_model_primitive_begin_2, self, other, r, model, format,
               Real(kTriangleFan));
    return model;
}

struct Corner {
    RValue x, y, z, u, v;
};

}  // namespace

// x1, y1, z1, x2, y2, z2, hrepeat, vrepeat, colour, alpha. Heights follow
// x: the corners at x1 take z1 and those at x2 take z2.
RValue* vtl_Script_d3d_create_floor(CInstance* self, CInstance* other, RValue* result, int argc,
                                    RValue** args) {
    StackTraceScope frame(__func__);
    const RValue x1 = Arg(argc, args, 0), y1 = Arg(argc, args, 1), z1 = Arg(argc, args, 2);
    const RValue x2 = Arg(argc, args, 3), y2 = Arg(argc, args, 4), z2 = Arg(argc, args, 5);
    const RValue hr = Arg(argc, args, 6), vr = Arg(argc, args, 7);
    const RValue colour = Arg(argc, args, 8), alpha = Arg(argc, args, 9);
    const Corner corners[4] = {{x2, y2, z2, hr, vr},
                               {x1, y2, z1, Real(0), vr},
                               {x1, y1, z1, Real(0), Real(0)},
                               {x2, y1, z2, hr, Real(0)}};
    const RValue zero = Real(0), up = Real(1);
    RValue r;
    const bool white = Equals(colour, kWhite) && Equals(alpha, 1);
    if (!white && Equals(alpha, kLegacyAlpha)) {
        // A legacy model on every system: it is drawn and destroyed with the
        // legacy built-ins, never through the model scripts.
        CallBuiltin(bf::d3d_model_create, self, other, *result);
        const RValue model = *result;
        CallBuiltin(bf::d3d_model_primitive_begin, self, other, r, model, Real(kTriangleFan));
        for (const Corner& c : corners)
            CallBuiltin(bf::d3d_model_vertex_normal_texture, self, other, r, model, c.x, c.y, c.z,
                        zero, zero, up, c.u, c.v);
        CallBuiltin(bf::d3d_model_primitive_end, self, other, r, model);
        return result;
    }
    const RValue model = OpenFan(self, other, 1, 1);
    for (const Corner& c : corners) {
        if (white)
            CallScript(vtl_Script_d3d_model_vertex_normal_texture_2, self, other, r, model, c.x,
                       c.y, c.z, zero, zero, up, c.u, c.v);
        else
            CallScript(vtl_Script_d3d_model_vertex_normal_texture_color_2, self, other, r, model,
                       c.x, c.y, c.z, zero, zero, up, c.u, c.v, colour, alpha);
    }
    CallScript(vtl_Script_d3d_model_primitive_end_2, self, other, r, model);
    *result = model;
    return result;
}

// x1, y1, z1, x2, y2, z2, u_end, v_top, u_start, v_bottom, colour, alpha: a
// vertical face from the (x1, y1) end to the (x2, y2) end.
RValue* vtl_Script_d3d_create_wall(CInstance* self, CInstance* other, RValue* result, int argc,
                                   RValue** args) {
    StackTraceScope frame(__func__);
    const RValue x1 = Arg(argc, args, 0), y1 = Arg(argc, args, 1), z1 = Arg(argc, args, 2);
    const RValue x2 = Arg(argc, args, 3), y2 = Arg(argc, args, 4), z2 = Arg(argc, args, 5);
    const RValue uEnd = Arg(argc, args, 6), vTop = Arg(argc, args, 7);
    const RValue uStart = Arg(argc, args, 8), vBottom = Arg(argc, args, 9);
    const RValue colour = Arg(argc, args, 10), alpha = Arg(argc, args, 11);
    const Corner corners[4] = {{x1, y1, z1, uStart, vBottom},
                               {x2, y2, z1, uEnd, vBottom},
                               {x2, y2, z2, uEnd, vTop},
                               {x1, y1, z2, uStart, vTop}};
    const bool white = Equals(colour, kWhite) && Equals(alpha, 1);
    const RValue model = OpenFan(self, other, 1, 0);
    RValue r;
    for (const Corner& c : corners) {
        if (white)
            CallScript(vtl_Script_d3d_model_vertex_texture_2, self, other, r, model, c.x, c.y, c.z,
                       c.u, c.v);
        else
            CallScript(vtl_Script_d3d_model_vertex_texture_color_2, self, other, r, model, c.x, c.y,
                       c.z, c.u, c.v, colour, alpha);
    }
    CallScript(vtl_Script_d3d_model_primitive_end_2, self, other, r, model);
    *result = model;
    return result;
}

// x1, y1, x2, y2, colour1 ... colour4, one a corner going round from
// (x1, y1); every corner at the caller's depth, read for each vertex.
RValue* vtl_Script_rectangle_colour_create(CInstance* self, CInstance* other, RValue* result,
                                           int argc, RValue** args) {
    StackTraceScope frame(__func__);
    const RValue x1 = Arg(argc, args, 0), y1 = Arg(argc, args, 1);
    const RValue x2 = Arg(argc, args, 2), y2 = Arg(argc, args, 3);
    const RValue corners[4][3] = {{x1, y1, Arg(argc, args, 4)},
                                  {x2, y1, Arg(argc, args, 5)},
                                  {x2, y2, Arg(argc, args, 6)},
                                  {x1, y2, Arg(argc, args, 7)}};
    const RValue model = OpenFan(self, other, 0, 0);
    RValue r;
    for (const auto& c : corners)
        CallScript(vtl_Script_d3d_model_vertex_color_2, self, other, r, model, c[0], c[1],
                   GetVar(self, bv::depth), c[2], Real(1));
    CallScript(vtl_Script_d3d_model_primitive_end_2, self, other, r, model);
    *result = model;
    return result;
}
