// Keyboard and mouse control of the calling player for one step: the aim
// follows the pointer (from the centre of the player's half of the window in
// two-player mode), the direction keys walk in 45-degree steps through the
// player's user event 0, and the left button fires. Any walk or shot makes
// the mouse the input mode, so the next steps aim with the pointer again.
#include "engine/script/stack_trace.h"
#include "game/game_support.h"

using namespace gamesupport;

namespace {

constexpr int32_t kOsAndroid = 4;
constexpr int32_t kLeftButton = 1;

// Each direction's keys: desktop virtual keys, then Android key codes.
struct DirectionKeys {
    int32_t desktop[4];
    int32_t android[4];
};
// W, up arrow, keypad 8
constexpr DirectionKeys kUp = {{87, 38, 104, 0}, {51, 19, 152, 0}};
// S, down arrow, keypad 5, keypad 2
constexpr DirectionKeys kDown = {{83, 40, 101, 98}, {47, 20, 149, 146}};
// D, right arrow, keypad 6
constexpr DirectionKeys kRight = {{68, 39, 102, 0}, {32, 22, 150, 0}};
// A, left arrow, keypad 4
constexpr DirectionKeys kLeft = {{65, 37, 100, 0}, {29, 21, 148, 0}};

bool AnyDown(CInstance* self, CInstance* other, const DirectionKeys& keys, bool android) {
    for (const int32_t key : android ? keys.android : keys.desktop) {
        if (key == 0) continue;
        RValue down;
        if (IsSet(CallScript(vtl_Script_keyboard_check_2, self, other, down, Real(-1), Real(key))))
            return true;
    }
    return false;
}

double Window(const CompiledFunctionRef& ref, CInstance* self, CInstance* other) {
    RValue result;
    return Num(CallBuiltin(ref, self, other, result));
}

void AimAtPointer(CInstance* self, CInstance* other) {
    const double w = Window(bf::window_get_width, self, other);
    const double h = Window(bf::window_get_height, self, other);
    const double centreX = IsSet(GlobalVar(uv::coop)) ? w / 4 : w / 2;
    Var(self, uv::direction_aim) =
        PointDirection(self, other, centreX, h / 2, Window(bf::window_mouse_get_x, self, other),
                       Window(bf::window_mouse_get_y, self, other));
}

// The walking direction of the held keys, or a negative value for none. Up
// wins over down and right over left.
double WalkDirection(CInstance* self, CInstance* other) {
    const bool android = Equal(Num(GetVar(self, bv::os_type)), kOsAndroid);
    const bool up = AnyDown(self, other, kUp, android);
    const bool down = !up && AnyDown(self, other, kDown, android);
    const bool right = AnyDown(self, other, kRight, android);
    const bool left = !right && AnyDown(self, other, kLeft, android);
    if (up && right) return 45;
    if (up && left) return 135;
    if (down && right) return 315;
    if (down && left) return 225;
    if (up) return 90;
    if (down) return 270;
    if (right) return 0;
    if (left) return 180;
    return -1;
}

}  // namespace

RValue* vtl_Script_scr_mouse_controls(CInstance* self, CInstance* other, RValue* result, int,
                                      RValue**) {
    StackTraceScope frame(__func__);
    const double mode = Num(GlobalVar(uv::input_mode));
    const bool keyboardPlayer1 = Equal(Num(GlobalVar(uv::coop)), 1) && Num(GlobalVar(uv::gp_1)) < 0;
    if (keyboardPlayer1 || !(Equal(mode, kInputTouch) || Equal(mode, kInputGamepad)))
        AimAtPointer(self, other);

    const double direction = WalkDirection(self, other);
    if (direction >= 0) {
        GlobalVar(uv::input_mode) = kInputMouse;
        Var(self, bv::direction) = direction;
        UserEvent(self, other, 0);
    }

    RValue held;
    if (!Equal(Num(GlobalVar(uv::input_mode)), kInputTouch) &&
        IsSet(CallBuiltin(bf::device_mouse_check_button, self, other, held, Real(0),
                          Real(kLeftButton)))) {
        GlobalVar(uv::input_mode) = kInputMouse;
        CallScript(vtl_Script_scr_player_shoot, self, other, held);
    }
    *result = Real(0);
    return result;
}
