// The settings screen (rm_settings): the keyboard-and-mouse and gamepad
// control pages, the touch page while a touch screen is there, and, along
// the bottom, the folder the save files live in. Without a touch screen the
// two pages sit 70 lower; a touch screen that comes or goes while the
// screen is open restarts the room, so the touch page and the touch switch
// follow it.
#include <cmath>
#include <string>

#include "engine/script/stack_trace.h"
#include "game/game_names.h"
#include "game/menus/menu_support.h"

using namespace menus;

namespace {

constexpr double kPagesRight = 50, kHeadingRight = 41, kColumnOffset = 82;
constexpr double kNoTouchDrop = 70;
constexpr double kSaveLineAboveBottom = 18;
constexpr double kScale = 0.5;
constexpr double kBlack = 0;

void DrawExt(CInstance* self, CInstance* other, double x, double y, const RValue& text,
             double separation, double width) {
    RValue result;
    CallBuiltin(bf::draw_text_ext_transformed, self, other, result, Real(x), Real(y), text,
                Real(separation), Real(width), Real(kScale), Real(kScale), Real(0));
}

double Width(CInstance* self, CInstance* other, const std::string& text) {
    RValue result;
    return Num(CallBuiltin(bf::string_width, self, other, result, RValue::Text(text.c_str()))) *
           kScale;
}

// Characters, not bytes: a folder's name may hold multi-byte letters.
std::string Copy(CInstance* self, CInstance* other, const std::string& text, double from,
                 double count) {
    RValue result;
    return TextOf(CallBuiltin(bf::string_copy, self, other, result, RValue::Text(text.c_str()),
                              Real(from), Real(count)));
}

// A "#" of the folder's name is drawn as itself, not as a line break.
std::string Literal(const std::string& path) {
    std::string out;
    for (const char c : path) {
        if (c == '#') out += '\\';
        out += c;
    }
    return out;
}

// The caption and the whole save folder (the save area's path, which the
// player needs to find the files); when the line is wider than the screen
// between its safe margins, characters go from the middle of the path and
// "…" stands in their place, so both the start and the folder's own name
// stay readable.
std::string SaveLine(CInstance* self, CInstance* other) {
    const std::string caption = TextOf(GetVar(self, uv::str_save_location));
    const std::string folder = TextOf(GetVar(self, bv::game_save_id));
    const double room = Get(self, bv::room_width) - 2 * Global(uv::overscan_h);
    const std::string whole = caption + Literal(folder);
    if (Width(self, other, whole) <= room) return whole;
    RValue result;
    const double length =
        Num(CallBuiltin(bf::string_length, self, other, result, RValue::Text(folder.c_str())));
    for (double kept = length - 1; kept > 1; --kept) {
        const double head = std::floor(kept / 2);
        const std::string line =
            caption + Literal(Copy(self, other, folder, 1, head)) + "…" +
            Literal(Copy(self, other, folder, length - (kept - head) + 1, kept - head));
        if (Width(self, other, line) <= room) return line;
    }
    return caption + "…";
}

}  // namespace

void vtl_Object_obj_mnu_settings_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    vtl_Object_obj_par_title_Create_0(self, other);
    Call(bf::draw_set_font, self, other, res::fnt_text);
    Call(bf::draw_set_colour, self, other, kBlack);
    RValue result;
    CallScript(vtl_Script_scr_strings_for_controls_list, self, other, result);
    Var(self, uv::menu_title) = Lang("Settings", "Ajustes");
    Var(self, uv::str_save_location) = Lang("Save File Location: ", "Ubicación del archivo: ");
    Var(self, uv::my_has_touch) = GlobalVar(uv::has_touch);
}

void vtl_Object_obj_mnu_settings_Step_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    if (!Equal(Get(self, uv::my_has_touch), Global(uv::has_touch)))
        Call(bf::room_restart, self, other);
}

void vtl_Object_obj_mnu_settings_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    vtl_Object_obj_par_title_Draw_0(self, other);
    SetAlign(self, other, 1, 0);
    const bool touch = IsSet(GlobalVar(uv::has_touch));
    const double c = Get(self, bv::room_width) / 2 + kPagesRight;
    const double s = touch ? 0 : kNoTouchDrop;
    RValue result;
    Call(bf::draw_set_font, self, other, res::fnt_heading);
    DrawText(self, other, c + kHeadingRight, 60 + s, GetVar(self, uv::str_keyboard_mouse), kScale);
    Call(bf::draw_set_halign, self, other, 0);
    CallScript(vtl_Script_scr_c_key_1, self, other, result, Real(c), Real(80 + s));
    Call(bf::draw_set_font, self, other, res::fnt_heading);
    Call(bf::draw_set_halign, self, other, 1);
    DrawText(self, other, c + kHeadingRight, 200 + s, GetVar(self, uv::str_gamepad), kScale);
    Call(bf::draw_set_halign, self, other, 0);
    CallScript(vtl_Script_scr_c_gamepad, self, other, result, Real(c), Real(220 + s));
    if (touch) {
        constexpr double kLines = 27, kWrap = 1000;
        Call(bf::draw_set_font, self, other, res::fnt_heading);
        Call(bf::draw_set_halign, self, other, 1);
        DrawText(self, other, c + kHeadingRight, 340, GetVar(self, uv::str_touchscreen), kScale);
        Call(bf::draw_set_font, self, other, res::fnt_text);
        Call(bf::draw_set_halign, self, other, 0);
        DrawExt(self, other, c - kColumnOffset, 360, GetVar(self, uv::str_touch_controls_1), kLines,
                kWrap);
        DrawExt(self, other, c + kColumnOffset, 360, GetVar(self, uv::str_touch_controls_2), kLines,
                kWrap);
    }
    constexpr double kSaveLines = 24, kSaveWrap = 4000;
    Call(bf::draw_set_font, self, other, res::fnt_text);
    Call(bf::draw_set_halign, self, other, 1);
    DrawExt(self, other, Get(self, bv::room_width) / 2,
            Get(self, bv::room_height) - kSaveLineAboveBottom,
            RValue::Text(SaveLine(self, other).c_str()), kSaveLines, kSaveWrap);
    Call(bf::draw_set_valign, self, other, 1);
}
