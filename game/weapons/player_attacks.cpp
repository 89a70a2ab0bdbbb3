// What every attack of a player shares (the bullets, the saw blade, the
// turret bullet): standing still while paused, crates broken hit by hit,
// walls and closed doors that end a bullet, and the hit itself (user event
// 1): the saw's line of sight and squish, the red mark that tells the
// attack's own damage code that the hit counts, and the one-shot kill.
#include "engine/script/stack_trace.h"
#include "game/game_support.h"
#include "game/player/player_support.h"

using namespace gamesupport;

namespace {

// After a squish the timer restarts at 0; the next three hits raise it to 3 in silence and the
// fourth plays the sound again.
constexpr double kSquishEvery = 3;
constexpr double kMarkRed = 255;

int32_t ObjectOf(CInstance* instance) {
    return static_cast<int32_t>(Num(GetVar(instance, bv::object_index)));
}

void DestroySelf(CInstance* self, CInstance* other) {
    RValue r;
    CallBuiltin(bf::instance_destroy, self, other, r);
}

// No solid between the enemy and the holder named by `holder`.
bool ClearLine(CInstance* self, CInstance* other, int32_t enemy,
               const CompiledVariableRef& holder) {
    const int32_t player = static_cast<int32_t>(Num(GlobalVar(holder)));
    RValue r;
    CallBuiltin(bf::collision_line, self, other, r, VarOf(self, other, enemy, bv::x),
                VarOf(self, other, enemy, bv::y), VarOf(self, other, player, bv::x),
                VarOf(self, other, player, bv::y), Real(res::obj_par_solid), Real(1), Real(1));
    // collision_line gives the id of a solid it meets and the negative noone when it meets none,
    // so a negative result means the line is clear.
    return Num(r) < -kEpsilon;
}

}  // namespace

void vtl_Object_obj_par_player_attacks_Create_0(CInstance* self, CInstance*) {
    StackTraceScope frame(__func__);
    Var(self, uv::_speed) = 0;
    // Starts past kSquishEvery so that the blade's first hit sounds at once.
    Var(self, uv::sound_timer) = 5;
    Var(self, uv::my_other) = -1;
}

void vtl_Object_obj_par_player_attacks_Step_0(CInstance* self, CInstance*) {
    StackTraceScope frame(__func__);
    const double pause = Num(GlobalVar(uv::pause));
    const double speed = Num(GetVar(self, bv::speed));
    // The speed is saved only while it is not 0, so later paused steps can't overwrite the saved
    // value with the 0 set here.
    if (static_cast<int64_t>(pause) > 0 && !Equal(speed, 0)) {
        Var(self, uv::_speed) = speed;
        Var(self, bv::speed) = 0;
    } else if (!(pause > 0.5) && Equal(speed, 0)) {
        // _speed keeps its value after a pause, so an attack stopped in unpaused play by setting
        // speed to 0 takes up the last saved speed again.
        Var(self, bv::speed) = Num(GetVar(self, uv::_speed));
    }
}

void vtl_Object_obj_par_player_attacks_Collision_173(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    const bool blade = ObjectOf(self) == res::obj_blade;
    if (ObjectOf(other) != res::obj_crate) {
        if (!blade) DestroySelf(self, other);
        return;
    }
    // A contact costs the crate 1 hp whatever the attack: with 3 hp it breaks on the third.
    const double hp = Num(GetVar(other, uv::hp)) - 1;
    Var(other, uv::hp) = hp;
    if (hp <= kEpsilon) {
        PlayerCreate(self, other, Num(GetVar(other, bv::x)), Num(GetVar(other, bv::y)),
                     res::obj_crate_broken);
        RValue r;
        // Self and other trade places here, so the crate is destroyed and not the attack.
        CallBuiltin(bf::instance_destroy, other, self, r);
        PlayerPlaySound(self, other, res::snd_crate, "snd_crate");
    }
    // Penetration spares a bullet only at crates; the other objects of this event end it above.
    if (Equal(Num(GlobalVar(uv::penetration)), 0) && !blade) DestroySelf(self, other);
}

void vtl_Object_obj_par_player_attacks_Collision_48(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    if (ObjectOf(self) != res::obj_blade && Equal(Num(GetVar(other, uv::d)), 0))
        DestroySelf(self, other);
}

// User event 1 takes its target from my_other, not from `other`, so the enemy's id must be stored
// there first, as the blade's Hit does.
void vtl_Object_obj_par_player_attacks_Collision_168(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    UserEvent(self, other, 1);
}

void vtl_Object_obj_par_player_attacks_Collision_30(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    UserEvent(self, other, 1);
}

void vtl_Object_obj_par_player_attacks_Other_11(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    if (IsSet(GlobalVar(uv::pause))) return;
    const int32_t enemy = static_cast<int32_t>(Num(GetVar(self, uv::my_other)));
    const bool blade = ObjectOf(self) == res::obj_blade;
    if (blade) {
        const double holder = Num(GetVar(self, uv::player));
        const bool seen = (Equal(holder, 1) && ClearLine(self, other, enemy, uv::player1)) ||
                          (Equal(holder, 2) && ClearLine(self, other, enemy, uv::player2));
        // Leaving before the mark also withholds the blade's damage, which its user event 0 deals
        // only to an enemy coloured red.
        if (!seen) return;
        const double timer = Num(GetVar(self, uv::sound_timer));
        if (timer < kSquishEvery - kEpsilon &&
            static_cast<int64_t>(Num(GlobalVar(uv::one_shot))) <= 0) {
            Var(self, uv::sound_timer) = timer + 1;
        } else {
            PlayerPlaySound(self, other, res::snd_squish, "snd_squish");
            Var(self, uv::sound_timer) = 0;
        }
    }
    SetVarOf(self, other, enemy, uv::color, Real(kMarkRed));
    // For a held blade, user event 0 runs after this and takes its 2.4 from the -1, leaving -3.4.
    if (Equal(Num(GlobalVar(uv::one_shot)), 1)) SetVarOf(self, other, enemy, uv::hp, Real(-1));
}
