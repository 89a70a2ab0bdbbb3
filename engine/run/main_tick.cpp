// Sections: [queued list changes] [the game step] [the main tick]
#include "engine/run/main_tick.h"

#include <vector>

#include "engine/audio/sound_system.h"
#include "engine/effects/particles.h"
#include "engine/graphics/debug_overlay.h"
#include "engine/graphics/device.h"
#include "engine/graphics/display.h"
#include "engine/graphics/render_state.h"
#include "engine/graphics/window_state.h"
#include "engine/room/collision_index.h"
#include "engine/room/layers.h"
#include "engine/room/room.h"
#include "engine/room/room_draw.h"
#include "engine/room/run_rooms.h"
#include "engine/run/event_phases.h"
#include "engine/run/frame_loop.h"
#include "engine/run/frame_pacing.h"
#include "engine/run/game_save.h"
#include "engine/run/input_events.h"
#include "engine/run/input_state.h"
#include "engine/run/profiler.h"
#include "engine/run/room_switch.h"
#include "engine/run/run_state.h"
#include "engine/run/runner_startup.h"
#include "engine/runtime/header_flags.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/timing.h"
#include "engine/script/error_report.h"
#include "engine/script/event_info.h"
#include "engine/script/gc_collector.h"

// [queued list changes] -----------------------------------------------------

namespace {
// The instances being filed again, kept between phases so that applying the
// queue allocates nothing once it has grown.
std::vector<CInstance*> g_moved;
}  // namespace

void ApplyDepthChanges() {
    CRoom* room = RunRooms.current;
    if (!room) {
        RunQueues.depthChange.Clear();
        return;
    }
    // Every queued active instance is filed again among the others' new
    // depths, in queue order at equal depths.
    std::vector<CInstance*>& moved = g_moved;
    moved.clear();
    for (int32_t k = 0; k < RunQueues.depthChange.Count(); ++k) {
        CInstance* instance = RunQueues.depthChange.At(k);
        if (!instance->i_deactivated && room->HoldsActive(instance)) moved.push_back(instance);
    }
    room->RefileByDepth(moved);
    RunQueues.depthChange.Clear();
}

void UpdateActiveLists() {
    ProfilerScope marker(PROFILE_CATEGORY_RUNNER, PROFILE_UPDATE_ACTIVE_LISTS);
    if (RunQueues.activation.Count() > 0) {
        if (RunRooms.current) RunRooms.current->ReactivateInstances();
        RunQueues.activation.Clear();
    }
    if (RunQueues.objectChange.Count() > 0) {
        for (int32_t k = 0; k < RunQueues.objectChange.Count(); ++k)
            RunQueues.objectChange.At(k)->ApplyObjectChange();
        RunQueues.objectChange.Clear();
    }
    if (RunQueues.depthChange.Count() > 0) ApplyDepthChanges();
}

// [the game step] -----------------------------------------------------------

namespace {

// After a phase: the queued changes are applied; true when a room change is
// pending, which ends the step.
bool PhaseEndsStep() {
    UpdateActiveLists();
    return FrameLoop.pendingRoom != PENDING_ROOM_NONE;
}

struct StepFlags {
    bool anyTimeline = false;
    bool anyPath = false;
};

// Previous positions and sprite animation of every active instance.
StepFlags UpdateInstances() {
    StepFlags flags;
    if (!RunRooms.current) return flags;
    for (CInstance* instance = RunRooms.current->m_ActiveFirst; instance;) {
        CInstance* next = instance->i_roomnext;
        instance->i_xprevious = instance->i_x;
        instance->i_yprevious = instance->i_y;
        instance->SetPathPositionPrevious(instance->i_pathposition);
        UpdateInstanceAnimation(instance);
        flags.anyTimeline = flags.anyTimeline || instance->i_timelinerunning;
        flags.anyPath = flags.anyPath || instance->i_pathindex >= 0;
        instance = next;
    }
    return flags;
}

}  // namespace

void DoAStep() {
    ++FrameLoop.stepsRun;
    const int64_t now = Timing_Time();
    RunState.deltaTime = now - FrameLoop.lastStepTime;
    FrameLoop.lastStepTime = now;

    DebugTiming_Begin(0xff808080, "Garbage Collector");
    GC_Collect(nullptr);
    DebugTiming_End();
    RenderStateManager.ForceFlush();
    GameLoad_Perform();
    DebugTiming_Begin(0xff00ff00, "IO&Zeko");
    IO_Update();
    if (FrameLoopHooks.osTick) FrameLoopHooks.osTick();
    if (FrameLoopHooks.pollHttp) FrameLoopHooks.pollHttp();
    DebugTiming_End();

    // The "Update" marker spans the phases up to the particles; an early
    // return closes it.
    DebugTiming_Begin(0xff0000ff, "Update");
    struct MarkerEnd {
        bool open = true;
        ~MarkerEnd() {
            if (open) DebugTiming_End();
        }
    } update;

    const StepFlags flags = UpdateInstances();
    Room_UpdateLayerAnimation(RunRooms.current);

    HandleStep(EVENT_STEP_BEGIN);
    if (PhaseEndsStep()) return;
    if (FrameLoopHooks.pollNetwork) FrameLoopHooks.pollNetwork();
    if (FrameLoopHooks.steamTick) FrameLoopHooks.steamTick();
    if (PhaseEndsStep()) return;
    if (flags.anyTimeline) HandleTimelines();
    if (PhaseEndsStep()) return;
    HandleAlarm();
    if (PhaseEndsStep()) return;
    HandleKeyboard();
    if (PhaseEndsStep()) return;
    // An input phase that is kept in the order and does nothing.
    if (PhaseEndsStep()) return;
    HandleMouse();
    if (PhaseEndsStep()) return;
    HandleStep(EVENT_STEP_NORMAL);
    if (PhaseEndsStep()) return;
    const bool physicsStepped = HandleInstanceMovement(flags.anyPath);
    if (PhaseEndsStep()) return;
    HandleOther();
    if (PhaseEndsStep()) return;
    HandleAsyncEvents();
    if (PhaseEndsStep()) return;
    if (!physicsStepped) {
        HandleCollision();
        if (PhaseEndsStep()) return;
    }
    HandleStep(EVENT_STEP_END);
    if (PhaseEndsStep()) return;
    ParticleSystem_UpdateAll();
    update.open = false;
    DebugTiming_End();

    DebugTiming_Begin(0xff00ffff, "Draw");
    if (RunRooms.current) RunRooms.current->RemoveDeadInstances();
    if (FrameLoop.drawEventSwitch) {
        DrawRoom();
        UpdateActiveLists();
    }
    DebugTiming_End();

    DebugTiming_Begin(0xff008080, "Scroll");
    Room_ScrollBackgrounds(RunRooms.current);
    UpdateActiveLists();
    ++FrameLoop.stepCounter;
    DebugTiming_End();
    if (FrameLoopHooks.stepEnded) FrameLoopHooks.stepEnded();
}

// [the main tick] ---------------------------------------------------------

namespace {

constexpr int32_t kNoRoomFrameRate = 60;

// The frame's wait: the rate from the room or the game speed, the time
// already spent since the last frame, and the vertical-blank pacing.
int32_t WaitForFrame(int64_t profilerOverhead) {
    const bool newMode = Header_IsSecondGeneration();
    FrameLoop.timing.Update();
    const FrameRateChoice choice = FramePacing_ChooseRate(
        newMode, FrameLoop.timing.GetFrameRate(), RunRooms.current != nullptr,
        RunRooms.current ? RunRooms.current->m_speed : 0);
    if (RunRooms.current && !newMode) RunRooms.current->m_speed = choice.roomSpeed;
    FrameLoop.targetFrameRate = choice.frameRate;

    FramePacingInput in;
    in.frameRate = choice.frameRate;
    in.source = choice.source;
    in.tickStartUs = FrameLoop.tickStartTime;
    in.lastFrameUs = FrameLoop.lastFrameTime;
    in.profiling = Profiler_On();
    in.profilerOverheadUs = profilerOverhead;
    in.timingMethod = FrameLoop.timingMethod;
    in.verticalSync = FrameLoop.verticalSync;
    in.refreshRate = FrameLoop.refreshRate;
    in.swapInterval = FrameLoop.swapInterval;
    const FramePacingResult out = FramePacing_Compute(in);
    FrameLoop.lastFrameTime = out.lastFrameUs;
    FrameLoop.swapInterval = out.swapInterval;
    FrameLoop.sleep = out.sleepUs;

    DebugTiming_Begin(0xff804040, "TimingWait");
    {
        ProfilerScope marker(PROFILE_CATEGORY_RUNNER, PROFILE_ROOM_SPEED_SYNC);
        Timing_Wait(out.sleepUs);
    }
    DebugTiming_End();
    return choice.frameRate;
}

// fps: the frames counted during the last whole second of the clock.
void CountFrame(int64_t now) {
    if (now < FrameLoop.secondStart) FrameLoop.secondStart = now;
    if (now / 1000000 > FrameLoop.secondStart / 1000000) {
        RunState.fps = FrameLoop.framesThisSecond;
        FrameLoop.framesThisSecond = 1;
        FrameLoop.secondStart = now;
    } else {
        ++FrameLoop.framesThisSecond;
    }
}

void ResetDisplayWhenAsked() {
    int32_t& countdown = WindowState.resetCountdown;
    while (countdown >= 2) {
        GR_D3D_Prepare_Reset();
        --countdown;
    }
    if (countdown == 1) {
        GR_D3D_Reset_Display();
        GR_View_SyncSize();
        countdown = 0;
    }
}

// Acts on the pending room code; false when the game has stopped.
bool ActOnPendingRoom() {
    const int32_t code = FrameLoop.pendingRoom;
    switch (code) {
        case PENDING_ROOM_NONE:
            return true;
        case PENDING_ROOM_STOP_RUNNER:
            // A game that an error aborted ends the process with status 1.
            if (Error_Aborting() && FrameLoop.exitStatus == 0) FrameLoop.exitStatus = 1;
            FrameLoop.running = false;
            return false;
        case PENDING_ROOM_END_GAME:
            FrameLoop.running = false;
            return false;
        case PENDING_ROOM_RESTART:
            EndGame();
            if (FrameLoopHooks.restartGamepads) FrameLoopHooks.restartGamepads();
            if (!StartGame()) {
                FrameLoop.running = false;
                return false;
            }
            return true;
        case PENDING_ROOM_LOAD_GAME:
            FrameLoop.pendingRoom = PENDING_ROOM_NONE;
            // game_load queues its file itself: this code names no file,
            // so only the input is cleared.
            IO_Clear();
            return true;
        default:
            break;
    }
    // A room index; any other code, or an index that names no room, stops the
    // runner with a message instead of reaching a room slot that is not there.
    if (code < 0) {
        char message[96];
        std::snprintf(message, sizeof message, "Unknown pending room code %d - the game ends",
                      code);
        Run_Stop(message, 1);
        return false;
    }
    if (!Run_CheckRoomIndex(code)) return false;
    SwitchRoom(code);
    return true;
}

}  // namespace

void RunFrame() {
    ResetDisplayWhenAsked();
    Start_Frame();
    if (Profiler_On()) Profiler_StepBegin();
    DoAStep();
    if (Profiler_On()) Profiler_StepEnd();
    IO_DrawVirtualButtons();
    End_Frame(FrameLoop.pendingRoom < 0 && FrameLoop.drawEventSwitch);
}

int32_t MainTick() {
    const int64_t overhead = Profiler_FrameStart();
    FrameLoop.tickStartTime = Timing_Time();
    if (FrameLoop.tickStartTime < FrameLoop.lastFrameTime)
        FrameLoop.lastFrameTime = FrameLoop.tickStartTime;

    const int32_t frameRate = WaitForFrame(overhead);
    const int64_t now = Timing_Time();
    FrameLoop.lastFrameTime = now;
    CountFrame(now);
    SND_Tick();

    if (!FrameLoop.held) {
        RunFrame();
        // Another game to launch stops this one.
        if (Runner_PendingLaunch()) {
            Run_Stop(nullptr, 0);
            return kNoRoomFrameRate;
        }
        if (!ActOnPendingRoom()) return kNoRoomFrameRate;
    }
    Profiler_FrameEnd();
    if (FrameLoopHooks.debuggerUpdate) FrameLoopHooks.debuggerUpdate();
    return frameRate;
}

int32_t Runner_Tick() {
    return MainTick();
}
