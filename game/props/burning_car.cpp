// The burning car: a prop with one of three looks rolled at creation that
// keeps a fire going, one new flame a step at a random point of the 40 x 40
// square about it (the x offset drawn before the y), except while paused.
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
constexpr double kLift = 5, kTurnJitter = 5, kFlameSquare = 40;

RValue Real(double value) {
    return RValue::Real(value);
}

double Random(CInstance* self, CInstance* other, double n) {
    RValue r;
    return Num(CallBuiltin(bf::random, self, other, r, Real(n)));
}

}  // namespace

void vtl_Object_obj_car_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    RValue r;
    SetVar(self, bv::image_index, CallBuiltin(bf::irandom, self, other, r, Real(2)));
    SetVar(self, bv::image_speed, Real(0));
}

// Lifted 5 and turned up to 5 degrees either way from its placed angle.
void vtl_Object_obj_car_Other_4(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    const double angle =
        Num(GetVar(self, bv::image_angle)) - kTurnJitter + Random(self, other, 2 * kTurnJitter);
    RValue matrix;
    CallBuiltin(bf::matrix_build, self, other, matrix, GetVar(self, bv::x), GetVar(self, bv::y),
                Real(kLift), Real(0), Real(0), Real(angle), Real(1), Real(1), Real(1));
    PropMatrix_Store(self, matrix);
}

// Visible or not, the fire goes on while the game runs.
void vtl_Object_obj_car_Step_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    if (Num(GlobalVar(uv::pause)) > 0.5) return;
    const double half = kFlameSquare / 2;
    const double fx = Num(GetVar(self, bv::x)) - half + Random(self, other, kFlameSquare);
    const double fy = Num(GetVar(self, bv::y)) - half + Random(self, other, kFlameSquare);
    RValue r;
    CallBuiltin(bf::instance_create, self, other, r, Real(fx), Real(fy), Real(res::obj_fire));
}

void vtl_Object_obj_car_Step_2(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    RValue r;
    CallScript(vtl_Script_scr_visible_if_close, self, other, r);
}

// Look 0 and 1 have their own model and texture; any other the third.
void vtl_Object_obj_car_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    PropMatrix_SetWorld(self, other);
    const double look = Num(GetVar(self, bv::image_index));
    const CompiledVariableRef* model = &uv::mod_car_3;
    const CompiledVariableRef* texture = &uv::txt_car_3;
    if (look == 0) model = &uv::mod_car, texture = &uv::txt_car;
    if (look == 1) model = &uv::mod_car_2, texture = &uv::txt_car_2;
    ModelFill_Draw(self, other, GlobalVar(*model).Get(), kTriangleList, GlobalVar(*texture).Get());
}
