// Costs that follow the number of instances and code objects:
//   object_lists/N  N instances of a child object join their object's lists
//                   (its own, its and its parent's all-instances lists) and
//                   leave them in shuffled order, as destroy and deactivate
//                   do out of creation order
//   code_unload/N   N code objects made, then deleted oldest first, as the
//                   code table is freed when a game is unloaded
// Each at 100, 1,000 and 10,000; the cost per item is printed after the runs
// (it should not grow with N).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include "bench/bench_objects.h"
#include "bench/ratio_reporter.h"
#include "engine/runtime/instance.h"
#include "engine/script/code.h"
#include "engine/script/object.h"

namespace {

const std::vector<long> kSizes = {100, 1000, 10000};
int g_child = 0;

void BM_ObjectLists(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    CObject* child = Object_Data(g_child);
    std::vector<CInstance*> instances;
    for (int i = 0; i < count; ++i)
        instances.push_back(new CInstance(0, 0, 100001 + i, g_child, false));
    std::vector<CInstance*> leaving = instances;
    std::shuffle(leaving.begin(), leaving.end(), std::mt19937(3));
    for (auto _ : state) {
        for (CInstance* instance : instances) Object_AddInstance(child, instance);
        for (CInstance* instance : leaving) Object_RemoveInstance(child, instance);
    }
    state.SetItemsProcessed(state.iterations() * count);
    for (CInstance* instance : instances) delete instance;
}

void BM_CodeUnload(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    std::vector<CCode*> codes(static_cast<size_t>(count));
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) codes[static_cast<size_t>(i)] = new CCode(i, 0);
        for (CCode* code : codes) delete code;
    }
    state.SetItemsProcessed(state.iterations() * count);
}

}  // namespace

int main(int argc, char** argv) {
    BenchEngine_Start();
    BenchObjects objects;
    const int parent = objects.file.AddObject("obj_enemy");
    g_child = objects.file.AddObject("obj_zombie", parent);
    objects.Load();
    RegisterSizes("object_lists", BM_ObjectLists, kSizes);
    RegisterSizes("code_unload", BM_CodeUnload, kSizes);
    RatioReporter reporter;
    if (!RunBenchmarks(&argc, argv, &reporter)) return 1;
    std::printf("\n");
    reporter.PrintPerItem("object_lists", "join and leave, per instance", kSizes);
    reporter.PrintPerItem("code_unload", "make and delete, per code object", kSizes);
    return 0;
}
