// The game's thin wrappers over the keyboard, gamepad and pointer built-ins.
// Each answers what the built-in without the "_2" suffix answers; the
// keyboard ones ignore their first argument (a keyboard id the callers pass
// as -1) and read the key as an integer. The four keyboard queries without a
// built-in answer as a single system keyboard would. Touch positions are
// those of the pointer device of the same number.
#include <cmath>

#include "engine/script/stack_trace.h"
#include "game/game_support.h"

using namespace gamesupport;

namespace {

// Shared by the three key queries: makes the call with the key alone and leaves the answer in
// *result. It returns that same pointer, so a wrapper can either return it directly or rework the
// value first. It opens no stack-trace frame of its own; the wrapper's frame covers the call.
RValue* PassKey(const CompiledFunctionRef& ref, CInstance* self, CInstance* other, RValue* result,
                int argc, RValue** args) {
    // The key is argument 1 because argument 0 is the keyboard id. Truncation goes toward zero, so
    // 65.9 becomes 65 and -1.5 becomes -1; rounding would turn 65.9 into key 66 instead.
    CallBuiltin(ref, self, other, *result, Real(std::trunc(Num(Arg(argc, args, 1)))));
    return result;
}

}  // namespace

// True for as long as the key is held, unlike the pressed and released forms, which report only
// the step in which the key changes.
RValue* vtl_Script_keyboard_check_2(CInstance* self, CInstance* other, RValue* result, int argc,
                                    RValue** args) {
    StackTraceScope frame(__func__);
    // The returned pointer can be dropped because PassKey has already written *result. The next
    // line reads that value back and replaces it with exactly 1 or 0; the other two key queries
    // hand on the built-in's answer as it is.
    PassKey(bf::keyboard_check, self, other, result, argc, args);
    *result = Real(IsSet(*result) ? 1 : 0);
    return result;
}
RValue* vtl_Script_keyboard_check_pressed_2(CInstance* self, CInstance* other, RValue* result,
                                            int argc, RValue** args) {
    StackTraceScope frame(__func__);
    return PassKey(bf::keyboard_check_pressed, self, other, result, argc, args);
}
RValue* vtl_Script_keyboard_check_released_2(CInstance* self, CInstance* other, RValue* result,
                                             int argc, RValue** args) {
    StackTraceScope frame(__func__);
    return PassKey(bf::keyboard_check_released, self, other, result, argc, args);
}
RValue* vtl_Script_keyboard_connected_2(CInstance*, CInstance*, RValue* result, int, RValue**) {
    StackTraceScope frame(__func__);
    *result = Real(0);
    return result;
}
// Answers a text value where the neighbouring keyboard queries answer numbers; callers must not do
// arithmetic on it.
RValue* vtl_Script_keyboard_get_description_2(CInstance*, CInstance*, RValue* result, int,
                                              RValue**) {
    StackTraceScope frame(__func__);
    *result = RValue::Text("");
    return result;
}
// The same -1 that callers pass as the first argument of the key queries. PassKey never reads that
// argument, so the id does not select anything.
RValue* vtl_Script_keyboard_get_id_2(CInstance*, CInstance*, RValue* result, int, RValue**) {
    StackTraceScope frame(__func__);
    *result = Real(-1);
    return result;
}
// A caller looping from 0 to count - 1 runs exactly once.
RValue* vtl_Script_keyboard_get_count_2(CInstance*, CInstance*, RValue* result, int, RValue**) {
    StackTraceScope frame(__func__);
    *result = Real(1);
    return result;
}

// Has to stay callable without arguments: scr_remap_gamepads calls it that way, once for each
// slot, and sets the button threshold and the raw select code only when the answer is set.
RValue* vtl_Script_gamepad_is_supported_2(CInstance* self, CInstance* other, RValue* result,
                                          int argc, RValue** args) {
    StackTraceScope frame(__func__);
    return PassArgs<>(bf::gamepad_is_supported, self, other, result, argc, args);
}
// Counts the slots the system offers, not the pads plugged in, so a slot below this number may
// still be empty; gamepad_is_connected_2 tells which ones are in use.
RValue* vtl_Script_gamepad_get_device_count_2(CInstance* self, CInstance* other, RValue* result,
                                              int argc, RValue** args) {
    StackTraceScope frame(__func__);
    return PassArgs<>(bf::gamepad_get_device_count, self, other, result, argc, args);
}
// The argument is a slot number counted from 0, as in the other per-pad wrappers below.
RValue* vtl_Script_gamepad_is_connected_2(CInstance* self, CInstance* other, RValue* result,
                                          int argc, RValue** args) {
    StackTraceScope frame(__func__);
    return PassArgs<0>(bf::gamepad_is_connected, self, other, result, argc, args);
}
RValue* vtl_Script_gamepad_get_description_2(CInstance* self, CInstance* other, RValue* result,
                                             int argc, RValue** args) {
    StackTraceScope frame(__func__);
    return PassArgs<0>(bf::gamepad_get_description, self, other, result, argc, args);
}
RValue* vtl_Script_gamepad_axis_count_2(CInstance* self, CInstance* other, RValue* result, int argc,
                                        RValue** args) {
    StackTraceScope frame(__func__);
    return PassArgs<0>(bf::gamepad_axis_count, self, other, result, argc, args);
}
RValue* vtl_Script_gamepad_button_count_2(CInstance* self, CInstance* other, RValue* result,
                                          int argc, RValue** args) {
    StackTraceScope frame(__func__);
    return PassArgs<0>(bf::gamepad_button_count, self, other, result, argc, args);
}
// Takes the slot, then the axis. The axis can be a code from the per-slot tables that
// scr_remap_gamepads fills, such as 32785 in gp_axislh_2. The answer runs from -1 to 1 with 0 at
// rest.
RValue* vtl_Script_gamepad_axis_value_2(CInstance* self, CInstance* other, RValue* result, int argc,
                                        RValue** args) {
    StackTraceScope frame(__func__);
    return PassArgs<0, 1>(bf::gamepad_axis_value, self, other, result, argc, args);
}
// Takes the slot, then the button code. For an analogue button such as a trigger, the slot's
// button threshold decides when it counts as down, so changing the threshold changes this answer
// too.
RValue* vtl_Script_gamepad_button_check_2(CInstance* self, CInstance* other, RValue* result,
                                          int argc, RValue** args) {
    StackTraceScope frame(__func__);
    return PassArgs<0, 1>(bf::gamepad_button_check, self, other, result, argc, args);
}
// True only in the step in which the button goes down; a caller that does not ask in that step
// misses the press.
RValue* vtl_Script_gamepad_button_check_pressed_2(CInstance* self, CInstance* other, RValue* result,
                                                  int argc, RValue** args) {
    StackTraceScope frame(__func__);
    return PassArgs<0, 1>(bf::gamepad_button_check_pressed, self, other, result, argc, args);
}
RValue* vtl_Script_gamepad_button_check_released_2(CInstance* self, CInstance* other,
                                                   RValue* result, int argc, RValue** args) {
    StackTraceScope frame(__func__);
    return PassArgs<0, 1>(bf::gamepad_button_check_released, self, other, result, argc, args);
}
// Takes the slot, then the threshold as a fraction of the travel from 0 to 1. scr_remap_gamepads
// does not come through here: it calls the built-in directly with 0.11, so a change made in this
// wrapper would not reach that call.
RValue* vtl_Script_gamepad_set_button_threshold_2(CInstance* self, CInstance* other, RValue* result,
                                                  int argc, RValue** args) {
    StackTraceScope frame(__func__);
    return PassArgsZero<0, 1>(bf::gamepad_set_button_threshold, self, other, result, argc, args);
}

// A touch is a pointer device: fingers are devices 0, 1, ...
RValue* vtl_Script_device_mouse_x_2(CInstance* self, CInstance* other, RValue* result, int argc,
                                    RValue** args) {
    StackTraceScope frame(__func__);
    return PassArgs<0>(bf::device_mouse_x, self, other, result, argc, args);
}
// Like the x form, answers in room coordinates, so the value depends on the view and not just on
// the place on the screen.
RValue* vtl_Script_device_mouse_y_2(CInstance* self, CInstance* other, RValue* result, int argc,
                                    RValue** args) {
    StackTraceScope frame(__func__);
    return PassArgs<0>(bf::device_mouse_y, self, other, result, argc, args);
}
// Makes the same built-in call as device_mouse_x_2, so both give the same position for the same
// device number. The position alone does not tell whether a finger is down.
RValue* vtl_Script_device_touch_x_2(CInstance* self, CInstance* other, RValue* result, int argc,
                                    RValue** args) {
    StackTraceScope frame(__func__);
    return PassArgs<0>(bf::device_mouse_x, self, other, result, argc, args);
}
// Pairs with device_touch_x_2; pass both the same device number, or the point mixes two fingers.
RValue* vtl_Script_device_touch_y_2(CInstance* self, CInstance* other, RValue* result, int argc,
                                    RValue** args) {
    StackTraceScope frame(__func__);
    return PassArgs<0>(bf::device_mouse_y, self, other, result, argc, args);
}
