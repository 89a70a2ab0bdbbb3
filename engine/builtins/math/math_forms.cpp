// The Math family's typed forms: maths, geometry and random numbers.
//
// Geometry is single precision throughout: angles convert with the float
// factors 0.017453292 (degrees to radians) and 57.29578 (radians to
// degrees), and the float results are what the built-ins give.
#include "engine/builtins/math/math_forms.h"

#include <cmath>
#include <cstdint>

#include "engine/builtins/common/typed_forms.h"
#include "engine/runtime/random.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_args.h"

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.29578f;
// Single-precision pi divided by 180, in double precision.
constexpr double kDegtorad = 0.017453293005625408;
// cos results closer to 0 than this are 0.
constexpr double kCosSnap = 9.999999747378752e-06;
// A lengthdir result whose fraction is smaller than this is its integer part.
constexpr float kLengthdirSnap = 9.999999747378752e-05f;
// Floats from 2^23 up have no fraction.
constexpr float kNoFraction = 8388608.0f;

// The value and the reading of value i, for both ways of passing values.
const RValue& ValueOf(RValue* args, int i) {
    return args[i];
}
const RValue& ValueOf(RValue* const* values, int i) {
    return *values[i];
}
double RealOf(RValue* args, int i) {
    return GetArgReal(args, i);
}
double RealOf(RValue* const* values, int i) {
    return GetArgRealAt(values, i);
}

// Reads every value as a real, in order, and copies the chosen one into
// result once at the end (result may itself be one of the values).
template <bool Largest, class Values>
void Select(RValue& result, int argc, Values values) {
    if (argc <= 0) {
        result = RValue::Real(0.0);
        return;
    }
    int chosen = 0;
    double best = RealOf(values, 0);
    for (int i = 1; i < argc; ++i) {
        const double v = RealOf(values, i);
        // Every comparison with a not-a-number is false: for min it counts
        // as smaller (taken), for max never as larger.
        if (Largest ? v > best : !(v >= best)) {
            chosen = i;
            best = v;
        }
    }
    result = ValueOf(values, chosen);
}

// v, or its integer part (toward zero, keeping v's sign) when its fraction
// is within the snap of 0. Not-a-number and infinities stay as they are.
float SnapLengthdir(float v) {
    if (!(std::fabs(v) < kNoFraction)) return v;
    const float whole = std::copysign(static_cast<float>(static_cast<int32_t>(v)), v);
    return std::fabs(v - whole) < kLengthdirSnap ? whole : v;
}

}  // namespace

void Math_Min(RValue& result, int argc, RValue* args) {
    Select<false>(result, argc, args);
}

void Math_Max(RValue& result, int argc, RValue* args) {
    Select<true>(result, argc, args);
}

RValue* min_direct(RValue* result, int argc, RValue** values) {
    Select<false>(*result, argc, static_cast<RValue* const*>(values));
    return result;
}

RValue* max_direct(RValue* result, int argc, RValue** values) {
    Select<true>(*result, argc, static_cast<RValue* const*>(values));
    return result;
}

double abs_direct(double x) {
    return std::fabs(x);
}

double sign_direct(double x) {
    if (x < 0.0) return -1.0;
    return x == 0.0 ? 0.0 : 1.0;
}

double cos_direct(double radians) {
    const double c = std::cos(radians);
    return std::fabs(c) < kCosSnap ? 0.0 : c;
}

double degtorad_direct(double degrees) {
    return degrees * kDegtorad;
}

// 0 <= d < 360, counter-clockwise on screen (y grows downwards); straight
// along +x is a negative zero.
float point_direction_direct(float x1, float y1, float x2, float y2) {
    const float dx = x2 - x1;
    const float dy = y2 - y1;
    if (dx != 0.0f && !std::isnan(dx)) {
        const float a = std::atan2(dy, dx) * kRadiansToDegrees;
        return a > 0.0f ? 360.0f - a : -a;
    }
    if (dy > 0.0f) return 270.0f;
    return dy < 0.0f ? 90.0f : 0.0f;
}

float lengthdir_x_direct(float length, float direction) {
    return SnapLengthdir(std::cos(direction * kDegreesToRadians) * length);
}

float lengthdir_y_direct(float length, float direction) {
    return SnapLengthdir(std::sin(direction * -kDegreesToRadians) * length);
}

// 0 <= r < n for a positive n, n < r <= 0 for a negative one.
double random_direct(double upper) {
    return RandomReal(1.0) * upper;
}

// A 63-bit draw modulo |n| + 1, carrying n's sign. The modulus is unsigned:
// it reaches 2^63 + 1 for the most negative n. The remainder is below 2^63,
// so negating it stays in range.
int64_t Math_IRandom(int64_t n) {
    const uint64_t magnitude = n >= 0 ? static_cast<uint64_t>(n) : 0 - static_cast<uint64_t>(n);
    const uint64_t v = static_cast<uint64_t>(RandomInt63()) % (magnitude + 1);
    return n >= 0 ? static_cast<int64_t>(v) : -static_cast<int64_t>(v);
}

double Math_IRandomReal(double n) {
    RValue bound = RValue::Real(n);
    return static_cast<double>(Math_IRandom(GetArgInt64(&bound, 0)));
}

// In 64 bits, narrowed at the end.
int32_t irandom_direct(int32_t n) {
    return static_cast<int32_t>(Math_IRandom(n));
}
