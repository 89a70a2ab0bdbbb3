// Stand-in for the skeleton module, replaced when skeleton sprites are built
// in this folder: the per-instance skeleton state made from a skeleton
// sprite's data (engine/data/sprite.h), whose animation gives the
// frame count.
#pragma once

#include <cstdint>

#include "engine/data/sprite_table.h"
#include "engine/runtime/zk_rect.h"

class CSkeletonInstance {
public:
    explicit CSkeletonInstance(CSkeletonSprite* data) : m_data(data) {}
    CSkeletonInstance(const CSkeletonInstance& source) = default;
    CSkeletonInstance& operator=(const CSkeletonInstance&) = delete;

    int32_t GetFrameCount() const { return m_data ? m_data->m_animationFrames : 0; }

    // Poses the skeleton and fills the box from its bounding polygons; false
    // when it has none (the stand-in never has, so the sprite's box stands).
    bool GetBoundingBox(tagZKRECT*, int32_t /*frame*/, float /*x*/, float /*y*/, float /*xscale*/,
                        float /*yscale*/, float /*angle*/) {
        return false;
    }
    // The precise tests against the bounding polygons; without polygons the
    // box test that led here stands.
    bool PointCollision(int32_t, float, float, float, float, float, float, float) { return true; }
    bool RectangleCollision(int32_t, float, float, float, float, float, float, float, float,
                            float) {
        return true;
    }
    bool EllipseCollision(int32_t, const tagZKRECT&, int32_t, int32_t, float, float, float) {
        return true;
    }
    bool LineCollision(int32_t, float, float, float, float, float, float, float, float, float) {
        return true;
    }
    bool CollisionWithSkeleton(int32_t, CSkeletonInstance*, int32_t) { return true; }
    bool CollisionWithSprite(int32_t, const void* /*sprite*/, const tagZKRECT&, int32_t) {
        return true;
    }

    CSkeletonSprite* m_data;
};
