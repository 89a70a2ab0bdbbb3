// The instance commands behind the instance built-ins: collision queries,
// counting and finding instances, moving an instance against the others,
// and creating, destroying and changing instances.
//
// Targets: an object index (0-99999: that object and its descendants,
// through the object's all-instances list), an instance id (100000 and up),
// or -3 (every instance of the current room's active list, in list order).
// Only live instances (not destroyed, not deactivated) are found.
//
// Collision-tree mode: a query on -3, or on an object with at least as many
// instances as the tree root's level, searches the collision index; the rest
// walk the lists (adding the instances reactivated since the last list
// update). Both give the same hits; without a hit list the first hit ends the
// search, so which of several hits comes first may differ.
//
// Queries return the first hit (null for none); with a hit list every hit is
// appended to it and the result is null.
#pragma once

#include <cstdint>
#include <vector>

class CInstance;

enum : int32_t {
    TARGET_ALL = -3,
    // noone: the id that stands for no instance.
    INSTANCE_NONE = -4,
};

using InstanceHits = std::vector<CInstance*>;

// --- Collision queries -------------------------------------------------------------
CInstance* Command_CollisionPoint(CInstance* self, int32_t target, bool precise, bool notme,
                                  InstanceHits* list, float x, float y);
CInstance* Command_CollisionRectangle(CInstance* self, int32_t target, bool precise, bool notme,
                                      InstanceHits* list, float x1, float y1, float x2, float y2);
CInstance* Command_CollisionEllipse(CInstance* self, int32_t target, bool precise, bool notme,
                                    InstanceHits* list, float x1, float y1, float x2, float y2);
CInstance* Command_CollisionLine(CInstance* self, int32_t target, bool precise, bool notme,
                                 InstanceHits* list, float x1, float y1, float x2, float y2);
// 2 the lists, 1 the tree, -1 no such object.
int32_t Command_CollisionStrategy(int32_t target);
// Live instances; for an object also those changed into exactly it this
// step and not yet moved into its lists.
int32_t Command_InstanceNumber(int32_t target);
// Precise; through the collision index as Command_CollisionPoint.
CInstance* Command_InstancePosition(int32_t target, InstanceHits* list, float x, float y);
// Whether an instance of the target covers the point (precise). Through the
// lists as Command_InstancePosition when Command_CollisionStrategy says 2,
// else the collision index answers for the whole pixel the point lies in;
// false for an object that does not exist.
bool Command_PositionMeeting(int32_t target, float x, float y);
// The first in list order wins a tie; an instance-id target finds none.
CInstance* Command_InstanceNearest(int32_t target, float x, float y);
CInstance* Command_InstanceFurthest(int32_t target, float x, float y);
// Self tried at (x, y) and moved back.
CInstance* Command_InstancePlace(CInstance* self, int32_t target, InstanceHits* list, float x,
                                 float y);
bool Command_PlaceEmpty(CInstance* self, float x, float y);
bool Command_PlaceFree(CInstance* self, float x, float y);
bool Command_PlaceMeeting(CInstance* self, int32_t target, float x, float y);
bool Command_PositionEmpty(int32_t target, float x, float y);
// The smallest gap between self's bounding box and that of a live instance of
// the target other than self (0 where they touch or overlap);
// DISTANCE_NONE when there is none.
float Command_DistanceToObject(CInstance* self, int32_t target);
constexpr float DISTANCE_NONE = 1000000.0f;

// --- Motion --------------------------------------------------------------------------
void Command_MoveSnap(CInstance* self, float hsnap, float vsnap);
// action_wrap: an instance moving out past an edge of the room comes back in
// at the other, by the room's size plus its sprite's (scaled) size.
void Command_ActionWrap(CInstance* self, bool horizontal, bool vertical);
// move_wrap: a position more than margin outside the room moves in by the
// room's size plus twice the margin.
void Command_MoveWrap(CInstance* self, bool horizontal, bool vertical, float margin);
// move_random: up to 100 random places inside the room (where the bounding
// box fits, for an instance with a sprite or mask), snapped down to the
// steps when they are positive; the first free one is taken.
void Command_MoveRandom(CInstance* self, int32_t hsnap, int32_t vsnap);
void Command_MoveTowardsPoint(CInstance* self, float x, float y, float speed);
// One-pixel steps in the direction, at most maxdist rounded (1000 when
// maxdist <= 0); all: every instance blocks, else only solid ones.
void Command_MoveContact(CInstance* self, bool all, float direction, float maxdist);
void Command_MoveOutside(CInstance* self, bool all, float direction, float maxdist);
void Command_MoveBounce(CInstance* self, bool precise, bool all);
// The bound of move_contact and move_outside without a distance.
constexpr int32_t MOVE_DEFAULT_STEPS = 1000;

// --- Life cycle ---------------------------------------------------------------------
// The instance with its pre-create and create events (self and other both the
// new instance), then its created flag; null (after a non-fatal error) for an
// object that does not exist, or outside a room.
CInstance* Command_InstanceCreate(int32_t object, float x, float y);
// The same with speed and then direction set (through the setters) before
// the events.
CInstance* Command_InstanceCreateMoving(int32_t object, float x, float y, float speed,
                                        float direction);
CInstance* Command_InstanceCreateDepth(int32_t object, int32_t depth, float x, float y);
// On the layer with that id, or (name not null) that name.
CInstance* Command_InstanceCreateLayer(int32_t object, int32_t layerId, const char* layerName,
                                       float x, float y);
// instance_copy: a new instance of the source's object where the source
// stands, with everything of the source copied into it but its id; the
// copied depth is filed at the next list update. With perform, its
// pre-create and create events run and its created flag is set. Null
// without a source or a room.
CInstance* Command_InstanceCopy(CInstance* source, bool perform);
// Destroy and clean-up events once; the instance is swept out later.
void Command_InstanceDestroy(CInstance* instance);
// instance_destroy: every live instance of the target (-1 self, -2 other, -3
// all, an object with its descendants, an instance id), destroyed with the
// destroy event (Command_InstanceDestroy) or, without perform, with only the
// clean-up event. An instance whose destruction has begun is left alone.
void Command_DestroyInstances(CInstance* self, CInstance* other, int32_t target, bool perform);
void Command_InstanceChange(CInstance* instance, int32_t object, bool perform);
// Every live instance of the active list covering the point (precise test).
void Command_PositionDestroy(float x, float y);
void Command_PositionChange(int32_t object, bool perform, float x, float y);
void Command_InstanceSetSprite(CInstance* instance, int32_t sprite);
// The id of the n-th entry (from 0) of the current room's active list, from
// its head; INSTANCE_NONE when n lies outside the list.
int32_t Command_InstanceIdGet(int32_t n);
