// Stand-in for the skeleton module, replaced when skeleton sprites are built
// in this folder: the per-instance skeleton state made from a skeleton
// sprite's data (engine/data/sprite_table.h), whose animation gives the
// frame count.
#pragma once

#include <cstdint>

#include "engine/data/sprite_table.h"

class CSkeletonInstance {
public:
    explicit CSkeletonInstance(CSkeletonSprite* data) : m_data(data) {}
    CSkeletonInstance(const CSkeletonInstance& source) = default;
    CSkeletonInstance& operator=(const CSkeletonInstance&) = delete;

    int32_t GetFrameCount() const { return m_data ? m_data->m_animationFrames : 0; }

    CSkeletonSprite* m_data;
};
