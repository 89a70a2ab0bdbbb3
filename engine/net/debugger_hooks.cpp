#include "engine/net/debugger_hooks.h"

#include <chrono>

#include "engine/net/debug_server.h"
#include "engine/room/room_table.h"
#include "engine/run/frame_loop.h"
#include "engine/run/profiler.h"
#include "engine/runtime/console.h"

CDebuggerState Debugger;

void Debug_InitRemoteInterface() {}

// Without a server (always, in the runner) nothing happens.
void Debug_Update() {
    CDebugServer* server = Debug_Server();
    if (!server) return;
    static std::chrono::steady_clock::time_point last;
    const auto now = std::chrono::steady_clock::now();
    server->Poll();
    CDebuggerState& d = Debugger;
    if (d.restartPending && !d.paused) {
        d.restartPending = false;
        if (FrameLoop.pendingRoom == PENDING_ROOM_NONE && Room_OrderCount() > 0)
            FrameLoop.pendingRoom = Room_OrderAt(0);
        d.paused = false;
    }
    if (!d.paused && last != std::chrono::steady_clock::time_point{} && d.frameTimes.size() < 128)
        d.frameTimes.push_back(std::chrono::duration<float>(now - last).count());
    last = now;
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
    if (!connected) Profiler_SetActive(false);
}

bool Debug_WaitWhilePaused() {
    Debugger.paused = false;
    return false;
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

void Debug_Reset() {
    Debugger = CDebuggerState();
}
