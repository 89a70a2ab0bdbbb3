// The title screen: the logo in place of a title and a column of four
// buttons above the bottom line (Start 120, Language 80, About & Credits 40,
// Quit on the line itself); and the about page with its credits and version.
#include "engine/script/stack_trace.h"
#include "game/game_names.h"
#include "game/menus/menu_support.h"

using namespace menus;

namespace {

// The logo, 868 x 400 in the art, drawn 512 wide with its centre a third of
// the way down.
constexpr double kLogoWidth = 512, kLogoHeight = 512.0 * 400 / 868;

}  // namespace

void vtl_Object_obj_mnu_title_screen_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    vtl_Object_obj_par_title_Create_0(self, other);
    Var(self, uv::menu_title) = "";
}

void vtl_Object_obj_mnu_title_screen_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    vtl_Object_obj_par_title_Draw_0(self, other);
    Call(bf::draw_background_stretched, self, other, res::bg_title_logo,
         Get(self, bv::room_width) / 2 - kLogoWidth / 2,
         Get(self, bv::room_height) / 3 - kLogoHeight / 2, kLogoWidth, kLogoHeight);
    Call(bf::draw_set_font, self, other, res::fnt_text);
}

void vtl_Object_obj_mnu_title_screen_Draw_75(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    FlickerCover(self, other);
}

void vtl_Object_obj_btn_title_start_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    vtl_Object_obj_par_button_Create_0(self, other);
    Var(self, uv::yshift) = 120;
    Var(self, uv::my_room) = res::rm_save_files;
    Var(self, uv::my_text) = Lang("Start", "Empezar");
}

void vtl_Object_obj_btn_title_start_Step_2(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    PlaceInTitleColumn(self, other);
}

void vtl_Object_obj_btn_title_start_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    GotoRoom(self, other, res::rm_save_files);
}

void vtl_Object_obj_btn_title_start_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    DrawButtonWithLabel(self, other, GetVar(self, uv::my_text));
}

void vtl_Object_obj_btn_about_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    vtl_Object_obj_par_button_Create_0(self, other);
    Var(self, uv::yshift) = 40;
    Var(self, uv::my_room) = res::rm_about;
    Var(self, uv::my_text) = Lang("About & Credits", "Sobre y créditos");
}

void vtl_Object_obj_btn_about_Step_2(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    PlaceInTitleColumn(self, other);
}

void vtl_Object_obj_btn_about_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    GotoRoom(self, other, res::rm_about);
}

void vtl_Object_obj_btn_about_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    DrawButtonWithLabel(self, other, GetVar(self, uv::my_text));
}
