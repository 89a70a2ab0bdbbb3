// Internal header: the gesture objects, touch trackers and queued events of
// the recogniser, shared by its files.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/run/gestures.h"

enum GestureKind : int32_t {
    GESTURE_UNKNOWN = 0,
    GESTURE_TAP = 1,
    GESTURE_DOUBLE_TAP = 2,
    GESTURE_DRAG = 3,
    GESTURE_PINCH = 4,
    GESTURE_ROTATE = 5,
};

enum GestureEvent : int32_t {
    EV_GESTURE_TAP = 0,
    EV_GESTURE_DOUBLE_TAP = 1,
    EV_GESTURE_DRAG_START = 2,
    EV_GESTURE_DRAGGING = 3,
    EV_GESTURE_DRAG_END = 4,
    EV_GESTURE_FLICK = 5,
    EV_GESTURE_PINCH_START = 6,
    EV_GESTURE_PINCH_IN = 7,
    EV_GESTURE_PINCH_OUT = 8,
    EV_GESTURE_PINCH_END = 9,
    EV_GESTURE_ROTATE_START = 10,
    EV_GESTURE_ROTATING = 11,
    EV_GESTURE_ROTATE_END = 12,
    EV_GESTURE_GLOBAL_OFFSET = 64,
};

constexpr int32_t kGestureDevices = 10;
constexpr int32_t kTouchSamples = 64;

enum GestureState : int32_t { GS_NEW = 0, GS_RUNNING = 1, GS_TOUCHING_AGAIN = 2, GS_FINISHED = -1 };

class CGesture {
public:
    virtual ~CGesture() = default;
    virtual void Update(int64_t now) = 0;
    virtual bool UsesDevice(int32_t device) const = 0;
    virtual bool UsesTouchId(int32_t touchId) const = 0;
    virtual int32_t GetFingerCount() const = 0;

    int32_t id = 0;
    int32_t kind = GESTURE_UNKNOWN;
    std::vector<int32_t> instances;
    int32_t state = GS_NEW;
    int64_t startTime = 0;
    int64_t lastUpdate = 0;
};

class CSingleFingerGesture : public CGesture {
public:
    bool UsesDevice(int32_t d) const override { return d == device; }
    bool UsesTouchId(int32_t) const override { return false; }
    int32_t GetFingerCount() const override { return 1; }
    void UpdatePosition(int64_t now);
    // The map of an event at (x, y) that moved from (px, py).
    int32_t FillEventMap(int32_t x, int32_t y, int32_t px, int32_t py, const char* extraKey,
                         double extra) const;

    int32_t device = 0;
    int32_t view = -1;
    int32_t x = 0, y = 0, px = 0, py = 0, sx = 0, sy = 0;
    int32_t dx = 0, dy = 0;
    float speed = 0.0f;
};

class CGestureUnknown final : public CSingleFingerGesture {
public:
    void Update(int64_t now) override;
};

class CGestureTap : public CSingleFingerGesture {
public:
    void Update(int64_t now) override;
    int32_t tapCount = 0;
};

class CGestureDoubleTap final : public CGestureTap {
public:
    void Update(int64_t now) override;
};

class CGestureDrag final : public CSingleFingerGesture {
public:
    void Update(int64_t now) override;
};

class CTwoFingerGesture : public CGesture {
public:
    bool UsesDevice(int32_t device) const override;
    bool UsesTouchId(int32_t t) const override { return t == touch1 || t == touch2; }
    int32_t GetFingerCount() const override { return 2; }
    // The map with both fingers, the centre fixed at the start under the
    // given key stem ("midpoint", "pivot") and the two values.
    int32_t FillEventMap(const char* centre, const char* relKey, double rel, const char* absKey,
                         double abs) const;

    int32_t touch1 = -1, touch2 = -1;
    float cx = 0.0f, cy = 0.0f;  // raw midpoint or pivot
    int32_t view = -1;
};

class CGesturePinch final : public CTwoFingerGesture {
public:
    void Update(int64_t now) override;
    float startDistance = 0.0f, lastDistance = 0.0f;
};

class CGestureRotate final : public CTwoFingerGesture {
public:
    void Update(int64_t now) override;
    float startAngle = 0.0f, lastAngle = 0.0f, totalAngle = 0.0f;
};

struct TouchSample {
    int64_t time = 0;
    int32_t x = 0, y = 0;
    float ix = 0.0f, iy = 0.0f;  // inches
    float vx = 0.0f, vy = 0.0f;  // inches per second
};

struct TouchTracker {
    int32_t device = 0;
    int32_t touchId = 0;
    TouchSample start;
    TouchSample samples[kTouchSamples];
    int32_t head = 0, tail = 0;
    bool finished = false;
    int64_t endTime = 0;

    bool Empty() const { return head == tail; }
    const TouchSample& Newest() const { return samples[(head + kTouchSamples - 1) % kTouchSamples]; }
    // The sample before the newest, or null with fewer than two.
    const TouchSample* Previous() const;
    void Add(int64_t now, int32_t x, int32_t y);
};

struct QueuedGestureEvent {
    int32_t subtype = 0;
    int32_t map = -1;
    std::vector<int32_t> instances;  // a copy: later changes to the gesture's array stay apart
};

struct CGestureModule {
    CGestureSettings settings;
    std::vector<std::unique_ptr<CGesture>> gestures;
    std::vector<QueuedGestureEvent> events;
    std::vector<std::unique_ptr<TouchTracker>> trackers;
    int32_t nextGestureId = 0;
    int32_t nextTouchId = 0;
};
extern CGestureModule Gestures;

// --- Shared helpers (gestures.cpp) -------------------------------------------
bool Gesture_Touching(int32_t device);
int32_t Gesture_RawX(int32_t device);
int32_t Gesture_RawY(int32_t device);
float Gesture_InchesX(float pixels);
float Gesture_InchesY(float pixels);
float Gesture_InchLength(float dxPixels, float dyPixels);
void Gesture_WindowToRoom(float x, float y, float* rx, float* ry);
void Gesture_WindowToGui(float x, float y, float* gx, float* gy);
int32_t Gesture_ViewAt(int32_t x, int32_t y);
const TouchTracker* Gesture_FindTracker(int32_t touchId);
// Appends a gesture; the walk of the step reaches it too.
template <typename G>
G* Gesture_Append(int64_t now, int32_t kind) {
    auto g = std::make_unique<G>();
    g->id = Gestures.nextGestureId++;
    g->kind = kind;
    g->startTime = g->lastUpdate = now;
    G* raw = g.get();
    Gestures.gestures.push_back(std::move(g));
    return raw;
}
// Collects the instances listed for (13, subtype) that cover the window
// point, into the gesture's array (emptied first unless appending).
void Gesture_CollectInstances(CGesture& gesture, int32_t subtype, float x, float y, bool append);
void Gesture_Queue(const CGesture& gesture, int32_t subtype, int32_t map);
// Pinches, then rotations, for the pairs of unfinished trackers.
void Gesture_RecogniseTwoFinger(int64_t now);
