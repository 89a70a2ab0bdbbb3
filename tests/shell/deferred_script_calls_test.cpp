// Script calls queued by worker threads run on the main thread at the start
// of the asynchronous phase, in the order they were queued, with their
// arguments as script values; the queue is bounded.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/run/event_phases.h"
#include "engine/run/frame_loop.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/scripts.h"
#include "engine/shell/deferred_script_calls.h"
#include "tests/common/chunk_image.h"
#include "tests/common/prepared_games.h"
#include "tools/writer/code_chunks.h"

using namespace vttest;

namespace {

// What one run of the recorder saw, copied out of the call's arguments while it runs, so the tests
// can compare it once the queue has drained.
struct DeferredSeen {
    std::thread::id thread;
    double worker;
    double sequence;
    std::string text;
    int32_t selfId;
};
// Appended to without a lock, which holds only while the calls run on one thread. It outlives each
// fixture, so SetUp empties it.
std::vector<DeferredSeen> g_deferredSeen;

// Plays the part of a compiled script's body. The count is checked before any argument is read,
// and a third argument that is no string or a null self is recorded as "?" or -99, so a wrong call
// fails a comparison instead of crashing.
RValue* RecordDeferredCall(CInstance* self, CInstance*, RValue* result, int argc, RValue** args) {
    EXPECT_EQ(argc, 3);
    if (argc == 3)
        g_deferredSeen.push_back({std::this_thread::get_id(), args[0]->val, args[1]->val,
                          args[2]->Kind() == VALUE_STRING ? args[2]->pString->Text() : "?",
                          self ? self->i_id : -99});
    return result;
}

class DeferredScriptCallsTest : public CompiledGameTest {
protected:
    void SetUp() override {
        CompiledGameTest::SetUp();
        // The table holds one function and the chunk one script, so Call's script index 0 reaches
        // the recorder.
        table[0].script = RecordDeferredCall;
        m_link.compiledFunctions = table;
        m_link.compiledFunctionCount = 1;
        image = BuildChunkImage({vtwriter::ScriptsChunk({vtwriter::ScriptDesc{"scr_record", 0}})});
        CDataView view = image.ViewOf("SCPT");
        ASSERT_TRUE(Script_Load(view));
        ASSERT_TRUE(Script_Prepare());
        // The hook is shared by the whole process: the old one is kept here for TearDown to put
        // back.
        savedHook = FrameLoopHooks.runDeferredCalls;
        FrameLoopHooks.runDeferredCalls = RunDeferredScriptCalls;
        DeferredScriptCall_Clear();
        g_deferredSeen.clear();
    }
    void TearDown() override {
        DeferredScriptCall_Clear();
        FrameLoopHooks.runDeferredCalls = savedHook;
        CompiledGameTest::TearDown();
    }
    // A call of script 0 with three arguments; worker 3 with sequence 5 gives 3, 5 and "w3".
    static CDeferredScriptCall Call(double worker, double sequence, int32_t instanceId = -1) {
        return {0, instanceId, {worker, sequence, std::string("w") + std::to_string(int(worker))}};
    }

    CompiledScriptEntry table[1] = {{"vtl_Script_scr_record", {}}};
    ChunkImage image;
    void (*savedHook)() = nullptr;
};

TEST_F(DeferredScriptCallsTest, CallsQueuedByWorkersRunOnTheMainThreadInTheirOrder) {
    constexpr int kWorkers = 4;
    constexpr int kEach = 200;
    std::vector<std::thread> workers;
    // Each thread takes its own copy of w, since the loop changes it while earlier threads still
    // run.
    for (int w = 0; w < kWorkers; ++w)
        workers.emplace_back([w] {
            for (int i = 0; i < kEach; ++i) EXPECT_TRUE(DeferredScriptCall_Queue(Call(w, i)));
        });
    // Joining first makes the count below final: 4 workers times 200 calls, 800.
    for (std::thread& t : workers) t.join();
    EXPECT_TRUE(g_deferredSeen.empty());  // nothing runs on the worker threads
    EXPECT_EQ(DeferredScriptCall_Pending(), size_t{kWorkers * kEach});

    HandleAsyncEvents();
    ASSERT_EQ(g_deferredSeen.size(), size_t{kWorkers * kEach});
    EXPECT_EQ(DeferredScriptCall_Pending(), 0u);
    // The sequence number due next from each worker. Workers may interleave freely, but after
    // worker 2's call 5 its next must be 6, so a lost, repeated or swapped call fails.
    std::vector<double> next(kWorkers, 0.0);
    for (const DeferredSeen& s : g_deferredSeen) {
        EXPECT_EQ(s.thread, std::this_thread::get_id());
        const int w = static_cast<int>(s.worker);
        EXPECT_EQ(s.sequence, next[w]) << "worker " << w;  // each worker's calls in its order
        next[w] = s.sequence + 1;
        EXPECT_EQ(s.text, std::string("w").append(std::to_string(w)));
    }
    HandleAsyncEvents();  // each call runs once
    EXPECT_EQ(g_deferredSeen.size(), size_t{kWorkers * kEach});
}

TEST_F(DeferredScriptCallsTest, TheInstanceIsFoundWhenTheCallRunsAndTheQueueIsBounded) {
    CInstance live(0.0f, 0.0f, 100123, -1, false);
    InstanceIdMap().Insert(live.i_id, &live);
    ASSERT_TRUE(DeferredScriptCall_Queue(Call(0, 0, 100123)));
    ASSERT_TRUE(DeferredScriptCall_Queue(Call(0, 1, 100999)));  // names no instance
    ASSERT_TRUE(DeferredScriptCall_Queue({7, -1, {}}));         // names no script
    RunDeferredScriptCalls();
    // The map holds a pointer to a local object, so the entry goes before the ASSERT below, which
    // could leave the test early.
    InstanceIdMap().Delete(live.i_id);
    // Three calls were accepted but two ran: script index 7 is only found to name nothing when the
    // queue is run, and that call is dropped.
    ASSERT_EQ(g_deferredSeen.size(), 2u);
    EXPECT_EQ(g_deferredSeen[0].selfId, 100123);
    EXPECT_EQ(g_deferredSeen[1].selfId, 0);  // a blank instance

    // The run above emptied the queue, so exactly the limit fits, and the refused call after it
    // leaves the count unchanged.
    for (size_t i = 0; i < kDeferredCallLimit; ++i) ASSERT_TRUE(DeferredScriptCall_Queue(Call(0, 0)));
    EXPECT_FALSE(DeferredScriptCall_Queue(Call(0, 0)));
    EXPECT_EQ(DeferredScriptCall_Pending(), kDeferredCallLimit);
    DeferredScriptCall_Clear();
    EXPECT_EQ(DeferredScriptCall_Pending(), 0u);
}

}  // namespace
