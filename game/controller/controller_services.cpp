// The game controller's services in every room: the end step (gamepad
// hot-plug on alternate steps, safe-area margins, the heart's scale, the
// full-screen state remembered in the save, the prop sway), room start and
// end, user event 0 (margins), alarms 0 (hover allowed again) and 1 (prop
// models rebuilt after the window lost focus) and the GUI draw (the game's
// own pointer and the GUI size). Also the two helper objects that belong
// with it: obj_html_bug_fix and obj_view_fix.
#include "engine/runtime/instance.h"
#include "engine/script/compiled_calls.h"
#include "engine/script/compiled_variables.h"
#include "engine/script/global_object.h"
#include "engine/script/stack_trace.h"
#include "engine/script/with_iterator.h"
#include "game/game_names.h"
#include "game/game_values.h"
#include "game/saves/save_files.h"

namespace {

constexpr double kSafeArea = 0.035;
constexpr double kHeartGrowth = 0.333;
constexpr double kSwayStep = 0.0025;
constexpr double kSwayLow = 0.9;
constexpr double kSwayHigh = 1.1;
constexpr double kEpsilon = 1e-10;
constexpr int32_t kHoverHoldBack = 3;
constexpr int32_t kDefenceMode = 2;
constexpr int32_t kPointerBackground = 26;
constexpr double kPointerSide = 24;
constexpr double kFirstRoomPointer = 0.05;  // of the room height
constexpr int32_t kMouseInput = 3;
constexpr int32_t kMacOs = 1;
constexpr double kSnowLeopardLast = 167796744;  // 10.6.8: 10 * 2^24 + 6 * 2^12 + 8
constexpr int32_t kFirstRoom = 0;
constexpr int32_t kSavedShader = 0;

// The prop models built once for the run, in the order alarm 1 destroys them.
const CompiledVariableRef* const kPropModels[] = {
    &uv::mod_bush,
    &uv::mod_big_leaves,
    &uv::mod_mushroom,
    &uv::mod_bush_yellow_flower,
    &uv::mod_tree,
    &uv::mod_cactus,
    &uv::mod_car,
    &uv::mod_car_2,
    &uv::mod_car_3,
    &uv::mod_light_pole,
    &uv::mod_light_pole_light,
    &uv::mod_fire_hydrant,
    &uv::mod_big_rock,
    &uv::mod_plant_potted,
    &uv::mod_desk,
    &uv::mod_zombie_spawner,
    &uv::mod_broken_crate,
    &uv::mod_hay_pile,
    &uv::mod_crate,
    &uv::mod_crate_cracked,
    &uv::mod_metal_crate,
    &uv::mod_door,
    &uv::mod_ground_fog,
    &uv::mod_bales,
    &uv::mod_round_bale,
    &uv::mod_tractor,
    &uv::mod_palm_tree,
    &uv::mod_beach_umbrella,
    &uv::mod_cooler,
    &uv::mod_terminal,
    &uv::mod_water_raft,
    &uv::mod_pine_tree,
    &uv::mod_bush_red_fruit,
    &uv::mod_road_block,
    &uv::mod_couch,
    &uv::mod_tall_grass,
    &uv::mod_paper_on_floor,
    &uv::mod_door_floor,
};

bool IsSet(const RValue& flag) {
    return Num(flag) > 0.5;
}

int64_t Whole(const RValue& value) {
    return static_cast<int64_t>(Num(value));
}

RValue Real(double value) {
    return RValue::Real(value);
}

bool InMenu() {
    return IsSet(GlobalVar(uv::is_menu));
}

void UserEvent(CInstance* self, CInstance* other, int32_t n) {
    RValue result;
    CallBuiltin(bf::event_user, self, other, result, Real(n));
}

void HotPlug(CInstance* self, CInstance* other) {
    RValue result;
    CallScript(vtl_Script_gamepad_is_supported_2, self, other, result);
    if (IsSet(result)) {
        CallScript(vtl_Script_scr_gamepad_last, self, other, result);
        GlobalVar(uv::gamepad_devices) = Num(result) + 1;
    } else {
        GlobalVar(uv::gamepad_devices) = 0;
    }
    CallScript(vtl_Script_scr_remap_gamepads, self, other, result);
    GlobalVar(uv::has_touch) = CallScript(vtl_Script_device_has_touchscreen, self, other, result);
}

// A change of the window's full-screen state is written into player 1's
// save once, in the end step after it happens.
void RememberFullScreen(CInstance* self, CInstance* other) {
    RValue result;
    if (!IsSet(CallScript(vtl_Script_scr_is_windowed_os, self, other, result))) return;
    RValue full;
    CallBuiltin(bf::window_get_fullscreen, self, other, full);
    if (Num(full) == Num(Var(self, uv::prev_fullscreen))) return;
    Var(self, uv::prev_fullscreen) = full;
    GlobalVar(uv::window_fullscreen) = full;
    // Slot 0 is "no slot chosen yet": there is no save to remember it in.
    if (Num(GlobalVar(uv::user)) < 1) return;
    RValue file = GlobalVar(uv::str_save_file_name);
    RValue user;
    file += CallBuiltin(bf::string, self, other, user, RValue(GlobalVar(uv::user)));
    CallScript(vtl_Script_open_savefile, self, other, result, file);
    CallScript(vtl_Script_ini_write_real2, self, other, result, RValue::Text("Options"),
               RValue::Text("Fullscreen"), RValue(GlobalVar(uv::window_fullscreen)));
    CallScript(vtl_Script_close_savefile, self, other, result, Real(1));
}

// sizex grows while wind_up is set and sizey shrinks, and back; leaving
// 0.9 .. 1.1 turns the sway and clamps both.
void Sway(CInstance* self, CInstance* other) {
    const double step = IsSet(Var(self, uv::wind_up)) ? kSwayStep : -kSwayStep;
    GlobalVar(uv::sizex) = Num(GlobalVar(uv::sizex)) + step;
    GlobalVar(uv::sizey) = Num(GlobalVar(uv::sizey)) - step;
    const double x = Num(GlobalVar(uv::sizex));
    if (x - kSwayHigh > kEpsilon || x - kSwayLow < -kEpsilon) {
        Var(self, uv::wind_up) = IsSet(Var(self, uv::wind_up)) ? 0 : 1;
        RValue result;
        CallBuiltin(bf::clamp, self, other, result, RValue(GlobalVar(uv::sizex)), Real(kSwayLow),
                    Real(kSwayHigh));
        GlobalVar(uv::sizex) = result;
        CallBuiltin(bf::clamp, self, other, result, RValue(GlobalVar(uv::sizey)), Real(kSwayLow),
                    Real(kSwayHigh));
        GlobalVar(uv::sizey) = result;
    }
}

}  // namespace

void vtl_Object_obj_score_control_Step_2(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    frame.SetLine(1);
    if (Num(GlobalVar(uv::odd_step)) <= 0.5) HotPlug(self, other);
    frame.SetLine(2);
    UserEvent(self, other, 0);
    frame.SetLine(3);
    if (IsSet(GetVar(self, bv::timeline_running)))
        GlobalVar(uv::heart_scale) =
            Num(GlobalVar(uv::heart_scale)) + Num(Var(self, uv::change_speed)) * kHeartGrowth;
    frame.SetLine(4);
    RememberFullScreen(self, other);
    frame.SetLine(5);
    if (Num(GlobalVar(uv::pause)) <= 0.5) Sway(self, other);
}

void vtl_Object_obj_score_control_Other_4(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    RValue result;
    frame.SetLine(1);
    CallBuiltin(bf::instance_exists, self, other, result, Real(res::obj_par_title));
    GlobalVar(uv::is_menu) = IsSet(result) ? 1 : 0;
    frame.SetLine(2);
    Var(self, bv::timeline_running) = InMenu() ? 1 : 0;
    frame.SetLine(3);
    UserEvent(self, other, 0);
    frame.SetLine(4);
    Var(self, uv::gp_axis_are_reset) = 0;
    GlobalVar(uv::gp_nav_down) = 0;
    GlobalVar(uv::gp_nav_up) = 0;
    GlobalVar(uv::gp_nav_left) = 0;
    GlobalVar(uv::gp_nav_right) = 0;
    GlobalVar(uv::gp_nav_press) = 0;
    GlobalVar(uv::gp_nav_pressed_down) = 0;
    GlobalVar(uv::gp_nav_back) = 0;
    GlobalVar(uv::ok_to_switch_to_mouse) = 0;
    Var(self, bv::alarm, 0) = kHoverHoldBack;
    frame.SetLine(5);
    GlobalVar(uv::turret_bar_multiplier) = Num(GlobalVar(uv::game_mode)) == kDefenceMode ? 2 : 1.5;
}

void vtl_Object_obj_score_control_Other_5(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    RValue result;
    frame.SetLine(1);
    GlobalVar(uv::room_randomizer) = CallBuiltin(bf::irandom, self, other, result, Real(9));
    GlobalVar(uv::health_packs) = 0;
}

// The safe-area margins: 3.5 % of the room in menus, of view 0 in levels.
// A zero-sized room or view would give margins of 0, which the GUI layout
// cannot use: the margins are then kept as they were.
void vtl_Object_obj_score_control_Other_10(CInstance* self, CInstance*) {
    StackTraceScope frame(__func__);
    frame.SetLine(1);
    const double w =
        InMenu() ? Num(GetVar(self, bv::room_width)) : Num(Var(self, bv::view_wview, 0));
    const double h =
        InMenu() ? Num(GetVar(self, bv::room_height)) : Num(Var(self, bv::view_hview, 0));
    if (!(w > 0) || !(h > 0)) return;
    GlobalVar(uv::overscan_h) = w * kSafeArea;
    GlobalVar(uv::overscan_v) = h * kSafeArea;
}

void vtl_Object_obj_score_control_Alarm_0(CInstance*, CInstance*) {
    StackTraceScope frame(__func__);
    frame.SetLine(1);
    GlobalVar(uv::ok_to_switch_to_mouse) = 1;
    GlobalVar(uv::went_back) = 0;
}

void vtl_Object_obj_score_control_Alarm_1(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    RValue result;
    frame.SetLine(1);
    if (!InMenu()) {
        RValue compiled;
        CallBuiltin(bf::shaders_are_supported, self, other, result);
        if (IsSet(result) &&
            IsSet(CallBuiltin(bf::shader_is_compiled, self, other, compiled, Real(kSavedShader))))
            CallBuiltin(bf::shader_set, self, other, result, Real(kSavedShader));
        if (Num(GetVar(self, bv::os_type)) == kMacOs &&
            Num(GetVar(self, bv::os_version)) > kSnowLeopardLast)
            CallBuiltin(bf::shader_reset, self, other, result);
    }
    frame.SetLine(2);
    for (const CompiledVariableRef* model : kPropModels)
        CallScript(vtl_Script_d3d_model_destroy_2, self, other, result, RValue(GlobalVar(*model)));
    frame.SetLine(3);
    CallScript(vtl_Script_scr_load_models, self, other, result);
}

void vtl_Object_obj_score_control_Draw_64(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    RValue result;
    const bool firstRoom = Num(GetVar(self, bv::room)) == kFirstRoom;
    const bool level = !InMenu() && !firstRoom;
    // Under the pointer, over whatever the room draws.
    SaveFiles_DrawFailureNotice(self, other);
    frame.SetLine(1);
    const bool pointerShown =
        (Whole(GlobalVar(uv::is_menu)) >= 1 || Whole(GlobalVar(uv::pause)) >= 1 || firstRoom) &&
        Whole(GlobalVar(uv::mouse_is_hovering)) > 0 &&
        Num(GlobalVar(uv::input_mode)) == kMouseInput;
    if (pointerShown) {
        if (level) CallBuiltin(bf::d3d_set_lighting, self, other, result, Real(0));
        RValue x;
        CallScript(vtl_Script_device_mouse_x_2, self, other, x, Real(0));
        if (!firstRoom && Whole(GlobalVar(uv::is_menu)) < 1 && IsSet(GlobalVar(uv::coop))) {
            RValue mouse, width;
            CallBuiltin(bf::window_mouse_get_x, self, other, mouse);
            CallBuiltin(bf::window_get_width, self, other, width);
            if (Num(mouse) >= Num(width) / 2)
                x = Real(
                    Num(CallScript(vtl_Script_device_mouse_x_2, self, other, result, Real(0))) +
                    Num(Var(self, bv::view_wview, 0)));
        }
        RValue y;
        CallScript(vtl_Script_device_mouse_y_2, self, other, y, Real(0));
        const double side =
            firstRoom ? Num(GetVar(self, bv::room_height)) * kFirstRoomPointer : kPointerSide;
        CallBuiltin(bf::draw_background_stretched, self, other, result, Real(kPointerBackground), x,
                    y, Real(side), Real(side));
        if (level) CallBuiltin(bf::d3d_set_lighting, self, other, result, Real(1));
    }
    frame.SetLine(2);
    // A zero-sized view or room would make the GUI layer zero-sized (its
    // scale then divides by 0): the GUI keeps the size it had.
    if (Whole(GlobalVar(uv::is_menu)) < 1 && !firstRoom) {
        const double w = Num(Var(self, bv::view_wview, 0)), h = Num(Var(self, bv::view_hview, 0));
        if (!(w > 0) || !(h > 0)) return;
        CallBuiltin(bf::display_set_gui_size, self, other, result,
                    Real(w * (1 + Num(GlobalVar(uv::coop)))), Real(h));
        CallBuiltin(bf::display_set_gui_maximise, self, other, result, Real(1), Real(1), Real(0),
                    Real(0));
    } else {
        CallBuiltin(bf::display_set_gui_size, self, other, result,
                    RValue(GetVar(self, bv::room_width)), RValue(GetVar(self, bv::room_height)));
    }
}

// An identity transform and one practically invisible sprite at the origin.
void vtl_Object_obj_html_bug_fix_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    RValue result;
    frame.SetLine(1);
    CallBuiltin(bf::d3d_transform_set_identity, self, other, result);
    CallBuiltin(bf::draw_sprite_ext, self, other, result, Real(27), Real(0), Real(0), Real(0),
                Real(0.01), Real(0.01), Real(0), Real(0xFFFFFF), Real(0.01));
}

// Per view drawn: user event 2 of the player whose view it is.
void vtl_Object_obj_view_fix_Draw_72(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    frame.SetLine(1);
    const RValue player = Num(GetVar(self, bv::view_current)) == 0 ? RValue(GlobalVar(uv::player1))
                                                                   : RValue(GlobalVar(uv::player2));
    CInstance* it_self = self;
    CInstance* it_other = other;
    WithIterator it;
    if (WithIteratorBegin(&it, &it_self, &it_other, static_cast<int32_t>(Num(player))) > 0) {
        do UserEvent(it_self, it_other, 2);
        while (WithIteratorNext(&it, &it_self));
    }
    WithIteratorEnd(&it, &it_self, &it_other);
}
