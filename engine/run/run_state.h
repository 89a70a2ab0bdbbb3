// Frame-loop state that instances, event dispatch, instance iteration and the
// built-in variables use (stand-in until the frame loop is built in this
// folder): the current room, the event-pass counter, the three instance
// queues that are applied after each event phase, the run state and the
// game's timing source. The pending room code is in run_hooks.h.
#pragma once

#include <cstdint>

#include "engine/runtime/timing.h"

class CInstance;
class CRoom;
struct RefString;

// What the built-in variables read and write directly. Captions are shared
// strings (one reference held here, or none).
struct CRunState {
    int32_t room = 0;            // index of the current room; -1 after the game ends
    int32_t transitionKind = 0;  // kept at 0: transitions are not drawn; a room change resets it
    int32_t score = 0;
    int32_t lives = -1;
    double health = 100.0;
    bool showScore = true;
    bool scoreDisplayChanged = false;  // written into game saves
    bool showLives = false;
    bool showHealth = false;
    RefString* captionScore = nullptr;
    RefString* captionLives = nullptr;
    RefString* captionHealth = nullptr;
    int32_t cursorSprite = -1;
    int32_t fps = 0;            // frames counted by the main loop in the last second
    int64_t deltaTime = 0;      // length of the last frame in microseconds
    int32_t eventDataMap = -1;  // ds map of the gesture or animation event, -1 outside one
};
extern CRunState RunState;
// The run initialisation's values (captions released).
void RunState_Reset();

// The game's frame timing source, driven by the main tick; its rate is the
// game speed of second-generation games.
extern TimingSource GameTimingSource;

// The room being played; null outside a room. Its index is RunState.room.
extern CRoom* Run_Room;
// Instances destroyed since the room last swept them out; a sweep that
// follows many destructions rebuilds the collision tree instead.
extern int32_t DestroyedInstanceCount;
// Raised by each event pass; a new instance records the value it finds, and a
// pass skips instances made after it started.
extern int64_t EventPassCounter;

// A growable array of instances, each held at most once (capacity 32 at
// first, doubling).
class InstanceQueue {
public:
    InstanceQueue() = default;
    ~InstanceQueue();
    InstanceQueue(const InstanceQueue&) = delete;
    InstanceQueue& operator=(const InstanceQueue&) = delete;

    bool Contains(const CInstance* instance) const;
    // Appends unless the instance is already held.
    void AppendOnce(CInstance* instance);
    // Removes the instance, keeping the order of the others.
    void Remove(const CInstance* instance);
    void Clear() { m_count = 0; }

    int32_t Count() const { return m_count; }
    CInstance* At(int32_t i) const { return m_items[i]; }

private:
    CInstance** m_items = nullptr;
    int32_t m_count = 0;
    int32_t m_capacity = 0;
};

// Instances whose object instance_change set this step.
extern InstanceQueue ObjectChangeQueue;
// Instances whose depth changed and must be filed again.
extern InstanceQueue DepthChangeQueue;
// Instances the activation built-ins activated this step.
extern InstanceQueue ActivationQueue;

// Drops the instance from the three queues and unlinks it from the current
// room's lists (the destructor's first step).
void Instance_RemoveFromPendingLists(CInstance* instance);
