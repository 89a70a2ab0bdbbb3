// obj_btn_back, the one back button of every menu screen, 16 pixels above
// the bottom safe margin. Besides a press it answers Backspace, Escape and
// the pad's back flag, whatever is selected. Its action goes to the room
// before the current one (the table in BackTarget) and leaves went_back and
// prev_room, by which the next screen reselects the button leading back.
// room_goto only takes effect at the end of the step, so a second back in
// the same step (a key and the pad together) would read prev_room as the
// first left it -- the current room -- and restart the naming screen instead
// of leaving it: a back button acts once.
#include "engine/script/stack_trace.h"
#include "game/game_names.h"
#include "game/menus/menu_support.h"

using namespace menus;

namespace {

constexpr double kBackspace = 8, kEscape = 27;
constexpr double kTitleDrop = 40;

bool KeyPressed(CInstance* self, CInstance* other, double key) {
    RValue result;
    return IsSet(
        CallScript(vtl_Script_keyboard_check_pressed_2, self, other, result, Real(-1), Real(key)));
}

// The room before the current one; -1 ends the game.
int32_t BackTarget(CInstance* self) {
    const double room = Get(self, bv::room);
    const auto is = [room](int32_t r) { return Equal(room, r); };
    if (is(res::rm_main_menu) || is(res::rm_delete_save_files)) return res::rm_save_files;
    if (is(res::rm_save_files) || is(res::rm_about)) return res::rm_title;
    if (is(res::rm_title)) return -1;
    if ((is(res::rm_level_select) || is(res::rm_mission_select)) && Whole(GlobalVar(uv::coop)) >= 1)
        return res::rm_mp_setup;
    if (is(res::rm_save_name)) return static_cast<int32_t>(Global(uv::prev_room));
    if (is(res::rm_gameover)) {
        if (Equal(Global(uv::game_mode), 0)) return res::rm_mission_select;
        return IsSet(GlobalVar(uv::survival_mode)) ? res::rm_main_menu : res::rm_level_select;
    }
    return res::rm_main_menu;
}

}  // namespace

void vtl_Object_obj_btn_back_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Var(self, uv::yshift) = 0;
    vtl_Object_obj_par_button_Create_0(self, other);
    if (InRoom(self, res::rm_title))
        Var(self, uv::my_text) = Lang("Quit", "Salir");
    else if (InRoom(self, res::rm_gameover))
        Var(self, uv::my_text) = Lang("Exit", "Salir");
    else
        Var(self, uv::my_text) = Lang("Back", "Volver");
}

void vtl_Object_obj_btn_back_Step_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    vtl_Object_obj_par_button_Step_0(self, other);
    if (KeyPressed(self, other, kBackspace) || KeyPressed(self, other, kEscape))
        UserEvent(self, other, 0);
    if (IsSet(GlobalVar(uv::gp_nav_back))) UserEvent(self, other, 0);
}

void vtl_Object_obj_btn_back_Step_2(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    vtl_Object_obj_par_button_Step_2(self, other);
    Var(self, bv::y) = Get(self, bv::room_height) - Global(uv::overscan_v) - 16;
}

void vtl_Object_obj_btn_back_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    if (IsSet(GetVar(self, uv::back_taken))) return;
    Var(self, uv::back_taken) = 1;
    GlobalVar(uv::went_back) = 1;
    const int32_t target = BackTarget(self);
    if (target < 0)
        Call(bf::game_end, self, other);
    else
        GotoRoom(self, other, target);
    GlobalVar(uv::prev_room) = Get(self, bv::room);
}

// Where the game may not quit, the title screen has no quit button and its
// column drops by one row.
void vtl_Object_obj_btn_back_Other_4(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    if (!InRoom(self, res::rm_title)) return;
    RValue result;
    if (IsSet(CallScript(vtl_Script_device_can_quit_game, self, other, result))) return;
    ForEach(self, other, res::obj_par_button, [](CInstance* button) {
        Var(button, uv::yshift) = Num(GetVar(button, uv::yshift)) - kTitleDrop;
        return true;
    });
    Call(bf::instance_destroy, self, other);
}

void vtl_Object_obj_btn_back_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    DrawButtonWithLabel(self, other, GetVar(self, uv::my_text));
}
