// The sprite table as instances use it (stand-in until sprites are built in
// this folder): whether a sprite exists, its frame count, size, origin and
// bounding box (frame pixels, inclusive), whether its mask is precise and
// whether it is a skeleton sprite. Slots are appended empty and filled by
// their users.
#pragma once

#include <cstdint>

// A skeleton sprite's data, as its sprite record holds it: here only the
// frame count of its animation (the skeleton module, engine/effects, makes
// each instance's skeleton state from it).
class CSkeletonSprite {
public:
    int32_t m_animationFrames = 1;
};

constexpr int32_t SPRITE_KIND_BITMAP = 0;
constexpr int32_t SPRITE_KIND_SKELETON = 2;

class CSprite {
public:
    CSprite() = default;
    ~CSprite();
    CSprite(const CSprite&) = delete;
    CSprite& operator=(const CSprite&) = delete;

    int32_t GetCount() const { return m_numb; }

    int32_t m_numb = 0;  // frame count
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_xorigin = 0;
    int32_t m_yorigin = 0;
    int32_t m_bboxLeft = 0;
    int32_t m_bboxTop = 0;
    int32_t m_bboxRight = 0;
    int32_t m_bboxBottom = 0;
    bool m_precise = false;
    int32_t m_kind = SPRITE_KIND_BITMAP;
    // Playback speed of second-generation sprites: frames per game frame
    // (type 1) or per second (type 0). The loader keeps the defaults.
    float m_playbackSpeed = 1.0f;
    int32_t m_playbackSpeedType = 1;
    CSkeletonSprite* m_pSkeletonSprite = nullptr;  // owned; skeleton sprites only
};

// True when 0 <= index < count and the slot holds a sprite.
bool Sprite_Exists(int32_t index);
// The sprite, or null outside the table or for an empty slot.
CSprite* Sprite_Data(int32_t index);
int32_t Sprite_Count();
// Appends an empty sprite and returns its index.
int32_t Sprite_AddNew();
// Deletes every sprite and empties the table.
void Sprite_Init();
