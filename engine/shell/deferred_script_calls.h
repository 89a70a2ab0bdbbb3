// Script calls asked for by threads other than the main one. Script code runs
// on the main thread only, so a worker thread queues the call and the
// asynchronous phase of the next game step runs it.
//
// Queueing is safe from any thread; running happens on the main thread. The
// arguments are kept as plain numbers and texts (no script values cross
// threads: their reference counts are not atomic) and become script values
// only when the call runs.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

using DeferredArgument = std::variant<double, std::string>;

struct CDeferredScriptCall {
    int32_t script = -1;
    // The instance the call runs for, as self and other; an id that names no
    // live instance when the call runs (or -1) runs it for a blank instance,
    // as extension start-up calls are.
    int32_t instanceId = -1;
    std::vector<DeferredArgument> arguments;
};

// Appends a call; the queue holds at most kDeferredCallLimit calls, and one
// beyond that is refused (false, with a console line once per frame), so a
// worker that loops cannot take the game's memory.
constexpr size_t kDeferredCallLimit = 4096;
bool DeferredScriptCall_Queue(CDeferredScriptCall call);
// The number of calls waiting.
size_t DeferredScriptCall_Pending();
// The start of the asynchronous phase: takes every waiting call under the
// queue's mutex and runs them in the order they were queued. A call queued
// while they run waits for the next step, so a script that queues itself
// cannot hold the step. A script that fails raises its error as any script
// call does; the calls after it still run.
void RunDeferredScriptCalls();
// Drops every waiting call (game end).
void DeferredScriptCall_Clear();
