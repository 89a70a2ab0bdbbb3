// One gamepad's control of the calling player for one step. Every control
// is looked up in the slot's table (gamepad remapping). The left stick walks
// relative to the aim (up walks towards it, sideways strafes) with a dead
// zone of 0.5 per axis; the right stick's horizontal axis turns the aim;
// either trigger fires; face buttons 4 and 3 place the shooting and slowing
// turrets; the d-pad and shoulders change weapons.
#include <cmath>
#include <initializer_list>

#include "engine/script/stack_trace.h"
#include "game/game_support.h"

using namespace gamesupport;

namespace {

constexpr double kWalkDeadZone = 0.5;
constexpr double kTurnDeadZone = 0.35;
// A stick this close to vertical (|cos| of its angle) walks straight; the
// rest of the range is stretched back onto 0 .. 1.
constexpr double kStraightBand = 0.04;
constexpr double kBandStretch = 1.04166666666667;  // 1 / (1 - 0.04)
constexpr double kWalkSpeed = 4.5;
constexpr double kPi = 3.14159265358979;

// An axis through the slot's table. A back end's NaN reads 0 and a value
// outside -1 .. 1 is clamped, so the walk's length and angle stay finite.
double Axis(CInstance* self, CInstance* other, const RValue& slot,
            const CompiledVariableRef& table) {
    RValue value;
    const int32_t s = static_cast<int32_t>(Num(slot));
    CallScript(vtl_Script_gamepad_axis_value_2, self, other, value, slot,
               RValue(Var(g_pGlobal, table, s)));
    const double v = Num(value);
    if (std::isnan(v)) return 0;
    return std::fmax(-1.0, std::fmin(1.0, v));
}

bool Button(CompiledScriptFn check, CInstance* self, CInstance* other, const RValue& slot,
            const CompiledVariableRef& table) {
    RValue value;
    return IsSet(CallScript(check, self, other, value, slot,
                            RValue(Var(g_pGlobal, table, static_cast<int32_t>(Num(slot))))));
}

void Acted(const RValue& slot, bool changesMode) {
    if (changesMode) GlobalVar(uv::input_mode) = kInputGamepad;
    GlobalVar(uv::latest_gp) = slot;
}

void Walk(CInstance* self, CInstance* other, double lh, double lv) {
    double c = std::cos(PointDirection(self, other, 0, 0, lh, lv) / 180 * kPi);
    if (Above(std::fabs(c), kStraightBand)) {
        c = (c - (c > 0 ? 1 : c < 0 ? -1 : 0) * kStraightBand) * kBandStretch;
    } else {
        lv = std::fmin(lv + lh, 1);
        c = 0;
    }
    Var(self, bv::direction) =
        Num(GetVar(self, uv::direction_aim)) + PointDirection(self, other, 0, 0, c, lv) - 90;
    const RValue length = Real(std::sqrt(c * c + lv * lv) * kWalkSpeed);
    const RValue direction = GetVar(self, bv::direction);
    RValue component;
    Var(self, uv::_vspeed) =
        CallBuiltin(bf::lengthdir_y, self, other, component, length, direction);
    Var(self, uv::_hspeed) =
        CallBuiltin(bf::lengthdir_x, self, other, component, length, direction);
}

// Pushing right turns clockwise unless the player's invert option is set.
void Turn(CInstance* self, double rh) {
    const bool second = Equal(Num(GetVar(self, uv::player)), 2);
    const double k = Num(GlobalVar(second ? uv::turn_speed_p2 : uv::turn_speed));
    const bool invert = IsSet(GlobalVar(second ? uv::option_invert_p2 : uv::option_invert));
    const double aim = Num(GetVar(self, uv::direction_aim));
    Var(self, uv::direction_aim) = invert ? aim + k * rh : aim - k * rh;
}

void PlaceTurret(CInstance* self, CInstance* other, const RValue& slot,
                 const CompiledVariableRef& button, int32_t turret) {
    if (!Button(vtl_Script_gamepad_button_check_pressed_2, self, other, slot, button)) return;
    Acted(slot, true);
    RValue created;
    CallBuiltin(bf::instance_create, self, other, created, GetVar(self, bv::x), GetVar(self, bv::y),
                Real(turret));
    GlobalVar(uv::turret_pickup) = 0;
}

bool AnyPressed(CInstance* self, CInstance* other, const RValue& slot,
                std::initializer_list<const CompiledVariableRef*> tables) {
    for (const CompiledVariableRef* table : tables)
        if (Button(vtl_Script_gamepad_button_check_pressed_2, self, other, slot, *table))
            return true;
    return false;
}

}  // namespace

RValue* vtl_Script_scr_joystick_con(CInstance* self, CInstance* other, RValue* result, int argc,
                                    RValue** args) {
    StackTraceScope frame(__func__);
    const RValue slot = Arg(argc, args, 0);
    const double lh = Axis(self, other, slot, uv::gp_axislh_2);
    const double lv = Axis(self, other, slot, uv::gp_axislv_2);
    const double rh = Axis(self, other, slot, uv::gp_axisrh_2);

    if (Above(std::fabs(lh), kWalkDeadZone) || Above(std::fabs(lv), kWalkDeadZone)) {
        Acted(slot, true);
        Walk(self, other, lh, lv);
    }
    if (Above(std::fabs(rh), kTurnDeadZone)) {
        Acted(slot, false);
        Turn(self, rh);
    }
    if (static_cast<int64_t>(Num(GetVar(self, uv::can_fire))) >= 1 &&
        (Button(vtl_Script_gamepad_button_check_2, self, other, slot, uv::gp_shoulderrb_2) ||
         Button(vtl_Script_gamepad_button_check_2, self, other, slot, uv::gp_shoulderlb_2))) {
        Acted(slot, true);
        RValue shot;
        CallScript(vtl_Script_scr_player_shoot, self, other, shot);
    }

    RValue count;
    CallBuiltin(bf::instance_number, self, other, count, Real(res::obj_par_turret));
    const RValue available = VarOf(self, other, res::obj_hud, uv::turret);
    if (Above(Num(available) - Num(count), 0)) {
        PlaceTurret(self, other, slot, uv::gp_face4_2, res::obj_turret_ak);
        PlaceTurret(self, other, slot, uv::gp_face3_2, res::obj_turret_slow);
    }

    RValue changed;
    if (AnyPressed(self, other, slot, {&uv::gp_padl_2, &uv::gp_padu_2, &uv::gp_shoulderl_2})) {
        Acted(slot, true);
        CallScript(vtl_Script_scr_previous_weapon, self, other, changed);
    } else if (AnyPressed(self, other, slot,
                          {&uv::gp_padr_2, &uv::gp_padd_2, &uv::gp_shoulderr_2})) {
        Acted(slot, true);
        CallScript(vtl_Script_scr_next_weapon, self, other, changed);
    }
    *result = Real(0);
    return result;
}
