// Trigonometry in single precision: the argument is read as a float and the
// float result snapped. The degree forms convert with the float factors
// 0.017453292 (degrees to radians, before) and 57.29578 (radians to degrees,
// after, before the snap). The inverse sine and cosine refuse arguments
// outside -1 ... 1 with a non-fatal error and yield 0.
#include <cmath>

#include "engine/builtins/math/math_builtins.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_args.h"
#include "engine/script/error_report.h"

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.29578f;
// Results closer to 0 than this are 0.
constexpr float kTrigSnap = 9.999999747378752e-06f;

// Exactly 0 for a result within the snap of 0 or not a number (so the sine
// of 180 degrees is 0, and of an infinity 0 rather than a not-a-number).
void SetSnapped(RValue& result, float r) {
    result = RValue::Real(std::isnan(r) || std::fabs(r) < kTrigSnap ? 0.0 : r);
}

float Arg(RValue* args, int n) {
    return GetArgFloat(args, n);
}

float Degrees(float radians) {
    return radians * kRadiansToDegrees;
}

float Radians(float degrees) {
    return degrees * kDegreesToRadians;
}

// The argument of an inverse sine or cosine, or false after the error.
bool InverseArgument(RValue* args, const char* message, float* x) {
    *x = Arg(args, 0);
    if (*x >= -1.0f && *x <= 1.0f) return true;
    RaiseError(message, false);
    return false;
}

constexpr char kArcsinError[] = "Error in function arcsin().";
constexpr char kArccosError[] = "Error in function arccos().";

}  // namespace

MATH_BUILTIN(F_Sin) {
    SetSnapped(result, std::sin(Arg(args, 0)));
}

MATH_BUILTIN(F_Cos) {
    SetSnapped(result, std::cos(Arg(args, 0)));
}

MATH_BUILTIN(F_Tan) {
    SetSnapped(result, std::tan(Arg(args, 0)));
}

MATH_BUILTIN(F_ArcSin) {
    float x;
    if (!InverseArgument(args, kArcsinError, &x)) {
        result = RValue::Real(0.0);
        return;
    }
    SetSnapped(result, std::asin(x));
}

MATH_BUILTIN(F_ArcCos) {
    float x;
    if (!InverseArgument(args, kArccosError, &x)) {
        result = RValue::Real(0.0);
        return;
    }
    SetSnapped(result, std::acos(x));
}

MATH_BUILTIN(F_ArcTan) {
    SetSnapped(result, std::atan(Arg(args, 0)));
}

// atan2(y, x) of (first, second).
MATH_BUILTIN(F_ArcTan2) {
    const float y = Arg(args, 0);
    SetSnapped(result, std::atan2(y, Arg(args, 1)));
}

MATH_BUILTIN(F_DSin) {
    SetSnapped(result, std::sin(Radians(Arg(args, 0))));
}

MATH_BUILTIN(F_DCos) {
    SetSnapped(result, std::cos(Radians(Arg(args, 0))));
}

MATH_BUILTIN(F_DTan) {
    SetSnapped(result, std::tan(Radians(Arg(args, 0))));
}

MATH_BUILTIN(F_DArcSin) {
    float x;
    if (!InverseArgument(args, kArcsinError, &x)) {
        result = RValue::Real(0.0);
        return;
    }
    SetSnapped(result, Degrees(std::asin(x)));
}

MATH_BUILTIN(F_DArcCos) {
    float x;
    if (!InverseArgument(args, kArccosError, &x)) {
        result = RValue::Real(0.0);
        return;
    }
    SetSnapped(result, Degrees(std::acos(x)));
}

MATH_BUILTIN(F_DArcTan) {
    SetSnapped(result, Degrees(std::atan(Arg(args, 0))));
}

MATH_BUILTIN(F_DArcTan2) {
    const float y = Arg(args, 0);
    SetSnapped(result, Degrees(std::atan2(y, Arg(args, 1))));
}
