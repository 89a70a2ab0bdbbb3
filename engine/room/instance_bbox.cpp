// The bounding box of an instance: the mask sprite's box placed at the
// instance's position, scaled and rotated, in room pixels (inclusive edges).
//
// The mask sprite is the sprite of i_maskindex when that index is 0 or more
// (no fall-back when it names no sprite), else that of i_spriteindex. Without
// one the box is the truncated position. Edges are rounded by the runner-wide
// rule: truncation while the collision tree is on and box rounding off,
// otherwise nearest with halves to even.
#include <algorithm>
#include <cmath>

#include "engine/data/options.h"
#include "engine/data/sprite_table.h"
#include "engine/room/collision_index.h"
#include "engine/room/instance_collision.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/profiler_markers.h"
#include "engine/runtime/value_conversions.h"

namespace {

constexpr float kDegreesToRadians = 0.017453292f;

}  // namespace

int32_t Collision_Round(float v) {
    const bool truncate = Options_CollisionTree() && !Options_Bit(kOptionBoxRounding);
    const double d = static_cast<double>(v);
    return truncate ? DoubleToInt32(std::trunc(d)) : NearestToInt32(d);
}

int32_t Collision_Nearest(float v) {
    return NearestToInt32(static_cast<double>(v));
}

CSprite* Instance_MaskSprite(const CInstance* instance) {
    return instance->i_maskindex >= 0 ? Sprite_Data(instance->i_maskindex)
                                      : Sprite_Data(instance->i_spriteindex);
}

int32_t Instance_Frame(const CInstance* instance) {
    return DoubleToInt32(static_cast<double>(instance->i_imageindex));
}

SkeletonPlacement Instance_SkeletonPlacement(const CInstance* instance) {
    return {Instance_Frame(instance), instance->i_x,           instance->i_y,
            instance->i_imagescalex,  instance->i_imagescaley, instance->i_imageangle};
}

void CInstance::ComputeBoundingBox(bool updateTree) {
    ProfilerScope marker(PROFILE_CATEGORY_RUNNER, PROFILE_COMPUTE_BOUNDING_BOX);
    const tagZKRECT previous = i_bbox;
    const CSprite* mask = Instance_MaskSprite(this);
    if (!mask) {
        const int32_t x = DoubleToInt32(std::trunc(static_cast<double>(i_x)));
        const int32_t y = DoubleToInt32(std::trunc(static_cast<double>(i_y)));
        i_bbox = {x, y, x, y};
        i_precise = false;
    } else {
        const float L = static_cast<float>(mask->m_bbox.left);
        const float T = static_cast<float>(mask->m_bbox.top);
        const float Rt = static_cast<float>(mask->m_bbox.right);
        const float B = static_cast<float>(mask->m_bbox.bottom);
        const float xo = static_cast<float>(mask->m_xorigin);
        const float yo = static_cast<float>(mask->m_yorigin);
        const float sx = i_imagescalex;
        const float sy = i_imagescaley;
        if (i_imageangle == 0.0f) {
            int32_t left = Collision_Round(i_x + (L - xo) * sx);
            int32_t right = Collision_Round(static_cast<float>(left) + sx * (Rt - L + 1.0f));
            if (left > right) std::swap(left, right);
            int32_t top = Collision_Round(i_y + (T - yo) * sy);
            int32_t bottom = Collision_Round(static_cast<float>(top) + sy * (B - T + 1.0f));
            if (top > bottom) std::swap(top, bottom);
            i_bbox = {left, top, right - 1, bottom - 1};
        } else {
            const float a = i_imageangle * kDegreesToRadians;
            const float c = std::cos(a);
            const float s = std::sin(a);
            const float l0 = (std::min(L, Rt) - xo) * sx;
            const float l1 = (std::max(L, Rt) - xo + 1.0f) * sx;
            const float t0 = (std::min(T, B) - yo) * sy;
            const float t1 = (std::max(T, B) - yo + 1.0f) * sy;
            i_bbox.left =
                Collision_Round(i_x + std::min(c * l0, c * l1) + std::min(s * t0, s * t1));
            i_bbox.right =
                Collision_Round(i_x + std::max(c * l0, c * l1) + std::max(s * t0, s * t1)) - 1;
            i_bbox.top = Collision_Round(std::min(c * t0, c * t1) - std::max(s * l0, s * l1) + i_y);
            i_bbox.bottom =
                Collision_Round(std::max(c * t0, c * t1) - std::min(s * l0, s * l1) + i_y) - 1;
        }
        i_precise = mask->m_precise;
    }
    i_bboxdirty = false;
    if (updateTree) Collision_UpdateInstanceBox(this, &previous);
}
