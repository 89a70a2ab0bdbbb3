// The walking zombie, whose events the other kinds vary: an idle mission
// zombie sways until alerted, an arena zombie waits for its spawn animation;
// then it chases its target one potential-field step per begin step, stops
// within 12 of it, dies below 0 health leaving a corpse and a kill. Also the
// two parents' events every enemy inherits: the end of a slowing and fire.
#include "engine/script/stack_trace.h"
#include "game/zombies/zombie_support.h"

using namespace gamesupport;
using namespace zombies;

namespace {

constexpr int32_t kSprites[3] = {64, 63, 61};  // ceil(random(3)) = 3, 2, other
constexpr double kStopDistance = 12;
constexpr double kBodyHeight = 23;
constexpr double kFireDamage = 0.3;

}  // namespace

void vtl_Object_obj_zombie_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    CreateCommon(self, other, 1, -1);
    Var(self, uv::too_close) = 0;
    Var(self, uv::color) = kWhite;
    Var(self, uv::slow) = 0;
    FirstTarget(self, other);
    ChooseSprite(self, other, kSprites);
    Var(self, uv::z) = Random(self, other, 1);
}

void vtl_Object_obj_zombie_Step_1(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    if (Paused()) {
        Var(self, bv::speed) = 0;
        Var(self, bv::image_speed) = 0;
        return;
    }
    const bool idle = Mission() && !IsSet(GetVar(self, uv::attack));
    if (!idle)
        Var(self, bv::image_speed) = AnimationSpeed(self, other, Num(GetVar(self, uv::attack)));
    if (Num(GetVar(self, uv::hp)) < -kEpsilon) DieLeavingCorpse(self, other);
    Var(self, uv::color) = kWhite;
    if (IsSet(GetVar(self, uv::finished_spawning))) {
        if (!idle && !IsSet(GetVar(self, uv::too_close))) WalkToTarget(self, other);
    } else {
        Grow(self, 1);
    }
}

void vtl_Object_obj_zombie_Step_2(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    RValue r;
    CallScript(vtl_Script_scr_visible_if_close, self, other, r);
    if (Paused()) return;
    if (Mission()) {
        MissionAlertAndSway(self, other);
    } else {
        ArenaCharge(self, other, DistanceTo(self, other, ToId(GetVar(self, uv::player))));
    }
    ChooseTarget(self, other, true);
    double x = 0, y = 0;
    bool close = false;
    if (!Defence() && TargetPosition(self, other, &x, &y)) {
        RValue d;
        CallBuiltin(bf::point_distance, self, other, d, Real(x), Real(y), GetVar(self, bv::x),
                    GetVar(self, bv::y));
        close = Num(d) < kStopDistance - kEpsilon;
    }
    Var(self, uv::too_close) = close ? 1 : 0;
}

void vtl_Object_obj_zombie_Collision_25(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Separate(self, other);
}

void vtl_Object_obj_zombie_Collision_26(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Separate(self, other);
}

void vtl_Object_obj_zombie_Collision_0(CInstance* self, CInstance*) {
    StackTraceScope frame(__func__);
    if (!Paused()) Var(self, bv::speed) = 0;
}

void vtl_Object_obj_zombie_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    DrawBody(self, other, Num(GetVar(self, uv::zombie_sprite)),
             kBodyHeight + Num(GetVar(self, uv::z)), 1,
             Num(GetVar(self, bv::direction)) + Num(GetVar(self, uv::wiggle)));
}

void vtl_Object_obj_par_enemy_Alarm_1(CInstance* self, CInstance*) {
    StackTraceScope frame(__func__);
    Var(self, uv::slow) = 0;
}

// Fire burns also while the game is paused.
void vtl_Object_obj_par_zombie_Collision_37(CInstance* self, CInstance*) {
    StackTraceScope frame(__func__);
    Var(self, uv::color) = kRed;
    Var(self, uv::hp) = Num(GetVar(self, uv::hp)) - kFireDamage;
}
