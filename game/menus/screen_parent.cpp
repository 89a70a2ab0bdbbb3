// obj_par_title, the parent of every menu screen: the backdrop with its
// heart-pulsed copy and the flickering picture, the title, the save names in
// the corner, the screen geometry and, at room start, the release of the
// level models. The room is 480 high; its width follows the window's aspect
// (480 x r, kept between 4:3 and 1.9:1) and the application surface is
// resized to match, the engine showing it centred in the window. The buttons
// re-centre on the new width in their end step.
#include "engine/script/stack_trace.h"
#include "game/game_names.h"
#include "game/menus/menu_support.h"

using namespace menus;

namespace {

constexpr double kHeight = 480;
constexpr double kWidest = 1.9, kNarrowest = 1.333;
constexpr int32_t kBlinkSteps = 4;
constexpr int32_t kFlicker = 12;
constexpr double kWhite = 16777215;
constexpr int32_t kGameShader = 0;

// The level rooms' batched models, released in this order.
const CompiledVariableRef* const kModels[] = {
    &uv::mod_grass_floor,        &uv::mod_water,      &uv::mod_water_edge,
    &uv::mod_grass_edge,         &uv::mod_heli_pad,   &uv::mod_snow_edge,
    &uv::mod_dirt_floor,         &uv::mod_road_floor, &uv::mod_wood_floor,
    &uv::mod_wood_varnish_floor, &uv::mod_sand_floor, &uv::mod_snow_floor,
    &uv::mod_sheet_rock,         &uv::mod_wall,       &uv::mod_rock_wall,
    &uv::mod_metal_mesh,         &uv::mod_rock,       &uv::mod_cement};

void Release(CInstance* self, CInstance* other, const CompiledVar& model) {
    const RValue value = model.Get();
    if (Equal(Num(value), -1)) return;
    RValue result;
    CallScript(vtl_Script_d3d_model_destroy_2, self, other, result, value);
    model = -1;
}

// An array of models is built from its top element down, so the top tells
// whether it was built: only then are its elements released, top first. An
// array whose top is -1 is left as it is, whatever lies below.
void ReleaseArray(CInstance* self, CInstance* other, const CompiledVariableRef& ref,
                  int32_t count) {
    if (Equal(Num(Var(g_pGlobal, ref, count - 1).Get()), -1)) return;
    for (int32_t k = count - 1; k >= 0; --k) Release(self, other, Var(g_pGlobal, ref, k));
}

void Background(CInstance* self, CInstance* other, double x, double y, double w, double h,
                double alpha) {
    Call(bf::draw_background_stretched_ext, self, other, res::bg_menu_backdrop, x, y, w, h, kWhite,
         alpha);
}

RValue Join(const RValue& a, const RValue& b) {
    return RValue::Text((TextOf(a) + TextOf(b)).c_str());
}

// The room's screens without save names in the corner.
bool NamesHidden(CInstance* self) {
    for (int32_t room : {res::rm_save_name, res::rm_language, res::rm_title, res::rm_save_files,
                         res::rm_about, res::rm_delete_save_files})
        if (InRoom(self, room)) return true;
    return false;
}

}  // namespace

void vtl_Object_obj_par_title_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Call(bf::texture_set_interpolation, self, other, 1);
    Var(self, uv::old_window_w) = -1;
    Var(self, uv::old_window_h) = -1;
    Var(self, uv::w_port) = -1;
    Var(self, uv::h_port) = -1;
    Var(self, uv::my_mouse_x) = GetVar(self, bv::mouse_x);
    Var(self, uv::my_mouse_y) = GetVar(self, bv::mouse_y);
    Var(self, uv::bd) = 0;
    Var(self, bv::alarm, 0) = kBlinkSteps;
    Call(bf::d3d_end, self, other);
    if (Call(bf::shaders_are_supported, self, other) > 0.5 &&
        Call(bf::shader_is_compiled, self, other, kGameShader) > 0.5)
        Call(bf::shader_set, self, other, kGameShader);
    Var(self, uv::str_file) = Lang("Save File: ", "Archivo: ");
    Var(self, uv::str_file_p1) = Lang("Player 1: ", "Jugador 1: ");
    Var(self, uv::str_file_p2) = Lang("Player 2: ", "Jugador 2: ");
    Var(self, uv::str_file_p2_none) = Lang("Player 2: guest", "Jugador 2: huésped");
}

void vtl_Object_obj_par_title_Alarm_0(CInstance* self, CInstance*) {
    StackTraceScope frame(__func__);
    Var(self, uv::bd) = 1;
    Var(self, bv::alarm, 1) = kBlinkSteps;
}

void vtl_Object_obj_par_title_Alarm_1(CInstance* self, CInstance*) {
    StackTraceScope frame(__func__);
    Var(self, uv::bd) = 0;
    Var(self, bv::alarm, 0) = kBlinkSteps;
}

void vtl_Object_obj_par_title_Step_1(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    const double w = Call(bf::window_get_width, self, other);
    const double h = Call(bf::window_get_height, self, other);
    RValue result;
    frame.SetLine(1);
    if (Equal(w, Get(self, uv::old_window_w)) && Equal(h, Get(self, uv::old_window_h))) {
        if (!Equal(Get(self, uv::my_mouse_x), Get(self, bv::mouse_x)) ||
            !Equal(Get(self, uv::my_mouse_y), Get(self, bv::mouse_y))) {
            CallScript(vtl_Script_scr_set_input_mode_touch_or_mouse, self, other, result);
            Var(self, uv::my_mouse_x) = GetVar(self, bv::mouse_x);
            Var(self, uv::my_mouse_y) = GetVar(self, bv::mouse_y);
        }
    } else if (w >= 1 && h >= 1) {
        // A window of zero size (minimised) has no aspect: the room keeps
        // its last width.
        frame.SetLine(2);
        double wPort = w, hPort = h;
        const double r = w / h;
        double roomWidth;
        if (Below(r, kWidest) && Above(r, kNarrowest)) {
            roomWidth = r * kHeight;
        } else {
            roomWidth = r - kWidest >= -kEpsilon ? kHeight * kWidest : kHeight * kNarrowest;
            if (r - kWidest >= -kEpsilon)
                wPort = roomWidth / kHeight * h;
            else
                hPort = w * kHeight / 640;
            Call(bf::application_surface_enable, self, other, 1);
            Call(bf::application_surface_draw_enable, self, other, 1);
        }
        Var(self, bv::room_width) = roomWidth;
        Var(self, uv::w_port) = wPort;
        Var(self, uv::h_port) = hPort;
        // A run without video has no surface to resize.
        const RValue surface = GetVar(self, bv::application_surface);
        if (IsSet(CallBuiltin(bf::surface_exists, self, other, result, surface)))
            CallBuiltin(bf::surface_resize, self, other, result, surface, Real(wPort), Real(hPort));
        Var(self, uv::my_mouse_x) = GetVar(self, bv::mouse_x);
        Var(self, uv::my_mouse_y) = GetVar(self, bv::mouse_y);
    }
    frame.SetLine(3);
    Var(self, uv::old_window_w) = w;
    Var(self, uv::old_window_h) = h;
    Call(bf::display_set_gui_size, self, other, Get(self, bv::room_width),
         Get(self, bv::room_height));
}

void vtl_Object_obj_par_title_Other_4(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Call(bf::draw_set_alpha_test_ref_value, self, other, 1);
    for (const CompiledVariableRef* model : kModels) Release(self, other, GlobalVar(*model));
    ReleaseArray(self, other, uv::mod_floor, 9);
    ReleaseArray(self, other, uv::mod_block, 5);
    Release(self, other, GlobalVar(uv::mod_beach_towel_1));
    Release(self, other, GlobalVar(uv::mod_beach_towel_2));
}

void vtl_Object_obj_par_title_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    const double rw = Get(self, bv::room_width), rh = Get(self, bv::room_height);
    const double j = rw * 0.75;
    Call(bf::draw_set_alpha_test_ref_value, self, other, 1);
    Background(self, other, 0, (rh - j) / 2, rw, j, 0.75);
    const double k = Global(uv::heart_scale) * j;
    Background(self, other, -0.015 * k, (rh - j) / 2 - 0.015 * k, rw + 0.03 * k, j + 0.03 * k, 0.6);
    if (Equal(Get(self, uv::bd), 1)) {
        const double fx = Call(bf::random, self, other, rw);
        const double fy = Call(bf::random, self, other, rh);
        const double angle = Call(bf::random, self, other, 360);
        Call(bf::draw_sprite_ext, self, other, kFlicker, 0, fx, fy, 1, 1, angle, kWhite, 0.75);
    }
    SetAlign(self, other, 1, 0);
    Call(bf::draw_set_font, self, other, res::fnt_title);
    Call(bf::draw_set_colour, self, other, 0);
    const double ov = Global(uv::overscan_v);
    DrawText(self, other, rw / 2, ov, GetVar(self, uv::menu_title), 0.5);
    Call(bf::draw_set_halign, self, other, 2);
    if (!NamesHidden(self)) {
        Call(bf::draw_set_font, self, other, res::fnt_text);
        const double x = rw - Global(uv::overscan_h);
        if (IsSet(GlobalVar(uv::coop))) {
            DrawText(self, other, x, ov,
                     Join(GetVar(self, uv::str_file_p1), GlobalVar(uv::user_name_file)), 0.5);
            const RValue second =
                Equal(Global(uv::user_p2), -1)
                    ? GetVar(self, uv::str_file_p2_none)
                    : Join(GetVar(self, uv::str_file_p2), GlobalVar(uv::user_name_p2_file));
            DrawText(self, other, x, ov + 20, second, 0.5);
        } else {
            DrawText(self, other, x, ov, Join(GetVar(self, uv::str_file), GlobalVar(uv::user_name)),
                     0.5);
        }
    }
    Call(bf::draw_set_valign, self, other, 2);
    Call(bf::draw_set_halign, self, other, 0);
}
