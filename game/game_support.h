// What the compiled game's scripts and events share beyond game_values.h:
// flags and comparisons with the runtime's epsilon rule, values out of
// numbers and strings, the input modes of the global input_mode, a built-in
// called with some of a script's own arguments, and user events.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

#include "engine/script/compiled_calls.h"
#include "engine/script/compiled_variables.h"
#include "game/game_names.h"
#include "game/game_values.h"

namespace gamesupport {

constexpr double kEpsilon = 1e-10;
constexpr int32_t kInputGamepad = 1;
constexpr int32_t kInputTouch = 2;
constexpr int32_t kInputMouse = 3;
constexpr int32_t kOsMac = 1;

// A flag is set above 0.5.
inline bool IsSet(const RValue& value) {
    return Num(value) > 0.5;
}
inline RValue Real(double value) {
    return RValue::Real(value);
}
// Above / below with the runtime's epsilon rule.
inline bool Above(double a, double b) {
    return a - b > kEpsilon;
}
inline bool Equal(double a, double b) {
    return std::fabs(a - b) <= kEpsilon;
}

// The built-in with the script's arguments at the positions listed; the
// built-in's answer is the script's.
template <int... kArgs>
inline RValue* PassArgs(const CompiledFunctionRef& ref, CInstance* self, CInstance* other,
                        RValue* result, [[maybe_unused]] int argc, [[maybe_unused]] RValue** args) {
    CallBuiltin(ref, self, other, *result, Arg(argc, args, kArgs)...);
    return result;
}
// The same, but the script answers 0 whatever the built-in answered.
template <int... kArgs>
inline RValue* PassArgsZero(const CompiledFunctionRef& ref, CInstance* self, CInstance* other,
                            RValue* result, [[maybe_unused]] int argc,
                            [[maybe_unused]] RValue** args) {
    RValue ignored;
    CallBuiltin(ref, self, other, ignored, Arg(argc, args, kArgs)...);
    *result = Real(0);
    return result;
}

// The bytes of a string value ("" for any other kind).
inline std::string TextOf(const RValue& value) {
    if (value.Kind() != VALUE_STRING || !value.pString || !value.pString->m_Text) return {};
    return std::string(value.pString->m_Text, static_cast<size_t>(value.pString->m_Length));
}

inline void UserEvent(CInstance* self, CInstance* other, int32_t n) {
    RValue result;
    CallBuiltin(bf::event_user, self, other, result, Real(n));
}

inline double PointDirection(CInstance* self, CInstance* other, double x1, double y1, double x2,
                             double y2) {
    RValue result;
    return Num(CallBuiltin(bf::point_direction, self, other, result, Real(x1), Real(y1), Real(x2),
                           Real(y2)));
}

}  // namespace gamesupport
