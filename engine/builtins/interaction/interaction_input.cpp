// The Interaction family's keyboard and mouse: the checks of keys 0-255 with
// the no-key (0) and any-key (1) pseudo-keys, the checks of the first mouse
// device with the any-button (-1) and no-button (0) pseudo-buttons, the key
// map, simulated keys, clearing, and the stubs for input this platform does
// not have (joysticks, the virtual keyboard, number lock, waiting, pins).
//
// Sections: [keyboard] [mouse] [clearing] [stubs]
#include "engine/builtins/interaction/interaction_builtins.h"
#include "engine/run/input_state.h"
#include "engine/run/keyboard_mouse.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_args.h"

class CInstance;

#define INPUT_BUILTIN(name) \
    void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

namespace {

// The built-ins here ask the first mouse device only.
constexpr int32_t kMouseDevice = 0;

void SetTruth(RValue& result, bool truth) {
    result = RValue::Real(truth ? 1.0 : 0.0);
}

// Stubs: each a function of its own that reads nothing and leaves undefined.
template <int N>
INPUT_BUILTIN(F_Nothing) {}

// [keyboard] ------------------------------------------------------------------

template <bool (*Check)(int32_t)>
INPUT_BUILTIN(F_KeyboardCheck) {
    SetTruth(result, Check(GetArgInt32(args, 0)));
}
INPUT_BUILTIN(F_KeyboardClear) {
    IO_ClearKey(GetArgInt32(args, 0));
}
INPUT_BUILTIN(F_KeyboardSetMap) {
    const int32_t key = GetArgInt32(args, 0);
    IO_SetKeyMap(key, GetArgInt32(args, 1));
}
INPUT_BUILTIN(F_KeyboardGetMap) {
    result = RValue::Real(IO_GetKeyMap(GetArgInt32(args, 0)));
}
INPUT_BUILTIN(F_KeyboardUnsetMap) {
    IO_ResetKeyMap();
}
// Simulated keys reach the view as a key of the keyboard would; the next
// input latch takes them.
INPUT_BUILTIN(F_KeyboardKeyPress) {
    FakeKeyDown(GetArgInt32(args, 0));
}
INPUT_BUILTIN(F_KeyboardKeyRelease) {
    FakeKeyUp(GetArgInt32(args, 0));
}

// [mouse] ---------------------------------------------------------------------

template <bool (*Check)(int32_t, int32_t)>
INPUT_BUILTIN(F_MouseCheck) {
    SetTruth(result, Check(GetArgInt32(args, 0), kMouseDevice));
}
INPUT_BUILTIN(F_MouseWheelUp) {
    SetTruth(result, IO_WheelUp(kMouseDevice));
}
INPUT_BUILTIN(F_MouseWheelDown) {
    SetTruth(result, IO_WheelDown(kMouseDevice));
}
// -1 clears buttons 1-3; other buttons outside 1-3 are ignored.
INPUT_BUILTIN(F_MouseClear) {
    const int32_t button = GetArgInt32(args, 0);
    if (button != -1) {
        IO_ClearMouseButton(button, kMouseDevice);
        return;
    }
    for (int32_t b = 1; b <= IO_BUTTONS; ++b) IO_ClearMouseButton(b, kMouseDevice);
}

constexpr InteractionName kKeyboardMouse[] = {
    {"keyboard_check", F_KeyboardCheck<IO_KeyboardCheck>, 1},
    {"keyboard_check_pressed", F_KeyboardCheck<IO_KeyboardCheckPressed>, 1},
    {"keyboard_check_released", F_KeyboardCheck<IO_KeyboardCheckReleased>, 1},
    {"keyboard_check_direct", F_Nothing<2>, 1},
    {"keyboard_get_numlock", F_Nothing<3>, 0},
    {"keyboard_set_numlock", F_Nothing<4>, 1},
    {"keyboard_clear", F_KeyboardClear, 1},
    {"keyboard_set_map", F_KeyboardSetMap, 2},
    {"keyboard_get_map", F_KeyboardGetMap, 1},
    {"keyboard_unset_map", F_KeyboardUnsetMap, 0},
    {"keyboard_key_press", F_KeyboardKeyPress, 1},
    {"keyboard_key_release", F_KeyboardKeyRelease, 1},
    {"mouse_check_button", F_MouseCheck<IO_MouseCheckDown>, 1},
    {"mouse_check_button_pressed", F_MouseCheck<IO_MouseCheckPressed>, 1},
    {"mouse_check_button_released", F_MouseCheck<IO_MouseCheckReleased>, 1},
    {"mouse_wheel_up", F_MouseWheelUp, 0},
    {"mouse_wheel_down", F_MouseWheelDown, 0},
    {"mouse_clear", F_MouseClear, 1},
};

// [clearing] ------------------------------------------------------------------

INPUT_BUILTIN(F_IoClear) {
    IO_Clear();
}
// The platform's message pump: the window's events are taken by the step
// itself, so there is nothing to pump here.
INPUT_BUILTIN(F_IoHandle) {}

// [stubs] ---------------------------------------------------------------------

INPUT_BUILTIN(F_DeviceMouseDoubleClickEnable) {
    InteractionFamily.doubleClick = GetArgBool(args, 0);
}

constexpr InteractionName kClearing[] = {
    {"io_clear", F_IoClear, 0},
    {"io_handle", F_IoHandle, 0},
};

constexpr InteractionName kStubs[] = {
    {"keyboard_wait", F_Nothing<0>, 0},
    {"mouse_wait", F_Nothing<1>, 0},
    {"browser_input_capture", F_Nothing<5>, 1},
    {"gpio_set", F_Nothing<6>, 2},
    {"gpio_clear", F_Nothing<7>, 1},
    {"gpio_get", F_Nothing<8>, 1},
    {"gpio_set_mode", F_Nothing<9>, 2},
    {"F_GPIO_Set_Function", F_Nothing<10>, 2},
    {"device_mouse_dbclick_enable", F_DeviceMouseDoubleClickEnable, 1},
};

constexpr InteractionName kJoysticks[] = {
    {"joystick_exists", F_Nothing<20>, 1},       {"joystick_direction", F_Nothing<21>, 1},
    {"joystick_name", F_Nothing<22>, 1},         {"joystick_axes", F_Nothing<23>, 1},
    {"joystick_buttons", F_Nothing<24>, 1},      {"joystick_has_pov", F_Nothing<25>, 1},
    {"joystick_check_button", F_Nothing<26>, 2}, {"joystick_xpos", F_Nothing<27>, 1},
    {"joystick_ypos", F_Nothing<28>, 1},         {"joystick_zpos", F_Nothing<29>, 1},
    {"joystick_rpos", F_Nothing<30>, 1},         {"joystick_upos", F_Nothing<31>, 1},
    {"joystick_vpos", F_Nothing<32>, 1},         {"joystick_pov", F_Nothing<33>, 1},
};

constexpr InteractionName kVirtualKeyboard[] = {
    {"keyboard_virtual_show", F_Nothing<40>, 4},
    {"keyboard_virtual_hide", F_Nothing<41>, 0},
    {"keyboard_virtual_status", F_Nothing<42>, 0},
    {"keyboard_virtual_height", F_Nothing<43>, 0},
};

}  // namespace

InteractionNames Interaction_KeyboardMouseNames() {
    return kKeyboardMouse;
}
InteractionNames Interaction_JoystickNames() {
    return kJoysticks;
}
InteractionNames Interaction_VirtualKeyboardNames() {
    return kVirtualKeyboard;
}
InteractionNames Interaction_ClearingNames() {
    return kClearing;
}
InteractionNames Interaction_StubNames() {
    return kStubs;
}
