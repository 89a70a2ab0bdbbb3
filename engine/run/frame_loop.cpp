/*
 * Holds the frame loop's global state, queues and hooks, with small functions that reset them or
 * leave a stop request for the main loop to act on.
 */
#include "engine/run/frame_loop.h"

#include "engine/script/error_report.h"

CFrameLoopState FrameLoop;
CRunQueues RunQueues;
CFrameLoopHooks FrameLoopHooks;

void FrameLoop_Reset() {
    FrameLoop = CFrameLoopState{};
}

void FrameLoop_Init() {
    CFrameLoopState fresh;
    fresh.timing = FrameLoop.timing;
    fresh.stepsRun = FrameLoop.stepsRun;
    fresh.exitStatus = FrameLoop.exitStatus;
    fresh.saveFailed = FrameLoop.saveFailed;
    FrameLoop = fresh;
}

void RunQueues_Clear() {
    RunQueues.objectChange.Clear();
    RunQueues.depthChange.Clear();
    RunQueues.activation.Clear();
}

void Run_Stop(const char* message, int32_t status) {
    if (message) Error_ShowWindow(message);
    FrameLoop.pendingRoom = PENDING_ROOM_STOP_RUNNER;
    FrameLoop.running = false;
    // A zero status leaves the earlier one standing, so a plain stop after an error still ends
    // with the error's status.
    if (status != 0) FrameLoop.exitStatus = status;
}

void Run_SetSaveFailed(bool failed) {
    FrameLoop.saveFailed = failed;
}
