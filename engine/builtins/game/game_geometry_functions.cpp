// Points and rectangles against rectangles, triangles and circles: each reads
// its arguments as single-precision numbers and answers the plane geometry
// test (engine/runtime/plane_geometry.h) as a real: 1 or 0 for a point,
// 0 apart, 1 inside or 2 overlapping for a rectangle.
#include "engine/builtins/game/game_builtins.h"
#include "engine/runtime/plane_geometry.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_args.h"

GAME_BUILTIN(F_PointInRectangle) {
    float a[6];
    for (int n = 0; n < 6; ++n) a[n] = GetArgFloat(args, n);
    result = RValue::Real(PointInRectangle(a[0], a[1], a[2], a[3], a[4], a[5]) ? 1 : 0);
}

GAME_BUILTIN(F_PointInTriangle) {
    float a[8];
    for (int n = 0; n < 8; ++n) a[n] = GetArgFloat(args, n);
    result = RValue::Real(PointInTriangle(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]) ? 1 : 0);
}

GAME_BUILTIN(F_PointInCircle) {
    float a[5];
    for (int n = 0; n < 5; ++n) a[n] = GetArgFloat(args, n);
    result = RValue::Real(PointInCircle(a[0], a[1], a[2], a[3], a[4]) ? 1 : 0);
}

GAME_BUILTIN(F_RectangleInRectangle) {
    float a[8];
    for (int n = 0; n < 8; ++n) a[n] = GetArgFloat(args, n);
    result = RValue::Real(RectangleInRectangle(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]));
}

GAME_BUILTIN(F_RectangleInTriangle) {
    float a[10];
    for (int n = 0; n < 10; ++n) a[n] = GetArgFloat(args, n);
    result = RValue::Real(
        RectangleInTriangle(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9]));
}

GAME_BUILTIN(F_RectangleInCircle) {
    float a[7];
    for (int n = 0; n < 7; ++n) a[n] = GetArgFloat(args, n);
    result = RValue::Real(RectangleInCircle(a[0], a[1], a[2], a[3], a[4], a[5], a[6]));
}
