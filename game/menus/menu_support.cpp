// The menus' shared helpers (menu_support.h).
#include "game/menus/menu_support.h"

#include <string>

#include "game/game_names.h"

namespace menus {

// These helpers give the menu screens their button selection, placement, label drawing, room
// changes and saved settings. They keep no state of their own: they work on instance variables,
// game globals and the runtime's current draw state and open save file. That makes order matter,
// so drawing helpers set the alignment before the text, and writers open, write and close in one
// call.
void SelectOnly(CInstance* self, CInstance* other) {
    ForEach(self, other, res::obj_par_button, [](CInstance* button) {
        Var(button, bv::image_index) = 0;
        return true;
    });
    // Must follow the loop, which also clears this button when it is one of the instances visited.
    Var(self, bv::image_index) = 1;
}

bool Spanish() {
    return IsSet(GlobalVar(uv::is_spanish));
}

// The alignment is draw state that stays in force for later text until it is set again.
void SetAlign(CInstance* self, CInstance* other, double halign, double valign) {
    Call(bf::draw_set_halign, self, other, halign);
    Call(bf::draw_set_valign, self, other, valign);
}

void DrawText(CInstance* self, CInstance* other, double x, double y, const RValue& text,
              double scale) {
    RValue result;
    CallBuiltin(bf::draw_text_transformed, self, other, result, Real(x), Real(y), text, Real(scale),
                Real(scale), Real(0));
}

void DrawButtonWithLabel(CInstance* self, CInstance* other, const RValue& text) {
    vtl_Object_obj_par_button_Draw_0(self, other);
    SetAlign(self, other, 1, 1);
    DrawText(self, other, Get(self, bv::x), Get(self, bv::y), text, Get(self, uv::text_scale));
    Call(bf::draw_set_valign, self, other, 2);
    Call(bf::draw_set_halign, self, other, 0);
}

void PlaceInTitleColumn(CInstance* self, CInstance* other) {
    vtl_Object_obj_par_button_Step_2(self, other);
    // Runs after the parent's step so that this y wins. With room_height 540, overscan_v 0 and
    // yshift 80, y is 540 - 0 - 16 - 80 = 444; a larger yshift sits higher.
    Var(self, bv::y) =
        Get(self, bv::room_height) - Global(uv::overscan_v) - 16 - Get(self, uv::yshift);
}

bool InRoom(CInstance* self, int32_t room) {
    return Equal(Get(self, bv::room), room);
}

void GotoRoom(CInstance* self, CInstance* other, int32_t room) {
    Call(bf::room_goto, self, other, room);
}

void FlickerCover(CInstance* self, CInstance* other) {
    if (!IsSet(GlobalVar(uv::html_flicker_fix))) return;
    constexpr double kBlack = 0;
    Call(bf::draw_rectangle_colour, self, other, -150, -150, Get(self, bv::room_width) + 150,
         Get(self, bv::room_height) + 150, kBlack, kBlack, kBlack, kBlack, 0);
    // Clearing the flag is what limits the cover to one draw; later calls return at the top until
    // it is set again.
    GlobalVar(uv::html_flicker_fix) = 0;
}

void WriteSetting(CInstance* self, CInstance* other, const char* key, double value) {
    RValue result;
    CallScript(vtl_Script_open_savefile, self, other, result,
               RValue(GlobalVar(uv::str_temp_file_name)));
    CallScript(vtl_Script_ini_write_real2, self, other, result, RValue::Text("Other"),
               RValue::Text(key), Real(value));
    CallScript(vtl_Script_close_savefile, self, other, result, Real(1));
}

void WriteOption(CInstance* self, CInstance* other, const char* key, double value) {
    RValue result;
    // Built as an own string before result is reused by the calls below; user 3 gives the base
    // name followed by "3".
    const std::string file =
        TextOf(GlobalVar(uv::str_save_file_name)) +
        TextOf(CallBuiltin(bf::string, self, other, result, RValue(GlobalVar(uv::user))));
    CallScript(vtl_Script_open_savefile, self, other, result, RValue::Text(file.c_str()));
    CallScript(vtl_Script_ini_write_real2, self, other, result, RValue::Text("Options"),
               RValue::Text(key), Real(value));
    CallScript(vtl_Script_close_savefile, self, other, result, Real(1));
}

void DrawCaption(CInstance* self, CInstance* other, const RValue& text, double dy,
                 double separation) {
    // The very large wrap width leaves line breaks to the text itself. A text_scale of 0.5 draws
    // at 0.45.
    constexpr double kWrapWidth = 10000, kCaptionScale = 0.9;
    SetAlign(self, other, 1, 1);
    const double scale = Get(self, uv::text_scale) * kCaptionScale;
    RValue result;
    CallBuiltin(bf::draw_text_ext_transformed, self, other, result, Real(Get(self, bv::x)),
                Real(Get(self, bv::y) + dy), text, Real(separation), Real(kWrapWidth), Real(scale),
                Real(scale), Real(0));
    Call(bf::draw_set_valign, self, other, 2);
    Call(bf::draw_set_halign, self, other, 0);
}

}  // namespace menus
