// Precise collisions of a skeleton: its bounding polygons, posed at the
// instance's frame and placement, against a point, a segment, a rectangle,
// an ellipse, another sprite's mask or another skeleton's polygons.
//
// The pixel tests (ellipse, sprite mask) sample whole-pixel points of the
// overlap of the two boxes: at most the box of the skeleton's polygons.
#include <algorithm>
#include <cmath>

#include "engine/data/sprite.h"
#include "engine/effects/skeleton/skeleton_instance.h"
#include "engine/effects/skeleton/skeleton_module.h"

namespace {

constexpr float kToRadians = 0.017453292f;

// The whole pixels from a to b, clamped to what an int32 holds.
int32_t Pixel(double v) {
    return static_cast<int32_t>(std::clamp(std::floor(v), -2147483647.0, 2147483647.0));
}

}  // namespace

bool CSkeletonInstance::PointCollision(CInstance* owner, const SkeletonPlacement& at, float px,
                                       float py) {
    if (!m_skeleton) return false;
    SkeletonBusy busy(this);
    SkeletonOwnerScope scope(owner);
    Update(at, nullptr);
    return m_bounds.ContainsPoint(px, py);
}

bool CSkeletonInstance::LineCollision(CInstance* owner, const SkeletonPlacement& at, float x1,
                                      float y1, float x2, float y2) {
    if (!m_skeleton) return false;
    SkeletonBusy busy(this);
    SkeletonOwnerScope scope(owner);
    Update(at, nullptr);
    return m_bounds.CrossesSegment(x1, y1, x2, y2);
}

bool CSkeletonInstance::RectangleCollision(CInstance* owner, const SkeletonPlacement& at, float x1,
                                           float y1, float x2, float y2) {
    if (!m_skeleton) return false;
    SkeletonBusy busy(this);
    SkeletonOwnerScope scope(owner);
    Update(at, nullptr);
    const SkBounds& b = m_bounds;
    return b.CrossesSegment(x1, y1, x2, y2) || b.CrossesSegment(x1, y1, x2, y1) ||
           b.CrossesSegment(x2, y1, x2, y2) || b.CrossesSegment(x2, y2, x1, y2) ||
           b.CrossesSegment(x1, y2, x1, y1);
}

bool CSkeletonInstance::EllipseCollision(CInstance* owner, const SkeletonPlacement& at,
                                         const tagZKRECT& rect) {
    if (!m_skeleton) return false;
    SkeletonBusy busy(this);
    SkeletonOwnerScope scope(owner);
    Update(at, nullptr);
    const SkBounds& b = m_bounds;
    if (b.Count() == 0) return false;
    const double cx = (static_cast<double>(rect.left) + rect.right) / 2;
    const double cy = (static_cast<double>(rect.top) + rect.bottom) / 2;
    const double rx = (static_cast<double>(rect.right) - rect.left) / 2;
    const double ry = (static_cast<double>(rect.bottom) - rect.top) / 2;
    const int32_t left = std::max(rect.left, Pixel(b.minX));
    const int32_t right = std::min(rect.right, Pixel(b.maxX) + 1);
    const int32_t top = std::max(rect.top, Pixel(b.minY));
    const int32_t bottom = std::min(rect.bottom, Pixel(b.maxY) + 1);
    for (int64_t y = top; y <= bottom; ++y) {
        for (int64_t x = left; x <= right; ++x) {
            const double dx = static_cast<double>(x) - cx, dy = static_cast<double>(y) - cy;
            // Inside the ellipse without dividing by a half-axis that may be 0.
            if (dx * dx * ry * ry + dy * dy * rx * rx > rx * rx * ry * ry) continue;
            if (b.ContainsPoint(static_cast<float>(x), static_cast<float>(y))) return true;
        }
    }
    return false;
}

bool CSkeletonInstance::CollisionWithSprite(CInstance* owner, const SkeletonPlacement& at,
                                            CSprite* sprite, const tagZKRECT& otherBox,
                                            const SkeletonPlacement& other) {
    if (!m_skeleton || !sprite) return false;
    SkeletonBusy busy(this);
    SkeletonOwnerScope scope(owner);
    Update(at, nullptr);
    const SkBounds& b = m_bounds;
    if (b.Count() == 0) return false;
    sprite->UnpackStoredMasks();
    const CMask* mask = sprite->m_precise ? sprite->FrameMask(other.frame) : nullptr;
    const int32_t w = sprite->m_width, h = sprite->m_height;
    const float a = other.angle * kToRadians, c = std::cos(a), s = std::sin(a);
    const float xs = other.xscale != 0 ? other.xscale : 1, ys = other.yscale != 0 ? other.yscale : 1;
    const int32_t left = std::max(otherBox.left, Pixel(b.minX));
    const int32_t right = std::min(otherBox.right, Pixel(b.maxX) + 1);
    const int32_t top = std::max(otherBox.top, Pixel(b.minY));
    const int32_t bottom = std::min(otherBox.bottom, Pixel(b.maxY) + 1);
    for (int64_t y = top; y <= bottom; ++y) {
        for (int64_t x = left; x <= right; ++x) {
            // With a precise mask the point must be set in it, found back
            // through the other instance's rotation and scales about its
            // origin; without one any point of the other's box counts.
            if (mask) {
                const float dx = static_cast<float>(x) - other.x;
                const float dy = static_cast<float>(y) - other.y;
                const float fx = (dx * c - dy * s) / xs + static_cast<float>(sprite->m_xorigin);
                const float fy = (dx * s + dy * c) / ys + static_cast<float>(sprite->m_yorigin);
                if (!(fx >= 0 && fx < static_cast<float>(w) && fy >= 0 &&
                      fy < static_cast<float>(h)))
                    continue;
                const size_t i = static_cast<size_t>(static_cast<int64_t>(fy) * w +
                                                     static_cast<int64_t>(fx));
                if (i >= mask->size() || (*mask)[i] == 0) continue;
            }
            if (b.ContainsPoint(static_cast<float>(x), static_cast<float>(y))) return true;
        }
    }
    return false;
}

bool CSkeletonInstance::CollisionWithSkeleton(CInstance* owner, const SkeletonPlacement& at,
                                              CInstance* otherOwner, CSkeletonInstance* other,
                                              const SkeletonPlacement& otherAt) {
    if (!m_skeleton || !other || !other->m_skeleton) return false;
    SkeletonBusy busy(this);
    SkeletonBusy otherBusy(other);
    {
        SkeletonOwnerScope scope(owner);
        Update(at, nullptr);
    }
    {
        SkeletonOwnerScope scope(otherOwner);
        other->Update(otherAt, nullptr);
    }
    return m_bounds.CrossesBounds(other->m_bounds);
}
