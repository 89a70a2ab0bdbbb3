// The skeleton module's record: what it asks of the modules above it, and
// the instance whose drawing or collision test is posing skeletons.
#pragma once

#include <cstdint>

class CInstance;
class CSkeletonInstance;

// Filled in when the modules above are installed; an empty entry gives the
// answer noted beside it.
struct CSkeletonHooks {
    // The instance being drawn (engine/room); none: null.
    CInstance* (*drawnInstance)() = nullptr;
    // Frames per second of animation frames (engine/run): in the layer
    // format the game speed, else the current room's speed; none: 30.
    double (*frameRate)() = nullptr;
    // Sets the value event_data reads (engine/run); none: nothing.
    void (*setEventData)(int32_t map) = nullptr;
    // The instance's own skeleton, made when first asked for while its
    // sprite is a skeleton sprite (engine/room); none: null.
    CSkeletonInstance* (*instanceSkeleton)(CInstance* instance) = nullptr;
};

struct CSkeletonModule {
    CSkeletonHooks hooks;
    // While ownerSet, animation events are performed on owner (none when
    // null): the instance a collision test or drawing is posing for.
    // Otherwise they go to the instance being drawn, if any.
    CInstance* owner = nullptr;
    bool ownerSet = false;
};
extern CSkeletonModule Skeletons;

// The frame rate the hooks give, 30 without one (or for a rate below 1).
double Skeleton_FrameRate();
CInstance* Skeleton_DrawnInstance();
// The instance's own skeleton through the hooks; null for a null instance.
CSkeletonInstance* Skeleton_OfInstance(CInstance* instance);
// The instance animation events are performed on now, or null.
CInstance* Skeleton_EventOwner();
// Sprite drawing and loading hand skeleton sprites to this module.
void Skeleton_Install();
// Forgets the owner (game end).
void Skeleton_Reset();

// Makes an instance (or nobody) the owner of animation events for its
// lifetime.
class SkeletonOwnerScope {
public:
    explicit SkeletonOwnerScope(CInstance* owner)
        : m_previous(Skeletons.owner), m_previousSet(Skeletons.ownerSet) {
        Skeletons.owner = owner;
        Skeletons.ownerSet = true;
    }
    ~SkeletonOwnerScope() {
        Skeletons.owner = m_previous;
        Skeletons.ownerSet = m_previousSet;
    }
    SkeletonOwnerScope(const SkeletonOwnerScope&) = delete;
    SkeletonOwnerScope& operator=(const SkeletonOwnerScope&) = delete;

private:
    CInstance* m_previous;
    bool m_previousSet;
};
