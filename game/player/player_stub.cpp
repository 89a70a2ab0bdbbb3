// Stand-in for the player's begin step and user event 0 until the player
// object is built: the begin step decides which control scripts run (how two
// players share the devices) and then moves the player by its velocity
// (slowed first as the player's friction will; walls come with the player
// itself); user event 0 turns
// direction and _speed into the velocity. Values the player's creation
// would set are given here the first time a player steps.
#include <cmath>
#include <initializer_list>

#include "engine/runtime/console.h"
#include "engine/script/stack_trace.h"
#include "game/input/input_support.h"

using namespace gameinput;

namespace {

constexpr double kWalkSpeed = 5;
// Without input the velocity shrinks by this factor each step and stops
// once it is this small.
constexpr double kFriction = 0.6;
constexpr double kStopBelow = 0.06;
constexpr double kPi = 3.14159265358979;
constexpr int32_t kTouchDevice = 1;
constexpr int32_t kMouseDevice = 2;

bool Connected(CInstance* self, CInstance* other, const RValue& slot) {
    RValue result;
    return IsSet(CallScript(vtl_Script_gamepad_is_connected_2, self, other, result, slot));
}

void Joystick(CInstance* self, CInstance* other, const RValue& slot) {
    RValue result;
    CallScript(vtl_Script_scr_joystick_con, self, other, result, slot);
}

void StartValues(CInstance* self) {
    if (GetVar(self, uv::_speed).Kind() != VALUE_UNSET) return;
    Var(self, uv::_speed) = kWalkSpeed;
    Var(self, uv::_hspeed) = 0;
    Var(self, uv::_vspeed) = 0;
    Var(self, uv::can_fire) = 1;
    if (GetVar(self, uv::direction_aim).Kind() == VALUE_UNSET) Var(self, uv::direction_aim) = 0;
    if (GetVar(self, uv::player).Kind() == VALUE_UNSET) Var(self, uv::player) = 1;
    // The intro starts the game with player1 at -1: no player yet.
    const RValue player1 = GlobalVar(uv::player1);
    if ((player1.Kind() == VALUE_UNSET || Num(player1) < 0) &&
        !Equal(Num(GetVar(self, uv::player)), 2))
        GlobalVar(uv::player1) = GetVar(self, bv::id);
}

// Player 1: touch while touch is the mode, keyboard and mouse unless a
// co-op player 1 plays on a pad, then its pads (in one-player mode every
// connected slot, highest first). Player 2 plays only on its pad.
void Dispatch(CInstance* self, CInstance* other) {
    RValue result;
    const bool coop = IsSet(GlobalVar(uv::coop));
    if (Equal(Num(GetVar(self, bv::id)), Num(GlobalVar(uv::player1)))) {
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
        } else {
            for (int32_t slot = static_cast<int32_t>(Num(GlobalVar(uv::gamepad_devices)));
                 slot >= 0; --slot)
                if (Connected(self, other, Real(slot))) Joystick(self, other, Real(slot));
        }
    } else if (Equal(Num(GetVar(self, uv::player)), 2)) {
        const RValue gp2 = GlobalVar(uv::gp_2);
        if (Connected(self, other, gp2)) Joystick(self, other, gp2);
    }
}

}  // namespace

// A change of input mode is logged with where the player stands and aims,
// so a scripted run shows the controls at work.
void vtl_Object_obj_player_Step_1(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    StartValues(self);
    for (const CompiledVariableRef* v : {&uv::_hspeed, &uv::_vspeed}) {
        const double slowed = Num(GetVar(self, *v)) * kFriction;
        Var(self, *v) = std::fabs(slowed) <= kStopBelow ? 0.0 : slowed;
    }
    const double modeBefore = Num(GlobalVar(uv::input_mode));
    Dispatch(self, other);
    Var(self, bv::x) = Num(GetVar(self, bv::x)) + Num(GetVar(self, uv::_hspeed));
    Var(self, bv::y) = Num(GetVar(self, bv::y)) + Num(GetVar(self, uv::_vspeed));
    const double mode = Num(GlobalVar(uv::input_mode));
    if (mode != modeBefore)
        ReleaseConsole.Output("Player %g: input_mode %g -> %g at (%g, %g), direction_aim %g\n",
                              Num(GetVar(self, uv::player)), modeBefore, mode,
                              Num(GetVar(self, bv::x)), Num(GetVar(self, bv::y)),
                              Num(GetVar(self, uv::direction_aim)));
}

void vtl_Object_obj_player_Other_10(CInstance* self, CInstance*) {
    StackTraceScope frame(__func__);
    const double speed = Num(GetVar(self, uv::_speed));
    const double angle = Num(GetVar(self, bv::direction)) / 180 * kPi;
    auto tidy = [](double v) { return std::fabs(v) < 1e-5 ? 0.0 : v; };
    Var(self, uv::_vspeed) = -speed * tidy(std::sin(angle));
    Var(self, uv::_hspeed) = speed * tidy(std::cos(angle));
}
