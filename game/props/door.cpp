// Sliding doors: two panels of the shared door model over a floor square.
// Anything within 32 (a player, an enemy, a turret) opens the door one unit
// a step to 18; it holds while something stays near and slides shut again
// one unit a step. The door sound plays in the first two steps of an
// opening from closed while a player is within 250. Paused, nothing moves.
#include "engine/runtime/instance.h"
#include "engine/script/compiled_calls.h"
#include "engine/script/compiled_variables.h"
#include "engine/script/global_object.h"
#include "engine/script/stack_trace.h"
#include "game/game_names.h"
#include "game/game_values.h"
#include "game/props/prop_matrix.h"
#include "game/world/model_fill.h"

namespace {

constexpr double kOpenReach = 32, kSoundReach = 250;
constexpr double kFullyOpen = 18, kPanelOffset = 8;
constexpr double kTriangleList = 4, kTriangleFan = 6;
constexpr double kDoorSound = 62;
constexpr int32_t kDoorFloorTexture = 5;

RValue Real(double value) {
    return RValue::Real(value);
}

bool Paused() {
    return Num(GlobalVar(uv::pause)) > 0.5;
}

double DistanceTo(CInstance* self, CInstance* other, int32_t object) {
    RValue d;
    return Num(CallBuiltin(bf::distance_to_object, self, other, d, Real(object)));
}

double Get(CInstance* self, const CompiledVariableRef& ref) {
    return Num(GetVar(self, ref));
}

void Set(CInstance* self, const CompiledVariableRef& ref, double value) {
    SetVar(self, ref, Real(value));
}

// One panel: moved along the door's own x, turned, placed.
void Panel(CInstance* self, CInstance* other, double offset) {
    RValue r;
    CallBuiltin(bf::d3d_transform_set_translation, self, other, r, Real(offset), Real(0), Real(0));
    CallBuiltin(bf::d3d_transform_add_rotation_z, self, other, r, GetVar(self, bv::direction));
    CallBuiltin(bf::d3d_transform_add_translation, self, other, r, GetVar(self, bv::x),
                GetVar(self, bv::y), Real(0));
    ModelFill_Draw(self, other, GlobalVar(uv::mod_door).Get(), kTriangleList,
                   GlobalVar(uv::txt_door).Get());
}

}  // namespace

void vtl_Object_obj_door_Create_0(CInstance* self, CInstance*) {
    StackTraceScope frame(__func__);
    Set(self, uv::open, 0);
    Set(self, uv::d, 0);
    Set(self, uv::s, 0);
}

void vtl_Object_obj_door_Other_4(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    RValue matrix;
    CallBuiltin(bf::matrix_build, self, other, matrix, GetVar(self, bv::x), GetVar(self, bv::y),
                Real(0), Real(0), Real(0), Real(0), Real(1), Real(1), Real(1));
    PropMatrix_Store(self, matrix);
}

// Tested in the order player, enemy, turret, stopping at the first near.
void vtl_Object_obj_door_Step_1(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    if (Paused() || Get(self, uv::open) == 1) return;
    if (DistanceTo(self, other, res::obj_player) < kOpenReach ||
        DistanceTo(self, other, res::obj_par_enemy) < kOpenReach ||
        DistanceTo(self, other, res::obj_par_turret) < kOpenReach)
        Set(self, uv::open, 1);
}

void vtl_Object_obj_door_Step_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    if (Paused()) return;
    const double d = Get(self, uv::d);
    if (Get(self, uv::open) == 1) {
        if (d < kFullyOpen)
            Set(self, uv::d, d + 1);
        else if (d > kFullyOpen - 1)
            Set(self, uv::open, 0);
        // At exactly 2 the flag keeps its value: the sound spans the first
        // two steps of an opening from closed.
        const double now = Get(self, uv::d);
        if (now < 2)
            Set(self, uv::s, 1);
        else if (now > 2)
            Set(self, uv::s, 0);
    } else if (d > 0) {
        Set(self, uv::d, d - 1);
    }
    if (static_cast<int64_t>(Get(self, uv::s)) > 0 &&
        DistanceTo(self, other, res::obj_player) < kSoundReach) {
        RValue r;
        CallScript(vtl_Script_audio_play_sound_2, self, other, r, Real(kDoorSound), Real(1),
                   Real(0), RValue::Text("snd_door"));
    }
}

void vtl_Object_obj_door_Step_2(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    RValue r;
    CallScript(vtl_Script_scr_visible_if_close, self, other, r);
}

void vtl_Object_obj_door_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    const double d = Get(self, uv::d);
    Panel(self, other, kPanelOffset + d);
    Panel(self, other, -kPanelOffset - d);
    PropMatrix_SetWorld(self, other);
    RValue r;
    CallScript(vtl_Script_d3d_model_draw_2, self, other, r, GlobalVar(uv::mod_door_floor).Get(),
               Real(kTriangleFan), Var(g_pGlobal, uv::txt_floor, kDoorFloorTexture).Get());
}
