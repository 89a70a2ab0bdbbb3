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

#include <chrono>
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

// The tag a stop of the bytecode machine records for the frame state:
// "Breakpoint 0x<address> <code> line <n>" or "Step ..." (engine/script/vm/
// vm_debug_run.h keeps the breakpoints and the step).
constexpr int32_t DEBUG_TAG_STOP = 5;

// Console text kept for a connected debugger (the last byte of the capture
// is its terminator).
constexpr size_t DEBUG_CAPTURE_TEXT = 32766;
// Frame times are kept in blocks of 128, at most 64 blocks.
constexpr size_t DEBUG_FRAME_TIME_BLOCK = 128;
constexpr size_t DEBUG_MAX_FRAME_TIMES = 64 * DEBUG_FRAME_TIME_BLOCK;

struct CDebuggerState {
    bool connected = false;
    bool paused = false;
    std::vector<DebugTag> tags;
    bool tagLimitWarned = false;
    // Set by the debugger's requests: a restart asked for, the quit asked for.
    bool restartPending = false;
    bool quit = false;
    // True while Debug_WaitWhilePaused holds the game.
    bool waiting = false;
    // Frame times (seconds) since the last frame-state request, at most
    // DEBUG_MAX_FRAME_TIMES (a tool that stops asking loses the later ones).
    std::vector<float> frameTimes;
    // The flag a tool clears with bit 1 of its frame-state request and sets
    // again with that bit clear; a disconnect sets it. Nothing in this
    // system reads it.
    bool toolFlag = true;
    // Console text kept while capturing (nothing in the runner captures).
    bool capturing = false;
    std::string capturedOutput;
    // The error the game met while a tool was connected.
    std::string errorText;
    // Discovery ping: where to (an empty address: no ping), the table entry
    // of its UDP socket (-1 none) and when it last went out.
    std::string pingAddress;
    int32_t pingPort = 0;
    int32_t pingSocket = -1;
    std::chrono::steady_clock::time_point lastPing{};
};
extern CDebuggerState Debugger;

void Debug_InitRemoteInterface();
void Debug_Update();
bool Debug_IsConnected();
// Prints "Debugger connected" / "Debugger disconnected"; a disconnect also
// switches profiling off and drops the tool's breakpoints and step. Only a
// debugger server would call it.
void Debug_SetConnected(bool connected);
// What the paused game's wait needs of the desktop, which the application
// shell (above this folder) fills in at install: the desktop's pending
// events, taken on each round so the window stays answered while the game is
// held, and whether the window's close button asked the game to quit, which
// ends the hold. Unfilled, the wait takes no events and sees no quit.
struct CDebugWaitHooks {
    void (*pumpEvents)() = nullptr;
    bool (*quitRequested)() = nullptr;
};
extern CDebugWaitHooks DebugWaitHooks;

// Holds the game paused while a server exists: polls the server (and the
// desktop's events) until the tool asks for a single step (true), resumes
// the game or goes away, or the game is ending (false). Without a server
// nothing could resume it, so it never waits; nor does a hold asked for
// while the game is held already or by code a request runs (neither could
// be resumed apart from what runs it).
bool Debug_WaitWhilePaused();
// Around a modal message box while a tool is connected: a thread polls the
// server every 16 ms meanwhile (stopped under its "TermMutex"), the profiler
// paused.
void Debug_StartPollThread();
void Debug_StopPollThread();
// Console text kept for the tool's frame-state and VM-state requests while
// capturing; past DEBUG_CAPTURE_TEXT bytes the rest is dropped.
void Debug_CaptureOutput(const char* text);
// The discovery ping: its address, its socket (made when an address is set),
// the datagram "VTS:Ping" framed as the game's packets, at most every 0.5 s,
// and the socket's end when a tool logs in.
void Debug_SetPingAddress(const char* host, int32_t port);
void DebuggerCreateIPSocket();
void PingIP();
void DebuggerDestroyIPSocket();
void Debug_AddTag(int32_t kind, const char* text);
// The bytecode machine stopped: the stop's tag for the frame state.
void Debug_RecordStop(const char* tag);
// Game end: no tags, not connected, no ping socket, no poll thread.
void Debug_Reset();
