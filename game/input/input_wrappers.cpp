// The game's thin wrappers over the keyboard, gamepad and pointer built-ins:
// each answers what the built-in of the same name without the "_2" suffix
// answers (the keyboard ones ignore their first argument, a device the
// callers pass as -1), and the platform questions the controller asks.
#include "engine/script/compiled_calls.h"
#include "engine/script/compiled_variables.h"
#include "engine/script/stack_trace.h"
#include "game/game_names.h"
#include "game/game_values.h"

namespace {

// A built-in of one or two arguments passed straight through.
RValue* PassKey(const CompiledFunctionRef& ref, CInstance* self, CInstance* other, RValue* result,
                int argc, RValue** args) {
    CallBuiltin(ref, self, other, *result, Arg(argc, args, 1));
    return result;
}

RValue* PassPad(const CompiledFunctionRef& ref, CInstance* self, CInstance* other, RValue* result,
                int argc, RValue** args) {
    CallBuiltin(ref, self, other, *result, Arg(argc, args, 0), Arg(argc, args, 1));
    return result;
}

}  // namespace

RValue* vtl_Script_keyboard_check_2(CInstance* self, CInstance* other, RValue* result, int argc,
                                    RValue** args) {
    StackTraceScope frame(__func__);
    return PassKey(bf::keyboard_check, self, other, result, argc, args);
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

RValue* vtl_Script_gamepad_is_supported_2(CInstance* self, CInstance* other, RValue* result, int,
                                          RValue**) {
    StackTraceScope frame(__func__);
    CallBuiltin(bf::gamepad_is_supported, self, other, *result);
    return result;
}
RValue* vtl_Script_gamepad_is_connected_2(CInstance* self, CInstance* other, RValue* result,
                                          int argc, RValue** args) {
    StackTraceScope frame(__func__);
    CallBuiltin(bf::gamepad_is_connected, self, other, *result, Arg(argc, args, 0));
    return result;
}
RValue* vtl_Script_gamepad_axis_value_2(CInstance* self, CInstance* other, RValue* result, int argc,
                                        RValue** args) {
    StackTraceScope frame(__func__);
    return PassPad(bf::gamepad_axis_value, self, other, result, argc, args);
}
RValue* vtl_Script_gamepad_button_check_2(CInstance* self, CInstance* other, RValue* result,
                                          int argc, RValue** args) {
    StackTraceScope frame(__func__);
    return PassPad(bf::gamepad_button_check, self, other, result, argc, args);
}
RValue* vtl_Script_gamepad_button_check_pressed_2(CInstance* self, CInstance* other, RValue* result,
                                                  int argc, RValue** args) {
    StackTraceScope frame(__func__);
    return PassPad(bf::gamepad_button_check_pressed, self, other, result, argc, args);
}
RValue* vtl_Script_gamepad_button_check_released_2(CInstance* self, CInstance* other,
                                                   RValue* result, int argc, RValue** args) {
    StackTraceScope frame(__func__);
    return PassPad(bf::gamepad_button_check_released, self, other, result, argc, args);
}

// The highest slot with a connected pad, -1 when none.
RValue* vtl_Script_scr_gamepad_last(CInstance* self, CInstance* other, RValue* result, int,
                                    RValue**) {
    StackTraceScope frame(__func__);
    RValue count;
    CallBuiltin(bf::gamepad_get_device_count, self, other, count);
    *result = RValue::Real(-1);
    for (int32_t slot = static_cast<int32_t>(Num(count)) - 1; slot >= 0; --slot) {
        RValue connected;
        CallBuiltin(bf::gamepad_is_connected, self, other, connected, RValue::Real(slot));
        if (Num(connected) > 0.5) {
            *result = RValue::Real(slot);
            break;
        }
    }
    return result;
}

RValue* vtl_Script_device_mouse_x_2(CInstance* self, CInstance* other, RValue* result, int argc,
                                    RValue** args) {
    StackTraceScope frame(__func__);
    CallBuiltin(bf::device_mouse_x, self, other, *result, Arg(argc, args, 0));
    return result;
}
RValue* vtl_Script_device_mouse_y_2(CInstance* self, CInstance* other, RValue* result, int argc,
                                    RValue** args) {
    StackTraceScope frame(__func__);
    CallBuiltin(bf::device_mouse_y, self, other, *result, Arg(argc, args, 0));
    return result;
}

// A desktop system has no touch screen.
RValue* vtl_Script_device_has_touchscreen(CInstance*, CInstance*, RValue* result, int, RValue**) {
    StackTraceScope frame(__func__);
    *result = RValue::Real(0);
    return result;
}

// os_type 0, 6 or 18, or macOS (1) above 10.6.8 (major * 2^24 + minor * 2^12
// + patch level).
RValue* vtl_Script_scr_is_windowed_os(CInstance* self, CInstance*, RValue* result, int, RValue**) {
    StackTraceScope frame(__func__);
    constexpr double kSnowLeopardLast = 167796744;
    const double type = Num(GetVar(self, bv::os_type));
    const bool windowed = type == 0 || type == 6 || type == 18 ||
                          (type == 1 && Num(GetVar(self, bv::os_version)) > kSnowLeopardLast);
    *result = RValue::Real(windowed ? 1 : 0);
    return result;
}
