// Blood and web drops: they fly out, slow by friction, grow from 0.3 to full
// size in 14 steps and vanish after 17 to 23 unpaused steps or on a solid.
// While paused a drop hangs still: its step puts back the alarm value the
// alarm phase just counted down and the speed the pause took away.
#include "engine/script/stack_trace.h"
#include "game/zombies/zombie_support.h"

using namespace gamesupport;
using namespace zombies;

namespace {

// Gives blood and web one shared body: their events only forward to CreateDrop, StepDrop and
// DrawDrop or destroy the drop. The engine itself moves the drop and counts its alarm, so StepDrop
// keeps a copy of alarm 0 and speed from the last unpaused step and uses it to undo what happens
// during a pause. Blood differs from web only in carrying my_damage.
constexpr double kLifeAtLeast = 17;
constexpr double kLifeSpread = 6;
constexpr double kSpeedAtLeast = 1.7;
constexpr double kSpeedSpread = 0.6;
constexpr double kFriction = 0.05;
constexpr double kStartScale = 0.3;
constexpr double kBloodDamage = 0.8;
constexpr double kDrawHeight = 18;

void CreateDrop(CInstance* self, CInstance* other) {
    RValue r;
    // The rounded random part is 0 to 6, which gives whole lifetimes from 17 to 23.
    Var(self, bv::alarm, 0) =
        kLifeAtLeast +
        Num(CallBuiltin(bf::round, self, other, r, Real(Random(self, other, kLifeSpread))));
    Var(self, bv::image_angle) = Random(self, other, 360);
    // The drop flies the way its picture is turned. A creator that changes direction later, as the
    // ranged zombie does, leaves image_angle alone.
    Var(self, bv::direction) = GetVar(self, bv::image_angle);
    Var(self, bv::speed) = kSpeedAtLeast + Random(self, other, kSpeedSpread);
    Var(self, bv::friction) = kFriction;
    // Both copies must exist before the first step, since a pause may come before StepDrop has
    // recorded anything.
    Var(self, uv::old_alarm_time) = Var(self, bv::alarm, 0).Get();
    Var(self, uv::old_speed) = GetVar(self, bv::speed);
    Var(self, bv::image_xscale) = kStartScale;
    Var(self, bv::image_yscale) = kStartScale;
}

void StepDrop(CInstance* self) {
    if (Paused()) {
        // If 12 was recorded, the alarm phase makes it 11 and this makes it 12 again, so the pause
        // costs no lifetime.
        Var(self, bv::alarm, 0) = GetVar(self, uv::old_alarm_time);
        Var(self, bv::speed) = 0;
        return;
    }
    Var(self, uv::old_alarm_time) = Var(self, bv::alarm, 0).Get();
    const double speed = Num(GetVar(self, bv::speed));
    // Zero speed is taken as the mark of a pause just ended. Friction alone does not bring it
    // about: even the slowest drop, at 1.7, needs 34 steps to stop and lives at most 23.
    if (Equal(speed, 0)) {
        Var(self, bv::speed) = GetVar(self, uv::old_speed);
    } else {
        Var(self, uv::old_speed) = speed;
    }
    Grow(self, 1);
}

void DrawDrop(CInstance* self, CInstance* other) {
    RValue r;
    CallBuiltin(bf::d3d_set_lighting, self, other, r, Real(0));
    CallBuiltin(bf::d3d_transform_set_translation, self, other, r, GetVar(self, bv::x),
                GetVar(self, bv::y), Real(kDrawHeight - Num(GetVar(self, bv::depth))));
    CallBuiltin(bf::draw_sprite_ext, self, other, r, GetVar(self, bv::sprite_index), Real(0),
                Real(0), Real(0), GetVar(self, bv::image_xscale), GetVar(self, bv::image_yscale),
                GetVar(self, bv::image_angle), Real(kWhite), Real(1));
    CallBuiltin(bf::d3d_set_lighting, self, other, r, Real(1));
}

}  // namespace

// [blood]
void vtl_Object_obj_blood_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    CreateDrop(self, other);
    // This is the default for burst drops; the ranged zombie overwrites it with 2 on the blood it
    // spits.
    Var(self, uv::my_damage) = kBloodDamage;
}
void vtl_Object_obj_blood_Alarm_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    DestroySelf(self, other);
}
void vtl_Object_obj_blood_Step_0(CInstance* self, CInstance*) {
    StackTraceScope frame(__func__);
    StepDrop(self);
}
void vtl_Object_obj_blood_Collision_173(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    DestroySelf(self, other);
}
void vtl_Object_obj_blood_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    DrawDrop(self, other);
}

// [web]
void vtl_Object_obj_web_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    CreateDrop(self, other);
}
void vtl_Object_obj_web_Alarm_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    DestroySelf(self, other);
}
void vtl_Object_obj_web_Step_0(CInstance* self, CInstance*) {
    StackTraceScope frame(__func__);
    StepDrop(self);
}
void vtl_Object_obj_web_Collision_173(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    DestroySelf(self, other);
}
void vtl_Object_obj_web_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    DrawDrop(self, other);
}
