// The recogniser's step: touch trackers, the gesture walk, event dispatch and
// new touches; shared helpers for the gesture objects.
#include <cmath>

#include "engine/room/layers.h"
#include "engine/run/gesture_objects.h"
#include "engine/run/input_events.h"
#include "engine/run/input_state.h"
#include "engine/run/run_state.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/timing.h"
#include "engine/script/event.h"
#include "engine/script/event_info.h"
#include "engine/script/object.h"
#include "engine/script/object_lists.h"
#include "engine/support/ds_handles.h"
#include "engine/support/ds_map.h"

// Starts with its entries unset; the conversion helpers below test each entry before they call it,
// so the recogniser also works with no window or display layer connected.
CGestureHooks GestureHooks;
// Holds the trackers, gestures, queued events, id counters and settings that the functions below
// share.
CGestureModule Gestures;

namespace {

constexpr double kDefaultDpi = 96.0;

// Falls back to 96 both when no hook is set and when the hook answers zero, a negative number or
// NaN, so the inch conversions never divide by zero.
double Dpi(double (*hook)()) {
    const double dpi = hook ? hook() : kDefaultDpi;
    return dpi > 0.0 ? dpi : kDefaultDpi;
}

// Each queued event owns its ds map. The maps outlive their dispatch and are destroyed here, at
// the start of the next step or at shutdown.
void FreeEvents() {
    DsLock lock;
    for (const QueuedGestureEvent& e : Gestures.events) DS_DestroyMap(e.map);
    Gestures.events.clear();
}

void UpdateTrackers(int64_t now) {
    auto& list = Gestures.trackers;
    for (size_t k = 0; k < list.size();) {
        TouchTracker& t = *list[k];
        // A tracker that ended in the previous step goes now. It was kept through the rest of that
        // step so that gestures could still read its samples and endTime.
        if (t.finished) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(k));
            continue;
        }
        if (Gesture_Touching(t.device)) {
            t.Add(now, Gesture_RawX(t.device), Gesture_RawY(t.device));
        } else {
            t.finished = true;
            t.endTime = now;
        }
        ++k;
    }
    for (int32_t d = 0; d < kGestureDevices; ++d) {
        if (!Gesture_Touching(d)) continue;
        bool tracked = false;
        // Finished trackers of earlier steps are already erased, so a device that lifted and
        // touches again gets a new tracker with a new touchId.
        for (const auto& t : list) tracked |= t->device == d;
        if (tracked) continue;
        auto t = std::make_unique<TouchTracker>();
        t->device = d;
        t->touchId = Gestures.nextTouchId++;
        // The first sample has to be added before Newest can supply the start.
        t->Add(now, Gesture_RawX(d), Gesture_RawY(d));
        t->start = t->Newest();
        list.push_back(std::move(t));
    }
}

void Dispatch(const QueuedGestureEvent& e) {
    // Instances whose create counter is above this value are passed over, so an event does not
    // reach instances made while it is being handled.
    const int64_t stamp = Instances.eventPassCounter++;
    RunState.eventDataMap = e.map;
    for (int32_t id : e.instances) {
        // The event holds ids, not pointers, because an earlier handler may have destroyed or
        // deactivated an instance since it was collected.
        CInstance* instance = Instance_FindById(id);
        if (!instance || instance->i_marked || instance->i_deactivated ||
            instance->i_createcounter > stamp)
            continue;
        // The same instance list can be queued under several subtypes, so each instance's object
        // is asked whether it handles this one.
        if (!Object_HasEvent(Object_Data(instance->i_objindex), EVENT_GESTURE, e.subtype)) continue;
        PerformInstanceEvent(instance, instance, EVENT_GESTURE, e.subtype);
    }
    // The global form goes to the instances of all objects listed for it, wherever the touch was,
    // while the map is still set.
    Input_DispatchAll(EVENT_GESTURE, e.subtype + EV_GESTURE_GLOBAL_OFFSET);
    RunState.eventDataMap = -1;
}

}  // namespace

bool Gesture_Touching(int32_t device) { return IO_MouseButtonDown(1, device); }
int32_t Gesture_RawX(int32_t device) { return IO_PointerX(device); }
int32_t Gesture_RawY(int32_t device) { return IO_PointerY(device); }
float Gesture_InchesX(float pixels) { return static_cast<float>(pixels / Dpi(GestureHooks.dpiX)); }
float Gesture_InchesY(float pixels) { return static_cast<float>(pixels / Dpi(GestureHooks.dpiY)); }
// Each axis is scaled by its own dpi before the length is taken: at 96 dpi both ways, 288 by 384
// pixels is 3 by 4 inches, so the result is 5.
float Gesture_InchLength(float dx, float dy) {
    return std::hypot(Gesture_InchesX(dx), Gesture_InchesY(dy));
}

void Gesture_WindowToRoom(float x, float y, float* rx, float* ry) {
    if (GestureHooks.windowToRoom) return GestureHooks.windowToRoom(x, y, rx, ry);
    *rx = x;
    *ry = y;
}

void Gesture_WindowToGui(float x, float y, float* gx, float* gy) {
    if (GestureHooks.windowToGui) return GestureHooks.windowToGui(x, y, gx, gy);
    *gx = x;
    *gy = y;
}

int32_t Gesture_ViewAt(int32_t x, int32_t y) {
    return GestureHooks.viewAt ? GestureHooks.viewAt(x, y) : -1;
}

// The tracker stays owned by Gestures.trackers, so the pointer is good only until UpdateTrackers
// erases it or Gesture_FreeAll clears the list.
const TouchTracker* Gesture_FindTracker(int32_t touchId) {
    for (const auto& t : Gestures.trackers)
        if (t->touchId == touchId) return t.get();
    return nullptr;
}

const TouchSample* TouchTracker::Previous() const {
    const int32_t count = (head - tail + kTouchSamples) % kTouchSamples;
    if (count < 2) return nullptr;
    // The slot at head is the next to be written, so the newest sample is one before it and this
    // one two before. Adding kTouchSamples keeps the index from going negative when head is 0 or
    // 1.
    return &samples[(head + kTouchSamples - 2) % kTouchSamples];
}

void TouchTracker::Add(int64_t now, int32_t px, int32_t py) {
    TouchSample s;
    s.time = now;
    s.x = px;
    s.y = py;
    s.ix = Gesture_InchesX(static_cast<float>(px));
    s.iy = Gesture_InchesY(static_cast<float>(py));
    if (!Empty()) {
        const TouchSample& prev = Newest();
        const int64_t dt = now - prev.time;
        // With no time passed the division is skipped and the speed keeps its initial value.
        // Otherwise it is in inches per second: 0.1 inch in 50000 microseconds gives 2.
        if (dt != 0) {
            s.vx = static_cast<float>((s.ix - prev.ix) / (static_cast<double>(dt) * 1e-6));
            s.vy = static_cast<float>((s.iy - prev.iy) / (static_cast<double>(dt) * 1e-6));
        }
    }
    samples[head] = s;
    head = (head + 1) % kTouchSamples;
    // On a full ring the oldest sample is dropped. One slot always stays unused, so that head
    // equal to tail can only mean empty.
    if (head == tail) tail = (tail + 1) % kTouchSamples;
}

// Takes window coordinates and tests in room coordinates. Without append the gesture's list is
// replaced; with it, new hits join the old ones and ids already present are not repeated.
void Gesture_CollectInstances(CGesture& gesture, int32_t subtype, float x, float y, bool append) {
    float rx = 0.0f, ry = 0.0f;
    Gesture_WindowToRoom(x, y, &rx, &ry);
    const int64_t stamp = Instances.eventPassCounter++;
    if (!append) gesture.instances.clear();
    for (int32_t k = 0; k < Object_EventListCount(EVENT_GESTURE, subtype); ++k) {
        const CObject* object = Object_Data(Object_EventListItems(EVENT_GESTURE, subtype)[k]);
        if (!object) continue;
        for (ObjectInstanceNode* node = object->m_Instances.head; node; node = node->next) {
            CInstance* instance = node->instance;
            if (instance->i_marked || instance->i_deactivated || instance->i_createcounter > stamp)
                continue;
            if (!instance->CollisionPoint(true, rx, ry)) continue;
            bool present = false;
            if (append)
                for (int32_t id : gesture.instances) present |= id == instance->i_id;
            if (!present) gesture.instances.push_back(instance->i_id);
        }
    }
}

// Only stores the event; Gesture_Update dispatches it after the walk. FreeEvents destroys the map,
// so the caller must not.
void Gesture_Queue(const CGesture& gesture, int32_t subtype, int32_t map) {
    Gestures.events.push_back({subtype, map, gesture.instances});
}

void Gesture_Update() {
    if (!Layer_RuntimeOn()) return;
    FreeEvents();
    const int64_t now = Timing_Time();
    // Trackers come before the walk so that gestures see this step's samples and releases.
    UpdateTrackers(now);
    std::vector<const CGesture*> done;
    // Indexed: gestures appended during the walk are reached in it.
    for (size_t k = 0; k < Gestures.gestures.size(); ++k) {
        // The object's address stays good even if Update appends a gesture and the vector
        // reallocates, since the vector holds only the owning pointers.
        CGesture* g = Gestures.gestures[k].get();
        g->Update(now);
        g->lastUpdate = now;
        if (g->state == GS_FINISHED) done.push_back(g);
    }
    // Handlers run after every gesture has been updated, so they cannot disturb the walk.
    for (const QueuedGestureEvent& e : Gestures.events) Dispatch(e);
    // Only gestures found finished right after their own update are removed. One that another
    // gesture finishes later in the walk stays for the next step.
    std::erase_if(Gestures.gestures, [&](const std::unique_ptr<CGesture>& g) {
        for (const CGesture* d : done)
            if (d == g.get()) return true;
        return false;
    });
    for (int32_t d = 0; d < kGestureDevices; ++d) {
        if (!Gesture_Touching(d)) continue;
        bool used = false;
        for (const auto& g : Gestures.gestures) used |= g->UsesDevice(d);
        if (used) continue;
        // Made after the walk, so its first Update comes in the next step. A device still touching
        // when its gesture was just removed gets a new one here.
        auto* g = Gesture_Append<CGestureUnknown>(now, GESTURE_UNKNOWN);
        g->device = d;
        g->x = g->px = g->sx = Gesture_RawX(d);
        g->y = g->py = g->sy = Gesture_RawY(d);
    }
    Gesture_RecogniseTwoFinger(now);
}

void Gesture_FreeAll() {
    FreeEvents();
    Gestures.gestures.clear();
    Gestures.trackers.clear();
    // The ids can start again at 0 because no gesture or tracker that carries an old one is left.
    Gestures.nextGestureId = 0;
    Gestures.nextTouchId = 0;
    Gestures.settings = CGestureSettings{};
}

CGestureSettings& Gesture_Settings() { return Gestures.settings; }
