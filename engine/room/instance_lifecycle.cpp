// Instances: construction and destruction, the object link and
// instance_change, copying, and the setters that keep the collision index
// current.
#include "engine/runtime/instance.h"

#include <cmath>
#include <initializer_list>

#include "engine/data/options.h"
#include "engine/data/sprite_table.h"
#include "engine/effects/physics/physics_world.h"
#include "engine/effects/skeleton/skeleton_instance.h"
#include "engine/room/collision_index.h"
#include "engine/room/room.h"
#include "engine/room/layers.h"
#include "engine/room/run_rooms.h"
#include "engine/runtime/script_objects.h"
#include "engine/script/object.h"

namespace {

// Builds, changes, copies and destroys instances while keeping them filed correctly under their
// object, in the room and in the collision index. A new instance's links first point to itself
// with no list, and SetObjectIndex then files it and takes over the object's defaults. A later
// object change has two halves: ChangeObject switches the properties at once but leaves the
// instance on its old object's list, recorded in i_oldobject, until ApplyObjectChange moves it.
// Setters that affect the box go through MarkBoxDirty.
void SelfLink(InstanceLink& link, CInstance* self) {
    link.prev = self;
    link.next = self;
    link.list = nullptr;
}

// Drops the instance from the frame loop's queues and unlinks it from the
// current room's lists (the destructor's first step).
void LeavePendingLists(CInstance* instance) {
    // A queue left holding the instance would later reach freed memory. A queue may be null, so
    // each is checked.
    for (InstanceQueue* queue :
         {Instances.activationQueue, Instances.depthChangeQueue, Instances.objectChangeQueue}) {
        if (queue) queue->Remove(instance);
    }
    // An instance deleted while still filed in the room must not stay linked.
    if (RunRooms.current) RunRooms.current->UnlinkInstance(instance);
}

}  // namespace

// The start and previous positions begin equal to the given position. With link false the instance
// takes its object's defaults but is not put on the object's list.
CInstance::CInstance(float x, float y, int32_t id, int32_t objectIndex, bool link)
    : ZKObjectBase(Object_NewSlotCount(), VALUE_UNSET),
      i_createcounter(Instances.eventPassCounter),
      i_id(id),
      i_x(x),
      i_y(y),
      i_xstart(x),
      i_ystart(y),
      i_xprevious(x),
      i_yprevious(y) {
    m_Flags = OBJECT_FLAG_EXTENSIBLE;
    m_ObjectKind = OBJECT_KIND_INSTANCE;
    for (int32_t& alarm : i_timer) alarm = -1;
    // The links must be ready before SetObjectIndex, which marks the box dirty and so may file the
    // instance on the collision lists.
    SelfLink(i_collisionlinks[0], this);
    SelfLink(i_collisionlinks[1], this);
    SelfLink(i_withlink, this);
    SelfLink(i_destroyedlink, this);
    SetObjectIndex(objectIndex, link);
    // Runs last, so the hook sees an instance that already has its object and sprite.
    if (ScriptObjects.on && ScriptObjects.newInstance) ScriptObjects.newInstance(this);
}

CInstance::~CInstance() {
    LeavePendingLists(this);
    RunRooms_ForgetDestroyed(this);
    CPhysicsWorld::DestroyBody(this);
    // Must run before the two pointers are cleared, as they record whose list the instance is on.
    Object_RemoveInstance(ListedObject(), this);
    i_object = nullptr;
    i_oldobject = nullptr;
    SkeletonInstance_Release(i_skeleton);
    i_skeleton = nullptr;
    // Comes last, so no earlier step can leave the instance on the dirty or moved list.
    Collision_RemoveInstance(this);
}

// Both halves matter: the flag makes the next collision test recompute the box, and the call lets
// the collision index, when in tree mode, find the instance without a test.
void CInstance::MarkBoxDirty() {
    i_bboxdirty = true;
    Collision_MarkDirty(this);
}

void CInstance::SetObjectIndex(int32_t index, bool link) {
    // An index of -1 is stored as 0, but the lookup below still uses the index as passed in.
    i_objindex = index == -1 ? 0 : index;
    Object_RemoveInstance(ListedObject(), this);
    // A pending instance_change is superseded: its lists were just left.
    if (i_oldobject && Instances.objectChangeQueue) Instances.objectChangeQueue->Remove(this);
    i_object = nullptr;
    i_oldobject = nullptr;

    CObject* definition = Object_Data(index);
    // With no such object the instance ends up with no object and on no object list, and keeps its
    // sprite, mask, depth and flags.
    if (!definition) return;
    i_object = definition;
    if (link) Object_AddInstance(definition, this);
    i_maskindex = definition->m_MaskIndex;
    i_depth = static_cast<float>(definition->m_Depth);
    i_solid = definition->IsSolid();
    i_visible = definition->IsVisible();
    i_persistent = definition->IsPersistent();
    SetSpriteIndex(definition->m_SpriteIndex);
    MarkBoxDirty();
}

void CInstance::ChangeObject(int32_t index) {
    // Queued so that the object lists are not altered here; the move is left to ApplyObjectChange.
    Instance_Queue(Instances.objectChangeQueue, this);
    i_objindex = index;
    // Only the first pending change is recorded. Going from A to B to C before the change is
    // applied keeps A, the object whose list still holds the instance.
    if (!i_oldobject) i_oldobject = i_object;

    CObject* definition = Object_Data(index);
    if (!definition) {
        i_object = nullptr;
        return;
    }
    i_object = definition;
    const bool layers = Layer_RuntimeOn();
    i_maskindex = definition->m_MaskIndex;
    // With the layer runtime on, the instance keeps its depth, and so no depth change is queued
    // below either.
    if (!layers) i_depth = static_cast<float>(definition->m_Depth);
    i_solid = definition->IsSolid();
    i_visible = definition->IsVisible();
    i_persistent = definition->IsPersistent();
    SetSpriteIndex(definition->m_SpriteIndex);
    if (!layers) Instance_Queue(Instances.depthChangeQueue, this);

    // The body leaves the world it is in, whichever room that belongs to.
    CPhysicsWorld::DestroyBody(this);
    // The old body is gone even if the new object does not use physics; a new one is made in the
    // current room only when it does.
    if (definition->m_Physics.uses) CreatePhysicsFixture(RunRooms.current);
    MarkBoxDirty();
}

// The second half of ChangeObject: leaves the old object's list and joins the new one's.
void CInstance::ApplyObjectChange() {
    if (i_oldobject) {
        Object_RemoveInstance(i_oldobject, this);
        i_oldobject = nullptr;
    }
    // A deactivated instance is on no object list; reactivation lists it
    // under its (new) object.
    if (i_deactivated) return;
    if (i_object) Object_AddInstance(i_object, this);

    // Filed again by the room's one insertion rule (after every instance of
    // its own depth).
    CRoom* room = RunRooms.current;
    // An instance that is not on the current room's active list keeps its place.
    if (!room || !room->HoldsActive(this)) return;
    room->UnlinkInstance(this);
    room->AddToActiveByDepth(this);
}

void CInstance::CopyFrom(CInstance* s, bool link) {
    // Leaves its own object's list before i_object is overwritten with that of s.
    Object_RemoveInstance(ListedObject(), this);
    i_oldobject = nullptr;
    i_addedbyroomstart = false;

    // The id is copied too, so both instances carry the same one afterwards.
    i_id = s->i_id;
    i_spriteindex = s->i_spriteindex;
    i_imageindex = s->i_imageindex;
    i_imagespeed = s->i_imagespeed;
    i_imagescalex = s->i_imagescalex;
    i_imagescaley = s->i_imagescaley;
    i_imageangle = s->i_imageangle;
    i_imagealpha = s->i_imagealpha;
    i_imageblend = s->i_imageblend;
    i_maskindex = s->i_maskindex;
    i_depth = s->i_depth;
    i_precise = s->i_precise;
    i_x = s->i_x;
    i_y = s->i_y;
    i_xstart = s->i_xstart;
    i_ystart = s->i_ystart;
    i_xprevious = s->i_xprevious;
    i_yprevious = s->i_yprevious;
    i_direction = s->i_direction;
    i_speed = s->i_speed;
    i_friction = s->i_friction;
    i_gravitydir = s->i_gravitydir;
    i_gravity = s->i_gravity;
    i_hspeed = s->i_hspeed;
    i_vspeed = s->i_vspeed;
    i_bboxdirty = s->i_bboxdirty;
    // The box itself is copied below, so only a box that was already out of date in s needs
    // recomputing.
    if (i_bboxdirty) Collision_MarkDirty(this);
    i_bbox = s->i_bbox;
    i_visible = s->i_visible;
    i_solid = s->i_solid;
    i_persistent = s->i_persistent;
    i_objindex = s->i_objindex;
    i_object = s->i_object;
    // With link false the copy knows its object but does not appear on that object's list.
    if (link && i_object) Object_AddInstance(i_object, this);
    for (int32_t n = 0; n < INSTANCE_ALARM_COUNT; ++n) i_timer[n] = s->i_timer[n];
    i_marked = s->i_marked;
    // A destroyed instance that no destroy listed: the sweep must look for it.
    if (i_marked) RunRooms.sweepWholeList = true;
    i_deactivated = s->i_deactivated;
    i_pathindex = s->i_pathindex;
    i_pathposition = s->i_pathposition;
    i_pathpositionprevious = s->i_pathpositionprevious;
    i_pathspeed = s->i_pathspeed;
    i_pathscale = s->i_pathscale;
    i_pathorientation = s->i_pathorientation;
    i_pathend = s->i_pathend;
    i_timelineindex = s->i_timelineindex;
    i_timelinepositionprevious = s->i_timelinepositionprevious;
    i_timelineposition = s->i_timelineposition;
    i_timelinespeed = s->i_timelinespeed;
    i_timelinerunning = s->i_timelinerunning;
    i_timelineloop = s->i_timelineloop;
    i_creationcode = s->i_creationcode;
    i_precreatecode = s->i_precreatecode;
    i_outsideroom = s->i_outsideroom;
    i_layer = s->i_layer;

    // When s has no variable map, the variables this instance already has are left alone.
    if (s->m_VarMap) ZKObjectBase::CopyVarMap(this, s);
    if (s->i_skeleton) {
        SkeletonInstance_Release(i_skeleton);
        // A separate skeleton is made because each instance releases its own; a shared pointer
        // would be released twice. If s has none, the one here stays.
        i_skeleton = new CSkeletonInstance(*s->i_skeleton);
    }
}

void CInstance::SetSpriteIndex(int32_t index) {
    i_spriteindex = index;
    // Stays 0 when the index names no sprite, so an image index of 0 or more is reset below. In
    // that case the old skeleton is also kept.
    double frames = 0.0;
    if (CSprite* sprite = Sprite_Data(index)) {
        frames = sprite->GetCount();
        // A skeleton whose animation event is running goes when it returns.
        SkeletonInstance_Release(i_skeleton);
        i_skeleton = nullptr;
        if (sprite->m_kind == SPRITE_KIND_SKELETON && sprite->m_pSkeletonSprite) {
            i_skeleton = new CSkeletonInstance(sprite->m_pSkeletonSprite.get());
        }
    }
    // With 4 frames an image index of 3.9 is kept and 4.0 goes back to 0.
    if (std::trunc(static_cast<double>(i_imageindex)) >= frames) i_imageindex = 0.0f;
    MarkBoxDirty();
}

void CInstance::SetMaskIndex(int32_t index) {
    if (index == i_maskindex) return;
    i_maskindex = index;
    MarkBoxDirty();
}

namespace {
// Stores value in field and reports a change; NaN changes nothing.
bool StoreChanged(float& field, float value) {
    // NaN is tested on its own because it equals nothing, itself included, and would otherwise be
    // stored and reported as a change.
    if (std::isnan(value) || value == field) return false;
    field = value;
    return true;
}
}  // namespace

void CInstance::SetImageXScale(float value) {
    if (StoreChanged(i_imagescalex, value)) MarkBoxDirty();
}

void CInstance::SetImageYScale(float value) {
    if (StoreChanged(i_imagescaley, value)) MarkBoxDirty();
}

// The angle is not wrapped: going from 0 to 360 counts as a change, and the box is then computed
// by the rotated branch, which only an angle of exactly 0 skips.
void CInstance::SetImageAngle(float value) {
    if (StoreChanged(i_imageangle, value)) MarkBoxDirty();
}

void CInstance::SetPosition(float x, float y) {
    // A skeleton's box follows its pose, so its instance is always marked.
    GetSkeletonInstance();
    // Relies on the call above, made for its side effect: it creates a missing skeleton, so an
    // instance with a skeleton sprite is not skipped here even if it has not moved.
    if (!i_skeleton && x == i_x && y == i_y) return;
    i_x = x;
    i_y = y;
    MarkBoxDirty();
}

void CInstance::SetDeactivated(bool value) {
    // The tree does not move a deactivated instance, so its entry may be out of date on return.
    // Only a real change from deactivated to active is marked.
    if (Options_CollisionTree() && i_deactivated && !value) Collision_MarkDirty(this);
    i_deactivated = value;
    if (Layer_RuntimeOn()) Layer_UpdateInstanceOrder(RunRooms.current, this);
}

// Creates the skeleton on first use and returns null when there is none and the sprite is not a
// skeleton. The instance owns the result; SetSpriteIndex and the destructor release it, so callers
// should not keep it across those.
CSkeletonInstance* CInstance::GetSkeletonInstance() {
    CSprite* sprite = Sprite_Data(i_spriteindex);
    if (!i_skeleton && sprite && sprite->m_kind == SPRITE_KIND_SKELETON &&
        sprite->m_pSkeletonSprite) {
        i_skeleton = new CSkeletonInstance(sprite->m_pSkeletonSprite.get());
    }
    return i_skeleton;
}

// A skeleton sprite's count comes from the instance's skeleton, which this may create; a missing
// sprite or skeleton gives 0.
int32_t CInstance::GetImageNumber() {
    CSprite* sprite = Sprite_Data(i_spriteindex);
    if (!sprite) return 0;
    if (sprite->m_kind == SPRITE_KIND_SKELETON) {
        CSkeletonInstance* skeleton = GetSkeletonInstance();
        return skeleton ? skeleton->FrameCount(0) : 0;
    }
    return sprite->GetCount();
}
