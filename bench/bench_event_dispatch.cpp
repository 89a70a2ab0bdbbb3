// The step phase (HandleStep) on rooms of instances of the leaf object of a
// three-level hierarchy whose root alone has the step event, against a plain
// loop that walks the same object list with the same liveness test and calls
// the same compiled function through a pointer. The general path (one
// PerformInstanceEvent per instance of the room list) is measured too.
// Rooms of 100, 1,000 and 10,000 instances; the CPU cost per instance and
// the ratios (phase time / loop time) are printed after the runs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_objects.h"
#include "bench/ratio_reporter.h"
#include "engine/room/room.h"
#include "engine/room/run_rooms.h"
#include "engine/run/event_phases.h"
#include "engine/runtime/instance.h"
#include "engine/script/compiled_link.h"
#include "engine/script/event.h"
#include "engine/script/event_info.h"
#include "engine/script/object.h"
#include "engine/script/stack_trace.h"

namespace {

const std::vector<long> kSizes = {100, 1000, 10000};
int g_leaf = 0;

// A compiled step event: a stack-trace frame and one motion update.
void RootStep(CInstance* self, CInstance*) {
    StackTraceScope frame("vtl_Object_obj_root_Step_0");
    frame.SetLine(3);
    self->i_x += self->i_hspeed;
}

// A room of count instances of the leaf object, current while it lives.
struct Crowd {
    explicit Crowd(int count) {
        RunRooms.current = &room;
        for (int i = 0; i < count; ++i) {
            auto* instance = new CInstance(static_cast<float>(i), 0, 100001 + i, g_leaf, true);
            instance->i_hspeed = 1.0f;
            InstanceIdMap().Insert(instance->i_id, instance);
            room.AddToActiveByDepth(instance);
        }
    }
    ~Crowd() {
        room.DeleteActiveInstances();
        RunRooms.current = nullptr;
    }
    CRoom room;
};

// The step phase as the main tick runs it.
void BM_StepPhase(benchmark::State& state) {
    Crowd crowd(static_cast<int>(state.range(0)));
    for (auto _ : state) HandleStep(EVENT_STEP_NORMAL);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The general path: PerformInstanceEvent for each live, active instance of
// the room.
void BM_Dispatch(benchmark::State& state) {
    Crowd crowd(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        for (CInstance* i = crowd.room.m_ActiveFirst; i;) {
            CInstance* next = i->i_roomnext;
            if (!i->i_marked && !i->i_deactivated) {
                PerformInstanceEvent(i, i, EVENT_STEP, EVENT_STEP_NORMAL);
            }
            i = next;
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The same function called directly on the same instances, walked as the
// phase walks them: the object's own list, live instances made before the
// pass.
void BM_DirectCalls(benchmark::State& state) {
    Crowd crowd(static_cast<int>(state.range(0)));
    CompiledEventFn volatile fn = &RootStep;
    const CObject* leaf = Object_Data(g_leaf);
    for (auto _ : state) {
        const CompiledEventFn call = fn;
        const int64_t stamp = Instances.eventPassCounter++;
        for (ObjectInstanceNode* node = leaf->m_Instances.head; node;) {
            ObjectInstanceNode* next = node->next;
            CInstance* i = node->instance;
            if (!i->i_marked && !i->i_deactivated && i->i_createcounter <= stamp) call(i, i);
            node = next;
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

int main(int argc, char** argv) {
    BenchEngine_Start();
    BenchObjects objects;
    const int root = objects.file.AddObject("obj_root");
    const int mid = objects.file.AddObject("obj_mid", root);
    g_leaf = objects.file.AddObject("obj_leaf", mid);
    objects.file.AddEvent(root, EVENT_STEP, EVENT_STEP_NORMAL);
    objects.Load(&RootStep);
    RegisterSizes("phase", BM_StepPhase, kSizes);
    RegisterSizes("dispatch", BM_Dispatch, kSizes);
    RegisterSizes("direct", BM_DirectCalls, kSizes);
    RatioReporter reporter;
    if (!RunBenchmarks(&argc, argv, &reporter)) return 1;
    std::printf("\n");
    reporter.PrintPerItem("phase", "step phase, handler 2 parents up", kSizes);
    reporter.PrintPerItem("dispatch", "PerformInstanceEvent each", kSizes);
    reporter.PrintPerItem("direct", "direct call", kSizes);
    for (long n : kSizes) {
        const std::string arg = std::string("/").append(std::to_string(n));
        const auto c = reporter.cpuTimes.find("direct" + arg);
        if (c == reporter.cpuTimes.end()) continue;
        for (const char* what : {"phase", "dispatch"}) {
            const auto d = reporter.cpuTimes.find(what + arg);
            if (d != reporter.cpuTimes.end())
                std::printf("%s / direct calls at %ld instances (CPU time): %.2f\n", what, n,
                            d->second / c->second);
        }
    }
    return 0;
}
