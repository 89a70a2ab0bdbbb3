#include "engine/net/debugger_hooks.h"

#include "engine/run/profiler.h"
#include "engine/runtime/console.h"

CDebuggerState Debugger;

void Debug_InitRemoteInterface() {}

void Debug_Update() {}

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
