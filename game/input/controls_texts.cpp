// The controls pages of the settings screen and the pause menu: the texts
// (English or Spanish, "#" between lines; the keyboard column is longer than
// its labels because the pause keys take several lines) and the two pages
// drawn from them.
#include "engine/script/stack_trace.h"
#include "game/game_support.h"

using namespace gamesupport;

namespace {

struct ControlsTexts {
    const char* keyboardMouse;
    const char* gamepad;
    const char* touchscreen;
    const char* mouse1;
    const char* mouse2;
    const char* gamepad1;
    const char* gamepad2;
    const char* touch1;
    const char* touch2;
};

// Game data: kept as written, "Cambliar" included, but for the pad's turret
// buttons: the pad places the shooting turret with face button 4 (Y) and the
// slowing one with face button 3 (X), as the HUD's prompts show, so the page
// names them so (the texts as first written swapped the two letters).
constexpr ControlsTexts kEnglish = {
    "Keyboard+Mouse Controls",
    "Gamepad Controls",
    "Touchscreen Controls",
    "Shoot:#Place Shooting Turret:#Place Slowing Turret:#Pick Up Turret:#Weapon Select:#Walk:#"
    "Pause:",
    "Left Click#X#C#V or F#1-5, Q/E, or B/N#WASD or Arrows#Escape, Backspace,#Pause/Break,#Menu, "
    "M, or P",
    "Shoot:#Place Shooting Turret:#Place Slowing Turret:#Pick Up Turret:#Cycle Weapons:#Walk:#"
    "Aim:#Pause:",
    "L2 or R2#Y#X#A#Arrows or L/R#Left Joystick#Right Joystick#Start or Select",
    "Shoot/Aim:#Place Shooting Turret:#Place Slowing Turret:#Pick Up Turret:#Weapon Select:#"
    "Walk:#Pause:",
    "Right Floating Joystick#Shooting Turret Button#Slowing Turret Button#Pick Up Button#Weapon "
    "Icons#Left Floating Joystick#Pause Button"};
constexpr ControlsTexts kSpanish = {
    "Controles de teclado+rat\u00f3n",
    "Controles de controlador",
    "Controles de pantalla t\u00e1ctil",
    "Disparar:#Colocar torreta 1:#Colocar torreta 2:#Recoger torreta:#Seleccionar arma:#"
    "Caminar:#Pausa:",
    "Clic izquierdo#X#C#V o F#1-5, Q/E o B/N#WASD o flechas#Escape, Retroceso,#Pausa, Men\u00fa, "
    "M o P",
    "Disparar:#Colocar torreta 1:#Colocar torreta 2:#Recoger torreta:#Cambliar armas:#Caminar:#"
    "Apuntar:#Pausa:",
    "L2 o R2#Y#X#A#Flechas o L/R#Joystick izquierdo#Joystick derecho#Inicio o Selecci\u00f3n",
    "Disparar/Apuntar:#Colocar torreta 1:#Colocar torreta 2:#Recoger torreta:#Seleccionar arma:#"
    "Caminar:#Pausa:",
    "Joystick t\u00e1ctil derecho#Bot\u00f3n para torreta 1#Bot\u00f3n para torreta 2#Bot\u00f3n "
    "para levantar#Iconos de armas#Joystick t\u00e1ctil izquierdo#Bot\u00f3n para pausa"};

constexpr int32_t kControlsFont = 2;
constexpr double kColumnOffset = 82, kLineSeparation = 27, kWrapWidth = 1000, kScale = 0.5;

// Labels left of x, controls right of it, at half scale.
void DrawPage(CInstance* self, CInstance* other, const RValue& x, const RValue& y,
              const CompiledVariableRef& labels, const CompiledVariableRef& controls) {
    RValue result;
    CallBuiltin(bf::draw_set_font, self, other, result, Real(kControlsFont));
    const double at = Num(x);
    for (const auto& [dx, text] : {std::pair{-kColumnOffset, &labels}, {kColumnOffset, &controls}})
        CallBuiltin(bf::draw_text_ext_transformed, self, other, result, Real(at + dx), y,
                    GetVar(self, *text), Real(kLineSeparation), Real(kWrapWidth), Real(kScale),
                    Real(kScale), Real(0));
}

}  // namespace

RValue* vtl_Script_scr_strings_for_controls_list(CInstance* self, CInstance*, RValue* result, int,
                                                 RValue**) {
    StackTraceScope frame(__func__);
    const ControlsTexts& t = IsSet(GlobalVar(uv::is_spanish)) ? kSpanish : kEnglish;
    Var(self, uv::str_keyboard_mouse) = t.keyboardMouse;
    Var(self, uv::str_gamepad) = t.gamepad;
    Var(self, uv::str_touchscreen) = t.touchscreen;
    Var(self, uv::str_mouse_controls_1) = t.mouse1;
    Var(self, uv::str_mouse_controls_2) = t.mouse2;
    Var(self, uv::str_gamepad_controls_1) = t.gamepad1;
    Var(self, uv::str_gamepad_controls_2) = t.gamepad2;
    Var(self, uv::str_touch_controls_1) = t.touch1;
    Var(self, uv::str_touch_controls_2) = t.touch2;
    *result = Real(0);
    return result;
}

RValue* vtl_Script_scr_c_key_1(CInstance* self, CInstance* other, RValue* result, int argc,
                               RValue** args) {
    StackTraceScope frame(__func__);
    DrawPage(self, other, Arg(argc, args, 0), Arg(argc, args, 1), uv::str_mouse_controls_1,
             uv::str_mouse_controls_2);
    *result = Real(0);
    return result;
}

RValue* vtl_Script_scr_c_gamepad(CInstance* self, CInstance* other, RValue* result, int argc,
                                 RValue** args) {
    StackTraceScope frame(__func__);
    DrawPage(self, other, Arg(argc, args, 0), Arg(argc, args, 1), uv::str_gamepad_controls_1,
             uv::str_gamepad_controls_2);
    *result = Real(0);
    return result;
}
