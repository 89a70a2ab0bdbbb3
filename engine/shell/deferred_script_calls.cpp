/*
 * Holds calls from many threads in one mutex-guarded queue until the main thread drains it.
 * Queueing appends or refuses under the lock. The drain takes the whole batch out under that lock,
 * then, with it released, turns each call's arguments into script values and performs the script.
 * Clearing drops what still waits, not a batch already taken.
 */
#include "engine/shell/deferred_script_calls.h"

#include <utility>

#include "engine/runtime/console.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/mutex.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/scripts.h"

namespace {

struct CDeferredQueue {
    Mutex mutex{"DeferredScriptCalls"};
    std::vector<CDeferredScriptCall> calls;
    bool refusedThisFrame = false;
};

// Built on first use; C++ guards a local static's construction when several threads arrive at
// once.
CDeferredQueue& Queue() {
    static CDeferredQueue queue;
    return queue;
}

void Run(CDeferredScriptCall& call) {
    std::vector<RValue> args;
    args.reserve(call.arguments.size());
    for (const DeferredArgument& a : call.arguments) {
        if (const double* d = std::get_if<double>(&a))
            args.push_back(RValue::Real(*d));
        else
            args.push_back(RValue::Text(std::get<std::string>(a).c_str()));
    }
    // Made afresh for each call, so nothing a script sets on it carries over to the next.
    CInstance blank(0.0f, 0.0f, 0, -1, false);
    CInstance* self = call.instanceId >= 0 ? Instance_FindById(call.instanceId) : nullptr;
    if (!self) self = &blank;
    RValue result;
    if (!Script_Perform(call.script, self, self, static_cast<int32_t>(args.size()), &result,
                        args.empty() ? nullptr : args.data())) {
        ReleaseConsole.Output("Deferred script call: no script %d\n", call.script);
    }
    result.Free();
    for (RValue& a : args) a.Free();
}

}  // namespace

bool DeferredScriptCall_Queue(CDeferredScriptCall call) {
    CDeferredQueue& q = Queue();
    MutexLock lock(q.mutex);
    if (q.calls.size() >= kDeferredCallLimit) {
        // At 4096 waiting calls the first refusal prints; later ones stay silent until a drain or
        // clear resets the flag.
        if (!q.refusedThisFrame)
            ReleaseConsole.Output("Deferred script calls: queue full (%d), call to script %d dropped\n",
                                  static_cast<int>(kDeferredCallLimit), call.script);
        q.refusedThisFrame = true;
        return false;
    }
    q.calls.push_back(std::move(call));
    return true;
}

size_t DeferredScriptCall_Pending() {
    CDeferredQueue& q = Queue();
    MutexLock lock(q.mutex);
    return q.calls.size();
}

void RunDeferredScriptCalls() {
    CDeferredQueue& q = Queue();
    std::vector<CDeferredScriptCall> batch;
    {
        MutexLock lock(q.mutex);
        // Calls queued by a running script land in the emptied queue, so the loop below never sees
        // its vector change.
        batch.swap(q.calls);
        q.refusedThisFrame = false;
    }
    for (CDeferredScriptCall& call : batch) Run(call);
}

void DeferredScriptCall_Clear() {
    CDeferredQueue& q = Queue();
    MutexLock lock(q.mutex);
    q.calls.clear();
    q.refusedThisFrame = false;
}
