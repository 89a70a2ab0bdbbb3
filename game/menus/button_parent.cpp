// obj_par_button, the parent of every menu button. image_index is the
// button's state and sprite sub-image: 0 normal, 1 selected, 2 pressed. The
// step runs the keyboard and pad navigation first (user event 2), then the
// pointer: a box as wide as the drawn sprite and 32 high, every bound strict,
// so a pointer exactly on the edge is outside. A release of the left button
// over the box is the press (user event 0). The end step centres the button
// on the room's actual width; room start reselects, after a back, the button
// that leads to the room just left.
#include "engine/script/stack_trace.h"
#include "game/game_names.h"
#include "game/menus/menu_support.h"

using namespace menus;

namespace {

constexpr double kHalfHeight = 16;
constexpr double kLayoutCentre = 320;
constexpr int32_t kKeyboard = 0, kPad = 1, kTouch = 2, kMouse = 3;
constexpr int32_t kMouseLeft = 1;
constexpr double kWhite = 16777215;
constexpr int32_t kCheckOn = 32, kCheckOff = 33;

bool KeyOrPad() {
    const double mode = Global(uv::input_mode);
    return Equal(mode, kKeyboard) || Equal(mode, kPad);
}

double PointerX(CInstance* self, CInstance* other) {
    RValue result;
    double px = Num(CallScript(vtl_Script_device_mouse_x_2, self, other, result, Real(0)));
    // In a co-op level the right half of the window is player 2's view.
    if (Whole(GlobalVar(uv::is_menu)) <= 0 && IsSet(GlobalVar(uv::coop)) &&
        !InRoom(self, res::rm_intro) &&
        Call(bf::window_mouse_get_x, self, other) >= Call(bf::window_get_width, self, other) / 2)
        px += Num(Var(self, bv::view_wview, 0).Get());
    return px;
}

void DrawSprite(CInstance* self, CInstance* other, double image, double scale, double alpha) {
    Call(bf::draw_sprite_ext, self, other, Get(self, bv::sprite_index), image, Get(self, bv::x),
         Get(self, bv::y), scale, scale, 0, kWhite, alpha);
}

}  // namespace

void vtl_Object_obj_par_button_Create_0(CInstance* self, CInstance*) {
    StackTraceScope frame(__func__);
    Var(self, bv::image_index) = 0;
    Var(self, bv::image_speed) = 0;
    Var(self, uv::i) = 0;
    Var(self, uv::is_default) = 0;
    Var(self, uv::btn_disabled) = 0;
    Var(self, bv::image_index) = 0;
    Var(self, bv::image_xscale) = 0.5;
    Var(self, bv::image_yscale) = 0.5;
    Var(self, uv::my_room) = -1;
    Var(self, uv::text_scale) = 0.5;
    Var(self, uv::my_game_mode) = -1;
}

void vtl_Object_obj_par_button_Alarm_0(CInstance* self, CInstance*) {
    StackTraceScope frame(__func__);
    if (Equal(Get(self, bv::image_index), 2)) Var(self, bv::image_index) = 1;
}

void vtl_Object_obj_par_button_Step_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    frame.SetLine(1);
    UserEvent(self, other, 2);
    frame.SetLine(2);
    if (IsSet(GetVar(self, uv::btn_disabled))) return;
    const double mode = Global(uv::input_mode);
    if (!Equal(mode, kMouse) && !Equal(mode, kTouch)) return;
    frame.SetLine(3);
    const double px = PointerX(self, other);
    RValue result;
    const double py = Num(CallScript(vtl_Script_device_mouse_y_2, self, other, result, Real(0)));
    const double x = Get(self, bv::x), y = Get(self, bv::y);
    const double half = Get(self, bv::sprite_width) / 2;
    const bool hovered = Above(px, x - half) && Below(px, x + half) && Above(py, y - kHalfHeight) &&
                         Below(py, y + kHalfHeight);
    frame.SetLine(4);
    if (hovered) {
        if (Equal(Get(self, bv::image_index), 0)) {
            if (!IsSet(GlobalVar(uv::ok_to_switch_to_mouse))) return;
            ForEach(self, other, res::obj_par_button, [](CInstance* button) {
                Var(button, bv::image_index) = 0;
                return true;
            });
            if (!Equal(Global(uv::touch_or_mouse), 1)) Var(self, bv::image_index) = 1;
        }
        if (Call(bf::device_mouse_check_button, self, other, 0, kMouseLeft) > 0.5)
            Var(self, bv::image_index) = 2;
        if (Call(bf::device_mouse_check_button_released, self, other, 0, kMouseLeft) > 0.5)
            UserEvent(self, other, 0);
    } else if (Equal(Get(self, bv::image_index), 1) &&
               IsSet(GlobalVar(uv::ok_to_switch_to_mouse))) {
        Var(self, bv::image_index) = 0;
    }
}

void vtl_Object_obj_par_button_Step_2(CInstance* self, CInstance*) {
    StackTraceScope frame(__func__);
    if (IsSet(GlobalVar(uv::is_menu))) {
        Var(self, bv::x) = Get(self, bv::room_width) / 2 + Get(self, bv::xstart) - kLayoutCentre;
    } else {
        Var(self, bv::x) = Num(Var(self, bv::view_wview, 0).Get()) * (1 + Global(uv::coop)) / 2;
    }
}

void vtl_Object_obj_par_button_Mouse_56(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    if (IsSet(GetVar(self, uv::btn_disabled))) return;
    if (Equal(Get(self, bv::image_index), 2)) Var(self, bv::image_index) = 1;
    RValue result;
    CallScript(vtl_Script_scr_set_input_mode_touch_or_mouse, self, other, result);
}

void vtl_Object_obj_par_button_Other_4(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    if (!KeyOrPad()) return;
    if (Whole(GlobalVar(uv::went_back)) <= 0) return;
    const bool slot = Equal(Get(self, bv::object_index), res::obj_btn_save_file);
    const double prevRoom = Global(uv::prev_room);
    if (!Equal(prevRoom, Get(self, uv::my_room)) && !(slot && Equal(prevRoom, res::rm_main_menu)))
        return;
    if (slot && !Equal(Get(self, uv::number), Global(uv::prev_save))) return;
    const double mode = Get(self, uv::my_game_mode);
    if (!Equal(mode, -1) && !Equal(mode, Global(uv::game_mode))) return;
    SelectOnly(self, other);
    GlobalVar(uv::went_back) = 0;
}

// User event 3: the sprite normal, pressed (shrunk) or faded when disabled;
// the draw colour left black for the label.
void vtl_Object_obj_par_button_Other_13(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    if (IsSet(GetVar(self, uv::btn_disabled))) {
        DrawSprite(self, other, 0, 0.5, 0.25);
    } else {
        const double image = Get(self, bv::image_index);
        const bool pressed = Equal(image, 2);
        Var(self, uv::text_scale) = pressed ? 0.45 : 0.5;
        if (pressed)
            DrawSprite(self, other, 2, 0.465, 1);
        else
            DrawSprite(self, other, image, 0.5, 1);
    }
    Call(bf::draw_set_colour, self, other, 0);
}

void vtl_Object_obj_par_button_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    UserEvent(self, other, 3);
}

RValue* vtl_Script_scr_select_by_default(CInstance* self, CInstance*, RValue* result, int,
                                         RValue**) {
    StackTraceScope frame(__func__);
    if (KeyOrPad()) Var(self, bv::image_index) = 1;
    Var(self, uv::is_default) = 1;
    *result = RValue();
    return result;
}

// A 22 x 22 check box whose corner is 59 left of and 11 above the button's
// centre.
RValue* vtl_Script_scr_button_draw_check(CInstance* self, CInstance* other, RValue* result,
                                         int argc, RValue** args) {
    StackTraceScope frame(__func__);
    const bool ticked = Num(Arg(argc, args, 0)) > 0.5;
    Call(bf::draw_background_stretched, self, other, ticked ? kCheckOn : kCheckOff,
         Get(self, bv::x) - 64 + 5, Get(self, bv::y) - 16 + 5, 22, 22);
    *result = RValue();
    return result;
}
