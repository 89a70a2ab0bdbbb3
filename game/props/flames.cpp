// Fire: short-lived flames and the burning hay pile that keeps making them.
// A flame is a flat sprite lying above the ground; it plays its animation
// once, one sub-image per unpaused step, and its animation-end event removes
// it. The hay pile is a prop of the shared-model pattern (matrix at room
// start, culling) that rolls a new flame in most unpaused steps, culled or
// not. No creator keeps a flame's id.
#include "engine/runtime/instance.h"
#include "engine/script/compiled_calls.h"
#include "engine/script/compiled_variables.h"
#include "engine/script/stack_trace.h"
#include "game/game_names.h"
#include "game/game_values.h"
#include "game/props/prop_matrix.h"
#include "game/world/model_fill.h"

namespace {

constexpr double kTriangleList = 4;
constexpr double kWhite = 16777215;
// The flame lies this high above its position, less its depth.
constexpr double kFlameLift = 28;
constexpr double kFlameSize = 0.5, kFlameSizeJitter = 0.4;
constexpr double kHaySize = 1, kHaySizeJitter = 0.3;
constexpr double kHayAcross = 2.25, kHayHigh = 1.5;
// A flame in 6 of 10 unpaused steps, inside the 26 x 26 square about the hay.
constexpr double kHayChanceOf = 10, kHayChance = 6, kHaySquare = 26;

RValue Real(double value) {
    return RValue::Real(value);
}

double Random(CInstance* self, CInstance* other, double n) {
    RValue r;
    return Num(CallBuiltin(bf::random, self, other, r, Real(n)));
}

bool Paused() {
    return Num(GlobalVar(uv::pause)) > 0.5;
}

void Cull(CInstance* self, CInstance* other) {
    RValue r;
    CallScript(vtl_Script_scr_visible_if_close, self, other, r);
}

// The angle is drawn before the size.
void RollLook(CInstance* self, CInstance* other, const CompiledVariableRef& turn, double size,
              double jitter) {
    SetVar(self, turn, Real(Random(self, other, 360)));
    const double scale = size + Random(self, other, jitter);
    SetVar(self, bv::image_xscale, Real(scale));
    SetVar(self, bv::image_yscale, Real(scale));
}

}  // namespace

void vtl_Object_obj_fire_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    RollLook(self, other, bv::image_angle, kFlameSize, kFlameSizeJitter);
}

// A paused flame holds its sub-image, so it outlives the pause.
void vtl_Object_obj_fire_Step_1(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    SetVar(self, bv::image_speed, Real(Paused() ? 0 : 1));
}

void vtl_Object_obj_fire_Step_2(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Cull(self, other);
}

void vtl_Object_obj_fire_Other_7(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    RValue r;
    CallBuiltin(bf::instance_destroy, self, other, r);
}

// Unlit, in the ground plane translated up by 28 - depth; the translation
// stays set, as every drawer sets its own transform.
void vtl_Object_obj_fire_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    RValue r;
    CallBuiltin(bf::d3d_set_lighting, self, other, r, Real(0));
    CallBuiltin(bf::d3d_transform_set_translation, self, other, r, GetVar(self, bv::x),
                GetVar(self, bv::y), Real(kFlameLift - Num(GetVar(self, bv::depth))));
    CallBuiltin(bf::draw_sprite_ext, self, other, r, GetVar(self, bv::sprite_index),
                GetVar(self, bv::image_index), Real(0), Real(0), GetVar(self, bv::image_xscale),
                GetVar(self, bv::image_yscale), GetVar(self, bv::image_angle), Real(kWhite),
                Real(1));
    CallBuiltin(bf::d3d_set_lighting, self, other, r, Real(1));
}

void vtl_Object_obj_hay_on_fire_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    RollLook(self, other, bv::direction, kHaySize, kHaySizeJitter);
}

// The chance is drawn first, then the x offset, then the y offset.
void vtl_Object_obj_hay_on_fire_Step_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    if (Paused()) return;
    if (Random(self, other, kHayChanceOf) >= kHayChance) return;
    const double half = kHaySquare / 2;
    const double fx = Num(GetVar(self, bv::x)) - half + Random(self, other, kHaySquare);
    const double fy = Num(GetVar(self, bv::y)) - half + Random(self, other, kHaySquare);
    RValue r;
    CallBuiltin(bf::instance_create, self, other, r, Real(fx), Real(fy), Real(res::obj_fire));
}

void vtl_Object_obj_hay_on_fire_Step_2(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Cull(self, other);
}

void vtl_Object_obj_hay_on_fire_Other_4(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    const double s = Num(GetVar(self, bv::image_xscale));
    RValue matrix;
    CallBuiltin(bf::matrix_build, self, other, matrix, GetVar(self, bv::x), GetVar(self, bv::y),
                Real(0), Real(0), Real(0), GetVar(self, bv::direction), Real(kHayAcross * s),
                Real(kHayAcross * s), Real(kHayHigh * s));
    PropMatrix_Store(self, matrix);
}

void vtl_Object_obj_hay_on_fire_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    PropMatrix_SetWorld(self, other);
    // Read at every draw: a focus-loss rebuild replaces the handle.
    ModelFill_Draw(self, other, GlobalVar(uv::mod_hay_pile).Get(), kTriangleList,
                   GlobalVar(uv::txt_hay_pile).Get());
}
