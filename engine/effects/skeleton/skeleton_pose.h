// One posed skeleton: its bones' local pose and world transforms, its slots
// (colour and attachment), skin and draw order, placed in the room.
//
// World transforms are y-up and relative to the skeleton's position, with
// the skeleton's flips applied: a bone maps a point (px, py) of its own space
// to (a px + b py + worldX, c px + d py + worldY). The room sees that point at
// (x + wx, y - wy): room y grows downwards, so a counter-clockwise angle in
// the skeleton is counter-clockwise on the screen too.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/effects/skeleton/skeleton_data.h"

struct SkBone {
    int32_t parent = -1;
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
    float a = 1, b = 0, c = 0, d = 1, worldX = 0, worldY = 0;
    float signX = 1, signY = 1;  // the world's reflection of each axis

    float WorldRotationX() const;  // degrees
    float WorldRotationY() const;
    float WorldScaleX() const;
    float WorldScaleY() const;
};

struct SkSlot {
    int32_t bone = 0;
    SkColour colour;
    const SkAttachment* attachment = nullptr;
};

class SkSkeleton {
public:
    explicit SkSkeleton(std::shared_ptr<SkSkeletonData> data);

    SkSkeletonData& Data() const { return *m_data; }
    const std::shared_ptr<SkSkeletonData>& SharedData() const { return m_data; }

    void SetBonesToSetupPose();
    void SetSlotsToSetupPose();
    // Makes the skin current (null: none); the slots keep their attachments
    // until SetSlotsToSetupPose.
    void SetSkin(const SkSkin* skin) { m_skin = skin; }
    const SkSkin* Skin() const { return m_skin; }
    // The slot's attachment of that name in the current skin, else in the
    // default skin; null when neither has it.
    const SkAttachment* GetAttachment(int32_t slot, const std::string& name) const;

    void UpdateWorldTransform();

    // An attachment's corners (region: 4) or vertices in room pixels, x then
    // y; out holds 8 or 2 x vertexCount floats.
    void RegionVertices(const SkSlot& slot, const SkAttachment& a, float* out) const;
    void VertexPositions(const SkSlot& slot, const SkAttachment& a, float* out) const;

    std::vector<SkBone> bones;
    std::vector<SkSlot> slots;
    std::vector<int32_t> drawOrder;  // slot indices, first drawn first
    SkColour colour;
    float x = 0, y = 0;  // the root's origin in the room
    bool flipX = false, flipY = false;

private:
    std::shared_ptr<SkSkeletonData> m_data;
    const SkSkin* m_skin = nullptr;
};
