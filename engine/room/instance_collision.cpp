// Instance collision tests: does an instance cover a point, meet a
// rectangle, an ellipse, a segment or another instance. Each test stops at
// the first step that settles it: the instance's box (recomputed only while
// dirty), then for segments and pairs the separating-axis test of the rotated
// mask box (when the mask sprite is precise or asks for rotated boxes), then,
// when the caller asks for precision, the sprite's masks or the skeleton's
// polygons.
//
// Boxes are inclusive: a box covers the points with left <= x < right + 1 and
// top <= y < bottom + 1; two boxes sharing an edge column overlap.
#include <algorithm>
#include <cmath>

#include "engine/data/sprite_table.h"
#include "engine/room/instance_collision.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/profiler_markers.h"

namespace {

// Answers whether an instance covers a point or meets a shape or another instance. The shape tests
// share Prepare, which brings the box up to date, and OutsideBox or an inline check, which rejects
// misses cheaply; what is left goes to the instance's skeleton if it has one, else to its mask
// sprite. CollisionInstance hands a pair to CollisionSkeleton when either side has a skeleton, and
// that side becomes the receiver. The box, its dirty flag and i_precise live on the instance, so a
// test can rewrite them and, through ComputeBoundingBox, update the collision index.
constexpr float kToRadians = 0.017453292f;

// Poses a skeleton and takes its box when it has bounding polygons.
void PoseSkeleton(CInstance* i) {
    // May create the skeleton on first use, so this step can allocate.
    CSkeletonInstance* skeleton = i->GetSkeletonInstance();
    if (!skeleton) return;
    if (skeleton->GetBoundingBox(&i->i_bbox, Instance_SkeletonPlacement(i), i)) {
        // Clearing the flag keeps the callers from computing the mask sprite's box over the one
        // the pose just gave.
        i->i_bboxdirty = false;
        i->i_precise = true;
    }
}

// The first step of the point, rectangle, ellipse and line tests.
void Prepare(CInstance* i) {
    // The pose goes first: if it supplies a box, the dirty flag is clear and the next line does
    // nothing. A skeleton without bounding polygons falls through to the mask box.
    PoseSkeleton(i);
    if (i->i_bboxdirty) i->ComputeBoundingBox(true);
}

// True when a rectangle (corners in any order) lies wholly beside the box.
bool OutsideBox(const tagZKRECT& b, float x1, float y1, float x2, float y2) {
    // The sum is made in double, so an edge at the largest int32 does not overflow. With left 10
    // and right 19 the box covers x from 10 up to but not including 20: a rectangle starting at 20
    // is outside, one ending at 10 is not.
    const double right = static_cast<double>(b.right) + 1,
                 bottom = static_cast<double>(b.bottom) + 1;
    return std::min(x1, x2) >= right || std::max(x1, x2) < b.left || std::min(y1, y2) >= bottom ||
           std::max(y1, y2) < b.top;
}

// Projections of points on the axis of the edge p -> q.
struct Axis {
    // A direction of unit length; a point's position along it is its dot product with x and y.
    float x, y;
};
// Gives the unit normal of the edge, the direction along which a gap beside that edge would show.
// For (0,0) to (3,4), k is 0.2 and the axis is (-0.8, 0.6). Two equal points make k infinite and
// the axis undefined, which Meet then reports as apart.
Axis AxisOf(double px, double py, double qx, double qy) {
    const float dx = static_cast<float>(qx - px), dy = static_cast<float>(qy - py);
    const double k = 1.0 / std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
    return {static_cast<float>(-k * dy), static_cast<float>(k * dx)};
}
// The stretch of an axis that a shape's projected points cover.
struct Interval {
    float min, max;
};
Interval Project(const Axis& a, const double* xs, const double* ys, int n) {
    // The sum is formed in double and then cut to float, so both shapes are compared at the same
    // single precision.
    auto at = [&](int i) { return static_cast<float>(xs[i] * a.x + ys[i] * a.y); };
    Interval r{at(0), at(0)};
    for (int i = 1; i < n; ++i) {
        const float p = at(i);
        if (p < r.min) r.min = p;
        if (p > r.max) r.max = p;
    }
    return r;
}
// Undefined values never compare true, so they count as apart.
bool Meet(const Interval& a, const Interval& b) {
    // Both comparisons are strict: 0 to 10 and 10 to 20 do not meet, because 10 > 10 is false.
    return a.max > b.min && a.min < b.max;
}

}  // namespace

bool RotatedBoxesOverlap(const RotatedBox& a, const RotatedBox& b) {
    const RotatedBox* boxes[2] = {&a, &b};
    for (const RotatedBox* owner : boxes) {
        // Two neighbouring edges per box are enough, since the opposite edges run parallel to them
        // and would give the same axes. That makes four axes for the pair.
        for (int edge = 0; edge < 2; ++edge) {
            const Axis axis =
                AxisOf(owner->x[edge], owner->y[edge], owner->x[edge + 1], owner->y[edge + 1]);
            // One axis with a gap proves the boxes apart; overlap needs all four to meet.
            if (!Meet(Project(axis, a.x, a.y, 4), Project(axis, b.x, b.y, 4))) return false;
        }
    }
    return true;
}

// Tests the normals of two neighbouring box edges and the normal of the segment itself. On that
// last axis the segment shrinks to practically one value, which must fall strictly inside the
// box's interval. A segment of length zero has no normal, so the answer for it is false.
bool RotatedBoxMeetsSegment(const RotatedBox& box, double x1, double y1, double x2, double y2) {
    const double sx[2] = {x1, x2}, sy[2] = {y1, y2};
    const Axis axes[3] = {AxisOf(box.x[0], box.y[0], box.x[1], box.y[1]),
                          AxisOf(box.x[1], box.y[1], box.x[2], box.y[2]), AxisOf(x1, y1, x2, y2)};
    for (const Axis& axis : axes) {
        if (!Meet(Project(axis, box.x, box.y, 4), Project(axis, sx, sy, 2))) return false;
    }
    return true;
}

void CInstance::GetRotatedBox(RotatedBox* out) {
    const CSprite* mask = Instance_MaskSprite(this);
    // Without a mask sprite the box is a single pixel at the origin, which the + 1 below makes one
    // unit wide before scaling.
    const tagZKRECT b = mask ? mask->m_bbox : tagZKRECT{0, 0, 0, 0};
    const float xo = mask ? static_cast<float>(mask->m_xorigin) : 0.0f;
    const float yo = mask ? static_cast<float>(mask->m_yorigin) : 0.0f;
    // The angle is negated because y grows downward: positive angles turn counter-clockwise on
    // screen. At 90 degrees m is about 0 and s is -1, so a corner 10 to the right of the origin
    // lands 10 above it.
    const float a = i_imageangle * -kToRadians;
    const float m = std::cos(a), s = std::sin(a);
    const float sx = i_imagescalex, sy = i_imagescaley;
    const float r = (static_cast<float>(std::min(b.left, b.right)) - xo) * sx;
    const float t = (static_cast<float>(std::min(b.top, b.bottom)) - yo) * sy;
    // The + 1 turns the inclusive edge into the far side of its pixel and must come before the
    // scale: right 15, origin 0 and scale 2 give (15 + 1) * 2 = 32.
    const float f = (static_cast<float>(std::max(b.left, b.right)) - xo + 1.0f) * sx;
    const float g = (static_cast<float>(std::max(b.top, b.bottom)) - yo + 1.0f) * sy;
    const float x = i_x, y = i_y;
    auto set = [out](int k, float cx, float cy) {
        // Corners are rounded to whole pixels before any axis is formed, so the separating-axis
        // tests work on the rounded shape.
        out->x[k] = std::nearbyint(static_cast<double>(cx));
        out->y[k] = std::nearbyint(static_cast<double>(cy));
    };
    set(0, x + m * r - s * t, y + s * r + m * t);
    set(1, x + m * f - s * t, y + m * t + s * f);
    set(2, x + m * f - s * g, y + s * f + m * g);
    set(3, x + m * r - s * g, y + s * r + m * g);
}

bool CInstance::CollisionPoint(bool precise, float x, float y) {
    Prepare(this);
    const tagZKRECT& b = i_bbox;
    // The upper bounds are written as negated comparisons so that an undefined x or y fails them
    // and the answer is false.
    if (!(x < static_cast<double>(b.right) + 1) || x < b.left ||
        !(y < static_cast<double>(b.bottom) + 1) || y < b.top || i_marked)
        return false;
    CSprite* mask = Instance_MaskSprite(this);
    // A point needs a mask sprite with frames even when precision is not asked for, so an instance
    // without a sprite is not hit although it has a one-pixel box.
    if (!mask || mask->m_numb == 0) return false;
    if (!precise || !mask->m_precise) return true;
    if (i_skeleton)
        return i_skeleton->PointCollision(this, Instance_SkeletonPlacement(this), x, y);
    // The argument order is uneven: the point's x comes before the scales and the angle, its y
    // after them.
    return mask->PointCollision(Instance_Frame(this), i_bbox, Collision_Nearest(i_x),
                                Collision_Nearest(i_y), Collision_Nearest(x), i_imagescalex,
                                i_imagescaley, i_imageangle, Collision_Nearest(y));
}

bool CInstance::CollisionRectangle(bool precise, float x1, float y1, float x2, float y2) {
    Prepare(this);
    if (OutsideBox(i_bbox, x1, y1, x2, y2) || i_marked) return false;
    // Settled before the mask is looked up. An instance without a sprite has i_precise false, so a
    // rectangle over its one-pixel box does hit it, unlike a point or a line.
    if (!precise || !i_precise) return true;
    CSprite* mask = Instance_MaskSprite(this);
    if (!mask || mask->m_numb == 0) return false;
    if (i_skeleton)
        return i_skeleton->RectangleCollision(this, Instance_SkeletonPlacement(this), x1, y1, x2,
                                              y2);
    // The corners may arrive in any order, and the mask gets them sorted. Halves go to the even
    // neighbour: 2.5 becomes 2 and 3.5 becomes 4.
    const tagZKRECT rect{Collision_Nearest(std::min(x1, x2)), Collision_Nearest(std::min(y1, y2)),
                         Collision_Nearest(std::max(x1, x2)), Collision_Nearest(std::max(y1, y2))};
    return mask->RectangleCollision(Instance_Frame(this), i_bbox, Collision_Nearest(i_x),
                                    Collision_Nearest(i_y), rect, i_imagescalex, i_imagescaley,
                                    i_imageangle);
}

bool CInstance::CollisionEllipse(bool precise, float x1, float y1, float x2, float y2) {
    Prepare(this);
    if (OutsideBox(i_bbox, x1, y1, x2, y2) || i_marked) return false;
    // An ellipse with no width or height left after rounding is treated as a rectangle; 2.9 and
    // 3.2 both round to 3, for example.
    if (Collision_Nearest(x1) == Collision_Nearest(x2) ||
        Collision_Nearest(y1) == Collision_Nearest(y2))
        return CollisionRectangle(precise, x1, y1, x2, y2);
    // Held in 64 bits so that the sums and differences below cannot overflow for far-off
    // coordinates.
    const int64_t rl = Collision_Nearest(std::min(x1, x2)),
                  rt = Collision_Nearest(std::min(y1, y2));
    const int64_t rr = Collision_Nearest(std::max(x1, x2)),
                  rb = Collision_Nearest(std::max(y1, y2));
    const tagZKRECT& b = i_bbox;

    // The centre column or row meeting the box settles it; otherwise the
    // ellipse can only reach the box through one of its corners.
    bool overlap = false;
    const float cx = (x1 + x2) * 0.5f, cy = (y1 + y2) * 0.5f;
    // This is enough only because OutsideBox has already shown that the bounding rectangles
    // overlap: the ellipse's vertical axis spans its full height, so a box on that column must
    // touch it. The row test below works the same way.
    if (b.left <= cx && cx <= b.right) {
        overlap = true;
    } else if (b.top <= cy && cy <= b.bottom) {
        overlap = true;
    } else {
        // Centre and half-axis are whole numbers, cut by integer division: 0 to 5 gives centre 2
        // and half-axis 2.
        const double ex = static_cast<double>((rl + rr) / 2),
                     rx = static_cast<double>((rr - rl) / 2);
        const double ey = static_cast<double>((rt + rb) / 2),
                     ry = static_cast<double>((rb - rt) / 2);
        const double cornersX[4] = {static_cast<double>(b.left), static_cast<double>(b.left),
                                    static_cast<double>(b.right), static_cast<double>(b.right)};
        const double cornersY[4] = {static_cast<double>(b.top), static_cast<double>(b.bottom),
                                    static_cast<double>(b.top), static_cast<double>(b.bottom)};
        for (int k = 0; k < 4 && !overlap; ++k) {
            // For an ellipse from 0 to 10 both ways, centre and half-axes are 5. A box corner at
            // (8,8) gives 0.36 + 0.36 = 0.72 and is inside; one at (9,9) gives 1.28 and is
            // outside.
            const double u = (cornersX[k] - ex) / rx, v = (cornersY[k] - ey) / ry;
            // An undefined quotient (a half-axis of 0 on the centre line)
            // counts as inside.
            overlap = !(u * u + v * v > 1.0);
        }
    }
    if (!overlap) return false;
    if (!precise || !i_precise) return true;
    const tagZKRECT rect{static_cast<int32_t>(rl), static_cast<int32_t>(rt),
                         static_cast<int32_t>(rr), static_cast<int32_t>(rb)};
    if (i_skeleton) {
        // The skeleton is placed at the rounded position here, while the point, rectangle and line
        // tests pass the exact one.
        SkeletonPlacement at = Instance_SkeletonPlacement(this);
        at.x = static_cast<float>(Collision_Nearest(i_x));
        at.y = static_cast<float>(Collision_Nearest(i_y));
        return i_skeleton->EllipseCollision(this, at, rect);
    }
    CSprite* mask = Instance_MaskSprite(this);
    if (!mask || mask->m_numb == 0) return false;
    return mask->EllipseCollision(Instance_Frame(this), i_bbox, Collision_Nearest(i_x),
                                  Collision_Nearest(i_y), rect, i_imagescalex, i_imagescaley,
                                  i_imageangle);
}

bool CInstance::CollisionLine(bool precise, float x1, float y1, float x2, float y2) {
    Prepare(this);
    if (OutsideBox(i_bbox, x1, y1, x2, y2) || i_marked) return false;
    float xa = x1, ya = y1, xb = x2, yb = y2;
    // The ends are ordered left to right, so xb - xa is not negative and the + 1 in the divisors
    // below keeps a vertical line from dividing by zero.
    if (x1 > x2) {
        xa = x2, ya = y2, xb = x1, yb = y1;
    }
    // Clipped to the box columns; the slope is formed with + 1 in both terms.
    const float left = static_cast<float>(i_bbox.left);
    const float right1 = static_cast<float>(i_bbox.right) + 1.0f;
    // For a line from (0,0) to (9,9) and a box starting at 5, ya becomes 0 + 5 * 10 / 10 = 5.
    if (xa < left) {
        ya = ya + (left - xa) * (yb + 1.0f - ya) / (1.0f + xb - xa);
        xa = left;
    }
    // Uses the left end as already clipped. Continuing the example with right1 at 8, yb becomes 9
    // - 1 * 5 / 5 = 8.
    if (xb > right1) {
        yb = yb + (right1 - xb) * (yb + 1.0f - ya) / (xb + 1.0f - xa);
        xb = right1;
    }
    const float top = static_cast<float>(i_bbox.top);
    const float bottom1 = static_cast<float>(i_bbox.bottom) + 1.0f;
    // Both ends now lie within the box's columns, so unless both are above or both below, the line
    // crosses the upright box.
    if ((ya < top && yb < top) || (ya >= bottom1 && yb >= bottom1)) return false;
    CSprite* mask = Instance_MaskSprite(this);
    if (!mask || mask->m_numb == 0) return false;
    // A mask that is neither precise nor rotated is taken as the upright box, which the clipping
    // has already settled.
    if (mask->m_precise || mask->m_rotatedRect) {
        RotatedBox box;
        GetRotatedBox(&box);
        if (!RotatedBoxMeetsSegment(box, xa, ya, xb, yb)) return false;
    }
    if (!precise || !i_precise) return true;
    if (i_skeleton)
        return i_skeleton->LineCollision(this, Instance_SkeletonPlacement(this), xa, ya, xb, yb);
    // The mask gets the clipped ends, not the caller's, and ya, xb and yb follow the scales and
    // the angle.
    return mask->LineCollision(Instance_Frame(this), i_bbox, Collision_Nearest(i_x),
                               Collision_Nearest(i_y), Collision_Nearest(xa), i_imagescalex,
                               i_imagescaley, i_imageangle, Collision_Nearest(ya),
                               Collision_Nearest(xb), Collision_Nearest(yb));
}

bool CInstance::CollisionInstance(CInstance* other, bool precise) {
    ProfilerScope marker(PROFILE_CATEGORY_RUNNER, PROFILE_COLLISION_INSTANCE);
    CInstance* a = this;
    CInstance* b = other;
    if (!b || a == b || a->i_marked || b->i_marked) return false;
    // GetSkeletonInstance may create the skeleton here. When both have one, this instance stays
    // the receiver.
    if (a->GetSkeletonInstance()) return a->CollisionSkeleton(b, precise);
    if (b->GetSkeletonInstance()) return b->CollisionSkeleton(a, precise);
    if (b->i_bboxdirty) b->ComputeBoundingBox(true);
    if (a->i_bboxdirty) a->ComputeBoundingBox(true);
    const tagZKRECT &ba = a->i_bbox, &bb = b->i_bbox;
    // The edges are inclusive: right 10 against left 10 overlaps, right 9 against left 10 does
    // not.
    if (ba.right < bb.left || bb.right < ba.left || ba.bottom < bb.top || bb.bottom < ba.top)
        return false;
    CSprite* ma = Instance_MaskSprite(a);
    CSprite* mb = Instance_MaskSprite(b);
    if (!ma || !mb || ma->m_numb == 0 || mb->m_numb == 0) return false;
    if (!ma->m_precise && !ma->m_rotatedRect && !mb->m_precise && !mb->m_rotatedRect) return true;
    RotatedBox ra, rb;
    a->GetRotatedBox(&ra);
    b->GetRotatedBox(&rb);
    if (!RotatedBoxesOverlap(ra, rb)) return false;
    // One precise mask is enough to need the mask comparison; with none, the rotated boxes decide.
    if (!precise || (!ma->m_precise && !mb->m_precise)) return true;
    // Positions go through Collision_Round, the rule the boxes use, not Collision_Nearest as in
    // the shape tests. When that rule truncates, 2.7 becomes 2 instead of 3.
    return PreciseCollision(ma, Instance_Frame(a), a->i_bbox, Collision_Round(a->i_x),
                            Collision_Round(a->i_y), mb, a->i_imagescalex, a->i_imagescaley,
                            a->i_imageangle, b->i_imagescalex, b->i_imagescaley, b->i_imageangle,
                            Instance_Frame(b), b->i_bbox, Collision_Round(b->i_x),
                            Collision_Round(b->i_y));
}

// The receiver is the side with the skeleton; the other may have one or be a plain sprite. There
// is no rotated-box step: after the box check the polygons decide, if precision is wanted.
bool CInstance::CollisionSkeleton(CInstance* other, bool precise) {
    CInstance* s = this;
    CInstance* o = other;
    // Both poses come before the dirty checks, so the mask box is computed only for a side whose
    // pose gave none.
    PoseSkeleton(s);
    PoseSkeleton(o);
    if (s->i_bboxdirty) s->ComputeBoundingBox(true);
    if (o->i_bboxdirty) o->ComputeBoundingBox(true);
    const tagZKRECT &bs = s->i_bbox, &bo = o->i_bbox;
    if (bs.right < bo.left || bo.right < bs.left || bs.bottom < bo.top || bo.bottom < bs.top)
        return false;
    // The other side needs a mask sprite with frames even when it is a skeleton itself.
    CSprite* mo = Instance_MaskSprite(o);
    if (!mo || mo->m_numb == 0) return false;
    if (!precise) return true;
    // A sprite index that names no sprite any more counts as not precise.
    const CSprite* own = Sprite_Data(s->i_spriteindex);
    // The receiver is judged by its own sprite, the other by its mask sprite. If neither is
    // precise, the overlapping boxes are the answer.
    if (!(own && own->m_precise) && !mo->m_precise) return true;
    CSkeletonInstance* skeleton = s->GetSkeletonInstance();
    if (!skeleton) return true;
    // The field can be read directly because PoseSkeleton has already created the other's skeleton
    // if its sprite calls for one.
    if (o->i_skeleton)
        return skeleton->CollisionWithSkeleton(s, Instance_SkeletonPlacement(s), o, o->i_skeleton,
                                               Instance_SkeletonPlacement(o));
    return skeleton->CollisionWithSprite(s, Instance_SkeletonPlacement(s), mo, o->i_bbox,
                                         Instance_SkeletonPlacement(o));
}
