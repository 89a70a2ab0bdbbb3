// Three props around the shared models: the ground fog stretched over the
// room and drawn unlit, the breakable crates (intact, cracked and the
// broken crate left behind) and the light pole with its cone at night.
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
constexpr double kFogMargin = 600, kFogHeight = 1.65;
constexpr double kCrateHp = 5;
constexpr double kBrokenSpread = 2.5, kBrokenHeight = 0.25, kBrokenSizeJitter = 0.3;
constexpr double kNight = 2;
// Play draws with alpha-test reference 128; the see-through models keep
// texels down to 1/255.
constexpr double kSeeThroughAlphaRef = 1, kPlayAlphaRef = 128;

RValue Real(double value) {
    return RValue::Real(value);
}

RValue Matrix(CInstance* self, CInstance* other, double x, double y, double z, double angle,
              double sx, double sy, double sz) {
    RValue m;
    CallBuiltin(bf::matrix_build, self, other, m, Real(x), Real(y), Real(z), Real(0), Real(0),
                Real(angle), Real(sx), Real(sy), Real(sz));
    return m;
}

void SetWorld(CInstance* self, CInstance* other) {
    PropMatrix_SetWorld(self, other);
}

void StoreMatrix(CInstance* self, RValue matrix) {
    PropMatrix_Store(self, matrix);
}

void DrawModel(CInstance* self, CInstance* other, const CompiledVariableRef& model,
               const CompiledVariableRef& texture) {
    // The handle is read at every draw: a focus-loss rebuild replaces it.
    ModelFill_Draw(self, other, GlobalVar(model).Get(), kTriangleList, GlobalVar(texture).Get());
}

void Cull(CInstance* self, CInstance* other) {
    RValue r;
    CallScript(vtl_Script_scr_visible_if_close, self, other, r);
}

// A low alpha-test reference and lighting off around one see-through draw.
void DrawSeeThrough(CInstance* self, CInstance* other, const CompiledVariableRef& model,
                    const CompiledVariableRef& texture) {
    RValue r;
    CallBuiltin(bf::draw_set_alpha_test_ref_value, self, other, r, Real(kSeeThroughAlphaRef));
    CallBuiltin(bf::d3d_set_lighting, self, other, r, Real(0));
    DrawModel(self, other, model, texture);
    CallBuiltin(bf::d3d_set_lighting, self, other, r, Real(1));
    CallBuiltin(bf::draw_set_alpha_test_ref_value, self, other, r, Real(kPlayAlphaRef));
}

}  // namespace

// The unit-square fog layers stretched over the room and a 600 margin.
void vtl_Object_obj_fog_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    const double w = Num(GetVar(self, bv::room_width)), h = Num(GetVar(self, bv::room_height));
    StoreMatrix(self, Matrix(self, other, -kFogMargin, -kFogMargin, 0, 0, w + 2 * kFogMargin,
                             h + 2 * kFogMargin, kFogHeight));
}

// The fog's order: world matrix, lighting off, reference 1, draw, lighting
// on, reference 128, world back to identity.
//
// The fog draws last of the frame's draw events (its depth is the lowest, so
// the translucent layers blend over a world already drawn). The runner then
// presents the application surface through whatever world matrix the last
// draw event left, and the GUI events after it inherit that matrix too: left
// at the fog's room-sized scale, the present would stretch one texel of the
// frame over the whole window. The objects that reset the world for that
// reason (the pause screen, the html fix) draw before the fog, so the fog
// resets it itself.
void vtl_Object_obj_fog_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    RValue r;
    SetWorld(self, other);
    CallBuiltin(bf::d3d_set_lighting, self, other, r, Real(0));
    CallBuiltin(bf::draw_set_alpha_test_ref_value, self, other, r, Real(kSeeThroughAlphaRef));
    DrawModel(self, other, uv::mod_ground_fog, uv::txt_fog);
    CallBuiltin(bf::d3d_set_lighting, self, other, r, Real(1));
    CallBuiltin(bf::draw_set_alpha_test_ref_value, self, other, r, Real(kPlayAlphaRef));
    CallBuiltin(bf::d3d_transform_set_identity, self, other, r);
}

void vtl_Object_obj_crate_Create_0(CInstance* self, CInstance*) {
    StackTraceScope frame(__func__);
    SetVar(self, uv::hp, Real(kCrateHp));
}

// A crate stands unturned and unscaled whatever it was placed with.
void vtl_Object_obj_crate_Other_4(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    const double x = Num(GetVar(self, bv::x)), y = Num(GetVar(self, bv::y));
    StoreMatrix(self, Matrix(self, other, x, y, 0, 0, 1, 1, 1));
}

void vtl_Object_obj_crate_Step_2(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Cull(self, other);
}

// Intact at full hit points, cracked below: the same shape, another texture.
void vtl_Object_obj_crate_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    SetWorld(self, other);
    if (Num(GetVar(self, uv::hp)) >= kCrateHp)
        DrawModel(self, other, uv::mod_crate, uv::txt_crate);
    else
        DrawModel(self, other, uv::mod_crate_cracked, uv::txt_crate_cracked);
}

// A random turn and size factor s in [1, 1.3); spread 2.5 s across the
// ground and flattened to a quarter of the model's height.
void vtl_Object_obj_crate_broken_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    RValue r;
    SetVar(self, bv::direction, CallBuiltin(bf::random, self, other, r, Real(360)));
    const double s = 1 + Num(CallBuiltin(bf::random, self, other, r, Real(kBrokenSizeJitter)));
    SetVar(self, bv::image_xscale, Real(s));
    SetVar(self, bv::image_yscale, Real(s));
    const double x = Num(GetVar(self, bv::x)), y = Num(GetVar(self, bv::y));
    const double spread = kBrokenSpread * Num(GetVar(self, bv::image_xscale));
    StoreMatrix(self, Matrix(self, other, x, y, 0, Num(GetVar(self, bv::direction)), spread, spread,
                             kBrokenHeight));
}

void vtl_Object_obj_crate_broken_Step_2(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Cull(self, other);
}

void vtl_Object_obj_crate_broken_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    SetWorld(self, other);
    DrawModel(self, other, uv::mod_broken_crate, uv::txt_crate_broken);
}

// The pole, then at night its light cone in the same world matrix.
//
// The cone is translucent and writes depth, so the poles draw after the
// ground, the zombies and the players (their depth, -2, is below the
// world's 0 and the players' -1): the light blends over what lies under it
// instead of over the empty frame, and nothing drawn later under it is
// hidden by it. Drawing late, a pole
// would leave its world matrix to the window's present (see the fog), so it
// sets the world back to identity.
void vtl_Object_obj_light_pole_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    SetWorld(self, other);
    DrawModel(self, other, uv::mod_light_pole, uv::txt_light_pole);
    if (Num(GlobalVar(uv::weather)) == kNight)
        DrawSeeThrough(self, other, uv::mod_light_pole_light, uv::txt_light);
    RValue r;
    CallBuiltin(bf::d3d_transform_set_identity, self, other, r);
}
