// The game's small display and platform scripts: trimming and number text,
// shadowed transformed text, the bordered health bar, the asynchronous
// message, and the three platform questions (can the game quit itself, does
// it run in a window, is there a touch screen).
#include <string>

#include "engine/script/stack_trace.h"
#include "game/game_support.h"

using namespace gamesupport;

namespace {

constexpr int32_t kOsWindows = 0, kOsIos = 3, kOsAndroid = 4, kOsLinux = 6, kOsWinPhone = 7,
                  kOsWin8Native = 9, kOsUwp = 18;
constexpr double kSnowLeopardLast = 167796744;  // 10.6.8: 10 * 2^24 + 6 * 2^12 + 8
// The shadow's copies are black at this alpha.
constexpr double kShadowAlpha = 0.8;

bool OsIs(CInstance* self, int32_t type) {
    return Equal(Num(GetVar(self, bv::os_type)), type);
}

}  // namespace

// Only the space character counts: tabs and line breaks at either end stay.
RValue* vtl_Script_string_trim(CInstance* self, CInstance* other, RValue* result, int argc,
                               RValue** args) {
    StackTraceScope frame(__func__);
    RValue text = Arg(argc, args, 0);
    if (text.Kind() != VALUE_STRING) CallBuiltin(bf::string, self, other, text, RValue(text));
    const std::string whole = TextOf(text);
    const size_t first = whole.find_first_not_of(' ');
    const std::string trimmed = first == std::string::npos
                                    ? ""
                                    : whole.substr(first, whole.find_last_not_of(' ') + 1 - first);
    *result = RValue::Text(trimmed.c_str());
    return result;
}

// Spanish texts show a decimal comma: the first "." becomes ",".
RValue* vtl_Script_format_number(CInstance* self, CInstance* other, RValue* result, int argc,
                                 RValue** args) {
    StackTraceScope frame(__func__);
    CallBuiltin(bf::string, self, other, *result, Arg(argc, args, 0));
    if (IsSet(GlobalVar(uv::is_spanish))) {
        const RValue plain = *result;
        CallBuiltin(bf::string_replace, self, other, *result, plain, RValue::Text("."),
                    RValue::Text(","));
    }
    return result;
}

// A shadow, then the text in the current colour and alpha: the shadow is
// two black copies one unit below the text, one a unit to the left and one
// a unit to the right, in that order.
RValue* vtl_Script_draw_text_transformed_2(CInstance* self, CInstance* other, RValue* result,
                                           int argc, RValue** args) {
    StackTraceScope frame(__func__);
    const double x = Num(Arg(argc, args, 0)), y = Num(Arg(argc, args, 1));
    const RValue text = Arg(argc, args, 2), xs = Arg(argc, args, 3), ys = Arg(argc, args, 4),
                 angle = Arg(argc, args, 5);
    const RValue black = Real(0);
    for (const double dx : {-1.0, 1.0})
        CallBuiltin(bf::draw_text_transformed_colour, self, other, *result, Real(x + dx),
                    Real(y + 1), text, xs, ys, angle, black, black, black, black,
                    Real(kShadowAlpha));
    CallBuiltin(bf::draw_text_transformed, self, other, *result, Real(x), Real(y), text, xs, ys,
                angle);
    *result = Real(0);
    return result;
}

// The border is a filled black rectangle one pixel larger on every side;
// the bar, always without the built-in's own border, lies one unit nearer
// along z under the same world transform.
RValue* vtl_Script_draw_healthbar_2(CInstance* self, CInstance* other, RValue* result, int argc,
                                    RValue** args) {
    StackTraceScope frame(__func__);
    const double x1 = Num(Arg(argc, args, 0)), y1 = Num(Arg(argc, args, 1)),
                 x2 = Num(Arg(argc, args, 2)), y2 = Num(Arg(argc, args, 3));
    const RValue black = Real(0);
    if (IsSet(Arg(argc, args, 10)))
        CallBuiltin(bf::draw_rectangle_colour, self, other, *result, Real(x1 - 1), Real(y1 - 1),
                    Real(x2 + 1), Real(y2 + 1), black, black, black, black, black);
    CallBuiltin(bf::d3d_transform_add_translation, self, other, *result, Real(0), Real(0), Real(1));
    CallBuiltin(bf::draw_healthbar, self, other, *result, Arg(argc, args, 0), Arg(argc, args, 1),
                Arg(argc, args, 2), Arg(argc, args, 3), Arg(argc, args, 4), Arg(argc, args, 5),
                Arg(argc, args, 6), Arg(argc, args, 7), Arg(argc, args, 8), Arg(argc, args, 9),
                Real(0));
    CallBuiltin(bf::d3d_transform_add_translation, self, other, *result, Real(0), Real(0),
                Real(-1));
    *result = Real(0);
    return result;
}

RValue* vtl_Script_show_message_async_2(CInstance* self, CInstance* other, RValue* result, int argc,
                                        RValue** args) {
    StackTraceScope frame(__func__);
    return PassArgsZero<0>(bf::show_message_async, self, other, result, argc, args);
}

RValue* vtl_Script_device_can_quit_game(CInstance* self, CInstance*, RValue* result, int,
                                        RValue**) {
    StackTraceScope frame(__func__);
    const bool store = OsIs(self, kOsWin8Native) || OsIs(self, kOsUwp) || OsIs(self, kOsIos);
    *result = Real(store ? 0 : 1);
    return result;
}

// os_version holds major * 2^24 + minor * 2^12 + patch level.
RValue* vtl_Script_scr_is_windowed_os(CInstance* self, CInstance*, RValue* result, int, RValue**) {
    StackTraceScope frame(__func__);
    const bool windowed =
        OsIs(self, kOsWindows) ||
        (OsIs(self, kOsMac) && Above(Num(GetVar(self, bv::os_version)), kSnowLeopardLast)) ||
        OsIs(self, kOsLinux) || OsIs(self, kOsUwp);
    *result = Real(windowed ? 1 : 0);
    return result;
}

// Desktop systems answer 0: only phones, tablets and the store platforms
// that report a panel have one.
RValue* vtl_Script_device_has_touchscreen(CInstance* self, CInstance* other, RValue* result, int,
                                          RValue**) {
    StackTraceScope frame(__func__);
    RValue answer;
    bool touch = false;
    if (OsIs(self, kOsAndroid) &&
        IsSet(CallBuiltin(bf::extension_stubfunc_real, self, other, answer)))
        touch = true;
    else if ((OsIs(self, kOsUwp) || OsIs(self, kOsWin8Native)) &&
             IsSet(CallBuiltin(bf::win8_device_touchscreen_available, self, other, answer)))
        touch = true;
    else
        touch = OsIs(self, kOsWinPhone) || OsIs(self, kOsIos);
    *result = Real(touch ? 1 : 0);
    return result;
}
