// Plane geometry tests on single-precision points, rectangles, triangles and
// circles, computed in single precision. Edges count as inside unless said.
// An argument that is NaN makes a test answer false (0): such a shape has no
// meaningful inside. Infinities go through the formulas: a circle of infinite
// radius holds every point, a rectangle to infinity every point on its side.
#pragma once

#include <cstdint>

// x1 <= px <= x2 and y1 <= py <= y2; the corners are not reordered, so
// x1 > x2 holds no point.
bool PointInRectangle(float px, float py, float x1, float y1, float x2, float y2);
// Barycentric: with A = P3 - P1, B = P2 - P1, C = P - P1 and
// k = 1 / (A.A B.B - (A.B)^2), u = (B.B A.C - A.B B.C) k and
// w = (A.A B.C - A.B A.C) k; inside when u >= 0, w >= 0 and the sum of the
// two numerators times k is below 1. So P1 itself is inside and the edge from
// P2 to P3 is outside; a triangle without area holds no point.
bool PointInTriangle(float px, float py, float x1, float y1, float x2, float y2, float x3,
                     float y3);
// The distance (a single-precision square root) at most the radius.
bool PointInCircle(float px, float py, float cx, float cy, float radius);

// How a rectangle lies against a shape.
enum : int32_t {
    SHAPE_APART = 0,    // no point in common
    SHAPE_INSIDE = 1,   // wholly inside
    SHAPE_OVERLAP = 2,  // partly inside
};
// Both rectangles normalised (corners in any order). Inside when the source
// lies within the destination, edges touching; apart when one lies wholly
// to one side of the other (touching edges meet).
int32_t RectangleInRectangle(float sx1, float sy1, float sx2, float sy2, float dx1, float dy1,
                             float dx2, float dy2);
// The four corners tested with PointInTriangle: all inside, some, or none
// (a triangle within the rectangle that holds no corner is apart).
int32_t RectangleInTriangle(float sx1, float sy1, float sx2, float sy2, float x1, float y1,
                            float x2, float y2, float x3, float y3);
// The rectangle is taken as given (x1 <= x2 and y1 <= y2 expected): its point
// nearest the centre is the centre clamped into it (max with the first
// corner, then min with the second). Apart when that point lies beyond the
// radius; inside when every corner lies within it (squared distances
// compared); otherwise overlapping.
int32_t RectangleInCircle(float x1, float y1, float x2, float y2, float cx, float cy, float radius);
