// The player's begin step and user event 0. The begin step holds alarm 0
// across a pause, counts play time (and the Pacifist award) for player 1,
// keeps a downed co-op player still, reads player 1's weapon and turret keys,
// runs the control scripts that steer each player and then moves the player
// by its own velocity, slowed by its own friction. A wall the move runs into
// is dealt with later in the same step, by the collision with the solids.
#include <cmath>
#include <initializer_list>

#include "engine/script/stack_trace.h"
#include "engine/script/with_iterator.h"
#include "game/game_support.h"
#include "game/player/player_support.h"

using namespace gamesupport;

namespace {

// While paused alarm 0 is parked at this value, its time held in _alarm[0].
constexpr double kAlarmParked = -99;
constexpr double kWebSlowdown = 0.27;
constexpr double kStopBelow = 0.06;
constexpr double kAnimationPerPixel = 1.0 / 16;
constexpr double kPacifistSeconds = 60;
constexpr int32_t kPacifistAward = 9;
constexpr double kFlushPlayTimeAt = 10;
constexpr int32_t kTouchDevice = 1;
constexpr int32_t kMouseDevice = 2;
constexpr int32_t kKeyWeapon1 = 49;
constexpr int32_t kKeyTurretSlow = 67;  // C
constexpr int32_t kKeyTurretAk = 88;    // X

bool Key(CompiledScriptFn test, CInstance* self, CInstance* other, int32_t key) {
    RValue result;
    return IsSet(CallScript(test, self, other, result, Real(-1), Real(key)));
}

bool AnyPressed(CInstance* self, CInstance* other, std::initializer_list<int32_t> keys) {
    for (int32_t key : keys)
        if (Key(vtl_Script_keyboard_check_pressed_2, self, other, key)) return true;
    return false;
}

bool Connected(CInstance* self, CInstance* other, const RValue& slot) {
    RValue result;
    return IsSet(CallScript(vtl_Script_gamepad_is_connected_2, self, other, result, slot));
}

void Joystick(CInstance* self, CInstance* other, const RValue& slot) {
    RValue result;
    CallScript(vtl_Script_scr_joystick_con, self, other, result, slot);
}

// Returns false while paused: nothing else of the begin step runs then.
bool HoldAlarmOverPause(CInstance* self) {
    if (IsSet(GlobalVar(uv::pause))) {
        const double left = Num(Var(self, bv::alarm, 0).Get());
        if (left > -98) Var(self, uv::_alarm, 0) = left;
        Var(self, bv::alarm, 0) = kAlarmParked;
        Var(self, bv::speed) = 0;
        return false;
    }
    const double held = Num(Var(self, uv::_alarm, 0).Get());
    if (!Equal(held, kAlarmParked)) {
        Var(self, bv::alarm, 0) = held;
        Var(self, uv::_alarm, 0) = kAlarmParked;
    }
    return true;
}

// The award goes into the save of each playing user: the guest of a co-op
// game (user_p2 -1) has none.
void GrantPacifist(CInstance* self, CInstance* other) {
    Var(g_pGlobal, uv::award, kPacifistAward) = 1;
    Var(self, uv::gameplay_time_for_level) = -1;
    const bool second = IsSet(GlobalVar(uv::coop)) && !Equal(Num(GlobalVar(uv::user_p2)), -1);
    RValue slot = GlobalVar(uv::user);
    for (int k = 0; k < (second ? 2 : 1); ++k) {
        PlayerSave_WriteAward(self, other, slot, kPacifistAward);
        slot = GlobalVar(uv::user_p2);
    }
}

void CountPlayTime(CInstance* self, CInstance* other) {
    const double tick = 1 / Num(Var(self, bv::room_speed));
    Var(self, uv::gameplay_time) = Num(GetVar(self, uv::gameplay_time)) + tick;
    GlobalVar(uv::level_time) = Num(GlobalVar(uv::level_time)) + tick;
    if (Equal(Num(Var(self, bv::score)), 0) && !Equal(Num(GlobalVar(uv::game_mode)), 0) &&
        !Equal(Num(GetVar(self, uv::gameplay_time_for_level)), -1)) {
        const double total =
            Num(GetVar(self, uv::gameplay_time_for_level)) + Num(GetVar(self, uv::gameplay_time));
        Var(self, uv::gameplay_time_for_level) = total;
        if (Above(total, kPacifistSeconds * Num(Var(self, bv::room_speed))))
            GrantPacifist(self, other);
    }
    if (Num(GetVar(self, uv::gameplay_time)) >= kFlushPlayTimeAt - kEpsilon) {
        RValue result;
        CallScript(vtl_Script_scr_record_play_time, self, other, result);
    }
}

// True when the player is (or has just gone) down.
bool CheckDown(CInstance* self, bool player1, bool player2) {
    if (IsSet(GetVar(self, uv::down))) {
        Var(self, bv::image_speed) = 0.5;
        return true;
    }
    const bool hurt = (player1 && Num(GetVar(self, bv::health)) < -kEpsilon) ||
                      (player2 && Num(GlobalVar(uv::health2)) < -kEpsilon);
    if (hurt) Var(self, uv::down) = 1;
    return hurt;
}

// The first weapon key that acts ends the weapon commands of the step.
void WeaponKeys(CInstance* self, CInstance* other) {
    for (int32_t weapon = 1; weapon <= kWeaponCount; ++weapon) {
        if (!Key(vtl_Script_keyboard_check_2, self, other, kKeyWeapon1 + weapon - 1)) continue;
        if (!Equal(Num(Var(self, uv::pistol, weapon).Get()), 1)) continue;
        if (weapon == kWeaponSaw && !Equal(Num(GetVar(self, uv::got_saw)), 0)) continue;
        Var(self, uv::pistol, 0) = weapon;
        if (weapon == kWeaponSaw)
            Var(self, uv::got_saw) = PlayerCreate(self, other, 0, 0, res::obj_blade);
        return;
    }
    RValue result;
    if (AnyPressed(self, other, {81, 103, 66}))  // Q, keypad 7, B
        CallScript(vtl_Script_scr_previous_weapon, self, other, result);
    else if (AnyPressed(self, other, {69, 105, 78}))  // E, keypad 9, N
        CallScript(vtl_Script_scr_next_weapon, self, other, result);
}

void TurretKeys(CInstance* self, CInstance* other) {
    RValue count;
    CallBuiltin(bf::instance_number, self, other, count, Real(res::obj_par_turret));
    const double unlocked = Num(VarOf(self, other, res::obj_hud, uv::turret));
    if (!Above(unlocked - Num(count), 0)) return;
    int32_t turret = -1;
    if (Key(vtl_Script_keyboard_check_released_2, self, other, kKeyTurretSlow))
        turret = res::obj_turret_slow;
    else if (Key(vtl_Script_keyboard_check_released_2, self, other, kKeyTurretAk))
        turret = res::obj_turret_ak;
    if (turret < 0) return;
    PlayerCreate(self, other, Num(GetVar(self, bv::x)), Num(GetVar(self, bv::y)), turret);
    GlobalVar(uv::turret_pickup) = 0;
}

// Player 1: touch while touch is the mode, keyboard and mouse unless a
// co-op player 1 plays on a pad, then its pads (in one-player mode every
// connected slot, highest first).
void Player1Controls(CInstance* self, CInstance* other) {
    RValue result;
    const bool coop = IsSet(GlobalVar(uv::coop));
    const double touchOrMouse = Num(GlobalVar(uv::touch_or_mouse));
    if (Equal(Num(GlobalVar(uv::input_mode)), kInputTouch)) {
        CallScript(vtl_Script_scr_touch_controls, self, other, result);
        if (Equal(touchOrMouse, kMouseDevice)) GlobalVar(uv::input_mode) = kInputMouse;
    } else if (Equal(touchOrMouse, kTouchDevice) &&
               Equal(Num(GlobalVar(uv::input_mode)), kInputMouse) &&
               IsSet(CallBuiltin(bf::device_mouse_check_button, self, other, result, Real(0),
                                 Real(1)))) {
        GlobalVar(uv::input_mode) = kInputTouch;
    }
    const RValue gp1 = GlobalVar(uv::gp_1);
    const bool padPlayer1 = coop && Num(gp1) >= 0 && Connected(self, other, gp1);
    if (!padPlayer1) CallScript(vtl_Script_scr_mouse_controls, self, other, result);
    if (coop) {
        if (padPlayer1) Joystick(self, other, gp1);
        return;
    }
    for (int32_t slot = static_cast<int32_t>(Num(GlobalVar(uv::gamepad_devices))); slot >= 0;
         --slot)
        if (Connected(self, other, Real(slot))) Joystick(self, other, Real(slot));
}

// A control script that wrote a NaN leaves that component as it was.
double Finite(double value, double before) {
    return std::isfinite(value) ? value : before;
}

void Move(CInstance* self, double hBefore, double vBefore) {
    double h = Finite(Num(GetVar(self, uv::_hspeed)), hBefore);
    double v = Finite(Num(GetVar(self, uv::_vspeed)), vBefore);
    if (Above(Num(GetVar(self, uv::webbed)), 0)) {
        h *= kWebSlowdown;
        v *= kWebSlowdown;
    }
    Var(self, bv::x) = Num(GetVar(self, bv::x)) + h;
    Var(self, bv::y) = Num(GetVar(self, bv::y)) + v;
    const double keep = 1 - Num(GetVar(self, bv::friction));
    h *= keep;
    v *= keep;
    if (std::fabs(h) <= kStopBelow + kEpsilon) h = 0;
    if (std::fabs(v) <= kStopBelow + kEpsilon) v = 0;
    Var(self, uv::_hspeed) = h;
    Var(self, uv::_vspeed) = v;
    Var(self, bv::image_speed) = std::hypot(h, v) * kAnimationPerPixel;
}

}  // namespace

void vtl_Object_obj_player_Step_1(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    if (!HoldAlarmOverPause(self)) return;
    const double id = Num(GetVar(self, bv::id));
    const bool player1 = Equal(Num(GlobalVar(uv::player1)), id);
    const bool player2 = Equal(Num(GlobalVar(uv::player2)), id);
    if (player1) CountPlayTime(self, other);
    if (IsSet(GlobalVar(uv::coop)) && CheckDown(self, player1, player2)) return;
    Var(self, uv::gun_flash) = 0;
    {
        CInstance* it_self = self;
        CInstance* it_other = other;
        for (WithStatement with(it_self, it_other, res::obj_hud); with.More(); with.Next())
            UserEvent(it_self, it_other, 1);
    }
    if (Above(Num(GetVar(self, uv::webbed)), 0))
        Var(self, uv::webbed) = Num(GetVar(self, uv::webbed)) - 1;
    const double hBefore = Num(GetVar(self, uv::_hspeed));
    const double vBefore = Num(GetVar(self, uv::_vspeed));
    const double modeBefore = Num(GlobalVar(uv::input_mode));
    if (player1) {
        WeaponKeys(self, other);
        TurretKeys(self, other);
        Player1Controls(self, other);
    } else if (Equal(Num(GetVar(self, uv::player)), 2)) {
        const RValue gp2 = GlobalVar(uv::gp_2);
        if (Connected(self, other, gp2)) Joystick(self, other, gp2);
    }
    if (Equal(Num(GlobalVar(uv::coop)), 1))
        SetVarOf(self, other, static_cast<int32_t>(Num(GlobalVar(uv::player2))), uv::player,
                 Real(2));
    Move(self, hBefore, vBefore);
    PlayerLog_InputMode(self, modeBefore);
    PlayerLog_Progress(self);
}

// Keyboard and touch walk by setting direction and performing this event:
// _speed that way. The built-in sin and cos snap to exact zero near the
// axes, so a walk along an axis has no cross component (the wall slide
// relies on it). A direction that is not a number leaves the velocity alone.
void vtl_Object_obj_player_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    const double speed = Num(GetVar(self, uv::_speed));
    const double direction = Num(GetVar(self, bv::direction));
    if (!std::isfinite(direction)) return;
    const double radians = direction / 180 * 3.14159265358979;
    RValue sine, cosine;
    CallBuiltin(bf::sin, self, other, sine, Real(radians));
    CallBuiltin(bf::cos, self, other, cosine, Real(radians));
    Var(self, uv::_vspeed) = -speed * Num(sine);
    Var(self, uv::_hspeed) = speed * Num(cosine);
}
