// The pickup spawner: after a short random wait (alarm 1) a countdown of
// 240 steps (75 in defence) in alarm 0; then one random power-up at its
// place, unless a power-up already lies somewhere in the room. The next
// cycle starts only when a power-up goes. Both alarms stand still while
// the game is paused.
#include "engine/script/stack_trace.h"
#include "game/game_support.h"
#include "game/pickups/pickup_spawning.h"
#include "game/pickups/pickup_support.h"
#include "game/player/player_support.h"

using namespace gamesupport;

namespace {

constexpr double kWaitRange = 30;
constexpr double kCountdown = 240, kDefenceCountdown = 75;
constexpr double kDefenceMode = 2;

double Irandom(CInstance* self, CInstance* other, double n) {
    RValue r;
    return Num(CallBuiltin(bf::irandom, self, other, r, Real(n)));
}

// Defence: one in three each. Elsewhere the bomb one in five, the others
// two in five each.
int32_t Choose(CInstance* self, CInstance* other) {
    if (Equal(Num(GlobalVar(uv::game_mode)), kDefenceMode)) {
        const double n = Irandom(self, other, 2);
        if (Equal(n, 1)) return res::obj_powerup_bomb;
        if (Equal(n, 2)) return res::obj_powerup_one_shot_kills;
        return res::obj_powerup_penetration;
    }
    const double n = Irandom(self, other, 4);
    if (Equal(n, 0)) return res::obj_powerup_bomb;
    if (Equal(n, 1) || Equal(n, 2)) return res::obj_powerup_one_shot_kills;
    return res::obj_powerup_penetration;
}

}  // namespace

void PickupSpawner_Restart(CInstance* self, CInstance* other) {
    Var(self, bv::alarm, 1) = PlayerRandom(self, other, kWaitRange);
}

void vtl_Object_obj_pickup_spawner_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    PickupSpawner_Restart(self, other);
    Var(self, uv::old_alarm_time, 0) = Var(self, bv::alarm, 0).Get();
    Var(self, uv::old_alarm_time, 1) = Var(self, bv::alarm, 1).Get();
}

void vtl_Object_obj_pickup_spawner_Alarm_1(CInstance* self, CInstance*) {
    StackTraceScope frame(__func__);
    const bool defence = Equal(Num(GlobalVar(uv::game_mode)), kDefenceMode);
    Var(self, bv::alarm, 0) = defence ? kDefenceCountdown : kCountdown;
}

void vtl_Object_obj_pickup_spawner_Alarm_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    RValue exists;
    CallBuiltin(bf::instance_exists, self, other, exists, Real(res::obj_par_powerup));
    if (IsSet(exists)) return;
    PlayerCreate(self, other, Num(GetVar(self, bv::x)), Num(GetVar(self, bv::y)),
                 Choose(self, other));
}

// The alarm phase runs before the step: a paused spawner's alarms are put
// back to where they stood after the last unpaused step.
void vtl_Object_obj_pickup_spawner_Step_0(CInstance* self, CInstance*) {
    StackTraceScope frame(__func__);
    if (IsSet(GlobalVar(uv::pause))) {
        for (int32_t n = 0; n < 2; ++n)
            Var(self, bv::alarm, n) = Var(self, uv::old_alarm_time, n).Get();
        return;
    }
    for (int32_t n = 0; n < 2; ++n)
        Var(self, uv::old_alarm_time, n) = Var(self, bv::alarm, n).Get();
}
