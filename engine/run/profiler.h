// The profiler: a call tree of timed regions (category, id) with call counts
// and accumulated microseconds, frame and step totals, and a summary table
// written to the -profiledump file periodically and at shutdown.
//
// The profiler's own push and pop time is measured as overhead and kept out
// of every region, frame and step time, and out of the main tick's wait.
// Profiling runs only with a dump file (or Profiler_SetActive). Start fills in
// the marker record every layer pushes through (engine/runtime/profiler_markers.h)
// and the frame start raises its flag.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/runtime/profiler_markers.h"

struct ProfileMarker {
    int32_t category;
    int32_t id;
    int32_t node;
    int64_t start;
};

// Node 0 is the root. key: category in the top 4 bits, id in the low 28.
struct ProfileNode {
    uint32_t key = 0;
    int64_t calls = 0;
    int64_t total = 0;
    int32_t firstChild = -1;
    int32_t nextSibling = -1;
    int32_t frameCalls = 0;
};

// The profiler's record.
struct CProfiler {
    int64_t overhead = 0;
    std::vector<ProfileMarker> markers;
    std::vector<ProfileNode> nodes;
    bool initialised = false;
    bool enabled = false;
    bool paused = false;
    bool inFrame = false;
    bool recording = false;
    bool dumping = false;
    std::string dumpFile;
    int64_t lastDump = 0;
    int32_t period = 0;
    int32_t frames = 0;
    int64_t frameStart = 0;
    int64_t frameTotal = 0;
    int64_t runningTotal = 0;  // time between frame starts
    int64_t stepBegin = 0;
    int64_t stepTotal = 0;
    int64_t lastStep = 0;
    int32_t currentNode = 0;
    std::vector<int32_t> record;  // per-frame node records (recording only)
};
extern CProfiler Profiler;

// Run_Start: (re)starts with the dump file (null: none; a bare name goes
// into the save area) and its period in seconds (0: only at shutdown).
void Profiler_Start(const char* file, int32_t period);
// First in every main tick; returns the last frame's overhead in
// microseconds, which the main tick takes off the elapsed time.
int64_t Profiler_FrameStart();
void Profiler_FrameEnd();
void Profiler_StepBegin();
void Profiler_StepEnd();
void Profiler_Push(int32_t category, int32_t id);
void Profiler_Pop();
// Pausing or disabling also clears the process-wide flag.
void Profiler_SetPaused(bool paused);
void Profiler_SetActive(bool active);
// The summary table into the dump file; false when it could not be opened.
bool Profiler_Dump();
// Shutdown: the dump when a file is named, then the storage freed.
void Profiler_FinalDump();
void Profiler_Free();
