// The two shared lists: the tuft (a raised four-sided pyramid without a
// base: plants, mushrooms, the broken crate, the hay pile) and the crate (an
// open-bottomed box: the wooden and the metal crate). The props differ only
// by the texture they draw the list with.
#include "engine/script/stack_trace.h"
#include "game/game_names.h"
#include "game/game_values.h"
#include "game/models/prop_model_builder.h"

namespace {

// Base corners at height 8, 16 from the origin on the axes; each carries the
// normal of a cone of radius 16 and height 10 at that corner.
const PropVertex kN = {0, 16, 8, 0, 0.53, 0.848, -0.0143, 1.0143};
const PropVertex kW = {-16, 0, 8, -0.53, 0, 0.848, -0.0143, -0.0143};
const PropVertex kS = {0, -16, 8, 0, -0.53, 0.848, 1.0143, -0.0143};
const PropVertex kE = {16, 0, 8, 0.53, 0, 0.848, 1.0143, 1.0143};
const PropVertex kApex = {0, 0, 18, 0, 0, 1, 0.5, 0.5};

const std::vector<PropVertex>& Tuft() {
    static const std::vector<PropVertex> list = {kN, kW, kApex, kE, kN, kApex,
                                                 kS, kE, kApex, kW, kS, kApex};
    return list;
}

// Top, then the sides at y = 16, y = -16, x = -16, x = 16; every face shows
// the whole texture once.
const std::vector<PropVertex>& Crate() {
    static const std::vector<PropVertex> list = [] {
        std::vector<PropVertex> v;
        PropModel_Quad(v, {-16, -16, 30, 0, 0}, {16, -16, 30, 1, 0}, {16, 16, 30, 1, 1},
                       {-16, 16, 30, 0, 1}, 0, 0, 1);
        PropModel_Quad(v, {-16, 16, 0, 0, 0}, {-16, 16, 30, 0, 1}, {16, 16, 30, 1, 1},
                       {16, 16, 0, 1, 0}, 0, 1, 0);
        PropModel_Quad(v, {16, -16, 0, 0, 0}, {16, -16, 30, 0, 1}, {-16, -16, 30, 1, 1},
                       {-16, -16, 0, 1, 0}, 0, -1, 0);
        PropModel_Quad(v, {-16, -16, 0, 0, 0}, {-16, -16, 30, 0, 1}, {-16, 16, 30, 1, 1},
                       {-16, 16, 0, 1, 0}, -1, 0, 0);
        PropModel_Quad(v, {16, 16, 0, 0, 0}, {16, 16, 30, 0, 1}, {16, -16, 30, 1, 1},
                       {16, -16, 0, 1, 0}, 1, 0, 0);
        return v;
    }();
    return list;
}

RValue* OwnTuft(const CompiledVariableRef& global, CInstance* self, CInstance* other,
                RValue* result) {
    *result = RValue::Real(0);
    PropModel_Build(self, other, global, PropVertexScript::kNormalTexture, Tuft());
    return result;
}

}  // namespace

RValue* vtl_Script_scr_mod_bush(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
    StackTraceScope frame(__func__);
    return OwnTuft(uv::mod_bush, self, other, result);
}

RValue* vtl_Script_scr_mod_big_leaves(CInstance* self, CInstance* other, RValue* result, int,
                                      RValue**) {
    StackTraceScope frame(__func__);
    return OwnTuft(uv::mod_big_leaves, self, other, result);
}

RValue* vtl_Script_scr_mod_mushroom(CInstance* self, CInstance* other, RValue* result, int,
                                    RValue**) {
    StackTraceScope frame(__func__);
    return OwnTuft(uv::mod_mushroom, self, other, result);
}

RValue* vtl_Script_scr_mod_bush_yellow_flower(CInstance* self, CInstance* other, RValue* result,
                                              int, RValue**) {
    StackTraceScope frame(__func__);
    return OwnTuft(uv::mod_bush_yellow_flower, self, other, result);
}

RValue* vtl_Script_scr_mod_bush_red_fruit(CInstance* self, CInstance* other, RValue* result, int,
                                          RValue**) {
    StackTraceScope frame(__func__);
    return OwnTuft(uv::mod_bush_red_fruit, self, other, result);
}

// Fills the model given as argument 0.
RValue* vtl_Script_scr_mod_broken_crate(CInstance* self, CInstance* other, RValue* result, int argc,
                                        RValue** args) {
    StackTraceScope frame(__func__);
    *result = RValue::Real(0);
    PropModel_Fill(self, other, Arg(argc, args, 0), PropVertexScript::kNormalTexture, Tuft());
    return result;
}

// Fills the model given as argument 0.
RValue* vtl_Script_scr_mod_crate(CInstance* self, CInstance* other, RValue* result, int argc,
                                 RValue** args) {
    StackTraceScope frame(__func__);
    *result = RValue::Real(0);
    PropModel_Fill(self, other, Arg(argc, args, 0), PropVertexScript::kNormalTextureColour,
                   Crate());
    return result;
}

RValue* vtl_Script_scr_mod_metal_crate(CInstance* self, CInstance* other, RValue* result, int,
                                       RValue**) {
    StackTraceScope frame(__func__);
    *result = RValue::Real(0);
    PropModel_Build(self, other, uv::mod_metal_crate, PropVertexScript::kNormalTextureColour,
                    Crate());
    return result;
}
