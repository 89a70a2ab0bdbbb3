// Math functions.
#include "engine/objrt/js_lib_math.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/objrt/js_convert.h"
#include "engine/objrt/js_error.h"
#include "engine/objrt/js_lib_members.h"
#include "engine/objrt/js_runtime.h"
#include "engine/runtime/random.h"

namespace {

// Converts an argument; false (with the TypeError thrown) when it cannot be
// converted. A conversion that threw goes on with what it left.
bool Argument(const RValue& arg, double* out) {
    // Only JS_FAILED stops here; on that path out is not written, so callers must return without
    // reading it.
    RValue n;
    if (JS_ToNumber(&n, &arg) == JS_FAILED) {
        JS_ThrowTypeError("NoMessage");
        return false;
    }
    *out = JS_NumericValue(n, JS_NaN());
    return true;
}

void SetReal(RValue& result, double d) {
    result.ReleaseAndClear();
    result = RValue::Real(d);
}

// Turns a double-to-double function into a native member. F is a template argument, so every
// instantiation is a plain function whose address fits JSMember's body. With no argument the
// result is NaN; when the conversion fails, result keeps what it held.
template <double (*F)(double)>
void Unary(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) {
        SetReal(result, JS_NaN());
        return;
    }
    double x;
    if (!Argument(args[0], &x)) return;
    SetReal(result, F(x));
}

// These wrappers give Unary one exact double(double) signature per name, since the std functions
// are overloaded for other types. Inputs outside the domain come back as NaN, for example Sqrt(-1)
// or Acos(2).
double Abs(double x) { return std::fabs(x); }
double Acos(double x) { return std::acos(x); }
double Asin(double x) { return std::asin(x); }
double Atan(double x) { return std::atan(x); }
double Ceil(double x) { return std::ceil(x); }
double Cos(double x) { return std::cos(x); }
double Exp(double x) { return std::exp(x); }
double Floor(double x) { return std::floor(x); }
double Log(double x) { return std::log(x); }
double Sin(double x) { return std::sin(x); }
double Sqrt(double x) { return std::sqrt(x); }
double Tan(double x) { return std::tan(x); }

void Atan2(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 2) {
        SetReal(result, JS_NaN());
        return;
    }
    double y;
    double x;
    // The first argument is y. If it cannot be converted, the second is not tried, so at most one
    // TypeError is thrown from here.
    if (!Argument(args[0], &y) || !Argument(args[1], &x)) return;
    SetReal(result, std::atan2(y, x));
}

void Pow(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 2) {
        SetReal(result, JS_NaN());
        return;
    }
    double e;
    double b;
    // The exponent, args[1], is converted before the base, so an error in its conversion comes
    // first.
    if (!Argument(args[1], &e) || !Argument(args[0], &b)) return;
    SetReal(result, JS_MathPow(b, e));
}

void Random(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, RandomReal(1.0));
}

// The 32-bit truncation of an exponent, when it has one.
bool Truncates(double e, int32_t* t) {
    // Both bounds are open: -2147483648.5 still truncates to a value that fits. NaN fails the
    // comparisons and is refused by the negation. The cast would be undefined outside this range.
    if (!(e > -2147483649.0 && e < 2147483648.0)) return false;
    *t = static_cast<int32_t>(e);
    return true;
}

bool OddInteger(double e) {
    int32_t t;
    // Comparing t with e rejects fractions: 3.5 truncates to 3, which differs. The low bit is also
    // set for negative odd numbers such as -3.
    return Truncates(e, &t) && static_cast<double>(t) == e && (t & 1) != 0;
}

// Functions of the Math object: "length" 0 each.
const JSMember kMembers[] = {
    {"abs", Unary<Abs>, 0},     {"acos", Unary<Acos>, 0},   {"asin", Unary<Asin>, 0},
    {"atan", Unary<Atan>, 0},   {"atan2", Atan2, 0},        {"ceil", Unary<Ceil>, 0},
    {"cos", Unary<Cos>, 0},     {"exp", Unary<Exp>, 0},     {"floor", Unary<Floor>, 0},
    {"log", Unary<Log>, 0},     {"max", JS_MathMax, 0},     {"min", JS_MathMin, 0},
    {"pow", Pow, 0},            {"random", Random, 0},      {"round", Unary<JS_MathRound>, 0},
    {"sin", Unary<Sin>, 0},     {"sqrt", Unary<Sqrt>, 0},   {"tan", Unary<Tan>, 0},
};

}  // namespace

double JS_MathRound(double x) {
    constexpr double kLimit = 9223372036854775808.0;  // 2^63
    // Written as a negation so that NaN is caught too. The test must come before the cast, which
    // is undefined for values that do not fit 64 bits.
    if (!(std::fabs(x) < kLimit)) return static_cast<double>(INT64_MIN);
    // In the default rounding mode 2.5 gives 2 and 3.5 gives 4. Passing through the integer also
    // drops the sign of zero, so -0.4 gives 0.
    return static_cast<double>(static_cast<int64_t>(std::nearbyint(x)));
}

double JS_MathPow(double b, double e) {
    const double inf = HUGE_VAL;
    // Tested before the zero exponent and the base, so pow(1, NaN) is NaN here, where the C
    // library gives 1.
    if (std::isnan(e)) return JS_NaN();
    // Comes before the NaN test on the base: pow(NaN, 0) is 1.
    if (e == 0.0) return 1.0;
    if (std::isnan(b)) return JS_NaN();
    const double magnitude = std::fabs(b);
    // A magnitude of exactly 1 with an infinite exponent gives NaN; the C library's pow would
    // return 1, so this cannot be left to it.
    if (e == inf) return magnitude > 1.0 ? inf : magnitude == 1.0 ? JS_NaN() : 0.0;
    if (e == -inf) return magnitude > 1.0 ? 0.0 : magnitude == 1.0 ? JS_NaN() : inf;
    if (b == inf) return e > 0 ? inf : 0.0;
    if (b == -inf) {
        // An odd integer exponent keeps the sign of the base: (-inf)^3 is -inf, (-inf)^2 is inf.
        if (e > 0) return OddInteger(e) ? -inf : inf;
        return OddInteger(e) ? -0.0 : 0.0;
    }
    // -0.0 == 0.0 holds, so the sign bit is needed to tell the zeros apart. The exponent is not 0
    // by now, so "not above 0" means negative.
    if (b == 0.0 && !std::signbit(b)) return e > 0 ? 0.0 : inf;
    if (b == 0.0) {
        if (e > 0) return OddInteger(e) ? -0.0 : 0.0;
        return OddInteger(e) ? -inf : inf;
    }
    int32_t t;
    // A negative base needs an integer exponent: for pow(-8, 0.5) t is 0, which differs from 0.5,
    // and the result is NaN.
    if (b < 0 && !(Truncates(e, &t) && static_cast<double>(t) == e)) return JS_NaN();
    return std::pow(b, e);
}

void JS_MathMax(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // The starting value loses to any larger argument and is itself the result when there are no
    // arguments.
    double running = -HUGE_VAL;
    for (int i = 0; i < argc; ++i) {
        double x;
        if (!Argument(args[i], &x)) return;
        // Once NaN is seen it stays, but the loop goes on so that later arguments are still
        // converted and can still throw.
        if (std::isnan(running)) continue;
        if (std::isnan(x) || x > running) running = x;
    }
    SetReal(result, running);
}

void JS_MathMin(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // Mirror of JS_MathMax: without arguments the result is positive infinity.
    double running = HUGE_VAL;
    for (int i = 0; i < argc; ++i) {
        double x;
        if (!Argument(args[i], &x)) return;
        if (std::isnan(running)) continue;
        if (std::isnan(x) || x < running) running = x;
    }
    SetReal(result, running);
}

void JS_InitMathLibrary(ZKObjectBase* math) {
    // Attributes 0 set none of the enumerable, writable and configurable bits, unlike the members
    // of Number.prototype and Object.
    if (math) JS_AddMembers(math, kMembers, 0);
}
