// Sections: [motion] [bounce] [life cycle]
#include "engine/run/instance_commands.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/data/sprite.h"
#include "engine/data/sprite_table.h"
#include "engine/room/layers.h"
#include "engine/room/room.h"
#include "engine/room/run_rooms.h"
#include "engine/runtime/console.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/random.h"
#include "engine/runtime/runtime_error.h"
#include "engine/runtime/value_conversions.h"
#include "engine/script/error_report.h"
#include "engine/script/event.h"
#include "engine/script/event_info.h"
#include "engine/script/object.h"
#include "engine/script/with_iterator.h"

namespace {

// Directions are in degrees while std::cos and std::sin take radians; the value is pi / 180.
constexpr float kDegToRad = 0.017453292f;
// Angles tried each way in a precise bounce, 10 degrees apart: the last one tested lies 340
// degrees from the first.
constexpr int32_t kBounceTries = 35;
constexpr int32_t kRandomPlaceTries = 100;

// Halves round to even in the default rounding mode, so 2.5 gives 2 steps. A positive distance
// below one half gives 0 steps, not the default.
int32_t StepCount(float maxdist) {
    return maxdist > 0.0f ? static_cast<int32_t>(std::nearbyint(maxdist)) : MOVE_DEFAULT_STEPS;
}

// The blocking test shared by the contact, outside and bounce commands. It judges self as if it
// stood at (x, y), without a lasting move.
bool Free(CInstance* self, bool all, float x, float y) {
    return all ? Command_PlaceEmpty(self, x, y) : Command_PlaceFree(self, x, y);
}

// The false marks the error as non-fatal, so control comes back and each caller must still leave
// by its own return.
void RaiseNonFatal(const std::string& message) {
    RaiseError(message.c_str(), false);
}

}  // namespace

// [motion] --------------------------------------------------------------------------

void Command_MoveSnap(CInstance* self, float hsnap, float vsnap) {
    float x = self->i_x;
    float y = self->i_y;
    // With a snap of 16, 37 / 16 = 2.3125 rounds to 2 and gives 32; a tie goes to the even
    // multiple, so 40 also gives 32. The test keeps a snap of 0 from dividing and leaves that axis
    // alone.
    if (hsnap > 0.0f) x = hsnap * std::nearbyint(x / hsnap);
    if (vsnap > 0.0f) y = vsnap * std::nearbyint(y / vsnap);
    self->SetPosition(x, y);
}

void Command_ActionWrap(CInstance* self, bool horizontal, bool vertical) {
    const CSprite* sprite = Sprite_Data(self->i_spriteindex);
    // The scale keeps its sign here, so a mirrored sprite gives a negative size. Without a sprite
    // the wrap distance is the room's size alone.
    const float w = sprite ? static_cast<float>(sprite->m_width) * self->i_imagescalex : 0.0f;
    const float h = sprite ? static_cast<float>(sprite->m_height) * self->i_imagescaley : 0.0f;
    const CRoom* room = RunRooms.current;
    const float roomWidth = room ? static_cast<float>(room->m_width) : 0.0f;
    const float roomHeight = room ? static_cast<float>(room->m_height) : 0.0f;
    float x = self->i_x;
    float y = self->i_y;
    if (horizontal) {
        // The speed's sign decides which edge counts. In a room 640 wide with a sprite 32 wide,
        // moving left at x = -2 gives 670, past the right edge; the next test leaves it there
        // because the speed is not positive. Without the sign tests it would be thrown straight
        // back.
        if (self->i_hspeed < 0.0f && x < 0.0f) x += w + roomWidth;
        if (self->i_hspeed > 0.0f && x >= roomWidth) x -= w + roomWidth;
    }
    if (vertical) {
        if (self->i_vspeed < 0.0f && y < 0.0f) y += h + roomHeight;
        if (self->i_vspeed > 0.0f && y >= roomHeight) y -= h + roomHeight;
    }
    self->SetPosition(x, y);
}

void Command_MoveWrap(CInstance* self, bool horizontal, bool vertical, float margin) {
    const CRoom* room = RunRooms.current;
    const float roomWidth = room ? static_cast<float>(room->m_width) : 0.0f;
    const float roomHeight = room ? static_cast<float>(room->m_height) : 0.0f;
    // Each axis: first in from the low side, then, with the new value, from
    // the high side.
    const auto wrap = [margin](float v, float size) {
        // With size 640 and margin 16, -20 becomes 652 and 660 becomes -12, while exactly -16 or
        // 656 stays. A call shifts by one span of 672 at most, so -2000 becomes -1328 and is still
        // outside.
        if (v < -margin) v = v + 2.0f * margin + size;
        if (v > size + margin) v = v - 2.0f * margin - size;
        return v;
    };
    const float x = horizontal ? wrap(self->i_x, roomWidth) : self->i_x;
    const float y = vertical ? wrap(self->i_y, roomHeight) : self->i_y;
    self->SetPosition(x, y);
}

namespace {

// The nearest whole number of a coordinate, held within 32 bits.
int64_t NearestWhole(float v) {
    return NearestToInt32(static_cast<double>(v));
}

// A random offset 0 ... |span| - 1 from the shared generator; 0 for an empty
// span.
int64_t RandomOffset(int64_t span) {
    // The limits are symmetric because the absolute value of INT32_MIN does not fit in 32 bits. A
    // negative span arises when the bounding box is larger than the room.
    const int64_t bounded = std::clamp<int64_t>(span, -INT32_MAX, INT32_MAX);
    return RandomInt(static_cast<int32_t>(bounded));
}

// The coordinate floored to a multiple of the snap (the quotient floored in
// single precision); unchanged for a snap of 0 or less.
float SnappedDown(float v, int32_t snap) {
    if (snap <= 0) return v;
    const float s = static_cast<float>(snap);
    // Floor goes down, not towards zero: with a snap of 16, 37 gives 32 and -5 gives -16.
    return std::floor(v / s) * s;
}

}  // namespace

void Command_MoveRandom(CInstance* self, int32_t hsnap, int32_t vsnap) {
    const CRoom* room = RunRooms.current;
    const int32_t roomWidth = room ? room->m_width : 0;
    const int32_t roomHeight = room ? room->m_height : 0;
    // The bounds are 64 bits wide so that the difference of two 32-bit values cannot overflow.
    // These defaults let the origin fall anywhere in the room, for an instance with neither sprite
    // nor mask.
    int64_t xmin = 0, xmax = roomWidth, ymin = 0, ymax = roomHeight;
    if (Sprite_Exists(self->i_spriteindex) || Sprite_Exists(self->i_maskindex)) {
        // The offsets below are taken from the box, so a stale one has to be recomputed first.
        if (self->i_bboxdirty) self->ComputeBoundingBox(true);
        const tagZKRECT& b = self->i_bbox;
        const float x = self->i_x, y = self->i_y;
        // x - left is how far the origin lies from the box's left edge. With x = 100, a box from
        // 84 to 115 and a room 640 wide, xmin is 16 and xmax is 625; px then runs from 16 to 624,
        // which puts the box's right edge at 639 at most.
        xmin = NearestWhole(x - static_cast<float>(b.left));
        xmax = NearestWhole(static_cast<float>(roomWidth) + x - static_cast<float>(b.right));
        ymin = NearestWhole(y - static_cast<float>(b.top));
        ymax = NearestWhole(static_cast<float>(roomHeight) + y - static_cast<float>(b.bottom));
    }
    // Each try draws x and then y from the shared generator, so the number of failed tries affects
    // the random numbers that follow. If every try fails the instance stays where it is.
    for (int32_t k = 0; k < kRandomPlaceTries; ++k) {
        const int64_t px = xmin + RandomOffset(xmax - xmin);
        const int64_t py = ymin + RandomOffset(ymax - ymin);
        const float x = SnappedDown(static_cast<float>(px), hsnap);
        const float y = SnappedDown(static_cast<float>(py), vsnap);
        // The test is made on the snapped place, the one that would be taken; only solid instances
        // block it.
        if (Command_PlaceFree(self, x, y)) {
            self->SetPosition(x, y);
            return;
        }
    }
}

void Command_MoveTowardsPoint(CInstance* self, float x, float y, float speed) {
    // The offset to the point goes in as the speed components to give the heading, and SetSpeed
    // then gives the wanted length. SetSpeed has to come last, or the distance to the point would
    // remain as the speed.
    self->SetHSpeed(x - self->i_x);
    self->SetVSpeed(y - self->i_y);
    self->SetSpeed(speed);
}

void Command_MoveContact(CInstance* self, bool all, float direction, float maxdist) {
    const int32_t steps = StepCount(maxdist);
    const float d = direction * kDegToRad;
    const float dx = std::cos(d);
    // The sine is negated because y grows downwards: 90 degrees gives dy = -1, a step up.
    const float dy = -std::sin(d);
    // An instance that is already blocked where it stands does not move at all.
    if (!Free(self, all, self->i_x, self->i_y)) return;
    for (int32_t k = 0; k < steps; ++k) {
        const float nx = self->i_x + dx;
        const float ny = self->i_y + dy;
        // The next place is tested before it is taken, so the instance ends on the last free step,
        // less than a full step short of the obstacle.
        if (!Free(self, all, nx, ny)) return;
        self->SetPosition(nx, ny);
    }
}

void Command_MoveOutside(CInstance* self, bool all, float direction, float maxdist) {
    const int32_t steps = StepCount(maxdist);
    const float d = direction * kDegToRad;
    const float dx = std::cos(d);
    const float dy = -std::sin(d);
    // The current place is tested before each step, so a free instance does not move. When the
    // steps run out the instance stays where they led, even if that place is still blocked.
    for (int32_t k = 0; k < steps && !Free(self, all, self->i_x, self->i_y); ++k)
        self->SetPosition(self->i_x + dx, self->i_y + dy);
}

// [bounce] --------------------------------------------------------------------------

void Command_MoveBounce(CInstance* self, bool precise, bool all) {
    bool collided = false;
    // An instance that already overlaps something goes back to its previous position, and the
    // tests below start from there. The flag makes the precise bounce turn it even when the way
    // ahead is then free.
    if (!Free(self, all, self->i_x, self->i_y)) {
        self->SetPosition(self->i_xprevious, self->i_yprevious);
        collided = true;
    }
    const float x = self->i_x;
    const float y = self->i_y;
    if (precise) {
        const float speed = self->i_speed;
        // Tests the place one step ahead at the current speed, were the instance heading at this
        // angle.
        auto freeAt = [&](float angle) {
            const double a = static_cast<double>(angle * kDegToRad);
            return Free(self, all, static_cast<float>(x + std::cos(a) * speed),
                        static_cast<float>(y - std::sin(a) * speed));
        };
        // The search starts from the direction rounded to tens, so 47 is treated as 50.
        const float d = 10.0f * std::nearbyint(self->i_direction / 10.0f);
        // g turns down and l, below, turns up until each meets a free heading; together they
        // bracket the blocked arc.
        float g = d;
        for (int32_t k = 0; k < kBounceTries && !freeAt(g); ++k) {
            collided = true;
            g -= 10.0f;
        }
        float l = d;
        int32_t upFailures = 0;
        for (; upFailures < kBounceTries && !freeAt(l); ++upFailures) {
            collided = true;
            l += 10.0f;
        }
        // The middle of the blocked arc, (g + l) / 2, stands for the line straight into the wall,
        // and the heading is mirrored about it. With d = 40 against a vertical wall that leaves
        // -90 and 90 free, the result is 180 - 40 - 90 + 90 = 140. If both searches stop at once
        // after an overlap, or both run out, the formula gives d + 180, a plain reversal. With no
        // collision the direction is kept.
        if (upFailures == kBounceTries || collided) self->SetDirection(180.0f - d + g + l);
        return;
    }
    const float hs = self->i_hspeed;
    const float vs = self->i_vspeed;
    // Each axis is tried alone and then both together, all before a speed changes, so the three
    // answers describe the same move.
    const bool h = Free(self, all, x + hs, y);
    const bool v = Free(self, all, x, y + vs);
    const bool hv = Free(self, all, x + hs, y + vs);
    if (!h && !v) {
        self->SetHSpeed(-hs);
        self->SetVSpeed(-vs);
    } else if (!h) {
        // Only the blocked axis turns: speeds (4, 3) against a vertical wall become (-4, 3).
        self->SetHSpeed(-hs);
    } else if (!v) {
        self->SetVSpeed(-vs);
    } else if (!hv) {
        // Each axis is free alone but the diagonal is not, as at an outer corner, so both
        // components turn back.
        self->SetHSpeed(-hs);
        self->SetVSpeed(-vs);
    }
}

// [life cycle] ------------------------------------------------------------------------

namespace {

// Null is accepted and counts as not live, so DestroyOne can be handed a missing self, other or
// looked-up id.
bool Live(const CInstance* instance) {
    return instance && !instance->i_marked && !instance->i_deactivated;
}

// Pre-create, then create, each with the new instance as self and other; the
// created flag follows the create event.
void RunCreateEvents(CInstance* instance) {
    PerformInstanceEvent(instance, instance, EVENT_PRECREATE, 0);
    PerformInstanceEvent(instance, instance, EVENT_CREATE, 0);
    instance->i_created = true;
}

CInstance* Created(CInstance* instance) {
    // The layer is joined before the events run, so the create event finds the instance on it. An
    // instance already on a layer is not added again.
    if (Layer_RuntimeOn() && !instance->i_onlayer) Layer_AddInstance(RunRooms.current, instance);
    RunCreateEvents(instance);
    return instance;
}

// Callers test this before the room, so a bad object is reported even when there is no room, while
// a missing room alone gives null without an error.
bool CheckObject(int32_t object, const char* message) {
    if (Object_Exists(object)) return true;
    RaiseNonFatal(message + std::to_string(object));
    return false;
}

// The destroy road without the destroy event: only the clean-up event, then
// the mark. The destroy-begun flag guards it as it guards the full road, so
// that a request reaching an instance whose destruction has begun (from its
// own destroy or clean-up event) cannot run the clean-up twice or count the
// instance twice.
void DestroyWithoutEvent(CInstance* instance) {
    if (instance->i_destroycalled) return;
    instance->i_destroycalled = true;
    PerformInstanceEvent(instance, instance, EVENT_CLEANUP, 0);
    // The mark follows the event, so the instance still counts as live while its clean-up code
    // runs.
    instance->i_marked = true;
    RunRooms_NoteDestroyed(instance);
}

void DestroyOne(CInstance* instance, bool perform) {
    // An instance whose destruction has begun but is not yet marked passes this test; the
    // destroy-begun flag, checked on both roads below, stops it.
    if (!Live(instance)) return;
    if (perform) {
        Command_InstanceDestroy(instance);
    } else {
        DestroyWithoutEvent(instance);
    }
}

}  // namespace

CInstance* Command_InstanceCreate(int32_t object, float x, float y) {
    if (!CheckObject(object, "Creating instance for non-existing object: ") || !RunRooms.current)
        return nullptr;
    return Created(RunRooms.current->AddInstance(object, x, y));
}

// The motion is set before the create events run, so they see it.
CInstance* Command_InstanceCreateMoving(int32_t object, float x, float y, float speed,
                                        float direction) {
    if (!CheckObject(object, "Creating instance for non-existing object: ") || !RunRooms.current)
        return nullptr;
    CInstance* instance = RunRooms.current->AddInstance(object, x, y);
    instance->SetSpeed(speed);
    instance->SetDirection(direction);
    return Created(instance);
}

CInstance* Command_InstanceCreateDepth(int32_t object, int32_t depth, float x, float y) {
    if (!CheckObject(object, "Creating instance for non-existing object: ") || !RunRooms.current)
        return nullptr;
    return Created(RunRooms.current->AddInstanceAtDepth(depth, object, x, y));
}

CInstance* Command_InstanceCreateLayer(int32_t object, int32_t layerId, const char* layerName,
                                       float x, float y) {
    // The object is checked before the layer is looked for.
    if (!CheckObject(object, "Creating instance for non-existing object: ")) return nullptr;
    CRoom* room = RunRooms.current;
    // A name takes precedence, and the id is then ignored. Without a room the layer stays null and
    // takes the same failure road as an unknown layer.
    CLayer* layer = !room       ? nullptr
                    : layerName ? Layer_FindByName(room, layerName)
                                : Layer_FindById(room, layerId);
    if (!layer) {
        // A missing name goes through RuntimeError, a missing id only prints a console line.
        if (layerName)
            RuntimeError("instance_create_layer :: specified layer \"%s\" does not exist",
                         layerName);
        else
            ReleaseConsole.Output("Specified layer does not exist\n");
        return nullptr;
    }
    // The instance gets the layer's depth, not its object's, and is put on the layer before
    // Created runs the events.
    CInstance* instance = room->AddInstanceAtDepth(layer->m_depth, object, x, y);
    Layer_AddInstanceToLayer(room, layer, instance);
    return Created(instance);
}

CInstance* Command_InstanceCopy(CInstance* source, bool perform) {
    CRoom* room = RunRooms.current;
    if (!source || !room) return nullptr;
    CInstance* copy = room->AddInstance(source->i_objindex, source->i_x, source->i_y);
    // CopyFrom would otherwise leave the copy with the source's id; the fresh one is saved here
    // and put back after it.
    const int32_t id = copy->i_id;
    copy->CopyFrom(source, true);
    copy->i_id = id;
    // The copy was filed at its object's depth; the copied depth is filed by
    // the next list update.
    Instance_Queue(Instances.depthChangeQueue, copy);
    // In the layer format the copy joins the source's layer (its layer id
    // came with the copy).
    if (Layer_RuntimeOn() && !copy->i_onlayer) Layer_AddInstance(room, copy);
    // The events run last, when the id, depth request and layer are settled, so they see the
    // finished copy.
    if (perform) RunCreateEvents(copy);
    return copy;
}

void Command_InstanceDestroy(CInstance* instance) {
    if (!instance || instance->i_destroycalled) return;
    // Set before the events, so a destroy request made from the instance's own destroy or clean-up
    // event returns at the test above instead of recursing.
    instance->i_destroycalled = true;
    PerformInstanceEvent(instance, instance, EVENT_DESTROY, 0);
    PerformInstanceEvent(instance, instance, EVENT_CLEANUP, 0);
    // Marked only after both events, so queries for live instances can still find it while they
    // run.
    instance->i_marked = true;
    RunRooms_NoteDestroyed(instance);
}

void Command_DestroyInstances(CInstance* self, CInstance* other, int32_t target, bool perform) {
    // One instance needs no iteration list.
    if (target == -1) return DestroyOne(self, perform);
    if (target == -2) return DestroyOne(other, perform);
    if (target >= INSTANCE_ID_FIRST) return DestroyOne(Instance_FindById(target), perform);
    // The set is taken first, so destroy events that make, destroy or
    // deactivate instances do not change it; an instance that such an event
    // destroyed or deactivated is passed over when its turn comes.
    CInstance* visited = self;
    CInstance* previous = other;
    // The iterator works on the local copies above, so the caller's self and other are not
    // altered.
    WithIterator it;
    if (WithIteratorBegin(&it, &visited, &previous, target) > 0) {
        // Begin has already put the first instance in visited, hence the test at the bottom. End
        // is called even when nothing matched.
        do {
            DestroyOne(visited, perform);
        } while (WithIteratorNext(&it, &visited));
    }
    WithIteratorEnd(&it, &visited, &previous);
}

void Command_InstanceChange(CInstance* instance, int32_t object, bool perform) {
    if (!CheckObject(object, "Asking to change into non-existing object: ") || !instance) return;
    // Changing into the same object does nothing, and no events run.
    if (instance->i_objindex == object) return;
    // These events must run before ChangeObject, while the instance still has its old object; the
    // create events after it belong to the new one. The destroy-begun flag is read but not set, so
    // the changed instance can still be destroyed later with its events.
    if (perform && !instance->i_destroycalled) {
        PerformInstanceEvent(instance, instance, EVENT_DESTROY, 0);
        PerformInstanceEvent(instance, instance, EVENT_CLEANUP, 0);
    }
    instance->ChangeObject(object);
    if (perform) {
        PerformInstanceEvent(instance, instance, EVENT_PRECREATE, 0);
        PerformInstanceEvent(instance, instance, EVENT_CREATE, 0);
    }
}

// The room's active list may still hold instances deactivated during the
// step; like destroyed ones they are passed over.
void Command_PositionDestroy(float x, float y) {
    CRoom* room = RunRooms.current;
    for (CInstance* i = room ? room->m_ActiveFirst : nullptr; i;) {
        // The link is read before any event runs, so the walk does not depend on what the events
        // do to this instance.
        CInstance* next = i->i_roomnext;
        if (Live(i) && !i->i_destroycalled && i->CollisionPoint(true, x, y))
            Command_InstanceDestroy(i);
        i = next;
    }
}

void Command_PositionChange(int32_t object, bool perform, float x, float y) {
    // Checked once ahead of the walk, so a bad object raises one error rather than one for each
    // instance covering the point.
    if (!CheckObject(object, "Asking to change into non-existing object: ")) return;
    CRoom* room = RunRooms.current;
    for (CInstance* i = room ? room->m_ActiveFirst : nullptr; i;) {
        CInstance* next = i->i_roomnext;
        // Unlike the destroy walk, this does not pass over an instance whose destruction has
        // begun; Command_InstanceChange then leaves out its destroy and clean-up events but still
        // changes it.
        if (Live(i) && i->CollisionPoint(true, x, y)) Command_InstanceChange(i, object, perform);
        i = next;
    }
}

void Command_InstanceSetSprite(CInstance* instance, int32_t sprite) {
    // The sprite is checked before the instance, so a bad index is reported even for a null
    // instance, and the old sprite stays.
    if (!Sprite_Exists(sprite)) {
        RaiseNonFatal("Setting instance to non-existing sprite: " + std::to_string(sprite));
        return;
    }
    if (instance) instance->SetSpriteIndex(sprite);
}

int32_t Command_InstanceIdGet(int32_t n) {
    const CRoom* room = RunRooms.current;
    // The list's own count is the bound, so an entry deactivated or destroyed this step but not
    // yet moved out still has an index.
    if (!room || n < 0 || n >= room->m_ActiveCount) return INSTANCE_NONE;
    const CInstance* i = room->m_ActiveFirst;
    // Follows n links from the head, so n = 2 gives the third entry and the cost grows with n. The
    // null test ends the walk if the links run out before the count does.
    for (int32_t k = 0; k < n && i; ++k) i = i->i_roomnext;
    return i ? i->i_id : INSTANCE_NONE;
}
