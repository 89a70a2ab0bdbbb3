// The language choice: rm_language on a first start (English and Español,
// each storing "Lang" in the settings file and going back to rm_intro, which
// then plays in that language), and the title screen's language button,
// which switches to the other language, stores it and rebuilds the title
// screen in place (reselecting itself through the back handshake).
#include "engine/script/stack_trace.h"
#include "game/game_names.h"
#include "game/menus/menu_support.h"

using namespace menus;

namespace {

// Lets the player set is_spanish, the global that is 0 for English and 1 for Spanish, and keeps it
// in step with the stored "Lang" value. Create events fill in each button's variables, Draw events
// read them back, and the Other_10 events carry out the choice. Labels picked through Lang at
// creation keep their language until the room is built again, so the title screen's button
// restarts its room after the switch.
constexpr double kBackspace = 8, kEscape = 27;

void Choose(CInstance* self, CInstance* other, double language) {
    // Set before the room change so that the next room's Create events already see the chosen
    // language.
    GlobalVar(uv::is_spanish) = language;
    GotoRoom(self, other, res::rm_intro);
    WriteSetting(self, other, "Lang", language);
}

bool KeyPressed(CInstance* self, CInstance* other, double key) {
    RValue result;
    return IsSet(
        CallScript(vtl_Script_keyboard_check_pressed_2, self, other, result, Real(-1), Real(key)));
}

}  // namespace

void vtl_Object_obj_mnu_language_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    vtl_Object_obj_par_title_Create_0(self, other);
    // Written in both languages instead of through Lang, since no choice has been made yet. It
    // follows the parent's Create event so that this title is the one that stays.
    Var(self, uv::menu_title) = "Language / Idioma";
}

void vtl_Object_obj_mnu_language_Step_2(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    RValue result;
    // The quit keys are not even read on a device that may not quit the game.
    if (!IsSet(CallScript(vtl_Script_device_can_quit_game, self, other, result))) return;
    if (KeyPressed(self, other, kBackspace) || KeyPressed(self, other, kEscape))
        Call(bf::game_end, self, other);
}

void vtl_Object_obj_mnu_language_Draw_64(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    FlickerCover(self, other);
}

void vtl_Object_obj_mnu_language_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    vtl_Object_obj_par_title_Draw_0(self, other);
    // The font is global draw state, so it stays in force for whatever draws next.
    Call(bf::draw_set_font, self, other, res::fnt_text);
}

void vtl_Object_obj_btn_english_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    vtl_Object_obj_par_button_Create_0(self, other);
    // The press goes through Choose, which names rm_intro itself, so a new destination has to be
    // changed in both places.
    Var(self, uv::my_room) = res::rm_intro;
    Var(self, uv::my_text) = "English";
}

void vtl_Object_obj_btn_english_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Choose(self, other, 0);
}

void vtl_Object_obj_btn_english_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    DrawButtonWithLabel(self, other, GetVar(self, uv::my_text));
}

void vtl_Object_obj_btn_spanish_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    vtl_Object_obj_par_button_Create_0(self, other);
    Var(self, uv::my_room) = res::rm_intro;
    Var(self, uv::my_text) = "Español";
}

void vtl_Object_obj_btn_spanish_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Choose(self, other, 1);
}

void vtl_Object_obj_btn_spanish_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    DrawButtonWithLabel(self, other, GetVar(self, uv::my_text));
}

void vtl_Object_obj_btn_language_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    vtl_Object_obj_par_button_Create_0(self, other);
    Var(self, uv::yshift) = 80;
    Var(self, uv::my_room) = res::rm_title;
    Var(self, uv::my_text) = Lang("Language/Idioma", "Idioma/Language");
}

void vtl_Object_obj_btn_language_Step_2(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    PlaceInTitleColumn(self, other);
}

void vtl_Object_obj_btn_language_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    // A toggle: Spanish gives 0, English gives 1.
    const double language = Spanish() ? 0 : 1;
    GlobalVar(uv::is_spanish) = language;
    WriteSetting(self, other, "Lang", language);
    // Globals outlive the restart while this button does not, so the handshake and the language
    // must be stored in globals before it.
    GlobalVar(uv::prev_room) = GetVar(self, bv::room);
    GlobalVar(uv::went_back) = 1;
    Call(bf::room_restart, self, other);
}

void vtl_Object_obj_btn_language_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    vtl_Object_obj_par_button_Draw_0(self, other);
    SetAlign(self, other, 1, 1);
    const double x = Get(self, bv::x), y = Get(self, bv::y), scale = Get(self, uv::text_scale);
    DrawText(self, other, x, y - 8, GetVar(self, uv::my_text), scale);
    // Chosen on each draw, this lower line names the current language. With y at 200 the two lines
    // sit at 192 and 208.
    DrawText(self, other, x, y + 8, Lang("English", "Español"), scale);
    Call(bf::draw_set_valign, self, other, 2);
    Call(bf::draw_set_halign, self, other, 0);
}
