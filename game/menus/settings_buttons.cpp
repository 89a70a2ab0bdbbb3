// The settings screen's option buttons. Four value buttons step a number
// right (user event 0) and left (user event 1), wrapping at both ends: the
// gamepad turn speed 2.5-4.5 by 0.5 and the three volumes 0-1 by 0.05. Three
// switches toggle a flag: floating touch joysticks, inverted camera turn,
// full screen. Every change takes effect at once (the volume's gains, the
// window) and is written at once into "Options" of player 1's save; there is
// no confirm step.
#include <string>

#include "engine/script/stack_trace.h"
#include "game/game_names.h"
#include "game/menus/menu_support.h"

using namespace menus;

namespace {

using GainScript = RValue* (*)(CInstance*, CInstance*, RValue*, int, RValue**);

// A text in both languages.
struct Words {
    const char* english;
    const char* spanish;
};
RValue Say(const Words& w) {
    return Lang(w.english, w.spanish);
}

// Up: below `top` adds `step`, else wraps to `bottom`. Down: above
// `lowest` subtracts `step`, else wraps to `top`. A volume's `lowest` is
// 0.04, not 0.05, so that 0.05 (give or take the sums' rounding) steps down
// to 0 and only the next step wraps.
struct Steps {
    double bottom, top, step, lowest;
};
constexpr Steps kTurnSteps{2.5, 4.5, 0.5, 2.5};
constexpr Steps kVolumeSteps{0, 1, 0.05, 0.04};

// `marked` is the value shown with the default marker.
struct ValueOption {
    const CompiledVariableRef* global;
    Steps steps;
    double marked;
    const char* key;
    Words label;
    GainScript gain;  // null for the turn speed
};

const ValueOption kTurnSpeed{
    &uv::turn_speed, kTurnSteps, 3.5, "Turn", {"Turn Speed#", "Rapidez de vuelta#"}, nullptr};
const ValueOption kEffects{&uv::op_effects_volume,
                           kVolumeSteps,
                           0.7,
                           "Effects",
                           {"Effects Volume#", "Volumen de efectos#"},
                           vtl_Script_scr_set_effects_gain};
const ValueOption kMusic{&uv::op_music_volume,
                         kVolumeSteps,
                         0.9,
                         "Music",
                         {"Music Volume#", "Volumen de música#"},
                         vtl_Script_scr_set_music_gain};
const ValueOption kVoice{
    &uv::op_voice_volume,         kVolumeSteps, 0.8, "Voice", {"Voice Volume#", "Volumen de voz#"},
    vtl_Script_scr_set_voice_gain};

void CreateValue(CInstance* self, CInstance* other, const ValueOption& o) {
    vtl_Object_obj_par_button_arrowed_Create_0(self, other);
    Var(self, uv::my_text) = Say(o.label);
}

// The gains first, so the sounds already play at the new volume, then the
// save.
void Changed(CInstance* self, CInstance* other, const ValueOption& o, double value) {
    GlobalVar(*o.global) = value;
    if (o.gain) {
        RValue result;
        CallScript(o.gain, self, other, result, Real(value));
    }
    WriteOption(self, other, o.key, value);
}

void StepUp(CInstance* self, CInstance* other, const ValueOption& o) {
    const double v = Global(*o.global);
    const Steps& k = o.steps;
    Changed(self, other, o, Below(v, k.top) ? v + k.step : k.bottom);
}

void StepDown(CInstance* self, CInstance* other, const ValueOption& o) {
    const double v = Global(*o.global);
    const Steps& k = o.steps;
    Changed(self, other, o, Above(v, k.lowest) ? v - k.step : k.top);
}

// "Turn Speed#3.5 (Default)": the number as the game prints it, whose half
// steps read "3.50" (or "3,50"); the first "50" of the whole caption becomes
// "5". A volume reads as a whole percentage: "Music Volume#90% (Default)".
void DrawValue(CInstance* self, CInstance* other, const ValueOption& o) {
    vtl_Object_obj_par_button_arrowed_Draw_0(self, other);
    SetAlign(self, other, 1, 1);
    const double v = Global(*o.global);
    const std::string marker = Equal(v, o.marked) ? (Spanish() ? " (Defecto)" : " (Default)") : "";
    const std::string label = TextOf(GetVar(self, uv::my_text));
    RValue result;
    if (!o.gain) {
        const std::string shown =
            label + TextOf(CallScript(vtl_Script_format_number, self, other, result, Real(v))) +
            marker;
        CallBuiltin(bf::string_replace, self, other, result, RValue::Text(shown.c_str()),
                    RValue::Text("50"), RValue::Text("5"));
        DrawCaption(self, other, result, 0, 33);
        return;
    }
    const double percent = Call(bf::round, self, other, v * 100);
    const std::string shown =
        label + TextOf(CallBuiltin(bf::string, self, other, result, Real(percent))) + "%" + marker;
    DrawCaption(self, other, RValue::Text(shown.c_str()), -2, 29);
}

struct Switch {
    const CompiledVariableRef* global;
    const char* key;
    Words on, off;
    bool window;  // the window's full-screen state follows the flag
};

const Switch kFloatingJoysticks{&uv::option_floating_joys,
                                "TouchJoys",
                                {"Touch Joysticks#Floating", "Joysticks táctiles#Flotante"},
                                {"Touch Joysticks#Fixed", "Joysticks táctiles#Fija"},
                                false};
const Switch kInvert{&uv::option_invert,
                     "Invert",
                     {"Invert Camera Turn#On", "Invertir vuelta#Prendido"},
                     {"Invert Camera Turn#Off", "Invertir vuelta#Apagado"},
                     false};
const Switch kFullScreen{&uv::window_fullscreen,
                         "Fullscreen",
                         {"Fullscreen#On", "Pantalla llena#Prendido"},
                         {"Fullscreen#Off", "Pantalla llena#Apagado"},
                         true};

void CreateSwitch(CInstance* self, CInstance* other, const Switch& s) {
    vtl_Object_obj_par_button_Create_0(self, other);
    Var(self, uv::my_text_on) = Say(s.on);
    Var(self, uv::my_text_off) = Say(s.off);
}

// The flag flips; full screen also changes the window at once; then the save.
void Toggle(CInstance* self, CInstance* other, const Switch& s) {
    const double value = IsSet(GlobalVar(*s.global)) ? 0 : 1;
    GlobalVar(*s.global) = value;
    if (s.window) Call(bf::window_set_fullscreen, self, other, value);
    WriteOption(self, other, s.key, value);
}

void DrawSwitch(CInstance* self, CInstance* other, const Switch& s) {
    vtl_Object_obj_par_button_Draw_0(self, other);
    const RValue text =
        GetVar(self, IsSet(GlobalVar(*s.global)) ? uv::my_text_on : uv::my_text_off);
    DrawCaption(self, other, text, -2, 29);
}

// Every instance of the object and its descendants moves up by `by`.
void MoveUp(CInstance* self, CInstance* other, int32_t object, double by) {
    ForEach(self, other, object, [by](CInstance* button) {
        Var(button, bv::y) = Get(button, bv::y) - by;
        return true;
    });
}

constexpr double kRow = 40;

}  // namespace

void vtl_Object_obj_btn_op_turn_speed_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    CreateValue(self, other, kTurnSpeed);
}
void vtl_Object_obj_btn_op_turn_speed_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    StepUp(self, other, kTurnSpeed);
}
void vtl_Object_obj_btn_op_turn_speed_Other_11(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    StepDown(self, other, kTurnSpeed);
}
void vtl_Object_obj_btn_op_turn_speed_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    DrawValue(self, other, kTurnSpeed);
}

void vtl_Object_obj_btn_op_sound_effects_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    CreateValue(self, other, kEffects);
}
void vtl_Object_obj_btn_op_sound_effects_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    StepUp(self, other, kEffects);
}
void vtl_Object_obj_btn_op_sound_effects_Other_11(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    StepDown(self, other, kEffects);
}
void vtl_Object_obj_btn_op_sound_effects_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    DrawValue(self, other, kEffects);
}

void vtl_Object_obj_btn_op_music_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    CreateValue(self, other, kMusic);
}
void vtl_Object_obj_btn_op_music_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    StepUp(self, other, kMusic);
}
void vtl_Object_obj_btn_op_music_Other_11(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    StepDown(self, other, kMusic);
}
void vtl_Object_obj_btn_op_music_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    DrawValue(self, other, kMusic);
}

void vtl_Object_obj_btn_op_voice_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    CreateValue(self, other, kVoice);
}
void vtl_Object_obj_btn_op_voice_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    StepUp(self, other, kVoice);
}
void vtl_Object_obj_btn_op_voice_Other_11(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    StepDown(self, other, kVoice);
}
void vtl_Object_obj_btn_op_voice_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    DrawValue(self, other, kVoice);
}

// Without a touch screen the switch is not there: the buttons already
// created (the whole column above it) close the gap by moving up one row.
void vtl_Object_obj_btn_op_controls_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    if (IsSet(GlobalVar(uv::has_touch))) {
        CreateSwitch(self, other, kFloatingJoysticks);
        return;
    }
    MoveUp(self, other, res::obj_par_button, kRow);
    Call(bf::instance_destroy, self, other);
}
void vtl_Object_obj_btn_op_controls_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Toggle(self, other, kFloatingJoysticks);
}
void vtl_Object_obj_btn_op_controls_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    DrawSwitch(self, other, kFloatingJoysticks);
}

void vtl_Object_obj_btn_op_invert_camera_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    CreateSwitch(self, other, kInvert);
}
void vtl_Object_obj_btn_op_invert_camera_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Toggle(self, other, kInvert);
}
void vtl_Object_obj_btn_op_invert_camera_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    DrawSwitch(self, other, kInvert);
}

// A window that cannot go full screen has no switch; the save-file buttons
// below it move up one row.
void vtl_Object_obj_btn_op_fullscreen_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    RValue result;
    if (IsSet(CallScript(vtl_Script_scr_is_windowed_os, self, other, result))) {
        CreateSwitch(self, other, kFullScreen);
        return;
    }
    Call(bf::instance_destroy, self, other);
    MoveUp(self, other, res::obj_btn_op_export_save, kRow);
    MoveUp(self, other, res::obj_btn_op_import_save, kRow);
}
void vtl_Object_obj_btn_op_fullscreen_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Toggle(self, other, kFullScreen);
}
void vtl_Object_obj_btn_op_fullscreen_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    DrawSwitch(self, other, kFullScreen);
}
