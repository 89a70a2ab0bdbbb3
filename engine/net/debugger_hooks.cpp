/*
 * Services the debugger's server from the game's side and carries out what requests leave in the
 * shared Debugger record. The server is polled from three places: once per Debug_Update, in the
 * loop of Debug_WaitWhilePaused while the game is held, and on a thread between
 * Debug_StartPollThread and Debug_StopPollThread. Flags such as restartPending and quit are acted
 * on by Debug_Update after its poll, not inside the request.
 */
#include "engine/net/debugger_hooks.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>

#include "engine/net/debug_server.h"
#include "engine/room/room_table.h"
#include "engine/run/frame_loop.h"
#include "engine/run/profiler.h"
#include "engine/runtime/console.h"
#include "engine/runtime/mutex.h"
#include "engine/script/vm/vm_debug_run.h"

CDebuggerState Debugger;
CDebugWaitHooks DebugWaitHooks;

namespace {

constexpr int64_t kPollThreadMillis = 16;
constexpr int64_t kPausedPollMillis = 1;

// The poll thread of a modal message box (a new record each time: a record's
// stop request stays set); main thread only starts and stops it.
std::unique_ptr<Thread> g_pollThread;

// The stop request is seen only between rounds, so a join can last for one poll and one sleep. The
// server is looked up again each round.
void PollBody(Thread* self) {
    while (!self->StopRequested()) {
        if (CDebugServer* server = Debug_Server()) server->Poll();
        Thread_Sleep(kPollThreadMillis);
    }
}

bool GameEnding() {
    return FrameLoop.pendingRoom == PENDING_ROOM_END_GAME ||
           FrameLoop.pendingRoom == PENDING_ROOM_STOP_RUNNER ||
           (DebugWaitHooks.quitRequested && DebugWaitHooks.quitRequested());
}

}  // namespace

void Debug_InitRemoteInterface() {}

// Without a server (always, in the runner) nothing happens.
void Debug_Update() {
    CDebugServer* server = Debug_Server();
    if (!server) return;
    // Stays at the epoch until the first update with a server, which therefore records no frame
    // time.
    static std::chrono::steady_clock::time_point last;
    const auto now = std::chrono::steady_clock::now();
    server->Poll();
    CDebuggerState& d = Debugger;
    // A restart asked for during a pause stays pending until the game resumes. It yields to a room
    // change or game end that is already pending.
    if (d.restartPending && !d.paused) {
        d.restartPending = false;
        if (FrameLoop.pendingRoom == PENDING_ROOM_NONE && Room_OrderCount() > 0)
            FrameLoop.pendingRoom = Room_OrderAt(0);
        d.paused = false;
    }
    if (d.pingSocket >= 0) PingIP();
    if (!d.paused && last != std::chrono::steady_clock::time_point{} && d.frameTimes.size() < DEBUG_MAX_FRAME_TIMES) {
        if (d.frameTimes.size() == d.frameTimes.capacity()) d.frameTimes.reserve(d.frameTimes.size() + DEBUG_FRAME_TIME_BLOCK);
        d.frameTimes.push_back(std::chrono::duration<float>(now - last).count());
    }
    // Moves on even when no time was recorded, so a skipped frame is not added to the next one's
    // time.
    last = now;
    // The server is deleted only once the tool is disconnected, and after the poll above has
    // returned, so it is never destroyed inside its own call. The local pointer must not be used
    // after this.
    if (!d.connected && d.quit) {
        ReleaseConsole.Output("Killing debug server\n");
        Debug_DeleteServer();
        d.quit = false;
    }
}

bool Debug_IsConnected() {
    return Debugger.connected;
}

void Debug_SetConnected(bool connected) {
    Debugger.connected = connected;
    ReleaseConsole.Output(connected ? "Debugger connected\n" : "Debugger disconnected\n");
    VMDebug_SetAttached(connected);
    if (!connected) {
        Debugger.toolFlag = true;
        Profiler_SetActive(false);
    }
}

bool Debug_WaitWhilePaused() {
    CDebuggerState& d = Debugger;
    if (!Debug_Server()) {
        d.paused = false;
        return false;
    }
    // A hold asked for inside another, or by code a request runs, could not
    // be resumed apart from it: the game goes on.
    if (d.waiting || Debug_Server()->Polling()) return false;
    d.paused = true;
    d.waiting = true;
    bool step = false;
    for (;;) {
        if (DebugWaitHooks.pumpEvents) DebugWaitHooks.pumpEvents();
        // Deleted by nothing while it waits: only Debug_Update deletes it.
        CDebugServer* server = Debug_Server();
        if (!server) break;
        server->Poll();
        // Tested before the paused flag, because a step ends the hold with true even if the game
        // still counts as paused.
        if (VMDebug.stepMode != VM_STEP_NONE) {
            step = true;
            break;
        }
        if (!d.paused || GameEnding()) break;
        Thread_Sleep(kPausedPollMillis);
    }
    d.waiting = false;
    return step;
}

void Debug_StartPollThread() {
    if (g_pollThread) return;
    // Paused before the thread starts and undone if the start fails, so the profiler does not stay
    // paused without a thread.
    Profiler_SetPaused(true);
    g_pollThread = std::make_unique<Thread>();
    if (!g_pollThread->Start(PollBody, nullptr)) {
        g_pollThread.reset();
        Profiler_SetPaused(false);
    }
}

void Debug_StopPollThread() {
    if (!g_pollThread) return;
    g_pollThread->RequestStop();
    // Returns only after the stop request has ended the loop; the record may be destroyed only
    // then.
    g_pollThread->Join();
    g_pollThread.reset();
    Profiler_SetPaused(false);
}

void Debug_CaptureOutput(const char* text) {
    std::string& out = Debugger.capturedOutput;
    // The size test also keeps the subtraction below from wrapping. With 32760 bytes held, a text
    // of 10 adds its first 6.
    if (!Debugger.capturing || !text || out.size() >= DEBUG_CAPTURE_TEXT) return;
    out.append(text, std::min(std::strlen(text), DEBUG_CAPTURE_TEXT - out.size()));
}

void Debug_AddTag(int32_t kind, const char* text) {
    if (static_cast<int32_t>(Debugger.tags.size()) >= DEBUG_MAX_TAGS) {
        if (!Debugger.tagLimitWarned)
            ReleaseConsole.Output(
                "Tag name array exceeds max length of %i per frame (reduce calls "
                "to debug_event)\n",
                DEBUG_MAX_TAGS);
        Debugger.tagLimitWarned = true;
        return;
    }
    std::string t = text ? text : "";
    if (t.size() > DEBUG_TAG_TEXT) t.resize(DEBUG_TAG_TEXT);
    Debugger.tags.push_back({kind, std::move(t)});
}

void Debug_RecordStop(const char* tag) {
    Debug_AddTag(DEBUG_TAG_STOP, tag);
}

void Debug_Reset() {
    // The order matters: the thread's polls may use the Debugger record, so it is joined before
    // the record is replaced, and the ping socket is closed while its table entry is still known.
    Debug_StopPollThread();
    DebuggerDestroyIPSocket();
    Debugger = CDebuggerState();
    VMDebug_Reset();
}
