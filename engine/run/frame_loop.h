// The frame loop's record: what the main tick keeps between frames, the
// pending room code it acts on after each frame, and its lists of instances
// whose changes are applied after each event phase. Owned here; the modules
// below reach it only through what Run_Install gives them. Main thread only.
#pragma once

#include <cstdint>

#include "engine/runtime/instance_queue.h"
#include "engine/runtime/timing.h"

// The code the main loop acts on after each frame: -1 nothing, a room index
// switches rooms, -100 ends the game, -200 restarts it, -300 loads the queued
// save, -400 stops the runner.
constexpr int32_t PENDING_ROOM_NONE = -1;
constexpr int32_t PENDING_ROOM_END_GAME = -100;
constexpr int32_t PENDING_ROOM_RESTART = -200;
constexpr int32_t PENDING_ROOM_LOAD_GAME = -300;
constexpr int32_t PENDING_ROOM_STOP_RUNNER = -400;

// The process's status when it ends with a save of the game's not written.
constexpr int32_t EXIT_SAVE_FAILED = 3;

// Times in microseconds of Timing_Time.
struct CFrameLoopState {
    bool running = false;  // set by Run_Start; the shell shuts down once it clears
    bool held = false;     // while set, ticks wait and count but run no step
    int32_t pendingRoom = PENDING_ROOM_NONE;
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

    // Kept for the whole process, across restarts (FrameLoop_Init keeps
    // them): the game's frame timing source, updated once per main tick (its
    // rate is the game speed of second-generation games); the game steps run
    // since start-up (the --max-steps limit counts them); and the status the
    // process ends with (1 once the runner stopped because of an error).
    TimingSource timing;
    int64_t stepsRun = 0;
    int32_t exitStatus = 0;
    // Set while the last store of one of the game's saves failed (Run_SetSaveFailed):
    // a process that ends so ends with EXIT_SAVE_FAILED unless another error
    // already gave it a status.
    bool saveFailed = false;
};
extern CFrameLoopState FrameLoop;

// Instances whose object instance_change set this step, instances whose
// depth changed and must be filed again, and instances the activation
// built-ins activated this step.
struct CRunQueues {
    InstanceQueue objectChange{0};
    InstanceQueue depthChange{1};
    InstanceQueue activation{2};
};
extern CRunQueues RunQueues;

// Everything back to the values of a fresh process.
void FrameLoop_Reset();
// The start-up values (nothing running, draw events on, no room pending),
// keeping what counts for the whole process.
void FrameLoop_Init();
void RunQueues_Clear();

// What the frame loop asks of the modules above it: networking and Steam,
// native extensions, the remote debugger and the OS layer. Each fills in its
// entries when installed at start-up; an empty entry is skipped (and an empty
// check passes).
struct CFrameLoopHooks {
    // Sockets and servers are polled; Steam callbacks run (engine/net).
    void (*pollNetwork)() = nullptr;
    void (*steamTick)() = nullptr;
    // The remote debugger: its start-up step, its service at the end of
    // every main tick, and a tag recorded for the current frame (engine/net).
    void (*debuggerStart)() = nullptr;
    void (*debuggerUpdate)() = nullptr;
    void (*debuggerTag)(int32_t kind, const char* text) = nullptr;
    // Native extensions: their preparation, and each one's initialisation
    // (finalisation) function at game start (end); false when one is missing
    // (engine/net).
    bool (*prepareExtensions)() = nullptr;
    bool (*runExtensionInit)() = nullptr;
    bool (*runExtensionFinal)() = nullptr;
    // The OS layer's per-step service (achievement cache, pause events), the
    // script calls queued by other threads at the start of the asynchronous
    // phase, the gamepads announced again at a restart, and the cached game
    // directory forgotten at shutdown (engine/shell).
    void (*osTick)() = nullptr;
    void (*runDeferredCalls)() = nullptr;
    void (*restartGamepads)() = nullptr;
    // The gamepads take the controllers' state, once per step in the input
    // update, after the view's input is latched and never while a -playback
    // file gives the input (engine/shell).
    void (*updateGamepads)() = nullptr;
    void (*gameDirectoryChanged)() = nullptr;
    // The HTTP client's answers and received bytes reach their requests, once
    // per step before the asynchronous phase (engine/builtins).
    void (*pollHttp)() = nullptr;
    // A scenario run (--room, --global): called after every step that ran to
    // its end, and in every room switch between the old room's end events and
    // the new room's start (engine/shell).
    void (*stepEnded)() = nullptr;
    void (*betweenRooms)(int32_t nextRoom) = nullptr;
};
extern CFrameLoopHooks FrameLoopHooks;

// Stops the runner: the message, when there is one, is shown in the error
// window; the pending room code becomes -400 and the running flag clears, so
// the shell shuts the game down after this tick; a non-zero status becomes
// the status the process ends with.
void Run_Stop(const char* message, int32_t status);

// The game says whether the last store of one of its saves failed; the flag
// lasts for the process (across restarts) until the game clears it.
void Run_SetSaveFailed(bool failed);
