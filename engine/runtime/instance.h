// CInstance: one living copy of an object definition in the current room.
// It carries the built-in state that events and built-in variables read and
// write, and, as a ZKObjectBase (kind 1, no slot array), the game's own
// instance variables in its variable map.
//
// The object link: i_object is the definition of i_objindex (null when none
// exists). A linked instance is on the definition's own-instance list and on
// the all-instances lists of the definition and every ancestor. instance_change
// is split: ChangeObject sets the new definition at once and queues the
// instance; ApplyObjectChange moves it between the lists after the phase.
// Until then i_oldobject names the definition whose lists still hold it.
//
// Every setter that can move the bounding box marks it dirty and tells the
// collision index, but only when something really changed.
//
// The record is declared here; the behaviour that needs object definitions,
// sprites, the collision index, physics or rooms is defined beside them in
// engine/room (instance_lifecycle.cpp, instance_bbox.cpp, instance_motion.cpp,
// instance_physics.cpp, instance_save.cpp).
#pragma once

#include <cstdint>

#include "engine/runtime/chash.h"
#include "engine/runtime/instance_queue.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/zk_rect.h"

class CCode;
class CObject;
class CPhysicsObject;
class CRoom;
class CSkeletonInstance;
class IBuffer;
struct ObjectInstanceNode;
struct RotatedBox;

// A link of an intrusive instance list: self-linked and in no list when idle.
struct InstanceLink {
    CInstance* prev;
    CInstance* next;
    void* list;
};

constexpr int32_t INSTANCE_ALARM_COUNT = 12;
// Ids of placed and created instances start here; lower targets are objects.
constexpr int32_t INSTANCE_ID_FIRST = 100000;

class CInstance : public ZKObjectBase {
public:
    // An object index of -1 is stored as 0 but looked up as -1, so such an
    // instance has no definition. With link, the instance goes on the
    // definition's instance lists.
    CInstance(float x, float y, int32_t id, int32_t objectIndex, bool link);
    // Leaves the pending lists, the room's lists, the definition's lists and
    // the collision index. The instance-id map is the caller's to update.
    ~CInstance() override;

    void SetObjectIndex(int32_t index, bool link);
    void ChangeObject(int32_t index);
    void ApplyObjectChange();
    void CopyFrom(CInstance* source, bool link);

    void SetSpriteIndex(int32_t index);
    void SetMaskIndex(int32_t index);
    void SetPosition(float x, float y);
    void SetImageXScale(float value);
    void SetImageYScale(float value);
    void SetImageAngle(float value);
    void SetDeactivated(bool value);

    CSkeletonInstance* GetSkeletonInstance();
    int32_t GetImageNumber();

    // Alarms 0-11; -1 for any other n, and writes to other n are ignored.
    int32_t GetAlarm(int32_t n) const;
    void SetAlarm(int32_t n, int32_t value);

    // Motion: the polar (direction, speed) and Cartesian (hspeed, vspeed)
    // descriptions are kept consistent by every setter; results within
    // 0.0001 of an integer are snapped to it. Direction is in degrees,
    // counter-clockwise with y pointing down (90 moves up).
    void ComputeDirectionAndSpeed();
    // Wrapped into [0, 360); always recomputes (and marks) even when unchanged.
    void SetDirection(float direction);
    // The speed setters do nothing for an unchanged value (NaN counts as unchanged
    // for hspeed and vspeed).
    void SetSpeed(float speed);
    void SetHSpeed(float hspeed);
    void SetVSpeed(float vspeed);

    // Both positions are clamped to 0-1.
    void SetPathPosition(float value);
    void SetPathPositionPrevious(float value);
    void SetPathSpeed(float value);

    // motion_add: the vector (direction in degrees, speed) added to the velocity.
    void AddMotion(float direction, float speed);
    // path_start: follows path p from its start (or its end for a negative
    // speed); a negative p, a missing or zero-length path, or a negative
    // scale follows nothing (i_pathindex -1). Relative starts the path where
    // the instance is; otherwise the instance moves to the path's start.
    void StartPath(int32_t path, float speed, bool relative, int32_t endAction, float scale,
                   float orientation);

    // The motion phase's per-step operations (engine/room/instance_motion.cpp):
    // friction and gravity applied to the speed, and one step along the path,
    // true when the path's end was reached while moving.
    void ApplyFrictionAndGravity();
    bool AdvancePath();

    void RecreatePhysics(CRoom* room);
    void CreatePhysicsFixture(CRoom* room);

    // Recomputes i_bbox and i_precise and clears i_bboxdirty; with
    // updateTree the collision index moves the instance's rectangle.
    void ComputeBoundingBox(bool updateTree);

    // Collision tests (engine/room/instance_collision.cpp), each a cascade
    // from cheap to dear: the box, then the rotated mask box, then, when
    // precise is asked, the masks. A marked instance never collides.
    bool CollisionPoint(bool precise, float x, float y);
    // Corners in any order.
    bool CollisionRectangle(bool precise, float x1, float y1, float x2, float y2);
    // The ellipse inscribed in the rectangle of the two corners.
    bool CollisionEllipse(bool precise, float x1, float y1, float x2, float y2);
    // The segment between the two points.
    bool CollisionLine(bool precise, float x1, float y1, float x2, float y2);
    // Never with itself.
    bool CollisionInstance(CInstance* other, bool precise);
    // The pair test of an instance with a skeleton (CollisionInstance's).
    bool CollisionSkeleton(CInstance* other, bool precise);
    // The corners of the mask box after scale and rotation; the mask sprite
    // must exist.
    void GetRotatedBox(RotatedBox* out);

    // The instance block of a saved game. Load reads into a freshly made
    // instance and is false, with the instance partly filled, when the block
    // is truncated or its variable count cannot be right.
    void Save(IBuffer* buffer);
    bool Load(IBuffer* buffer, bool link);

    // Deletes every instance of the instance-id map; the map ends empty.
    static void DeleteAll();

    bool i_bboxdirty = true;
    bool i_visible = true;
    bool i_solid = false;
    bool i_persistent = false;
    bool i_marked = false;
    bool i_deactivated = false;
    // Set when the destroy event is about to run: a second destroy request
    // (from that very event, say) then does nothing.
    bool i_destroycalled = false;
    // Set right after the create event has run.
    bool i_created = false;
    bool i_addedbyroomstart = false;
    int64_t i_createcounter;
    int32_t i_id;
    int32_t i_objindex = 0;
    CObject* i_object = nullptr;
    CPhysicsObject* i_physicsbody = nullptr;
    CSkeletonInstance* i_skeleton = nullptr;
    int32_t i_spriteindex = -1;
    float i_imageindex = 0.0f;
    float i_imagespeed = 1.0f;
    float i_imagescalex = 1.0f;
    float i_imagescaley = 1.0f;
    float i_imageangle = 0.0f;
    float i_imagealpha = 1.0f;
    uint32_t i_imageblend = 0xffffff;
    int32_t i_maskindex = -1;
    bool i_precise = false;
    float i_x;
    float i_y;
    float i_xstart;
    float i_ystart;
    float i_xprevious;
    float i_yprevious;
    float i_direction = 0.0f;
    float i_speed = 0.0f;
    float i_friction = 0.0f;
    float i_gravitydir = 270.0f;
    float i_gravity = 0.0f;
    float i_hspeed = 0.0f;
    float i_vspeed = 0.0f;
    tagZKRECT i_bbox = {0, 0, 0, 0};
    int32_t i_timer[INSTANCE_ALARM_COUNT];
    int32_t i_pathindex = -1;
    float i_pathposition = 0.0f;
    float i_pathpositionprevious = 0.0f;
    float i_pathspeed = 0.0f;
    float i_pathscale = 1.0f;
    float i_pathorientation = 0.0f;
    int32_t i_pathend = 0;
    float i_pathxstart = 0.0f;
    float i_pathystart = 0.0f;
    int32_t i_timelineindex = -1;
    float i_timelinepositionprevious = 0.0f;
    float i_timelineposition = 0.0f;
    float i_timelinespeed = 1.0f;
    bool i_timelinerunning = false;
    bool i_timelineloop = false;
    bool i_outsideroom = false;
    CCode* i_creationcode = nullptr;
    CCode* i_precreatecode = nullptr;
    CObject* i_oldobject = nullptr;
    // The nodes of the object instance lists that hold the instance, chained
    // (the object's own list first); null while it is on none.
    ObjectInstanceNode* i_objectnodes = nullptr;
    int32_t i_layerelementkind = 2;
    int32_t i_layer = -1;
    bool i_onlayer = false;
    CInstance* i_roomprev = nullptr;
    CInstance* i_roomnext = nullptr;
    // The room whose list holds the instance (null: none), and which list.
    CRoom* i_listroom = nullptr;
    bool i_listinactive = false;
    float i_depth = 0.0f;
    float i_sortdepth = 0.0f;
    // Mouse-over state: bits 0-1 1 inside, 2 outside; bits 2-3 the change at
    // the last test. A new instance starts outside.
    int32_t i_mouseover = 2;
    // The collision pass in which the instance was last queried.
    int32_t i_collisionstamp = -1;
    // Written by the frame loop's queues (instance_queue.h); 0 in none.
    uint32_t i_queuestamps[INSTANCE_QUEUE_SLOTS] = {};
    // Whether the collision index's tree holds the instance.
    bool i_intree = false;
    // Two links of the collision index (the dirty and the moved list), the
    // with-statement collection, and the list of instances destroyed since
    // the last sweep (engine/room/run_rooms.h).
    InstanceLink i_collisionlinks[2];
    InstanceLink i_withlink;
    InstanceLink i_destroyedlink;

private:
    // The definition whose instance lists hold the instance.
    CObject* ListedObject() const { return i_oldobject ? i_oldobject : i_object; }
    void MarkBoxDirty();
    void CartesianFromPolar();
};

// The instance module's record.
struct CInstanceState {
    // Raised by each event pass; a new instance records the value it finds,
    // and a pass skips instances made after it started.
    int64_t eventPassCounter = 0;
    // The frame loop's lists of instances whose changes are applied after the
    // current event phase: instance_change, depth changes and activations.
    // The frame loop owns them and installs them at start-up; without them
    // nothing is queued.
    InstanceQueue* objectChangeQueue = nullptr;
    InstanceQueue* depthChangeQueue = nullptr;
    InstanceQueue* activationQueue = nullptr;
    // The instance-id map, made by InstanceIdMap on first use. Never
    // destroyed: instances still listed at exit stay reachable.
    CHash<CInstance>* idMap = nullptr;
};
extern CInstanceState Instances;

// Queues the instance on one of the frame loop's lists, when installed.
inline void Instance_Queue(InstanceQueue* queue, CInstance* instance) {
    if (queue) queue->AppendOnce(instance);
}
// The installed list, or an empty one, for reading.
const InstanceQueue& Instance_PendingList(const InstanceQueue* queue);

// The instance-id map (512 buckets); room start and instance creation enter
// every new instance.
CHash<CInstance>& InstanceIdMap();
// The live instance with that id, or null.
CInstance* Instance_FindById(int32_t id);
