// The corpse a zombie leaves: it faces the nearest player, lies a little
// higher over a raised wood floor, stays 300 unpaused steps, fades over 20
// and removes itself.
#include "engine/script/stack_trace.h"
#include "game/zombies/zombie_support.h"

using namespace gamesupport;
using namespace zombies;

namespace {

// Runs a corpse on a countdown it keeps itself. Create places and turns it and loads fade_alarm;
// Step_0 counts that down, then lowers image_alpha and at last destroys the instance. Only Create
// sets the angle here, so a creator such as the mother zombie can replace angle and sprite right
// afterwards.
constexpr double kStays = 300;
constexpr double kFadeStep = 0.05;
constexpr double kFloorHeight = 7;
constexpr double kWoodLift = 1.5;

}  // namespace

void vtl_Object_obj_dead_zombie_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    const double x = Num(GetVar(self, bv::x)), y = Num(GetVar(self, bv::y));
    RValue r;
    const int32_t nearest = ToId(
        CallBuiltin(bf::instance_nearest, self, other, r, Real(x), Real(y), Real(res::obj_player)));
    // With no player in the room the lookup finds no instance, and the angle stays as it was.
    if (Exists(self, other, nearest))
        Var(self, bv::image_angle) =
            PointDirection(self, other, x, y, Num(VarOf(self, other, nearest, bv::x)),
                           Num(VarOf(self, other, nearest, bv::y)));
    const int32_t floor = ToId(CallBuiltin(bf::collision_point, self, other, r, Real(x), Real(y),
                                           Real(res::obj_wood_floor), Real(0), Real(1)));
    Var(self, uv::z) = Random(self, other, 2);
    // A miss gives a negative id, so the sign is tested before z is read from the floor. Over a
    // raised floor z lies between 1.5 and 2.5 instead of 0 and 2.
    if (floor > 0 && Above(Num(VarOf(self, other, floor, uv::z)), 0))
        Var(self, uv::z) = Random(self, other, 1) + kWoodLift;
    Var(self, uv::color) = kWhite;
    Var(self, uv::fade_alarm) = kStays;
}

void vtl_Object_obj_dead_zombie_Step_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    if (Paused()) return;
    const double left = Num(GetVar(self, uv::fade_alarm)) - 1;
    Var(self, uv::fade_alarm) = left;
    // Starting from 300, the first 299 unpaused steps return here and the 300th starts the fade.
    // The counter then runs on below zero, so later steps reach the fade too.
    if (left > kEpsilon) return;
    const double alpha = Num(GetVar(self, bv::image_alpha));
    if (Above(alpha, 0)) {
        Var(self, bv::image_alpha) = alpha - kFadeStep;
    } else {
        DestroySelf(self, other);
    }
}

void vtl_Object_obj_dead_zombie_Step_2(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    RValue r;
    CallScript(vtl_Script_scr_visible_if_close, self, other, r);
}

void vtl_Object_obj_dead_zombie_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    RValue r;
    CallBuiltin(bf::d3d_set_lighting, self, other, r, Real(0));
    // At the usual threshold of 128 the corpse would vanish about halfway through its fade, hence
    // 1 here and 128 again after the sprite.
    CallBuiltin(bf::draw_set_alpha_test_ref_value, self, other, r, Real(1));
    CallBuiltin(bf::d3d_transform_set_translation, self, other, r, GetVar(self, bv::x),
                GetVar(self, bv::y),
                Real(kFloorHeight + Num(GetVar(self, uv::z)) - Num(GetVar(self, bv::depth))));
    CallBuiltin(bf::draw_sprite_ext, self, other, r, GetVar(self, bv::sprite_index), Real(0),
                Real(0), Real(0), GetVar(self, bv::image_xscale), GetVar(self, bv::image_yscale),
                GetVar(self, bv::image_angle), Real(Shade(self, other)),
                GetVar(self, bv::image_alpha));
    CallBuiltin(bf::draw_set_alpha_test_ref_value, self, other, r, Real(128));
    CallBuiltin(bf::d3d_set_lighting, self, other, r, Real(1));
}
