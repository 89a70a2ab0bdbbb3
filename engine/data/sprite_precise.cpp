// Precise collision tests: world pixels mapped back into frame pixels through
// an instance's position, origin, scale and rotation, then looked up in the
// frame's mask. Every test is a pure function of its arguments and the masks,
// and allocates nothing.
//
// A frame position (column, row) is inside when 0 <= column < width and
// 0 <= row < height; only inside positions are read. Rotation uses s = sin a,
// c = cos a with a = angle x -0.017453292 (single precision). The unscaled,
// unrotated paths avoid trigonometry and division.
#include <algorithm>
#include <cmath>

#include "engine/data/sprite.h"
#include "engine/runtime/profiler_markers.h"

namespace {

constexpr float kToRadians = -0.017453292f;
// The tests of a single sprite treat smaller angles as unrotated; PreciseCollision compares its
// angles with 0 exactly.
constexpr float kNoAngle = 0.0001f;

// What the tests read of one sprite: its mask for the frame (null: every
// position of the frame is solid), size and origin.
struct MaskView {
    // Borrowed from the sprite's m_masks, so a view must not outlive the test that made it.
    const CMask* mask;
    int32_t width, height, xorigin, yorigin;

    // Position (column, row) as floats: inside when 0 <= value < size, then
    // read at the values truncated.
    bool SolidAt(float column, float row) const {
        // The condition is written as a negated range so that NaN, for which all comparisons are
        // false, is rejected too. It must come before the conversion, because turning NaN or a
        // huge float into an integer is undefined.
        if (!(column >= 0.0f && column < static_cast<float>(width))) return false;
        if (!(row >= 0.0f && row < static_cast<float>(height))) return false;
        return SolidAt(static_cast<int64_t>(column), static_cast<int64_t>(row));
    }
    bool SolidAt(int64_t column, int64_t row) const {
        if (column < 0 || column >= width || row < 0 || row >= height) return false;
        // This comes after the range check, so even a sprite without masks is solid only within
        // its frame.
        if (!mask) return true;
        // row is 64-bit, so the product is formed in 64 bits and cannot overflow for large frames.
        const size_t i = static_cast<size_t>(row * width + column);
        return i < mask->size() && (*mask)[i] != 0;
    }
};

// UnpackStoredMasks has to run before this; otherwise a sprite with stored masks yet to be
// unpacked would be seen as a solid rectangle.
MaskView ViewOf(const CSprite& s, int32_t frame) {
    return {s.FrameMask(frame), s.m_width, s.m_height, s.m_xorigin, s.m_yorigin};
}

// Truncation toward zero of a single-precision value, kept as a float so
// that values outside any frame stay outside.
float Trunc(float v) {
    // Values between -1 and 0 become -0.0, which passes the >= 0 test as position 0; std::floor,
    // used on the rotated paths of the single-sprite tests, gives -1 for them.
    return std::trunc(v);
}

// All four sides are inclusive, so left == right is one column of pixels. The 64-bit type lets a
// loop step past a side of 2147483647 without overflow.
struct Overlap {
    int64_t left, top, right, bottom;
    bool Empty() const { return left > right || top > bottom; }
};
Overlap OverlapOf(const tagZKRECT& a, const tagZKRECT& b) {
    return {std::max<int64_t>(a.left, b.left), std::max<int64_t>(a.top, b.top),
            std::min<int64_t>(a.right, b.right), std::min<int64_t>(a.bottom, b.bottom)};
}

// x - 0.5 formed in double precision and rounded to single.
float Half(int32_t v) {
    // Subtracting this from a world pixel measures to the pixel's centre: with x = 100, pixel 100
    // gives 0.5 and pixel 99 gives -0.5, so a mirrored scale of -1 puts pixel 99 at 0.5, in the
    // origin's column.
    return static_cast<float>(static_cast<double>(v) - 0.5);
}

}  // namespace

// Each world pixel shared by the two boxes is mapped into both frames, and the search ends at the
// first one solid in both. A sprite without masks takes part as a solid frame. The boxes must
// already cover the placed sprites, since pixels outside them are not looked at.
bool PreciseCollision(CSprite* sprite1, int32_t frame1, const tagZKRECT& box1, int32_t x1,
                      int32_t y1, CSprite* sprite2, float xscale1, float yscale1, float angle1,
                      float xscale2, float yscale2, float angle2, int32_t frame2,
                      const tagZKRECT& box2, int32_t x2, int32_t y2) {
    ProfilerScope marker(PROFILE_CATEGORY_RUNNER, PROFILE_PRECISE_COLLISION);
    if (!sprite1 || !sprite2) return false;
    sprite1->UnpackStoredMasks();
    sprite2->UnpackStoredMasks();
    if (sprite1->m_numb < 1 || sprite2->m_numb < 1) return false;
    const Overlap o = OverlapOf(box1, box2);
    if (o.Empty()) return false;
    // Both views are taken after both unpack calls, because unpacking refills m_masks and would
    // leave an earlier pointer dangling.
    const MaskView m1 = ViewOf(*sprite1, frame1), m2 = ViewOf(*sprite2, frame2);

    // A scale of 0 gives an infinite reciprocal; the positions then come out infinite or NaN,
    // SolidAt refuses them, and the sprite hits nothing.
    const float ix1 = 1.0f / xscale1, iy1 = 1.0f / yscale1;
    const float ix2 = 1.0f / xscale2, iy2 = 1.0f / yscale2;
    // A mirrored axis is shifted by one pixel: with x1 = 100, scale -1 and origin 0, world pixel
    // 99 gives (1 - 100 + 99) * -1 = 0, the first column, and pixel 98 gives column 1.
    const int64_t fx1 = ix1 < 0.0f, fy1 = iy1 < 0.0f, fx2 = ix2 < 0.0f, fy2 = iy2 < 0.0f;

    if (angle1 == 0.0f && angle2 == 0.0f) {
        if (ix1 == 1.0f && iy1 == 1.0f && ix2 == 1.0f && iy2 == 1.0f) {
            for (int64_t x = o.left; x <= o.right; ++x) {
                for (int64_t y = o.top; y <= o.bottom; ++y) {
                    // Whole numbers are enough here: with x1 = 100 and origin 8, world pixel 95 is
                    // column 3.
                    if (m1.SolidAt(x - x1 + m1.xorigin, y - y1 + m1.yorigin) &&
                        m2.SolidAt(x - x2 + m2.xorigin, y - y2 + m2.yorigin))
                        return true;
                }
            }
            return false;
        }
        for (int64_t x = o.left; x <= o.right; ++x) {
            // Without rotation the column depends on x alone, so it is computed once per outer
            // step. At scale 2 with x1 = 10 and origin 0, pixel 13 gives 3 * 0.5 = 1.5, column 1.
            const float c1 =
                Trunc(static_cast<float>(m1.xorigin) + static_cast<float>(fx1 - x1 + x) * ix1);
            const float c2 =
                Trunc(static_cast<float>(m2.xorigin) + static_cast<float>(fx2 - x2 + x) * ix2);
            for (int64_t y = o.top; y <= o.bottom; ++y) {
                const float r1 =
                    Trunc(static_cast<float>(fy1 - y1 + y) * iy1 + static_cast<float>(m1.yorigin));
                const float r2 =
                    Trunc(static_cast<float>(fy2 - y2 + y) * iy2 + static_cast<float>(m2.yorigin));
                if (m1.SolidAt(c1, r1) && m2.SolidAt(c2, r2)) return true;
            }
        }
        return false;
    }

    const float s1 = std::sin(angle1 * kToRadians), c1 = std::cos(angle1 * kToRadians);
    const float s2 = std::sin(angle2 * kToRadians), c2 = std::cos(angle2 * kToRadians);
    for (int64_t x = o.left; x <= o.right; ++x) {
        const float dx1 = static_cast<float>(fx1 - x1 + x);
        const float dx2 = static_cast<float>(fx2 - x2 + x);
        for (int64_t y = o.top; y <= o.bottom; ++y) {
            const float dy1 = static_cast<float>(fy1 - y1 + y);
            // The offset from the position is rotated back first, then divided by the scale, then
            // moved by the origin. The order matters: scaling before rotating would skew the
            // result when the two scales differ.
            const float u1 = (dy1 * s1 + dx1 * c1) * ix1 + static_cast<float>(m1.xorigin);
            const float v1 = (dy1 * c1 - dx1 * s1) * iy1 + static_cast<float>(m1.yorigin);
            // If the first sprite is not solid here, the second mapping can be skipped. SolidAt
            // gets the untruncated values, so -0.5 is outside on this path.
            if (!m1.SolidAt(u1, v1)) continue;
            const float dy2 = static_cast<float>(fy2 - y2 + y);
            const float u2 = (dy2 * s2 + dx2 * c2) * ix2 + static_cast<float>(m2.xorigin);
            const float v2 = (dy2 * c2 - dx2 * s2) * iy2 + static_cast<float>(m2.yorigin);
            if (m2.SolidAt(u2, v2)) return true;
        }
    }
    return false;
}

// The pixel (px, py) is mapped into the frame and looked up once; the box argument is ignored. py
// comes last, after the angle, so take care with the argument order in calls. Without built masks
// the answer is true for any point.
bool CSprite::PointCollision(int32_t frame, const tagZKRECT&, int32_t x, int32_t y, int32_t px,
                             float xscale, float yscale, float angle, int32_t py) {
    UnpackStoredMasks();
    if (!m_masksBuilt) return true;
    if (m_numb < 1) return false;
    const MaskView m = ViewOf(*this, frame);
    const float r = static_cast<float>(px) - Half(x);
    const float t = static_cast<float>(py) - Half(y);
    float column, row;
    if (std::fabs(angle) < kNoAngle) {
        // Flooring puts values just below 0 at -1, outside the frame, where truncation would pull
        // them into column 0.
        column = std::floor(static_cast<float>(m.xorigin) + r / xscale);
        row = std::floor(static_cast<float>(m.yorigin) + t / yscale);
    } else {
        const float s = std::sin(angle * kToRadians), c = std::cos(angle * kToRadians);
        column = std::floor((s * t + c * r) / xscale + static_cast<float>(m.xorigin));
        row = std::floor(static_cast<float>(m.yorigin) + (t * c - r * s) / yscale);
    }
    return m.SolidAt(column, row);
}

// The result is true as soon as one pixel shared by box and rect is solid. The rect must have left
// <= right and top <= bottom, or the overlap is empty and the result false. Without built masks
// the answer is true before the overlap is even checked.
bool CSprite::RectangleCollision(int32_t frame, const tagZKRECT& box, int32_t x, int32_t y,
                                 const tagZKRECT& rect, float xscale, float yscale, float angle) {
    UnpackStoredMasks();
    if (!m_masksBuilt) return true;
    if (m_numb < 1) return false;
    const Overlap o = OverlapOf(box, rect);
    if (o.Empty()) return false;
    const MaskView m = ViewOf(*this, frame);
    const float ox = Half(x), oy = Half(y);
    const float xo = static_cast<float>(m.xorigin), yo = static_cast<float>(m.yorigin);
    if (xscale == 1.0f && yscale == 1.0f && std::fabs(angle) < kNoAngle) {
        for (int64_t px = o.left; px <= o.right; ++px) {
            const float column = Trunc(static_cast<float>(px) - ox + xo);
            for (int64_t py = o.top; py <= o.bottom; ++py) {
                if (m.SolidAt(column, Trunc(static_cast<float>(py) - oy + yo))) return true;
            }
        }
        return false;
    }
    const float s = std::sin(angle * kToRadians), c = std::cos(angle * kToRadians);
    for (int64_t px = o.left; px <= o.right; ++px) {
        const float dx = static_cast<float>(px) - ox;
        for (int64_t py = o.top; py <= o.bottom; ++py) {
            const float dy = static_cast<float>(py) - oy;
            // Both coordinates are needed for column and row once the sprite is rotated, so
            // nothing but dx can be kept from the outer loop.
            const float column = std::floor((dy * s + dx * c) / xscale + xo);
            const float row = std::floor((dy * c - dx * s) / yscale + yo);
            if (m.SolidAt(column, row)) return true;
        }
    }
    return false;
}

// Tests the ellipse that fits in rect: a pixel must lie in the overlap of the boxes, pass the
// ellipse equation and be solid in the mask.
bool CSprite::EllipseCollision(int32_t frame, const tagZKRECT& box, int32_t x, int32_t y,
                               const tagZKRECT& rect, float xscale, float yscale, float angle) {
    UnpackStoredMasks();
    if (!m_masksBuilt) return true;
    if (m_numb < 1) return false;
    // The sums are formed in 64 bits so large coordinates cannot overflow, and halved as integers:
    // sides 10 and 15 give centre 12 and half-axis 2.
    const float cx = static_cast<float>((int64_t{rect.right} + rect.left) / 2);
    const float cy = static_cast<float>((int64_t{rect.bottom} + rect.top) / 2);
    const float rx = static_cast<float>((int64_t{rect.right} - rect.left) / 2);
    const float ry = static_cast<float>((int64_t{rect.bottom} - rect.top) / 2);
    const Overlap o = OverlapOf(box, rect);
    if (o.Empty()) return false;
    const MaskView m = ViewOf(*this, frame);
    const bool plain = xscale == 1.0f && yscale == 1.0f && std::fabs(angle) < kNoAngle;
    const float s = std::sin(angle * kToRadians), c = std::cos(angle * kToRadians);
    const float ox = Half(x), oy = Half(y);
    for (int64_t px = o.left; px <= o.right; ++px) {
        const float ex = (static_cast<float>(px) - cx) / rx;
        for (int64_t py = o.top; py <= o.bottom; ++py) {
            const float ey = (static_cast<float>(py) - cy) / ry;
            const float sum = ex * ex + ey * ey;
            if (plain) {
                // The sum rounded to the nearest integer (halves to even) is at
                // most 1, so sums below 1.5 pass; an undefined sum (a half-axis
                // of 0) passes as the rounding of such values does.
                if (std::isfinite(sum) && std::nearbyint(sum) > 1.0f) continue;
                // The 64-bit integer form of SolidAt is used, so no float rounding affects the
                // position.
                if (m.SolidAt(m.xorigin + (px - x), m.yorigin + (py - y))) return true;
            } else {
                // The limit here is exactly 1, and the negated test also skips undefined sums. An
                // ellipse with a half-axis of 0 therefore finds nothing on this path.
                if (!(sum <= 1.0f)) continue;
                const float dx = static_cast<float>(px) - ox, dy = static_cast<float>(py) - oy;
                const float column =
                    std::floor(static_cast<float>(m.xorigin) + (dy * s + dx * c) / xscale);
                const float row =
                    std::floor(static_cast<float>(m.yorigin) + (dy * c - dx * s) / yscale);
                if (m.SolidAt(column, row)) return true;
            }
        }
    }
    return false;
}

// The line is followed one pixel at a time along its longer axis, so no step leaves a gap, and
// each point is looked up in the mask. The end points are spread over the argument list: x1 stands
// before the scales, y1 after the angle.
bool CSprite::LineCollision(int32_t frame, const tagZKRECT& box, int32_t x, int32_t y, int32_t x1,
                            float xscale, float yscale, float angle, int32_t y1, int32_t x2,
                            int32_t y2) {
    // Taking these lines out here, single points included, also ensures that neither difference
    // used as a divisor below is 0.
    if (x1 == x2 || y1 == y2) {
        return RectangleCollision(frame, box, x, y, {x1, std::min(y1, y2), x2, std::max(y1, y2)},
                                  xscale, yscale, angle);
    }
    UnpackStoredMasks();
    if (!m_masksBuilt) return true;
    if (m_numb < 1) return false;
    const MaskView m = ViewOf(*this, frame);
    const float ox = Half(x), oy = Half(y);
    const float s = std::sin(angle * kToRadians), c = std::cos(angle * kToRadians);
    // Takes offsets from the instance's position, already reduced by ox and oy, not world
    // coordinates.
    auto solid = [&](float lx, float ly) {
        const float column = std::floor((ly * s + lx * c) / xscale + static_cast<float>(m.xorigin));
        const float row = std::floor((ly * c - lx * s) / yscale + static_cast<float>(m.yorigin));
        return m.SolidAt(column, row);
    };
    if (std::abs(int64_t{x2} - x1) < std::abs(int64_t{y2} - y1)) {
        // The end with the smaller y becomes the near one, so the loop can count upwards whichever
        // way the line was given.
        const bool firstNear = y1 < y2;
        const int64_t xn = firstNear ? x1 : x2, yn = firstNear ? y1 : y2;
        const int64_t xf = firstNear ? x2 : x1, yf = firstNear ? y2 : y1;
        const float slope = static_cast<float>(xf - xn) / static_cast<float>(yf - yn);
        // The steps are clipped to the box in y alone; points beside the sprite are refused by
        // SolidAt.
        for (int64_t py = std::max<int64_t>(box.top, yn); py <= std::min<int64_t>(box.bottom, yf);
             ++py) {
            // x follows from the slope: from (0, 0) to (3, 6) it is 0.5, so at py = 4 the line is
            // 2 pixels right of its near end.
            const float lx = static_cast<float>(py - yn) * slope + (static_cast<float>(xn) - ox);
            if (solid(lx, static_cast<float>(py) - oy)) return true;
        }
        return false;
    }
    // Lines at exactly 45 degrees come here too, so the slope lies between -1 and 1.
    const bool firstNear = x1 < x2;
    const int64_t xn = firstNear ? x1 : x2, yn = firstNear ? y1 : y2;
    const int64_t xf = firstNear ? x2 : x1, yf = firstNear ? y2 : y1;
    const float slope = static_cast<float>(yf - yn) / static_cast<float>(xf - xn);
    for (int64_t px = std::max<int64_t>(box.left, xn); px <= std::min<int64_t>(box.right, xf);
         ++px) {
        const float ly = static_cast<float>(px - xn) * slope + (static_cast<float>(yn) - oy);
        if (solid(static_cast<float>(px) - ox, ly)) return true;
    }
    return false;
}
