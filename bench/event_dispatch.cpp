// Step-event dispatch to 10,000 instances of the leaf object of a three-level
// hierarchy whose root alone has the step event, against a plain loop that
// calls the same compiled function through a pointer on the same instances.
// The ratio (dispatch time / loop time) is printed after the runs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "app/engine_modules.h"
#include "bench/ratio_reporter.h"
#include "engine/room/room.h"
#include "engine/room/run_rooms.h"
#include "engine/run/run_state.h"
#include "engine/runtime/console.h"
#include "engine/runtime/data_view.h"
#include "engine/runtime/instance.h"
#include "engine/script/compiled_link.h"
#include "engine/script/event.h"
#include "engine/script/object.h"
#include "engine/script/object_lists.h"
#include "engine/script/stack_trace.h"
#include "tools/writer/corrupt.h"
#include "tools/writer/data_file.h"

namespace {

// Builds a small game in memory, loads its objects through the engine, and times two walks over
// the same room list: one sends the step event through the engine's dispatcher, the other calls
// the handler by pointer. Setup fills the global Game that both benchmarks read, so it must run
// before them and Teardown after them. Both walks use the same order, the same filter and the same
// handler, which leaves the way the handler is reached as the difference between their times.
constexpr int kInstances = 10000;

// A compiled step event: a stack-trace frame and one motion update.
void RootStep(CInstance* self, CInstance*) {
    StackTraceScope frame("vtl_Object_obj_root_Step_0");
    frame.SetLine(3);
    self->i_x += self->i_hspeed;
}

// Owns what the engine is handed by pointer: the link, its entry array, the names in file and the
// room. It must therefore outlive their use by the engine.
struct Game {
    vtwriter::DataFile file;
    std::vector<CompiledScriptEntry> entries;
    CompiledGameLink link{};
    CRoom room;
    std::vector<CInstance*> instances;
};
Game* g_game = nullptr;

void Setup() {
    g_game = new Game();
    Game& g = *g_game;
    const int root = g.file.AddObject("obj_root");
    const int mid = g.file.AddObject("obj_mid", root);
    const int leaf = g.file.AddObject("obj_leaf", mid);
    g.file.AddEvent(root, EVENT_STEP, EVENT_STEP_NORMAL);
    const std::vector<uint8_t> bytes = g.file.Build();
    for (const vtwriter::CodeDesc& code : g.file.codes) {
        CompiledScriptEntry entry{};
        // Borrows the string held in g.file.codes, so those codes must stay unchanged while the
        // link is in use.
        entry.name = code.name.c_str();
        entry.event = &RootStep;
        g.entries.push_back(entry);
    }
    g.link.compiledFunctionCount = static_cast<int32_t>(g.entries.size());
    // Taken only once the vector is full, since a push_back that reallocates would leave this
    // pointer dangling.
    g.link.compiledFunctions = g.entries.data();
    CompiledGame_SetCurrentLink(&g.link);

    const vtwriter::ChunkSpan objt = vtwriter::FindChunk(bytes, "OBJT");
    CDataView view(bytes.data(), bytes.size());
    view.SetChunk("OBJT", objt.data, objt.data + objt.length);
    Console_SetSilent(true);
    // Object_Prepare runs only if the load succeeded; either failure ends the process without
    // Teardown.
    if (!Object_Load(view, g.file.header.formatVersion) || !Object_Prepare()) {
        std::fprintf(stderr, "setup failed: %s\n", view.Error().c_str());
        std::exit(1);
    }
    Object_BuildEventLists(false);

    RunRooms.current = &g.room;
    for (int i = 0; i < kInstances; ++i) {
        // Ids run from 100001 to 110000, one per instance.
        auto* instance = new CInstance(static_cast<float>(i), 0, 100001 + i, leaf, true);
        instance->i_hspeed = 1.0f;
        InstanceIdMap().Insert(instance->i_id, instance);
        g.room.AddToActiveByDepth(instance);
        g.instances.push_back(instance);
    }
}

void Teardown() {
    // The room and link live inside Game, so the list is unlinked and both global pointers are
    // cleared before the delete.
    g_game->room.UnlinkAll();
    CInstance::DeleteAll();
    Object_FreeEventLists();
    Object_FreeAll();
    RunRooms.current = nullptr;
    CompiledGame_SetCurrentLink(nullptr);
    delete g_game;
}

// The step phase's work: each live, active instance of the room performs
// its step event.
void BM_Dispatch(benchmark::State& state) {
    for (auto _ : state) {
        for (CInstance* i = g_game->room.m_ActiveFirst; i;) {
            // Read before the event runs, so the walk does not depend on the instance's link
            // afterwards.
            CInstance* next = i->i_roomnext;
            if (!i->i_marked && !i->i_deactivated) {
                PerformInstanceEvent(i, i, EVENT_STEP, EVENT_STEP_NORMAL);
            }
            i = next;
        }
    }
    state.SetItemsProcessed(state.iterations() * kInstances);
}

// The same function called directly on the same instances.
void BM_DirectCalls(benchmark::State& state) {
    // The volatile read in each iteration keeps the compiler from assuming the target and inlining
    // RootStep.
    CompiledEventFn volatile fn = &RootStep;
    for (auto _ : state) {
        const CompiledEventFn call = fn;
        for (CInstance* i = g_game->room.m_ActiveFirst; i;) {
            CInstance* next = i->i_roomnext;
            if (!i->i_marked && !i->i_deactivated) call(i, i);
            i = next;
        }
    }
    state.SetItemsProcessed(state.iterations() * kInstances);
}

}  // namespace

BENCHMARK(BM_Dispatch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DirectCalls)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    Engine_InstallHooks();
    Setup();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto dispatch = reporter.times.find("BM_Dispatch");
    const auto direct = reporter.times.find("BM_DirectCalls");
    // Either entry can be absent, for instance when a benchmark filter leaves one out; no ratio is
    // printed then.
    if (dispatch != reporter.times.end() && direct != reporter.times.end()) {
        std::printf("\ndispatch / direct calls: %.2f (%d instances, handler two parents up)\n",
                    dispatch->second / direct->second, kInstances);
    }
    benchmark::Shutdown();
    Teardown();
    return 0;
}
