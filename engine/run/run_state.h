// Frame-loop state: the current room, the event-pass counter, the three
// instance queues that are applied after each event phase, the run state the
// built-in variables read, the main tick's timing state and the game's timing
// source. The pending room code is in run_hooks.h. Main thread only.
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

// The game's frame timing source, updated once per main tick; its rate is the
// game speed of second-generation games.
extern TimingSource GameTimingSource;

// What the main tick keeps between frames (times in microseconds of
// Timing_Time).
struct CFrameLoopState {
    bool running = false;          // set by Run_Start; the shell shuts down once it clears
    bool held = false;             // while set, ticks wait and count but run no step
    int32_t targetFrameRate = 60;  // the rate of the last tick
    int64_t lastFrameTime = 0;     // right after the last wait
    int64_t tickStartTime = 0;
    int64_t sleep = 0;  // the wait of the last tick
    int32_t framesThisSecond = 0;
    int64_t secondStart = 0;
    int64_t lastStepTime = 0;
    int32_t stepCounter = 0;      // completed steps since game start
    bool drawEventSwitch = true;  // draw_enable_drawevent
    float refreshRate = 60.0f;    // of the display
    uint8_t verticalSync = 1;     // the game's vertical-sync switch
    uint8_t timingMethod = 0;     // 0: frames paced by sleeping
    int32_t swapInterval = 0;     // vertical blanks the presentation waits for
    int32_t displayResetCountdown = 0;
    // Not part of the game state: game steps run since start-up (the
    // --max-steps limit counts them) and the status the process ends with
    // (1 once the runner stopped because of an error).
    int64_t stepsRun = 0;
    int32_t exitStatus = 0;
};
extern CFrameLoopState FrameLoop;
// The start-up values (nothing running, draw events on).
void FrameLoop_Reset();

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
