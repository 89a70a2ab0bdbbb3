// The remote debugger as the rest of the runner meets it: its start-up step,
// its per-frame service, whether a debugger is connected, the wait while one
// has paused the game, and the tags a frame records for it.
//
// The runner never starts a debugger server (engine/net/debug_server.h has
// one, which only tests start), so in the runner no tool connects: the
// start-up step does nothing, the per-frame service returns at once, the
// connected flag stays false (message and error boxes take their ordinary
// path), and the tags are never sent, so the list is never emptied: after
// 4096 tags one line says so and later tags are dropped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t DEBUG_MAX_TAGS = 4096;
// A tag's text is cut to this many bytes.
constexpr int32_t DEBUG_TAG_TEXT = 511;

struct DebugTag {
    int32_t kind;
    std::string text;
};

struct DebugBreakpoint {
    uint64_t code = 0;  // a code index, as the game-structure packet gives it
    std::string condition;
};

// Console text kept for a connected debugger (the last byte of the capture
// is its terminator).
constexpr size_t DEBUG_CAPTURE_TEXT = 32766;

struct CDebuggerState {
    bool connected = false;
    bool paused = false;
    std::vector<DebugTag> tags;
    bool tagLimitWarned = false;
    // Set by the debugger's requests: step mode (-1 none) with the line and
    // call depth noted with it, a restart asked for, the quit asked for.
    int32_t stepMode = -1;
    int32_t stepLine = 0;
    int32_t stepDepth = 0;
    bool restartPending = false;
    bool quit = false;
    std::vector<DebugBreakpoint> breakpoints;
    // Frame times (seconds) since the last frame-state request, at most 128.
    std::vector<float> frameTimes;
    std::string capturedOutput;
    std::string errorText;
};
extern CDebuggerState Debugger;

void Debug_InitRemoteInterface();
void Debug_Update();
bool Debug_IsConnected();
// Prints "Debugger connected" / "Debugger disconnected"; a disconnect also
// switches profiling off. Only a debugger server would call it.
void Debug_SetConnected(bool connected);
// True when the debugger asks for a single step, false when it resumes the
// game. Without a server nothing could resume it, so it never waits.
bool Debug_WaitWhilePaused();
void Debug_AddTag(int32_t kind, const char* text);
// Game end: no tags, not connected.
void Debug_Reset();
