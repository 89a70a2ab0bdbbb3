// CSkeletonInstance: the skeleton an instance with a skeleton sprite poses
// and draws: its bones, slots and skin, its animation tracks and mix times,
// its bounding polygons and the attachments it made from ordinary sprites.
//
// Frames and time: the instance's image index is a frame of track 0's
// animation. At a rate of r frames per second (the hooks' frame rate) an
// animation of d seconds has trunc(r d + 0.5) frames, and posing at frame f
// after frame o advances every track by the frames between them (modulo the
// frame count: a step from the last frame to the first is one frame forward,
// any other step to a lower frame goes back).
//
// Events: posing for an instance performs its other event 58 ("Animation
// Update") each time, after the animation is applied and before the world
// transforms are computed, so its scripts may move bones; each animation
// event passed performs other event 59 on the instance being drawn or tested,
// with event_data naming a map of "name", "track", "integer", "float" and
// "string".
//
// Lifetime: scripts run by those events may change the instance's sprite,
// which replaces its skeleton. A skeleton is therefore never deleted while
// one of its operations is running: SkeletonInstance_Release defers the
// deletion until the outermost operation returns.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/effects/skeleton/skeleton_atlas.h"
#include "engine/effects/skeleton/skeleton_bounds.h"
#include "engine/effects/skeleton/skeleton_data.h"
#include "engine/effects/skeleton/skeleton_pose.h"
#include "engine/effects/skeleton/skeleton_state.h"
#include "engine/runtime/zk_rect.h"

class CInstance;
class CSkeletonSprite;
class CSprite;

// A frame and a placement: position, scales and angle (degrees).
struct SkeletonPlacement {
    int32_t frame = 0;
    float x = 0, y = 0, xscale = 1, yscale = 1, angle = 0;
};

// One bounding polygon as skeleton_get_bounds reports it.
struct SkeletonBoundsInfo {
    std::string name;
    std::vector<float> points;
};

class CSkeletonInstance {
public:
    explicit CSkeletonInstance(CSkeletonSprite* sprite);
    explicit CSkeletonInstance(std::shared_ptr<SkSkeletonData> data);
    // A copy of the source: its animation, skin, made attachments, slot
    // attachments, mix times and collision drawing, posed as it was.
    CSkeletonInstance(const CSkeletonInstance& source);
    CSkeletonInstance& operator=(const CSkeletonInstance&) = delete;
    ~CSkeletonInstance();

    bool HasSkeleton() const { return m_skeleton != nullptr; }
    bool Uses(const std::shared_ptr<SkSkeletonData>& data) const { return m_data == data; }
    SkSkeleton* Skeleton() const { return m_skeleton.get(); }
    const SkBounds& Bounds() const { return m_bounds; }

    // --- Posing and drawing (skeleton_instance.cpp, skeleton_render.cpp) -----
    // Poses for the frame and placement; with an instance, performs its
    // "Animation Update" event.
    void Update(const SkeletonPlacement& at, CInstance* instance);
    void Draw(uint32_t colour, float alpha) const;
    // Lines around the bounds box and each polygon, in the draw colour or
    // the given one.
    void DrawCollision(const uint32_t* colour = nullptr) const;
    // Poses and draws for the instance being drawn, with its bounds when
    // collision drawing is on.
    void DrawForInstance(CInstance* instance, const SkeletonPlacement& at, uint32_t colour,
                         float alpha);
    // false without bounding polygons; else poses (events going to owner) and
    // gives the rounded box of the polygons.
    bool GetBoundingBox(tagZKRECT* box, const SkeletonPlacement& at, CInstance* owner);
    bool drawCollision = false;

    // --- Animations -------------------------------------------------------------
    // Null: the first animation (on track 0 only). Unknown names change
    // nothing.
    void SetAnimation(const char* name);
    void SetAnimationExt(const char* name, int32_t track);
    std::string GetAnimation(int32_t track) const;
    void ClearTrack(int32_t track);
    void SetMix(const char* from, const char* to, float duration);
    float GetDuration(const char* name) const;
    int32_t GetFrames(const char* name) const;
    int32_t FrameCount(int32_t track) const;
    double GetFrame(int32_t track) const;
    void SetFrame(int32_t track, double frame);

    // --- Skins and attachments (skeleton_instance_maps.cpp) ----------------
    void SetSkin(const char* name);
    std::string GetSkin() const;
    // name null: the slot empties. createdOnly: only made attachments count.
    void SetAttachment(const char* slot, const char* name, bool createdOnly);
    std::string GetAttachment(const char* slot) const;
    bool FindAttachment(const char* slot, const char* name) const;
    // A region attachment of the sprite's frame (frame taken modulo its frame
    // count), available to SetAttachment by name; false with a console line
    // for a sprite without texture-page frames.
    bool CreateAttachmentFromSprite(const char* name, const CSprite* sprite, int32_t frame,
                                    float x, float y, float xscale, float yscale, float rotation);

    // --- Bones, bounds (skeleton_instance_maps.cpp) ------------------------------
    // The four bone-map operations, under the ds lock; false when the bone
    // or the map does not exist.
    bool GetBoneData(const char* bone, int32_t map) const;
    bool SetBoneData(const char* bone, int32_t map);
    bool GetBoneState(const char* bone, int32_t map) const;
    bool SetBoneState(const char* bone, int32_t map);
    // After bringing world transforms and bounds up to date.
    bool GetMinMax(float* minX, float* minY, float* maxX, float* maxY);
    int32_t GetNumBounds();
    bool GetBounds(int32_t index, SkeletonBoundsInfo* out) const;

    // --- Collisions (skeleton_collision.cpp) -------------------------------------
    // Each poses at its placement first, animation events going to owner
    // (the instance being tested).
    bool PointCollision(CInstance* owner, const SkeletonPlacement& at, float px, float py);
    bool LineCollision(CInstance* owner, const SkeletonPlacement& at, float x1, float y1,
                       float x2, float y2);
    bool RectangleCollision(CInstance* owner, const SkeletonPlacement& at, float x1, float y1,
                            float x2, float y2);
    bool EllipseCollision(CInstance* owner, const SkeletonPlacement& at, const tagZKRECT& rect);
    // The other instance's sprite mask: its sprite, box and placement.
    bool CollisionWithSprite(CInstance* owner, const SkeletonPlacement& at, CSprite* sprite,
                             const tagZKRECT& otherBox, const SkeletonPlacement& other);
    bool CollisionWithSkeleton(CInstance* owner, const SkeletonPlacement& at,
                               CInstance* otherOwner, CSkeletonInstance* other,
                               const SkeletonPlacement& otherAt);

    // --- Frames (for the temporary drawings) -------------------------------
    // The animation time at a time in seconds as a frame (rounded).
    int32_t FrameAtTime(float seconds) const;
    // Makes the named animation current on track 0 when it differs from
    // track 0's (null: the first), as the drawing built-ins do.
    void UseAnimation(const char* name);
    // Makes the named skin current when it differs from the current one
    // (null: the default skin), slots to their setup pose.
    void UseSkin(const char* name);
    // The source's slot attachments by name (skins first, then attachments
    // this skeleton made; createdOnly: those only).
    void TakeSlotAttachments(const CSkeletonInstance& source, bool createdOnly);

private:
    friend class SkeletonBusy;
    friend void SkeletonInstance_Release(CSkeletonInstance* skeleton);

    void Create();
    void SetAnimationOn(int32_t track, const SkAnimation* animation);
    static void EventListener(void* user, int32_t track, const SkEvent& event);
    // Updates the world transforms and bounds.
    void RefreshBounds();

    int32_t m_lastFrame = 0;
    bool m_dirty = true;
    float m_setupScaleX = 1, m_setupScaleY = 1;
    // Attachments made from sprites, each with the one-page atlas it came
    // from (whose page texture belongs to the sprite).
    std::vector<std::unique_ptr<SkAttachment>> m_created;
    std::vector<SkAtlas> m_createdAtlases;
    std::shared_ptr<SkSkeletonData> m_data;
    std::unique_ptr<SkSkeleton> m_skeleton;
    SkBounds m_bounds;
    const SkAnimation* m_current = nullptr;
    SkMixTable m_mixes;
    std::unique_ptr<SkAnimationState> m_state;
    // Operations running on this skeleton; a release meanwhile is deferred.
    int32_t m_busy = 0;
    bool m_released = false;
};

// Deletes the skeleton, or, while one of its operations runs, when the
// outermost returns.
void SkeletonInstance_Release(CSkeletonInstance* skeleton);

// Keeps a skeleton alive for an operation (see SkeletonInstance_Release).
class SkeletonBusy {
public:
    explicit SkeletonBusy(CSkeletonInstance* skeleton) : m_skeleton(skeleton) {
        ++m_skeleton->m_busy;
    }
    ~SkeletonBusy();
    SkeletonBusy(const SkeletonBusy&) = delete;
    SkeletonBusy& operator=(const SkeletonBusy&) = delete;

private:
    CSkeletonInstance* m_skeleton;
};

// The drawing built-ins' temporary skeletons (skeleton_render.cpp). Each
// draws at the placement and leaves nothing behind; instance: the caller
// whose own skeleton of that data is posed instead.
void Skeleton_DrawTemporary(const std::shared_ptr<SkSkeletonData>& data, const char* animation,
                            const char* skin, uint32_t colour, CInstance* instance,
                            const SkeletonPlacement& at, float alpha);
void Skeleton_DrawAtTime(const std::shared_ptr<SkSkeletonData>& data, const char* animation,
                         const char* skin, uint32_t colour, float seconds,
                         const SkeletonPlacement& at, float alpha);
void Skeleton_DrawCopy(const CSkeletonInstance& source, const char* animation, const char* skin,
                       uint32_t colour, const SkeletonPlacement& at, float alpha);
void Skeleton_DrawBoundsAt(const std::shared_ptr<SkSkeletonData>& data, const char* animation,
                           const SkeletonPlacement& at, uint32_t colour);
