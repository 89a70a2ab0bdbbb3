// Sections: [passes] [animation] [step and alarms] [timelines] [motion]
// [other: the room] [other: views] [asynchronous results]
#include "engine/run/event_phases.h"

#include <cmath>

#include "engine/data/sprite_table.h"
#include "engine/data/timeline.h"
#include "engine/effects/physics/physics_world.h"
#include "engine/graphics/camera.h"
#include "engine/room/room.h"
#include "engine/room/run_rooms.h"
#include "engine/run/frame_loop.h"
#include "engine/run/profiler.h"
#include "engine/run/run_state.h"
#include "engine/runtime/header_flags.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/timing.h"
#include "engine/script/event.h"
#include "engine/script/event_info.h"
#include "engine/script/object.h"
#include "engine/script/object_lists.h"
#include "engine/support/async_requests.h"

namespace {

// [passes] ------------------------------------------------------------------

int64_t NewPassStamp() {
    // The pass gets the old value and the counter moves one past it. With the counter at 7 the
    // stamp is 7; an instance stamped from the counter during the pass has at least 8 and fails
    // the test in InPass.
    return Instances.eventPassCounter++;
}

// Live for a pass: not destroyed, not deactivated, not made during it.
inline bool InPass(const CInstance* instance, int64_t stamp) {
    // Tested as each instance is reached, not gathered beforehand, so one that an earlier event in
    // the same pass destroyed or deactivated is skipped.
    return !instance->i_marked && !instance->i_deactivated && instance->i_createcounter <= stamp;
}

// Calls f(instance) for every instance in the pass of the objects listed for
// (type, subtype): each object's own instances, in list order.
template <typename F>
void ForEachListed(int32_t type, int32_t subtype, int64_t stamp, F&& f) {
    const int32_t count = Object_EventListCount(type, subtype);
    const int32_t* objects = Object_EventListItems(type, subtype);
    for (int32_t k = 0; k < count; ++k) {
        const CObject* object = Object_Data(objects[k]);
        if (!object) continue;
        for (ObjectInstanceNode* node = object->m_Instances.head; node;) {
            // Read before f runs, because an event may change the list that this node is linked
            // into.
            ObjectInstanceNode* next = node->next;
            CInstance* instance = node->instance;
            if (InPass(instance, stamp)) f(instance);
            node = next;
        }
    }
}

// Chooses the test used by the room and view checks: with a sprite or mask they use the bounding
// box, without one the instance's position or nothing.
bool HasSpriteOrMask(const CInstance* instance) {
    return Sprite_Exists(instance->i_spriteindex) || Sprite_Exists(instance->i_maskindex);
}

const tagZKRECT& CurrentBox(CInstance* instance) {
    // The box is recomputed only when marked dirty. The result refers to the instance's own field,
    // so callers finish their comparisons before running an event that could move it.
    if (instance->i_bboxdirty) instance->ComputeBoundingBox(true);
    return instance->i_bbox;
}

}  // namespace

// [animation] ---------------------------------------------------------------

void UpdateInstanceAnimation(CInstance* instance) {
    const CSprite* sprite = Sprite_Data(instance->i_spriteindex);
    // Without a sprite, or outside the second generation, the image speed is simply added as
    // frames per call.
    if (!Header_IsSecondGeneration() || !sprite) {
        instance->i_imageindex += instance->i_imagespeed;
    } else if (sprite->m_playbackSpeedType == 1) {
        // Here the sprite's speed counts frames per game step, so it needs no division by the game
        // speed.
        instance->i_imageindex += sprite->m_playbackSpeed * instance->i_imagespeed;
    } else {
        const float gameSpeed = static_cast<float>(FrameLoop.timing.GetFPS());
        // Here the sprite's speed is per second: 15 at a game speed of 60 and an image speed of 1
        // adds 0.25 a call. A game speed of 0 leaves the index unchanged instead of dividing by
        // zero.
        if (gameSpeed != 0.0f)
            instance->i_imageindex += sprite->m_playbackSpeed / gameSpeed * instance->i_imagespeed;
    }
    const float index = instance->i_imageindex;
    const int32_t count = instance->GetImageNumber();
    // Compared as doubles: a huge index does not fit an int.
    if (std::trunc(static_cast<double>(index)) >= count) {
        // The index wraps before the event, so the handler sees the new value: 4.25 of 4 frames
        // becomes 0.25. Only one count comes off per call, so 9.5 becomes 5.5 and wraps again next
        // time.
        instance->i_imageindex -= static_cast<float>(count);
        PerformInstanceEvent(instance, instance, EVENT_OTHER, EVENT_OTHER_ANIMATION_END);
    } else if (index < 0.0f) {
        // Playing backwards wraps upwards in the same way: -0.25 of 4 frames becomes 3.75.
        instance->i_imageindex += static_cast<float>(count);
        PerformInstanceEvent(instance, instance, EVENT_OTHER, EVENT_OTHER_ANIMATION_END);
    }
}

// [step and alarms] ------------------------------------------------------

void HandleStep(int32_t subtype) {
    ProfilerScope marker(PROFILE_CATEGORY_RUNNER, PROFILE_HANDLE_STEP);
    const int64_t stamp = NewPassStamp();
    CEventPass pass(EVENT_STEP, subtype);
    ForEachListed(EVENT_STEP, subtype, stamp,
                  [&pass](CInstance* instance) { pass.Perform(instance, instance); });
}

void HandleAlarm() {
    ProfilerScope marker(PROFILE_CATEGORY_RUNNER, PROFILE_HANDLE_ALARM);
    // One stamp covers all the alarms, so an instance created by one alarm's event is not counted
    // down for the later alarms in this call.
    const int64_t stamp = NewPassStamp();
    for (int32_t alarm = 0; alarm < INSTANCE_ALARM_COUNT; ++alarm) {
        CEventPass pass(EVENT_ALARM, alarm);
        ForEachListed(EVENT_ALARM, alarm, stamp, [alarm, &pass](CInstance* instance) {
            int32_t& timer = instance->i_timer[alarm];
            // A timer of 2 goes to 1, then to 0 with the event, then to -1, where it rests. Only
            // objects listed for this alarm are visited, so the timers of other objects do not
            // count down.
            if (timer >= 0) --timer;
            if (timer == 0) pass.Perform(instance, instance);
        });
    }
}

// [timelines] -------------------------------------------------------------

namespace {

// Runs the moments of steps in [from, to) ascending, or (to, from] descending,
// fetching the timeline again before each moment: a moment may edit or delete
// its own timeline.
void RunMomentsAscending(CInstance* instance, int32_t timeline, double from, double to) {
    const CTimeLine* line = TimeLine_Data(timeline);
    if (!line) return;
    // k numbers the moments, not the steps. With moments at steps 3 and 5, a move from 3 to 5 runs
    // the one at 3 and leaves the one at 5 for the next call, so neither runs twice.
    for (int32_t k = line->FirstMomentAtOrAfter(from);; ++k) {
        line = TimeLine_Data(timeline);
        if (!line || k >= line->GetCount() || line->GetStep(k) >= to) return;
        PerformTimelineMoment(instance, instance, timeline, k);
    }
}

void RunMomentsDescending(CInstance* instance, int32_t timeline, double from, double to) {
    const CTimeLine* line = TimeLine_Data(timeline);
    if (!line) return;
    for (int32_t k = line->LastMomentAtOrBefore(from); k >= 0; --k) {
        line = TimeLine_Data(timeline);
        // The mirror of the ascending case: from 5 to 3 the moment at 5 runs and the one at 3
        // waits. The count is checked too, because a moment may have shortened the timeline below
        // k.
        if (!line || k >= line->GetCount() || line->GetStep(k) <= to) return;
        PerformTimelineMoment(instance, instance, timeline, k);
    }
}

void AdvanceTimeline(CInstance* instance) {
    // Index, position and speed are copied first, so a moment that changes them does not alter the
    // range being run.
    const int32_t timeline = instance->i_timelineindex;
    const float p = instance->i_timelineposition;
    const float s = instance->i_timelinespeed;
    const float q = instance->i_timelinepositionprevious;
    if (s > 0.0f) {
        RunMomentsAscending(instance, timeline, p, static_cast<double>(p + s));
    } else if (s == 0.0f) {
        // At speed 0 only a position changed from outside has anything to run. If it was 2 and is
        // now 6, the moments from 2 up to but not including 6 run; on the next call both ends are
        // 6 and none do.
        RunMomentsAscending(instance, timeline, q, p);
    } else {
        RunMomentsDescending(instance, timeline, p, static_cast<double>(p + s));
    }
    // A moment that moved the position keeps its move.
    if (instance->i_timelineposition == p) instance->i_timelineposition = p + s;
    instance->i_timelinepositionprevious = p;

    // Fetched again because a moment may have deleted or emptied the timeline.
    const CTimeLine* line = TimeLine_Data(timeline);
    if (!instance->i_timelineloop || !line || line->GetCount() == 0) return;
    const float last = static_cast<float>(line->GetStep(line->GetCount() - 1));
    // Only a position beyond the last step wraps. With the last step at 10 and speed 1, reaching
    // 10 does not wrap; the next call runs that moment, moves to 11 and returns to 0. Any
    // overshoot is dropped, not carried over.
    if (s >= 0.0f && instance->i_timelineposition > last) {
        instance->i_timelineposition = 0.0f;
    } else if (s < 0.0f && instance->i_timelineposition < 0.0f) {
        instance->i_timelineposition = last;
    }
}

}  // namespace

void HandleTimelines() {
    if (!RunRooms.current) return;
    const int64_t stamp = NewPassStamp();
    // Timelines belong to instances, not to an object's event list, so this walks the room's whole
    // active list. The next link is read before any moment runs.
    for (CInstance* instance = RunRooms.current->m_ActiveFirst; instance;) {
        CInstance* next = instance->i_roomnext;
        if (InPass(instance, stamp) && instance->i_timelinerunning &&
            instance->i_timelineindex >= 0) {
            const CTimeLine* line = TimeLine_Data(instance->i_timelineindex);
            if (line && line->GetCount() > 0) AdvanceTimeline(instance);
        }
        instance = next;
    }
}

// [motion] -----------------------------------------------------------------

bool HandleInstanceMovement(bool anyPath) {
    ProfilerScope marker(PROFILE_CATEGORY_RUNNER, PROFILE_HANDLE_MOVEMENT);
    if (!RunRooms.current) return false;
    // A room with a physics world leaves all motion to that world; the loop below is skipped, and
    // the true result tells the caller so.
    if (CPhysicsWorld* world = RunRooms.current->m_pPhysicsWorld) {
        const int32_t rate = Header_IsSecondGeneration()
                                 ? Timing_WholeRate(FrameLoop.timing.GetFPS())
                                 : RunRooms.current->m_speed;
        world->Step(rate, anyPath);
        return true;
    }
    const int64_t stamp = NewPassStamp();
    for (CInstance* instance = RunRooms.current->m_ActiveFirst; instance;) {
        CInstance* next = instance->i_roomnext;
        instance->ApplyFrictionAndGravity();
        // AdvancePath stands first so that the path moves on even for an instance too new for this
        // pass; the stamp holds back only the event.
        if (instance->AdvancePath() && instance->i_createcounter <= stamp)
            PerformInstanceEvent(instance, instance, EVENT_OTHER, EVENT_OTHER_END_OF_PATH);
        // The speeds are read after friction, gravity and the path event, so a speed set by that
        // event's handler already counts in this step.
        instance->SetPosition(instance->i_x + instance->i_hspeed,
                              instance->i_y + instance->i_vspeed);
        instance = next;
    }
    return false;
}

// [other: the room] -------------------------------------------------------

namespace {

void HandleOutsideRoom(const CRoom& room) {
    const float width = static_cast<float>(room.m_width);
    const float height = static_cast<float>(room.m_height);
    const int64_t stamp = NewPassStamp();
    ForEachListed(EVENT_OTHER, EVENT_OTHER_OUTSIDE, stamp, [&](CInstance* instance) {
        bool outside;
        if (HasSpriteOrMask(instance)) {
            const tagZKRECT& box = CurrentBox(instance);
            // Strict comparisons: in a room 640 wide, a box whose left is 640 is still inside and
            // one at 641 is outside.
            outside = box.right < 0 || box.left > room.m_width || box.bottom < 0 ||
                      box.top > room.m_height;
        } else {
            outside = instance->i_x < 0.0f || instance->i_x > width || instance->i_y < 0.0f ||
                      instance->i_y > height;
        }
        // The stored flag makes this event run once on leaving, not in each pass spent outside.
        // The instance must be seen inside again before it can run a second time.
        if (outside && !instance->i_outsideroom)
            PerformInstanceEvent(instance, instance, EVENT_OTHER, EVENT_OTHER_OUTSIDE);
        // Stores the state found before the event; a handler that moves the instance back is
        // noticed in the next pass.
        instance->i_outsideroom = outside;
    });
}

void HandleRoomBoundary(const CRoom& room) {
    const float width = static_cast<float>(room.m_width);
    const float height = static_cast<float>(room.m_height);
    const int64_t stamp = NewPassStamp();
    ForEachListed(EVENT_OTHER, EVENT_OTHER_BOUNDARY, stamp, [&](CInstance* instance) {
        bool crossing;
        if (HasSpriteOrMask(instance)) {
            const tagZKRECT& box = CurrentBox(instance);
            crossing = box.left < 0 || box.right > room.m_width || box.top < 0 ||
                       box.bottom > room.m_height;
        } else {
            crossing = instance->i_x < 0.0f || instance->i_x > width || instance->i_y < 0.0f ||
                       instance->i_y > height;
        }
        // No flag is kept here, so the event repeats in each pass while the box sticks out. A box
        // wholly outside the room passes the test too.
        if (crossing) PerformInstanceEvent(instance, instance, EVENT_OTHER, EVENT_OTHER_BOUNDARY);
    });
}

// [other: views] ------------------------------------------------------------

constexpr int32_t kOutsideViewFirst = 40;
// The view number is added to the base, so view 3 uses 43 for outside and 53 for boundary. The two
// ranges stay apart only while there are at most ten views.
constexpr int32_t kViewBoundaryFirst = 50;
constexpr float kMinViewAngle = 0.0001f;
// Minus pi / 180. The sign makes a positive angle turn counterclockwise on screen, where y grows
// downwards.
constexpr float kNegDegreesToRadians = -0.017453292f;

// A view's area in room coordinates: its bounding rectangle and, when
// rotated, its four corners in order (the edges run between neighbours).
struct ViewArea {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool rotated = false;
    float x[4] = {}, y[4] = {};
    float centreX = 0.0f, centreY = 0.0f;

    void BoundCorners() {
        float minX = x[0], maxX = x[0], minY = y[0], maxY = y[0];
        for (int k = 1; k < 4; ++k) {
            minX = std::fmin(minX, x[k]);
            maxX = std::fmax(maxX, x[k]);
            minY = std::fmin(minY, y[k]);
            maxY = std::fmax(maxY, y[k]);
        }
        left = static_cast<int32_t>(minX);
        right = static_cast<int32_t>(maxX);
        top = static_cast<int32_t>(minY);
        bottom = static_cast<int32_t>(maxY);
        // The centre is the middle of the diagonal from corner 0 to corner 2, so the corners must
        // be stored in order around the area.
        centreX = (x[0] + x[2]) * 0.5f;
        centreY = (y[0] + y[2]) * 0.5f;
        // Set even for an upright area built from corners, so that the edge tests run for it as
        // well.
        rotated = true;
    }

    // Which side of edge k the point lies on, signed so that the area's
    // centre is not negative: below 0 is outside that edge. A point on the
    // edge counts as inside.
    float Side(int k, float px, float py) const {
        const int n = (k + 1) % 4;
        const float ex = x[n] - x[k], ey = y[n] - y[k];
        // For the edge (0, 0) to (10, 0) and centre (5, 5), the centre gives 50 and the point (3,
        // -2) gives -20, so the point is outside. Flipping the sign by the centre makes the
        // corners' direction irrelevant. An area with all corners at one point gives 0, never
        // outside.
        const float cross = ex * (py - y[k]) - ey * (px - x[k]);
        const float centre = ex * (centreY - y[k]) - ey * (centreX - x[k]);
        return centre < 0.0f ? -cross : cross;
    }
    bool PointInsideEdges(float px, float py) const {
        for (int k = 0; k < 4; ++k)
            if (Side(k, px, py) < 0.0f) return false;
        return true;
    }
    // True when all four box corners lie outside one edge.
    bool BoxOutsideAnEdge(const tagZKRECT& b) const {
        const float bx[4] = {float(b.left), float(b.right), float(b.right), float(b.left)};
        const float by[4] = {float(b.top), float(b.top), float(b.bottom), float(b.bottom)};
        for (int k = 0; k < 4; ++k) {
            // All four corners must be beyond the same edge. A box larger than the view can have
            // every corner outside and still cover it, but its corners then lie beyond different
            // edges.
            int out = 0;
            for (int c = 0; c < 4; ++c) out += Side(k, bx[c], by[c]) < 0.0f;
            if (out == 4) return true;
        }
        return false;
    }
    // The area is convex, so a box whose four corners are inside lies inside entirely.
    bool BoxInsideEdges(const tagZKRECT& b) const {
        return PointInsideEdges(float(b.left), float(b.top)) &&
               PointInsideEdges(float(b.right), float(b.top)) &&
               PointInsideEdges(float(b.right), float(b.bottom)) &&
               PointInsideEdges(float(b.left), float(b.bottom));
    }
};

ViewArea ComputeViewArea(const RoomView& view) {
    ViewArea area;
    if (Header_IsSecondGeneration()) {
        float corners[8];
        // A view without a camera gets an empty area at 0, 0.
        if (CameraManager_GetViewCorners(view.cameraId, corners)) {
            for (int k = 0; k < 4; ++k) {
                area.x[k] = corners[2 * k];
                area.y[k] = corners[2 * k + 1];
            }
        }
        area.BoundCorners();
        return area;
    }
    if (view.angle <= kMinViewAngle) {
        // The far sides are rounded from the sum, not from a rounded size: x 0.6 and width 100.6
        // give left 1 and right 101. The corners stay unset, which is fine while rotated is false.
        area.left = static_cast<int32_t>(std::nearbyint(view.viewX));
        area.top = static_cast<int32_t>(std::nearbyint(view.viewY));
        area.right = static_cast<int32_t>(std::nearbyint(view.viewX + view.viewWidth));
        area.bottom = static_cast<int32_t>(std::nearbyint(view.viewY + view.viewHeight));
        return area;
    }
    const float cx = view.viewX + view.viewWidth * 0.5f;
    const float cy = view.viewY + view.viewHeight * 0.5f;
    const float a = view.angle * kNegDegreesToRadians;
    const float c = std::cos(a), s = std::sin(a);
    const float px[4] = {view.viewX, view.viewX + view.viewWidth, view.viewX + view.viewWidth,
                         view.viewX};
    const float py[4] = {view.viewY, view.viewY, view.viewY + view.viewHeight,
                         view.viewY + view.viewHeight};
    for (int k = 0; k < 4; ++k) {
        const float dx = px[k] - cx, dy = py[k] - cy;
        // Turns each corner about the view's centre. At 90 degrees c is 0 and s is -1, so a corner
        // offset of (10, 0) becomes (0, -10), straight up on screen.
        area.x[k] = cx + dx * c - dy * s;
        area.y[k] = cy + dx * s + dy * c;
    }
    area.BoundCorners();
    return area;
}

// Touching sides do not count as outside. For a rotated area this is only the bounding rectangle,
// so callers add the edge tests.
bool BoxOutsideRect(const tagZKRECT& box, const ViewArea& area) {
    return box.right < area.left || box.left > area.right || box.bottom < area.top ||
           box.top > area.bottom;
}

void HandleOutsideView(int32_t n, const ViewArea& area) {
    const int64_t stamp = NewPassStamp();
    ForEachListed(EVENT_OTHER, kOutsideViewFirst + n, stamp, [&](CInstance* instance) {
        bool outside;
        if (HasSpriteOrMask(instance)) {
            const tagZKRECT& box = CurrentBox(instance);
            // The rectangle test comes first and settles most distant boxes cheaply; the edges
            // then catch a box that lies in a corner of the rectangle but off the turned view.
            outside = BoxOutsideRect(box, area) || (area.rotated && area.BoxOutsideAnEdge(box));
        } else {
            const float x = instance->i_x, y = instance->i_y;
            outside = x < area.left || x > area.right || y < area.top || y > area.bottom ||
                      (area.rotated && !area.PointInsideEdges(x, y));
        }
        // Unlike leaving the room, this runs in each pass while the instance is outside the view.
        if (outside) PerformInstanceEvent(instance, instance, EVENT_OTHER, kOutsideViewFirst + n);
    });
}

void HandleViewBoundary(int32_t n, const ViewArea& area) {
    const int64_t stamp = NewPassStamp();
    ForEachListed(EVENT_OTHER, kViewBoundaryFirst + n, stamp, [&](CInstance* instance) {
        // A lone position has no extent that could cross an edge, so such instances get no
        // boundary event.
        if (!HasSpriteOrMask(instance)) return;
        const tagZKRECT& box = CurrentBox(instance);
        if (BoxOutsideRect(box, area)) return;
        // In an upright view touching counts as crossing: with the right side at 640, a box ending
        // at 640 qualifies. The edge tests of a rotated area count a touching corner as inside.
        const bool crossing = area.rotated ? !area.BoxInsideEdges(box)
                                           : box.right >= area.right || box.left <= area.left ||
                                                 box.bottom >= area.bottom || box.top <= area.top;
        if (crossing) PerformInstanceEvent(instance, instance, EVENT_OTHER, kViewBoundaryFirst + n);
    });
}

}  // namespace

void HandleOther() {
    ProfilerScope marker(PROFILE_CATEGORY_RUNNER, PROFILE_HANDLE_OTHER);
    if (!RunRooms.current) return;
    HandleOutsideRoom(*RunRooms.current);
    HandleRoomBoundary(*RunRooms.current);
    // The room is looked up again because the events just run may have changed it.
    if (!RunRooms.current || !RunRooms.current->m_enableViews) return;
    ViewArea areas[ROOM_VIEW_COUNT];
    // The areas of the visible views are all worked out before any view event runs, so a handler
    // that moves a view does not affect the tests until the next call. Visibility is read again in
    // the loops below.
    for (int32_t n = 0; n < ROOM_VIEW_COUNT; ++n)
        if (RunRooms.current->m_Views[n].visible)
            areas[n] = ComputeViewArea(RunRooms.current->m_Views[n]);
    for (int32_t n = 0; n < ROOM_VIEW_COUNT; ++n)
        if (RunRooms.current && RunRooms.current->m_Views[n].visible)
            HandleOutsideView(n, areas[n]);
    // A separate loop, so the outside events of all views come before the first boundary event.
    for (int32_t n = 0; n < ROOM_VIEW_COUNT; ++n)
        if (RunRooms.current && RunRooms.current->m_Views[n].visible)
            HandleViewBoundary(n, areas[n]);
}

// [asynchronous results] ----------------------------------------------------

void PerformAsyncEventAll(int32_t subtype) {
    // Subtypes out of range are ignored, so a wrong number cannot start some other event of the
    // same type.
    if (subtype < EVENT_OTHER_ASYNC_FIRST || subtype > EVENT_OTHER_ASYNC_LAST) return;
    // 65 and 66 are delivered elsewhere; 68 (networking) goes to every
    // instance at once with a map of its own.
    if (subtype == 65 || subtype == 66 || subtype == 68) return;
    const int64_t stamp = NewPassStamp();
    ForEachListed(EVENT_OTHER, subtype, stamp, [subtype](CInstance* instance) {
        PerformEvent(instance, instance, instance->i_objindex, EVENT_OTHER, subtype);
    });
}

void HandleAsyncEvents() {
    // Deferred calls run before delivery, so their changes are in place when the result events
    // start. The hook may be empty.
    if (FrameLoopHooks.runDeferredCalls) FrameLoopHooks.runDeferredCalls();
    // PerformAsyncEventAll is handed over as the callback that brings a result's event to the
    // listed instances.
    AsyncRequests_Deliver(PerformAsyncEventAll);
}
