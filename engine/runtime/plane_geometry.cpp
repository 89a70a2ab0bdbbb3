#include "engine/runtime/plane_geometry.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

// A coordinate that is not a number describes no shape: the test answers
// "outside" (0) instead of a result that would hang on the order of the
// comparisons. Infinities are numbers and go through the formulas.
bool AnyNaN(std::initializer_list<float> values) {
    for (const float v : values) {
        if (std::isnan(v)) return true;
    }
    return false;
}

float SquaredDistance(float x1, float y1, float x2, float y2) {
    const float dx = x2 - x1;
    const float dy = y2 - y1;
    return dx * dx + dy * dy;
}

// PointInTriangle on finite arguments.
bool InTriangle(float px, float py, float x1, float y1, float x2, float y2, float x3, float y3) {
    const float ax = x3 - x1, ay = y3 - y1;
    const float bx = x2 - x1, by = y2 - y1;
    const float cx = px - x1, cy = py - y1;
    const float aa = ax * ax + ay * ay;
    const float ab = ax * bx + ay * by;
    const float bb = bx * bx + by * by;
    const float ac = ax * cx + ay * cy;
    const float bc = bx * cx + by * cy;
    const float determinant = aa * bb - ab * ab;
    // A triangle without area: k would be infinite and no point passes the
    // test below, so none is inside; the division is not made. Large finite
    // corners can still overflow the products to infinity, and then the
    // comparisons below are false as well.
    if (determinant == 0.0f || !std::isfinite(determinant)) return false;
    const float k = 1.0f / determinant;
    const float uNumerator = bb * ac - ab * bc;
    const float wNumerator = aa * bc - ab * ac;
    const float u = uNumerator * k;
    const float w = wNumerator * k;
    return u >= 0.0f && w >= 0.0f && k * (uNumerator + wNumerator) < 1.0f;
}

}  // namespace

bool PointInRectangle(float px, float py, float x1, float y1, float x2, float y2) {
    if (AnyNaN({px, py, x1, y1, x2, y2})) return false;
    return x1 <= px && px <= x2 && y1 <= py && py <= y2;
}

bool PointInTriangle(float px, float py, float x1, float y1, float x2, float y2, float x3,
                     float y3) {
    if (AnyNaN({px, py, x1, y1, x2, y2, x3, y3})) return false;
    return InTriangle(px, py, x1, y1, x2, y2, x3, y3);
}

bool PointInCircle(float px, float py, float cx, float cy, float radius) {
    if (AnyNaN({px, py, cx, cy, radius})) return false;
    return std::sqrt(SquaredDistance(px, py, cx, cy)) <= radius;
}

int32_t RectangleInRectangle(float sx1, float sy1, float sx2, float sy2, float dx1, float dy1,
                             float dx2, float dy2) {
    if (AnyNaN({sx1, sy1, sx2, sy2, dx1, dy1, dx2, dy2})) return SHAPE_APART;
    const float sl = std::min(sx1, sx2), sr = std::max(sx1, sx2);
    const float st = std::min(sy1, sy2), sb = std::max(sy1, sy2);
    const float dl = std::min(dx1, dx2), dr = std::max(dx1, dx2);
    const float dt = std::min(dy1, dy2), db = std::max(dy1, dy2);
    if (sl >= dl && sr <= dr && st >= dt && sb <= db) return SHAPE_INSIDE;
    if (sr < dl || sl > dr || sb < dt || st > db) return SHAPE_APART;
    return SHAPE_OVERLAP;
}

int32_t RectangleInTriangle(float sx1, float sy1, float sx2, float sy2, float x1, float y1,
                            float x2, float y2, float x3, float y3) {
    if (AnyNaN({sx1, sy1, sx2, sy2, x1, y1, x2, y2, x3, y3})) return SHAPE_APART;
    const int inside = InTriangle(sx1, sy1, x1, y1, x2, y2, x3, y3) +
                       InTriangle(sx1, sy2, x1, y1, x2, y2, x3, y3) +
                       InTriangle(sx2, sy2, x1, y1, x2, y2, x3, y3) +
                       InTriangle(sx2, sy1, x1, y1, x2, y2, x3, y3);
    if (inside == 4) return SHAPE_INSIDE;
    return inside > 0 ? SHAPE_OVERLAP : SHAPE_APART;
}

int32_t RectangleInCircle(float x1, float y1, float x2, float y2, float cx, float cy,
                          float radius) {
    if (AnyNaN({x1, y1, x2, y2, cx, cy, radius})) return SHAPE_APART;
    const float r2 = radius * radius;
    const float nx = std::min(std::max(cx, x1), x2);
    const float ny = std::min(std::max(cy, y1), y2);
    if (SquaredDistance(nx, ny, cx, cy) > r2) return SHAPE_APART;
    const bool all = SquaredDistance(x1, y1, cx, cy) <= r2 &&
                     SquaredDistance(x1, y2, cx, cy) <= r2 &&
                     SquaredDistance(x2, y2, cx, cy) <= r2 && SquaredDistance(x2, y1, cx, cy) <= r2;
    return all ? SHAPE_INSIDE : SHAPE_OVERLAP;
}
