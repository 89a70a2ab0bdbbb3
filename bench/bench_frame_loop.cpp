// Whole game steps of a headless room of 10,000 instances whose step and end
// step events each do a little work, run by the main tick on the virtual
// clock (null video and audio), against the event-dispatch baseline: one step
// event dispatched to the same 10,000 instances. Both are reported per
// instance event; the ratio (step cost per event / dispatch cost per event)
// and the steps per second are printed after the runs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/engine_modules.h"
#include "bench/ratio_reporter.h"
#include "bench/runner_game.h"
#include "engine/room/room.h"
#include "engine/room/run_rooms.h"
#include "engine/run/frame_loop.h"
#include "engine/run/main_tick.h"
#include "engine/run/run_state.h"
#include "engine/run/runner_startup.h"
#include "engine/runtime/console.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/platform_services.h"
#include "engine/runtime/timing.h"
#include "engine/script/compiled_link.h"
#include "engine/script/event.h"
#include "engine/script/event_info.h"
#include "engine/script/stack_trace.h"
#include "platform/clock.h"
#include "tools/writer/data_file.h"

namespace {

constexpr int kInstances = 10000;
constexpr int kEventsPerStep = 2 * kInstances;

StackTraceFrame* g_stackTop = nullptr;

// Compiled step and end-step events: a stack-trace frame and a motion update.
void UnitStep(CInstance* self, CInstance*) {
    StackTraceScope frame("vtl_Object_obj_unit_Step_0");
    frame.SetLine(2);
    self->i_x += self->i_hspeed;
}

void UnitEndStep(CInstance* self, CInstance*) {
    StackTraceScope frame("vtl_Object_obj_unit_Step_2");
    frame.SetLine(4);
    if (self->i_x > 1000.0f) self->i_x = 0.0f;
}

std::vector<CompiledScriptEntry> g_entries;
vtwriter::DataFile g_file;

void GetLink(CompiledGameLink* link) {
    *link = CompiledGameLink{};
    link->compiledFunctionCount = static_cast<int32_t>(g_entries.size());
    link->compiledFunctions = g_entries.data();
    link->stackTraceTop = &g_stackTop;
}

RunnerConfig g_config;
std::string g_path;

// The game loaded and started through the runner's own start-up.
void Setup() {
    const int unit = g_file.AddObject("obj_unit");
    const int step = g_file.AddEvent(unit, EVENT_STEP, EVENT_STEP_NORMAL);
    const int endStep = g_file.AddEvent(unit, EVENT_STEP, EVENT_STEP_END);
    const int room = g_file.AddRoom("rm_crowd", 4000, 4000);
    g_file.rooms[room]->speed = 60;
    for (int i = 0; i < kInstances; ++i) g_file.Place(room, unit, i % 1000, i / 1000);
    g_entries.resize(g_file.codes.size());
    for (size_t k = 0; k < g_file.codes.size(); ++k)
        g_entries[k].name = g_file.codes[k].name.c_str();
    g_entries[static_cast<size_t>(step)].event = &UnitStep;
    g_entries[static_cast<size_t>(endStep)].event = &UnitEndStep;

    g_path = RunnerGame_Write(g_file, "bench_frame_loop");
    Console_SetSilent(true);
    Engine_InstallHooks();
    if (!RunnerGame_Start(g_config, "bench_frame_loop", g_path, GetLink) || !RunRooms.current ||
        RunRooms.current->m_ActiveCount != kInstances) {
        std::fprintf(stderr, "the benchmark game did not start\n");
        std::exit(1);
    }
    for (CInstance* i = RunRooms.current->m_ActiveFirst; i; i = i->i_roomnext) i->i_hspeed = 1.0f;
}

// One frame of the main tick: every phase of a game step.
void BM_FrameLoopStep(benchmark::State& state) {
    for (auto _ : state) Runner_Tick();
    state.SetItemsProcessed(state.iterations() * kEventsPerStep);
    state.counters["events/step"] = kEventsPerStep;
}

// The baseline: the step event dispatched to every instance of the room.
void BM_StepDispatch(benchmark::State& state) {
    for (auto _ : state) {
        for (CInstance* i = RunRooms.current->m_ActiveFirst; i;) {
            CInstance* next = i->i_roomnext;
            if (!i->i_marked && !i->i_deactivated)
                PerformInstanceEvent(i, i, EVENT_STEP, EVENT_STEP_NORMAL);
            i = next;
        }
    }
    state.SetItemsProcessed(state.iterations() * kInstances);
}

}  // namespace

BENCHMARK(BM_FrameLoopStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepDispatch)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    Setup();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto step = reporter.times.find("BM_FrameLoopStep");
    const auto dispatch = reporter.times.find("BM_StepDispatch");
    if (step != reporter.times.end() && dispatch != reporter.times.end()) {
        // Reported times are in microseconds.
        const double perEventStep = step->second / kEventsPerStep;
        const double perEventDispatch = dispatch->second / kInstances;
        std::printf(
            "\n%.0f steps per second (%d instances, step and end step each)\n"
            "per instance event: game step %.1f ns, dispatch %.1f ns, ratio %.2f\n",
            1e6 / step->second, kInstances, perEventStep * 1000.0, perEventDispatch * 1000.0,
            perEventStep / perEventDispatch);
    }
    benchmark::Shutdown();
    RunnerGame_Stop(g_config, g_path);
    return 0;
}
