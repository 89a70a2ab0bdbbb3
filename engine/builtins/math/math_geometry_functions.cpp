// Plane and space geometry in the screen convention (angles in degrees,
// counter-clockwise with y growing downwards) and the epsilon of value
// equality. Distances, directions, lengthdir, the normalised dot products
// and angle_difference read their arguments as floats and compute in single
// precision; the plain dot products are doubles.
#include <cmath>

#include "engine/builtins/math/math_builtins.h"
#include "engine/builtins/common/typed_forms.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_args.h"

namespace {

// The n arguments from position 0 as floats.
template <int N>
void Floats(RValue* args, float (&out)[N]) {
    for (int n = 0; n < N; ++n) out[n] = GetArgFloat(args, n);
}

}  // namespace

MATH_BUILTIN(F_PointDistance) {
    float a[4];
    Floats(args, a);
    const float dx = a[2] - a[0];
    const float dy = a[3] - a[1];
    result = RValue::Real(std::sqrt(dx * dx + dy * dy));
}

MATH_BUILTIN(F_PointDirection) {
    float a[4];
    Floats(args, a);
    result = RValue::Real(point_direction_direct(a[0], a[1], a[2], a[3]));
}

MATH_BUILTIN(F_LengthdirX) {
    const float length = GetArgFloat(args, 0);
    result = RValue::Real(lengthdir_x_direct(length, GetArgFloat(args, 1)));
}

MATH_BUILTIN(F_LengthdirY) {
    const float length = GetArgFloat(args, 0);
    result = RValue::Real(lengthdir_y_direct(length, GetArgFloat(args, 1)));
}

MATH_BUILTIN(F_PointDistance3D) {
    float a[6];
    Floats(args, a);
    const float dx = a[3] - a[0];
    const float dy = a[4] - a[1];
    const float dz = a[5] - a[2];
    result = RValue::Real(std::sqrt(dx * dx + dy * dy + dz * dz));
}

MATH_BUILTIN(F_DotProduct) {
    double a[4];
    for (int n = 0; n < 4; ++n) a[n] = GetArgReal(args, n);
    result = RValue::Real(a[0] * a[2] + a[1] * a[3]);
}

// Each vector divided by its length first: a zero-length vector gives a
// not-a-number.
MATH_BUILTIN(F_DotProductNormalised) {
    float a[4];
    Floats(args, a);
    const float r1 = 1.0f / std::sqrt(a[0] * a[0] + a[1] * a[1]);
    const float r2 = 1.0f / std::sqrt(a[2] * a[2] + a[3] * a[3]);
    result = RValue::Real((a[0] * r1) * (a[2] * r2) + (a[1] * r1) * (a[3] * r2));
}

MATH_BUILTIN(F_DotProduct3D) {
    double a[6];
    for (int n = 0; n < 6; ++n) a[n] = GetArgReal(args, n);
    result = RValue::Real(a[0] * a[3] + a[1] * a[4] + a[2] * a[5]);
}

MATH_BUILTIN(F_DotProduct3DNormalised) {
    float a[6];
    Floats(args, a);
    const float r1 = 1.0f / std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    const float r2 = 1.0f / std::sqrt(a[3] * a[3] + a[4] * a[4] + a[5] * a[5]);
    result = RValue::Real((a[0] * r1) * (a[3] * r2) + (a[1] * r1) * (a[4] * r2) +
                          (a[2] * r1) * (a[5] * r2));
}

// Writes no result.
MATH_BUILTIN(F_MathSetEpsilon) {
    ValueEpsilon_Set(GetArgReal(args, 0));
}

MATH_BUILTIN(F_MathGetEpsilon) {
    result = RValue::Real(ValueSettings.epsilon);
}

// The turn from the second angle to the first, in -180 ... 180: fmod keeps
// the sign of its dividend, so the first remainder is moved up by 540
// before the second.
MATH_BUILTIN(F_AngleDifference) {
    const float a = GetArgFloat(args, 0);
    const float b = GetArgFloat(args, 1);
    result = RValue::Real(std::fmod(std::fmod(a - b, 360.0f) + 540.0f, 360.0f) - 180.0f);
}
