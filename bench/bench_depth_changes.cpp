// Depth changes of a top-down game: every instance of a room moves a little
// each step and sets depth = -y through the built-in variable, then the
// queued changes are applied as after an event phase. Rooms of 100, 1,000 and
// 10,000 instances; the cost per instance and step is printed after the runs
// (it should not grow with the room), also with one instance at a NaN depth.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "bench/bench_objects.h"
#include "bench/ratio_reporter.h"
#include "engine/builtins/variables/builtin_variable_families.h"
#include "engine/room/room.h"
#include "engine/room/run_rooms.h"
#include "engine/run/frame_loop.h"
#include "engine/run/main_tick.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_variables.h"
#include "engine/script/variable_access.h"

namespace {

const std::vector<long> kSizes = {100, 1000, 10000};

// With nanFirst, the first instance sets a NaN depth each step: the others
// still move as before.
void DepthEveryStep(benchmark::State& state, bool nanFirst) {
    const auto count = static_cast<int>(state.range(0));
    const int32_t depthId = FindBuiltinVariable("depth");
    CRoom room;
    RunRooms.current = &room;
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> place(0.0f, 1000.0f);
    std::uniform_int_distribution<int> drift(-2, 2);
    std::vector<CInstance*> instances;
    for (int i = 0; i < count; ++i) {
        auto* instance = new CInstance(place(rng), place(rng), 100001 + i, 0, true);
        instance->i_depth = -instance->i_y;
        InstanceIdMap().Insert(instance->i_id, instance);
        room.AddToActiveByDepth(instance);
        instances.push_back(instance);
    }
    for (auto _ : state) {
        for (CInstance* instance : instances) {
            instance->i_y += static_cast<float>(drift(rng));
            const RValue depth = RValue::Real(
                nanFirst && instance == instances.front() ? std::nan("") : -instance->i_y);
            SetVariableById(instance, depthId, BUILTIN_NO_INDEX, &depth);
        }
        UpdateActiveLists();
    }
    state.SetItemsProcessed(state.iterations() * count);
    room.DeleteActiveInstances();
    RunRooms.current = nullptr;
}

void BM_DepthEveryStep(benchmark::State& state) {
    DepthEveryStep(state, false);
}

void BM_DepthEveryStepOneNaN(benchmark::State& state) {
    DepthEveryStep(state, true);
}

}  // namespace

int main(int argc, char** argv) {
    BenchEngine_Start();
    InitBuiltinVariables();
    BenchObjects objects;
    objects.file.AddObject("obj_walker");
    objects.Load();
    RegisterSizes("depth_every_step", BM_DepthEveryStep, kSizes);
    RegisterSizes("depth_every_step_one_nan", BM_DepthEveryStepOneNaN, kSizes);
    RatioReporter reporter;
    if (!RunBenchmarks(&argc, argv, &reporter)) return 1;
    std::printf("\n");
    reporter.PrintPerItem("depth_every_step", "depth = -y each step, per instance", kSizes);
    reporter.PrintPerItem("depth_every_step_one_nan", "the same with one NaN depth", kSizes);
    FreeBuiltinVariables();
    return 0;
}
