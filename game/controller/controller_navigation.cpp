// The game controller's begin step: the seven menu navigation flags of the
// step, from the keyboard and every polled gamepad slot, computed once before
// any menu reads them; the input mode (keyboard 0, gamepad 1); the default
// button shown by the first key or pad input after pointer use; the players'
// glyph sprites; and an operating-system pause turned into a model rebuild
// 60 steps later (alarm 1).
#include <cmath>

#include "engine/runtime/instance.h"
#include "engine/runtime/ref_array.h"
#include "engine/script/compiled_calls.h"
#include "engine/script/compiled_variables.h"
#include "engine/script/global_object.h"
#include "engine/script/stack_trace.h"
#include "engine/script/with_iterator.h"
#include "game/game_names.h"
#include "game/game_values.h"
#include "game/input/pad_tables.h"

namespace {

// A resting stick lies inside the dead zone; an armed stick navigates once
// past the trigger. Positive vertical is down, positive horizontal right.
constexpr double kDeadZone = 0.3;
constexpr double kTrigger = 0.45;
constexpr int32_t kRebuildDelay = 60;
constexpr int32_t kTitleRoom = 2;

// Engine key codes, tested in this order.
constexpr double kDownKeys[] = {40, 83, 98, 101};  // vk_down, S, numpad 2, numpad 5
constexpr double kUpKeys[] = {38, 87, 104};        // vk_up, W, numpad 8
constexpr double kLeftKeys[] = {37, 65, 100};      // vk_left, A, numpad 4
constexpr double kRightKeys[] = {39, 68, 102};     // vk_right, D, numpad 6
constexpr double kPressKeys[] = {13, 32, 90, 88};  // vk_enter, vk_space, Z, X

const CompiledVariableRef* const kFlags[] = {
    &uv::gp_nav_up,    &uv::gp_nav_down,         &uv::gp_nav_left, &uv::gp_nav_right,
    &uv::gp_nav_press, &uv::gp_nav_pressed_down, &uv::gp_nav_back};

bool IsSet(const RValue& flag) {
    return Num(flag) > 0.5;
}

template <size_t N>
bool AnyKey(CompiledScriptFn check, CInstance* self, CInstance* other, const double (&keys)[N]) {
    for (double key : keys) {
        RValue result;
        if (IsSet(CallScript(check, self, other, result, RValue::Real(-1), RValue::Real(key))))
            return true;
    }
    return false;
}

// A pad's button by the code its slot's table holds.
bool Pad(CompiledScriptFn check, CInstance* self, CInstance* other, int32_t slot,
         const CompiledVariableRef& table) {
    RValue result;
    const RValue code = PadTableCode(table, slot);
    return IsSet(CallScript(check, self, other, result, RValue::Real(slot), code));
}

double Axis(CInstance* self, CInstance* other, int32_t slot, const CompiledVariableRef& table) {
    RValue result;
    const RValue code = PadTableCode(table, slot);
    return Num(
        CallScript(vtl_Script_gamepad_axis_value_2, self, other, result, RValue::Real(slot), code));
}

void DirectionFromPad(const CompiledVariableRef& flag, CInstance* self, int32_t slot) {
    GlobalVar(flag) = 1;
    GlobalVar(uv::input_mode) = 1;
    GlobalVar(uv::latest_gp) = slot;
    Var(self, uv::gp_axis_are_reset) = 0;
}

void PollPad(CInstance* self, CInstance* other, int32_t slot, bool menu, bool* allReset) {
    const double h = Axis(self, other, slot, uv::gp_axislh_2);
    const double v = Axis(self, other, slot, uv::gp_axislv_2);
    if (std::abs(h) > kDeadZone || std::abs(v) > kDeadZone) *allReset = false;
    // Read once for the slot: a vertical event disarms the sticks before the
    // horizontal test, so a diagonal push yields the vertical event only.
    const auto armed = [&] { return Num(Var(self, uv::gp_axis_are_reset)) >= 1; };
    const auto pressed = [&](const CompiledVariableRef& t) {
        return Pad(vtl_Script_gamepad_button_check_pressed_2, self, other, slot, t);
    };
    if ((armed() && v > kTrigger) || pressed(uv::gp_padd_2))
        DirectionFromPad(uv::gp_nav_down, self, slot);
    else if ((armed() && v < -kTrigger) || pressed(uv::gp_padu_2))
        DirectionFromPad(uv::gp_nav_up, self, slot);
    if ((armed() && h < -kTrigger) || pressed(uv::gp_padl_2))
        DirectionFromPad(uv::gp_nav_left, self, slot);
    else if ((armed() && h > kTrigger) || pressed(uv::gp_padr_2))
        DirectionFromPad(uv::gp_nav_right, self, slot);

    const auto released = [&](const CompiledVariableRef& t) {
        return Pad(vtl_Script_gamepad_button_check_released_2, self, other, slot, t);
    };
    const auto held = [&](const CompiledVariableRef& t) {
        return Pad(vtl_Script_gamepad_button_check_2, self, other, slot, t);
    };
    if (released(uv::gp_face1_2) || (menu && released(uv::gp_start_2))) {
        GlobalVar(uv::gp_nav_press) = 1;
        GlobalVar(uv::input_mode) = 1;
        GlobalVar(uv::latest_gp) = slot;
    }
    if (held(uv::gp_face1_2) || (menu && held(uv::gp_start_2)))
        GlobalVar(uv::gp_nav_pressed_down) = 1;
    if (Num(GetVar(self, bv::room)) != kTitleRoom &&
        (released(uv::gp_face2_2) || released(uv::gp_select_2))) {
        GlobalVar(uv::gp_nav_back) = 1;
        GlobalVar(uv::input_mode) = 1;
        GlobalVar(uv::latest_gp) = slot;
    }
}

void PollKeyboard(CInstance* self, CInstance* other) {
    const CompiledScriptFn pressed = vtl_Script_keyboard_check_pressed_2;
    if (AnyKey(pressed, self, other, kDownKeys)) {
        GlobalVar(uv::gp_nav_down) = 1;
        GlobalVar(uv::input_mode) = 0;
    } else if (AnyKey(pressed, self, other, kUpKeys)) {
        GlobalVar(uv::gp_nav_up) = 1;
        GlobalVar(uv::input_mode) = 0;
    }
    if (AnyKey(pressed, self, other, kLeftKeys)) {
        GlobalVar(uv::gp_nav_left) = 1;
        GlobalVar(uv::input_mode) = 0;
    } else if (AnyKey(pressed, self, other, kRightKeys)) {
        GlobalVar(uv::gp_nav_right) = 1;
        GlobalVar(uv::input_mode) = 0;
    }
    if (AnyKey(vtl_Script_keyboard_check_released_2, self, other, kPressKeys)) {
        GlobalVar(uv::gp_nav_press) = 1;
        GlobalVar(uv::input_mode) = 0;
    }
    if (AnyKey(vtl_Script_keyboard_check_2, self, other, kPressKeys))
        GlobalVar(uv::gp_nav_pressed_down) = 1;
}

// With keyboard or pad input and no highlighted button, the first default
// button (if any) is highlighted and the step's movement and confirm are
// swallowed; back keeps its value.
void SelectDefault(CInstance* self, CInstance* other) {
    CInstance* it_self = self;
    CInstance* it_other = other;
    WithIterator it;
    bool highlighted = false;
    if (WithIteratorBegin(&it, &it_self, &it_other, res::obj_par_button) > 0) {
        do {
            if (Num(GetVar(it_self, bv::image_index)) != 0) {
                highlighted = true;
                break;
            }
        } while (WithIteratorNext(&it, &it_self));
    }
    WithIteratorEnd(&it, &it_self, &it_other);
    if (highlighted) return;

    it_self = self;
    it_other = other;
    if (WithIteratorBegin(&it, &it_self, &it_other, res::obj_par_button) > 0) {
        do {
            if (Num(GetVar(it_self, uv::is_default)) > 0.5) {
                RValue result;
                CallScript(vtl_Script_scr_select_by_default, it_self, it_other, result);
                break;
            }
        } while (WithIteratorNext(&it, &it_self));
    }
    WithIteratorEnd(&it, &it_self, &it_other);
    // Swallowed whether or not a default was found: with nothing highlighted
    // there is nothing for a movement or a confirm to act on.
    GlobalVar(uv::gp_nav_down) = 0;
    GlobalVar(uv::gp_nav_up) = 0;
    GlobalVar(uv::gp_nav_left) = 0;
    GlobalVar(uv::gp_nav_right) = 0;
    GlobalVar(uv::gp_nav_press) = 0;
    GlobalVar(uv::gp_nav_pressed_down) = 0;
}

}  // namespace

void vtl_Object_obj_score_control_Step_1(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    RValue result;
    frame.SetLine(1);
    if (IsSet(CallBuiltin(bf::os_is_paused, self, other, result)))
        Var(self, bv::alarm, 1) = kRebuildDelay;
    frame.SetLine(2);
    GlobalVar(uv::odd_step) = Num(GlobalVar(uv::odd_step)) <= 0.5 ? 1 : 0;
    frame.SetLine(3);
    const bool menu = IsSet(GlobalVar(uv::is_menu));
    if (static_cast<int64_t>(Num(GlobalVar(uv::is_menu))) >= 1 ||
        static_cast<int64_t>(Num(GlobalVar(uv::pause))) >= 1) {
        frame.SetLine(4);
        for (const CompiledVariableRef* flag : kFlags) GlobalVar(*flag) = 0;
        bool allReset = true;
        frame.SetLine(5);
        for (int32_t slot = static_cast<int32_t>(Num(GlobalVar(uv::gamepad_devices))); slot >= 0;
             --slot)
            PollPad(self, other, slot, menu, &allReset);
        frame.SetLine(6);
        if (allReset) Var(self, uv::gp_axis_are_reset) = 1;
        frame.SetLine(7);
        PollKeyboard(self, other);
        frame.SetLine(8);
        const double mode = Num(GlobalVar(uv::input_mode));
        if (mode == 0 || mode == 1) SelectDefault(self, other);
    }
    frame.SetLine(9);
    if (IsSet(GlobalVar(uv::odd_step))) {
        if (IsSet(GlobalVar(uv::coop))) {
            CallScript(vtl_Script_scr_set_gamepad_sprite, self, other, result, RValue::Real(0),
                       RValue(GlobalVar(uv::gp_1)));
            CallScript(vtl_Script_scr_set_gamepad_sprite, self, other, result, RValue::Real(1),
                       RValue(GlobalVar(uv::gp_2)));
        } else {
            CallScript(vtl_Script_scr_set_gamepad_sprite, self, other, result, RValue::Real(0),
                       RValue(GlobalVar(uv::latest_gp)));
        }
    }
}
