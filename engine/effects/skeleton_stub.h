// The skeleton services instances use (stand-in until skeleton sprites are
// built in this folder): a skeleton sprite's data, and the per-instance
// skeleton state made from it, whose animation gives the frame count.
#pragma once

#include <cstdint>

class CSkeletonSprite {
public:
    int32_t m_animationFrames = 1;
};

class CSkeletonInstance {
public:
    explicit CSkeletonInstance(CSkeletonSprite* data) : m_data(data) {}
    CSkeletonInstance(const CSkeletonInstance& source) = default;
    CSkeletonInstance& operator=(const CSkeletonInstance&) = delete;

    int32_t GetFrameCount() const { return m_data ? m_data->m_animationFrames : 0; }

    CSkeletonSprite* m_data;
};
