// The Gamepad family. Every device built-in sets its result to 0 (the
// description to "") and reads the device index first; an index naming no
// pad ends it there, so its other arguments are not read at all.
//
// Sections: [pads] [buttons and axes] [mappings] [registration]
#include <cstring>
#include <string>

#include "engine/builtins/gamepad/gamepad_builtins.h"
#include "engine/runtime/console.h"
#include "engine/runtime/platform_services.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/string_values.h"
#include "engine/script/builtin_args.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/error_report.h"
#include "engine/shell/gamepad.h"
#include "engine/shell/gamepad_mappings.h"
#include "platform/input/gamepads.h"

class CInstance;

#define GAMEPAD_BUILTIN(name) \
    void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

namespace {

// [pads] ----------------------------------------------------------------------

// The result set to 0, then the pad of argument 0, or null.
VTGamePad* PadOf(RValue& result, RValue* args) {
    result = RValue::Real(0);
    return VTGamePad::Slot(GetArgInt32(args, 0));
}

void SetTruth(RValue& result, bool truth) {
    result = RValue::Real(truth ? 1.0 : 0.0);
}

GAMEPAD_BUILTIN(F_GamepadIsSupported) {
    SetTruth(result, GamepadSupportedM());
}
GAMEPAD_BUILTIN(F_GamepadGetDeviceCount) {
    result = RValue::Real(VTGamePad::GamePadCount());
}
GAMEPAD_BUILTIN(F_GamepadIsConnected) {
    if (const VTGamePad* pad = PadOf(result, args)) SetTruth(result, pad->Connected());
}
GAMEPAD_BUILTIN(F_GamepadGetDescription) {
    SetStringValue(&result, "");
    if (const VTGamePad* pad = VTGamePad::Slot(GetArgInt32(args, 0)))
        SetStringValue(&result, pad->DeviceId().c_str());
}

// Threshold and dead zone: a value outside 0..1 (NaN too) is refused with
// a message and the old value stays.
template <float VTGamePad::*Field>
void SetUnitValue(RValue& result, RValue* args, const char* message) {
    VTGamePad* pad = PadOf(result, args);
    if (!pad) return;
    const float value = GetArgFloat(args, 1);
    if (value >= 0.0f && value <= 1.0f)
        pad->*Field = value;
    else
        ShowErrorMessage(message, false);
}
GAMEPAD_BUILTIN(F_GamepadGetButtonThreshold) {
    if (const VTGamePad* pad = PadOf(result, args)) result = RValue::Real(pad->buttonThreshold);
}
GAMEPAD_BUILTIN(F_GamepadSetButtonThreshold) {
    SetUnitValue<&VTGamePad::buttonThreshold>(result, args,
                                              "Button threshold is outside the accepted range");
}
GAMEPAD_BUILTIN(F_GamepadGetAxisDeadzone) {
    if (const VTGamePad* pad = PadOf(result, args)) result = RValue::Real(pad->axisDeadZone);
}
GAMEPAD_BUILTIN(F_GamepadSetAxisDeadzone) {
    SetUnitValue<&VTGamePad::axisDeadZone>(result, args,
                                           "Axis dead zone is outside the accepted range");
}
GAMEPAD_BUILTIN(F_GamepadButtonCount) {
    if (const VTGamePad* pad = PadOf(result, args)) result = RValue::Real(pad->ButtonCount());
}
GAMEPAD_BUILTIN(F_GamepadAxisCount) {
    if (const VTGamePad* pad = PadOf(result, args)) result = RValue::Real(pad->AxisCount());
}
GAMEPAD_BUILTIN(F_GamepadSetVibration) {
    VTGamePad* pad = PadOf(result, args);
    if (!pad) return;
    const float left = GetArgFloat(args, 1);
    pad->SetMotorSpeeds(left, GetArgFloat(args, 2));
}
// The light bar: logged with the value a pad would be sent; no pad here
// has one.
GAMEPAD_BUILTIN(F_GamepadSetColour) {
    VTGamePad* pad = PadOf(result, args);
    if (!pad) return;
    const uint32_t colour = (static_cast<uint32_t>(GetArgInt32(args, 1)) & 0xFFFFFFu) | 0x1000000u;
    ReleaseConsole.Output("setting pad color to 0x%x\n", colour);
    pad->SetColour(GetArgInt32(args, 0), static_cast<int32_t>(colour));
}

// [buttons and axes] ----------------------------------------------------------

// The pad of argument 0 and its own index for the control code of argument
// 1; null when the device names no pad.
VTGamePad* PadAndButton(RValue& result, RValue* args, int32_t* code) {
    VTGamePad* pad = PadOf(result, args);
    if (pad) *code = TranslateGamepadButtonM(GetArgInt32(args, 0), GetArgInt32(args, 1));
    return pad;
}

template <bool (VTGamePad::*Query)(int32_t) const>
GAMEPAD_BUILTIN(F_GamepadButtonCheck) {
    int32_t code = -1;
    if (const VTGamePad* pad = PadAndButton(result, args, &code))
        SetTruth(result, (pad->*Query)(code));
}
GAMEPAD_BUILTIN(F_GamepadButtonValue) {
    int32_t code = -1;
    if (const VTGamePad* pad = PadAndButton(result, args, &code))
        result = RValue::Real(pad->ButtonValue(code));
}
GAMEPAD_BUILTIN(F_GamepadAxisValue) {
    const VTGamePad* pad = PadOf(result, args);
    if (!pad) return;
    const int32_t code = TranslateGamepadAxisM(GetArgInt32(args, 0), GetArgInt32(args, 1));
    result = RValue::Real(pad->AxisValue(code));
}

// [mappings] ------------------------------------------------------------------

// Mappings from scripts also go to the controller back end, so that the
// pads they name are read through them.
void ForwardMappings(const std::string& text) {
    if (Engine.gamepads) Engine.gamepads->AddMappings(text);
}

// Refused lines are logged by the parser; nothing is returned.
GAMEPAD_BUILTIN(F_GamepadAddMappingFromString) {
    const char* text = GetArgString(args, 0);
    if (!text) text = "";
    if (SGamepadMapping::CreateFromString(text, std::strlen(text))) ForwardMappings(text);
}
GAMEPAD_BUILTIN(F_GamepadAddMappingFromFile) {
    std::string text;
    int32_t made = 0;
    if (GamepadMappings_ReadFile(GetArgString(args, 0), &text)) {
        made =
            SGamepadMapping::CreateFromFileAsString(text.data(), static_cast<int64_t>(text.size()));
        ForwardMappings(text);
    }
    result = RValue::Real(made);
}
GAMEPAD_BUILTIN(F_GamepadGetHardwareMappings) {
    SetStringValue(&result, GamepadMappings_Text().c_str());
}

}  // namespace

// [registration] --------------------------------------------------------------

void InitGamepadFunctions() {
    struct Name {
        const char* name;
        BuiltinFunction function;
        int32_t argumentCount;
    };
    static const Name kNames[] = {
        {"gamepad_is_supported", F_GamepadIsSupported, 0},
        {"gamepad_get_device_count", F_GamepadGetDeviceCount, 0},
        {"gamepad_is_connected", F_GamepadIsConnected, 1},
        {"gamepad_get_description", F_GamepadGetDescription, 1},
        {"gamepad_get_button_threshold", F_GamepadGetButtonThreshold, 1},
        {"gamepad_set_button_threshold", F_GamepadSetButtonThreshold, 2},
        {"gamepad_get_axis_deadzone", F_GamepadGetAxisDeadzone, 1},
        {"gamepad_set_axis_deadzone", F_GamepadSetAxisDeadzone, 2},
        {"gamepad_button_count", F_GamepadButtonCount, 1},
        {"gamepad_button_check", F_GamepadButtonCheck<&VTGamePad::ButtonDown>, 2},
        {"gamepad_button_check_pressed", F_GamepadButtonCheck<&VTGamePad::ButtonPressed>, 2},
        {"gamepad_button_check_released", F_GamepadButtonCheck<&VTGamePad::ButtonReleased>, 2},
        {"gamepad_button_value", F_GamepadButtonValue, 2},
        {"gamepad_axis_count", F_GamepadAxisCount, 1},
        {"gamepad_axis_value", F_GamepadAxisValue, 2},
        {"gamepad_set_vibration", F_GamepadSetVibration, 3},
        {"gamepad_add_hardware_mapping_from_string", F_GamepadAddMappingFromString, 1},
        {"gamepad_add_hardware_mapping_from_file", F_GamepadAddMappingFromFile, 1},
        {"gamepad_get_hardware_mappings", F_GamepadGetHardwareMappings, 0},
        {"gamepad_set_color", F_GamepadSetColour, 2},
        {"gamepad_set_colour", F_GamepadSetColour, 2},
    };
    for (const Name& n : kNames) AddBuiltinFunction(n.name, n.function, n.argumentCount, true);
    // A game loaded again starts from the sources again.
    GamepadMappings_Clear();
    GamepadMappings_Fill();
    GamepadInitM();
}
