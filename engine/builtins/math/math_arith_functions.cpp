// Rounding, powers, logarithms and angle units, in double precision. abs,
// sign and degtorad are their typed forms' computations; the logarithms and
// powers give what the C library gives (infinities and not-a-numbers
// included).
#include <cmath>
#include <cstdint>

#include "engine/builtins/math/math_builtins.h"
#include "engine/builtins/common/typed_forms.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_args.h"
#include "engine/script/error_report.h"

namespace {

// 180 divided by single-precision pi (3.1415927410125732).
constexpr double kRadtodeg = 57.29577791868205;
constexpr double kLog2OfE = 1.4426950408889634;
// Doubles of this magnitude and beyond have no fraction, and the 64-bit
// integers end here.
constexpr double kTwoTo63 = 9223372036854775808.0;

double Arg(RValue* args, int n) {
    return GetArgReal(args, n);
}

}  // namespace

MATH_BUILTIN(F_Abs) {
    result = RValue::Real(abs_direct(Arg(args, 0)));
}

// To the nearest integer, ties to the even one, through a 64-bit integer
// (so -0.4 gives 0, not -0). A value outside the 64-bit range is already an
// integer and stays as it is, as do infinities and not-a-numbers.
MATH_BUILTIN(F_Round) {
    const double x = Arg(args, 0);
    const bool inRange = x > -kTwoTo63 && x < kTwoTo63;
    result = RValue::Real(inRange ? static_cast<double>(std::llrint(x)) : x);
}

MATH_BUILTIN(F_Floor) {
    result = RValue::Real(std::floor(Arg(args, 0)));
}

MATH_BUILTIN(F_Ceil) {
    result = RValue::Real(std::ceil(Arg(args, 0)));
}

MATH_BUILTIN(F_Sign) {
    result = RValue::Real(sign_direct(Arg(args, 0)));
}

// x minus its integer part toward zero: keeps the sign of x.
MATH_BUILTIN(F_Frac) {
    const double x = Arg(args, 0);
    result = RValue::Real(x - std::trunc(x));
}

MATH_BUILTIN(F_Sqrt) {
    const double x = Arg(args, 0);
    if (!(x >= 0.0)) {
        RaiseError("Cannot apply sqrt to negative number.", false);
        result = RValue::Real(0.0);
        return;
    }
    result = RValue::Real(std::sqrt(x));
}

MATH_BUILTIN(F_Sqr) {
    const double x = Arg(args, 0);
    result = RValue::Real(x * x);
}

MATH_BUILTIN(F_Exp) {
    result = RValue::Real(std::exp(Arg(args, 0)));
}

MATH_BUILTIN(F_Ln) {
    result = RValue::Real(std::log(Arg(args, 0)));
}

MATH_BUILTIN(F_Log2) {
    result = RValue::Real(std::log(Arg(args, 0)) * kLog2OfE);
}

MATH_BUILTIN(F_Log10) {
    result = RValue::Real(std::log10(Arg(args, 0)));
}

MATH_BUILTIN(F_DegToRad) {
    result = RValue::Real(degtorad_direct(Arg(args, 0)));
}

MATH_BUILTIN(F_RadToDeg) {
    result = RValue::Real(Arg(args, 0) * kRadtodeg);
}

MATH_BUILTIN(F_Power) {
    const double base = Arg(args, 0);
    result = RValue::Real(std::pow(base, Arg(args, 1)));
}

// The logarithm of the second argument to the base of the first.
MATH_BUILTIN(F_LogN) {
    const double base = Arg(args, 0);
    result = RValue::Real(std::log(Arg(args, 1)) / std::log(base));
}
