// obj_par_button_arrowed, the option buttons: a left arrow that lowers the
// value (user event 1) and a right arrow that raises it (user event 0, also a
// plain press of the button). The arrows answer the pointer's press (not its
// release) in their own 32 x 32 zones beside the button, and left or right
// on keyboard or pad while the button shows 1; a pressed arrow shows its
// pressed look for 4 steps (alarm 1 right, alarm 2 left).
#include "engine/script/stack_trace.h"
#include "game/game_names.h"
#include "game/menus/menu_support.h"

using namespace menus;

namespace {

constexpr int32_t kArrowSprite = 2;
// Zones run from 64 to 96 pixels out, so their middle is at 80, slightly nearer the button than
// the arrow's drawing position at 84.
constexpr double kArrowOffset = 84, kZoneNear = 64, kZoneFar = 96, kHalfHeight = 16;
constexpr int32_t kPressedSteps = 4;
constexpr int32_t kMouseLeft = 1;
constexpr double kWhite = 16777215;

// The state and alarm must belong to the same arrow: b_right with alarm 1, b_left with alarm 2.
// Otherwise the alarm checks the wrong arrow and the pressed look is not ended by it. Pressing
// again within the 4 steps restarts the count.
void PressArrow(CInstance* self, CInstance* other, const CompiledVariableRef& state, int32_t alarm,
                int32_t event) {
    Var(self, state) = 2;
    Var(self, bv::alarm, alarm) = kPressedSteps;
    UserEvent(self, other, event);
}

// States 0 and 1 serve directly as the sub-image. A disabled button's arrow fades to 1 - 0.75 =
// 0.25 opacity, but one still in state 2 is drawn shrunk and fully opaque.
void DrawArrow(CInstance* self, CInstance* other, double state, double dx, double angle) {
    const double x = Get(self, bv::x) + dx, y = Get(self, bv::y);
    if (Equal(state, 2))
        Call(bf::draw_sprite_ext, self, other, kArrowSprite, 2, x, y, 0.465, 0.465, angle, kWhite,
             1);
    else
        Call(bf::draw_sprite_ext, self, other, kArrowSprite, state, x, y, 0.5, 0.5, angle, kWhite,
             1 - 0.75 * Get(self, uv::btn_disabled));
}

}  // namespace

void vtl_Object_obj_par_button_arrowed_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    vtl_Object_obj_par_button_Create_0(self, other);
    // Each arrow's state is 0 at rest, 1 with the pointer over it and 2 when pressed.
    Var(self, uv::b_left) = 0;
    Var(self, uv::b_right) = 0;
}

// The pointer code may have reset the arrow before the alarm fires, so only a state still at 2 is
// cleared; a hover state of 1 survives.
void vtl_Object_obj_par_button_arrowed_Alarm_1(CInstance* self, CInstance*) {
    StackTraceScope frame(__func__);
    if (Equal(Get(self, uv::b_right), 2)) Var(self, uv::b_right) = 0;
}

void vtl_Object_obj_par_button_arrowed_Alarm_2(CInstance* self, CInstance*) {
    StackTraceScope frame(__func__);
    if (Equal(Get(self, uv::b_left), 2)) Var(self, uv::b_left) = 0;
}

void vtl_Object_obj_par_button_arrowed_Step_1(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    if (IsSet(GetVar(self, uv::btn_disabled))) return;
    const double mode = Global(uv::input_mode);
    // A selected button takes this branch in any input mode and skips the pointer test. If both
    // flags are set, right wins.
    if (Equal(Get(self, bv::image_index), 1)) {
        if (IsSet(GlobalVar(uv::gp_nav_right)))
            PressArrow(self, other, uv::b_right, 1, 0);
        else if (IsSet(GlobalVar(uv::gp_nav_left)))
            PressArrow(self, other, uv::b_left, 2, 1);
    } else if (Equal(mode, 3) || Equal(mode, 2)) {
        RValue result;
        const double px =
            Num(CallScript(vtl_Script_device_mouse_x_2, self, other, result, Real(0)));
        const double py =
            Num(CallScript(vtl_Script_device_mouse_y_2, self, other, result, Real(0)));
        const double x = Get(self, bv::x), y = Get(self, bv::y);
        // For a button at y = 100 the pointer must be between 84 and 116.
        const bool row = Above(py, y - kHalfHeight) && Below(py, y + kHalfHeight);
        const bool pressed =
            Call(bf::device_mouse_check_button_pressed, self, other, 0, kMouseLeft) > 0.5;
        // With the button at x = 320 this zone spans 224 to 256, and the right one 384 to 416.
        if (row && Above(px, x - kZoneFar) && Below(px, x - kZoneNear)) {
            Var(self, uv::b_right) = 0;
            // Hover only replaces state 0, so a pressed arrow keeps its look under a resting
            // pointer until its alarm ends it.
            if (pressed)
                PressArrow(self, other, uv::b_left, 2, 1);
            else if (Equal(Get(self, uv::b_left), 0))
                Var(self, uv::b_left) = 1;
        } else if (row && Above(px, x + kZoneNear) && Below(px, x + kZoneFar)) {
            Var(self, uv::b_left) = 0;
            if (pressed)
                PressArrow(self, other, uv::b_right, 1, 0);
            else if (Equal(Get(self, uv::b_right), 0))
                Var(self, uv::b_right) = 1;
        } else {
            // Outside both zones even a pressed look ends at once, and the alarm still running
            // then finds nothing to clear.
            Var(self, uv::b_right) = 0;
            Var(self, uv::b_left) = 0;
        }
    } else if (Equal(Get(self, uv::b_right), 1)) {
        // In the other input modes a leftover hover is removed, while state 2 is left to its
        // alarm.
        Var(self, uv::b_right) = 0;
    } else if (Equal(Get(self, uv::b_left), 1)) {
        Var(self, uv::b_left) = 0;
    }
}

// One sprite serves both sides, turned 180 degrees for the right. User event 3 comes last because
// it leaves the draw colour black for a label.
void vtl_Object_obj_par_button_arrowed_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    DrawArrow(self, other, Get(self, uv::b_left), -kArrowOffset, 0);
    DrawArrow(self, other, Get(self, uv::b_right), kArrowOffset, 180);
    UserEvent(self, other, 3);
}
