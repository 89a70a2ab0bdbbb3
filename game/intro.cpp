// obj_intro in rm_intro, the first thing the player sees. At game start it
// gives the front end's shared globals their start values, reads the
// settings file (last slot, language) and loads that slot's options and
// awards; with no language stored it leaves for rm_language after two steps.
// Otherwise: the company logo on the dimmed backdrop fades in from black,
// the company line and the first track start, and after 160 steps the cover
// fades back and the title follows (step 168 at 60 steps a second). Input
// ends it early once can_skip is set (2.2 s, 2.7 s in Spanish). Every step
// the room, view 0 and the GUI take the window's size.
#include <cmath>

#include "engine/runtime/instance.h"
#include "engine/script/compiled_calls.h"
#include "engine/script/compiled_variables.h"
#include "engine/script/global_object.h"
#include "engine/script/stack_trace.h"
#include "game/game_names.h"
#include "game/game_values.h"
#include "game/input/pad_tables.h"

namespace {

// The intro runs as a chain of GameMaker events on one instance. Game start prepares the globals
// and the save slot, and room start arms the alarms for skipping, for the logo's appearance and
// for the fade-out. The step event lays out the window and moves shade_alpha, which the draw event
// paints as a black cover. Mouse, keys, pads and the finished fade all ask to leave through user
// event 0, which refuses until can_skip is set. When no language is stored, a separate alarm
// leaves for the language room instead.
constexpr double kEpsilon = 1e-10;
constexpr int32_t kMacOs = 1;
constexpr int32_t kTitleRoom = 2, kLanguageRoom = 1;
constexpr int32_t kMenuBackdrop = 27;
constexpr int32_t kEnglishCompany = 34, kSpanishCompany = 37, kGameIntro = 28;
constexpr double kLogoWidth = 691;
constexpr double kFadeIn = 0.012, kFadeOut = 0.1;
constexpr int32_t kFadeOutStep = 160;
constexpr double kSkipSeconds = 2.2, kSkipSecondsSpanish = 2.7;
constexpr double kWidestBackdrop = 1.9, kNarrowestBackdrop = 1.333;
constexpr double kBackdropAlpha = 0.34;
constexpr int32_t kMouseLeft = 1, kMouseRight = 2;
// Enter, Space, Z, X, Backspace, Escape.
constexpr double kSkipKeys[] = {13, 32, 90, 88, 8, 27};
constexpr int32_t kKeyboardInput = 0, kPadInput = 1;

RValue Real(double value) {
    return RValue::Real(value);
}

double Clamp(CInstance* self, CInstance* other, const RValue& value, double low, double high) {
    RValue r;
    return Num(CallBuiltin(bf::clamp, self, other, r, value, Real(low), Real(high)));
}

void Call(const CompiledFunctionRef& ref, CInstance* self, CInstance* other, double argument) {
    RValue r;
    CallBuiltin(ref, self, other, r, Real(argument));
}

// event_user runs Other_10 at once and then returns here, so callers carry on afterwards whether
// or not the intro could end.
void EndIntro(CInstance* self, CInstance* other) {
    RValue r;
    CallBuiltin(bf::event_user, self, other, r, Real(0));
}

// is_spanish has three states: -1 for not chosen yet, 0 for English and 1 for Spanish.
bool NoLanguage() {
    return Num(GlobalVar(uv::is_spanish)) == -1;
}

void PlayVoice(CInstance* self, CInstance* other, int32_t sound, const char* name) {
    RValue r;
    CallScript(vtl_Script_audio_play_sound_2, self, other, r, Real(sound), Real(1), Real(0),
               RValue::Text(name));
}

// The window's size; a window of zero size (minimised) keeps the room's.
void WindowSize(CInstance* self, CInstance* other, double* w, double* h) {
    RValue width, height;
    CallBuiltin(bf::window_get_width, self, other, width);
    CallBuiltin(bf::window_get_height, self, other, height);
    // Both sides must be at least 1, otherwise both come from the room. A zero side would shrink
    // the logo and the views to nothing.
    if (Num(width) >= 1 && Num(height) >= 1) {
        *w = Num(width);
        *h = Num(height);
    } else {
        *w = Num(GetVar(self, bv::room_width));
        *h = Num(GetVar(self, bv::room_height));
    }
}

// The pad group: slots from gamepad_devices down to 0, the first slot with
// a released face 1, face 2, start or select button ends the intro.
bool PadReleased(CInstance* self, CInstance* other) {
    static const CompiledVariableRef* const kTables[] = {&uv::gp_face1_2, &uv::gp_face2_2,
                                                         &uv::gp_start_2, &uv::gp_select_2};
    // Both ends are included, so a value of 0 still polls slot 0, and a negative one polls
    // nothing.
    for (int32_t slot = static_cast<int32_t>(Num(GlobalVar(uv::gamepad_devices))); slot >= 0;
         --slot)
        for (const CompiledVariableRef* table : kTables) {
            RValue r;
            CallScript(vtl_Script_gamepad_button_check_released_2, self, other, r, Real(slot),
                       PadTableCode(*table, slot));
            if (Num(r) > 0.5) return true;
        }
    return false;
}

}  // namespace

void vtl_Object_obj_intro_Other_2(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    RValue r;
    frame.SetLine(1);
    GlobalVar(uv::user_name) = "";
    GlobalVar(uv::user_name_p2) = "";
    GlobalVar(uv::user_name_file) = "";
    GlobalVar(uv::user_name_p2_file) = "";
    frame.SetLine(2);
    // On the Mac this is left alone here; room start switches the surface off on every platform
    // and room end switches it back on for the Mac.
    if (Num(GetVar(self, bv::os_type)) != kMacOs) {
        Call(bf::application_surface_enable, self, other, 0);
        Call(bf::application_surface_draw_enable, self, other, 0);
    }
    frame.SetLine(3);
    Call(bf::draw_set_alpha_test, self, other, 1);
    Call(bf::draw_set_alpha_test_ref_value, self, other, 1);
    frame.SetLine(4);
    GlobalVar(uv::html_flicker_fix) = 0;
    // Writing index 1 before index 0 lets the array take its full size at the first assignment.
    Var(g_pGlobal, uv::survival_score, 1) = -1;
    Var(g_pGlobal, uv::survival_score, 0) = -1;
    GlobalVar(uv::survival_mode) = 0;
    GlobalVar(uv::player2) = -1;
    GlobalVar(uv::xmouse) = -1;
    GlobalVar(uv::ymouse) = -1;
    GlobalVar(uv::coop) = 0;
    GlobalVar(uv::health2) = 100;
    GlobalVar(uv::player1) = -1;
    GlobalVar(uv::op_effects_volume) = 0.7;
    GlobalVar(uv::op_music_volume) = 0.9;
    GlobalVar(uv::op_voice_volume) = 0.8;
    GlobalVar(uv::option_invert) = 0;
    frame.SetLine(5);
    // The two settings below are read from the file opened here, so they must stay between this
    // call and close_savefile.
    CallScript(vtl_Script_open_savefile, self, other, r, RValue(GlobalVar(uv::str_temp_file_name)));
    frame.SetLine(6);
    RValue read, rounded;
    CallBuiltin(bf::ini_read_real, self, other, read, RValue::Text("Other"),
                RValue::Text("LastSave"), Real(0));
    CallBuiltin(bf::round, self, other, rounded, read);
    // A missing entry reads 0, and a stored 12 becomes 10, so the slot number passed to the load
    // further down stays within 0 to 10.
    GlobalVar(uv::user) = Clamp(self, other, rounded, 0, 10);
    frame.SetLine(7);
    // The default of -1 makes a missing entry count as no language chosen.
    CallBuiltin(bf::ini_read_real, self, other, read, RValue::Text("Other"), RValue::Text("Lang"),
                Real(-1));
    GlobalVar(uv::is_spanish) = Clamp(self, other, read, -1, 1);
    frame.SetLine(8);
    GlobalVar(uv::user_p2) = -1;
    frame.SetLine(9);
    CallScript(vtl_Script_close_savefile, self, other, r, Real(0));
    frame.SetLine(10);
    GlobalVar(uv::turn_speed) = 3.5;
    GlobalVar(uv::option_floating_joys) = 0;
    GlobalVar(uv::option_invert_p2) = 0;
    GlobalVar(uv::turn_speed_p2) = 3.5;
    GlobalVar(uv::coop_plays) = 0;
    frame.SetLine(11);
    // The load comes after the defaults above. Placed before them, its options could be
    // overwritten, for example a stored turn speed by 3.5.
    CallScript(vtl_Script_scr_load_savefile, self, other, r, RValue(GlobalVar(uv::user)));
    frame.SetLine(12);
    // Room start arms alarms 0, 1 and 2 but leaves 3 alone, so this countdown survives it.
    if (NoLanguage()) Var(self, bv::alarm, 3) = 2;
}

void vtl_Object_obj_intro_Other_4(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    frame.SetLine(1);
    // A cover of 1 is fully black, and shade_start 1 means that the step event lowers it.
    Var(self, uv::shade_alpha) = 1;
    Var(self, uv::shade_start) = 1;
    Var(self, uv::can_skip) = 0;
    frame.SetLine(2);
    const double seconds =
        Num(GlobalVar(uv::is_spanish)) > 0.5 ? kSkipSecondsSpanish : kSkipSeconds;
    // At 60 steps a second this is 132 steps, or 162 in Spanish. Both come before the fade-out is
    // complete at step 168, so the intro can then end by itself.
    Var(self, bv::alarm, 1) = Num(GetVar(self, bv::room_speed)) * seconds;
    frame.SetLine(3);
    Var(self, bv::image_speed) = 0.2;
    frame.SetLine(4);
    Var(self, bv::alarm, 0) = kFadeOutStep;
    frame.SetLine(5);
    Call(bf::application_surface_enable, self, other, 0);
    Call(bf::application_surface_draw_enable, self, other, 0);
    frame.SetLine(6);
    // The logo and sound wait two steps. Without a language that alarm does nothing, and alarm 3
    // changes the room.
    Var(self, bv::alarm, 2) = 2;
}

void vtl_Object_obj_intro_Step_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    frame.SetLine(1);
    double ww = 0, wh = 0;
    WindowSize(self, other, &ww, &wh);
    frame.SetLine(2);
    // The logo fits a third of the shorter side, measured by its width both ways. In a window of
    // 1920 by 1080, 640 / 691 is 0.93 and 360 / 691 is 0.52, so 0.52 is used.
    const double scale = std::fmin(ww / 3 / kLogoWidth, wh / 3 / kLogoWidth);
    Var(self, bv::image_xscale) = scale;
    Var(self, bv::image_yscale) = scale;
    frame.SetLine(3);
    Var(self, bv::x) = ww / 2;
    Var(self, bv::y) = wh / 2;
    frame.SetLine(4);
    // View, port and room share one size, so one room unit is one window pixel.
    Var(self, bv::view_wview, 0) = ww;
    Var(self, bv::view_hview, 0) = wh;
    Var(self, bv::view_wport, 0) = ww;
    Var(self, bv::view_hport, 0) = wh;
    Var(self, bv::room_width) = ww;
    Var(self, bv::room_height) = wh;
    frame.SetLine(5);
    double shade = Num(Var(self, uv::shade_alpha));
    // At 0 the fade rests, which keeps the logo clear until alarm 0 lifts the value again.
    if (shade > kEpsilon) {
        if (Num(Var(self, uv::shade_start)) > 0.5) {
            // From 1 down to 0 takes 84 steps, the last one cut off by the clamp below.
            shade -= kFadeIn;
        } else {
            // Nine steps lead from 0.1 to 1. Sums of tenths can end just short of 1, so the test
            // below allows a small tolerance instead of losing a step.
            shade += kFadeOut;
            // Held at 1 and retried every step until skipping is allowed.
            if (shade - 1 >= -kEpsilon) {
                // The value is stored before the event runs and read back after it, so a change
                // made by the event is not overwritten.
                Var(self, uv::shade_alpha) = shade;
                EndIntro(self, other);
                shade = Num(Var(self, uv::shade_alpha));
            }
        }
        Var(self, uv::shade_alpha) = Clamp(self, other, Real(shade), 0, 1);
    }
    frame.SetLine(6);
    const double rw = Num(GetVar(self, bv::room_width));
    const double rh = Num(GetVar(self, bv::room_height));
    double backW = rw + 4, backH = rh + 4;
    // A height of 0 gives ratio 0 instead of a division by zero.
    const double ratio = rh != 0 ? rw / rh : 0;
    // The backdrop keeps its shape between 1.333 and 1.9. A room of 2000 by 1000 gets a width of
    // 1904, and one of 1000 by 1000 a height of about 754. The extra 4 pixels let it overlap the
    // edges by 2 where it fills the room.
    if (ratio - kWidestBackdrop > kEpsilon)
        backW = rh * kWidestBackdrop + 4;
    else if (kNarrowestBackdrop - ratio > kEpsilon)
        backH = rw / kNarrowestBackdrop + 4;
    Var(self, uv::_back_w) = backW;
    Var(self, uv::_back_h) = backH;
    frame.SetLine(7);
    RValue r;
    CallBuiltin(bf::display_set_gui_size, self, other, r, Real(rw), Real(rh));
}

void vtl_Object_obj_intro_Step_2(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    RValue r;
    frame.SetLine(1);
    if (Num(CallBuiltin(bf::device_mouse_check_button_released, self, other, r, Real(0),
                        Real(kMouseLeft))) > 0.5 ||
        Num(CallBuiltin(bf::device_mouse_check_button_released, self, other, r, Real(0),
                        Real(kMouseRight))) > 0.5) {
        // The input mode is recorded even if the intro may not be skipped yet, so an early click
        // still counts for what follows.
        CallScript(vtl_Script_scr_set_input_mode_touch_or_mouse, self, other, r);
        EndIntro(self, other);
    }
    frame.SetLine(2);
    for (double key : kSkipKeys) {
        CallScript(vtl_Script_keyboard_check_released_2, self, other, r, Real(-1), Real(key));
        if (Num(r) > 0.5) {
            GlobalVar(uv::input_mode) = kKeyboardInput;
            EndIntro(self, other);
            // One released key is enough; going on could ask for the end twice in one step.
            break;
        }
    }
    frame.SetLine(3);
    // This check is independent of the keys, so if both are released in the same step the pad's
    // mode is the one that stays.
    if (PadReleased(self, other)) {
        GlobalVar(uv::input_mode) = kPadInput;
        EndIntro(self, other);
    }
}

void vtl_Object_obj_intro_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    frame.SetLine(1);
    // This is the single gate for leaving. A refused request is not remembered: input must come
    // again, while the finished fade asks anew each step.
    if (Num(Var(self, uv::can_skip)) <= 0.5) return;
    // GameMaker changes rooms after the running event, so the sound calls below still happen.
    Call(bf::room_goto, self, other, kTitleRoom);
    frame.SetLine(2);
    RValue r;
    // The company line may still be playing. It is stopped before the next voice starts, since
    // stopping afterwards could cut that one off too.
    CallScript(vtl_Script_scr_dialog_stop, self, other, r);
    frame.SetLine(3);
    PlayVoice(self, other, kGameIntro, "snd_en_game_intro");
}

void vtl_Object_obj_intro_Alarm_0(CInstance* self, CInstance*) {
    StackTraceScope frame(__func__);
    frame.SetLine(1);
    // The start value must be above 0, because the step event skips a cover of 0 and the fade
    // would never begin.
    Var(self, uv::shade_alpha) = 0.1;
    Var(self, uv::shade_start) = 0;
}

void vtl_Object_obj_intro_Alarm_1(CInstance* self, CInstance*) {
    StackTraceScope frame(__func__);
    frame.SetLine(1);
    Var(self, uv::can_skip) = 1;
}

void vtl_Object_obj_intro_Alarm_2(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    frame.SetLine(1);
    if (NoLanguage()) return;
    // GameMaker runs no draw event for an invisible instance, so this line is what lets the
    // backdrop, logo and cover appear.
    Var(self, bv::visible) = 1;
    frame.SetLine(2);
    if (Num(GlobalVar(uv::is_spanish)) > 0.5)
        PlayVoice(self, other, kSpanishCompany, "snd_es_company");
    else
        PlayVoice(self, other, kEnglishCompany, "snd_en_company");
    frame.SetLine(3);
    RValue r;
    CallScript(vtl_Script_scr_play_music, self, other, r);
}

void vtl_Object_obj_intro_Alarm_3(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    frame.SetLine(1);
    GlobalVar(uv::html_flicker_fix) = 0;
    frame.SetLine(2);
    Call(bf::room_goto, self, other, kLanguageRoom);
}

void vtl_Object_obj_intro_Alarm_4(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    frame.SetLine(1);
    RValue r;
    CallBuiltin(bf::window_set_fullscreen, self, other, r,
                RValue(GlobalVar(uv::window_fullscreen)));
}

void vtl_Object_obj_intro_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    RValue r;
    const double rw = Num(GetVar(self, bv::room_width));
    const double rh = Num(GetVar(self, bv::room_height));
    // These sizes come from the step event, which has to run before the first draw.
    const double backW = Num(Var(self, uv::_back_w)), backH = Num(Var(self, uv::_back_h));
    frame.SetLine(1);
    Call(bf::draw_set_alpha, self, other, kBackdropAlpha);
    // Half the difference centres the backdrop: where it is 4 larger than the room it starts at
    // -2, and where it is narrower equal margins remain.
    CallBuiltin(bf::draw_background_stretched, self, other, r, Real(kMenuBackdrop),
                Real(rw / 2 - backW / 2), Real(rh / 2 - backH / 2), Real(backW), Real(backH));
    // The alpha setting is global to drawing, so it is put back before the logo, which would
    // otherwise be drawn with the backdrop's 0.34.
    Call(bf::draw_set_alpha, self, other, 1);
    frame.SetLine(2);
    CallBuiltin(bf::draw_self, self, other, r);
    frame.SetLine(3);
    const double shade = Num(Var(self, uv::shade_alpha));
    if (shade > kEpsilon) {
        Call(bf::draw_set_alpha, self, other, shade);
        const RValue black = Real(0);
        // The cover is drawn last, over backdrop and logo, and reaches 2 pixels past the room so
        // that no edge shows. The final 0 asks for a filled rectangle, not an outline.
        CallBuiltin(bf::draw_rectangle_colour, self, other, r, Real(-2), Real(-2), Real(rw + 2),
                    Real(rh + 2), black, black, black, black, Real(0));
        Call(bf::draw_set_alpha, self, other, 1);
    }
}

void vtl_Object_obj_intro_Other_5(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    frame.SetLine(1);
    GlobalVar(uv::html_flicker_fix) = 0;
    frame.SetLine(2);
    // Room start turned the application surface off on the Mac as well, so leaving the room turns
    // it on again for the rooms that follow.
    if (Num(GetVar(self, bv::os_type)) == kMacOs) {
        Call(bf::application_surface_enable, self, other, 1);
        Call(bf::application_surface_draw_enable, self, other, 1);
    }
}
