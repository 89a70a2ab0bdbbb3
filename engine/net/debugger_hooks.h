// The remote debugger as the rest of the runner meets it: its start-up step,
// its per-frame service, whether a debugger is connected, the wait while one
// has paused the game, and the tags a frame records for it.
//
// No debugger server is ever started, so no tool connects: the start-up step
// does nothing, the per-frame service returns at once, the connected flag
// stays false (message and error boxes take their ordinary path), and the
// tags are never sent, so the list is never emptied: after 4096 tags one
// line says so and later tags are dropped.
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

struct CDebuggerState {
    bool connected = false;
    bool paused = false;
    std::vector<DebugTag> tags;
    bool tagLimitWarned = false;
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
