// Registering many distinct names, as JSON.parse does with every new key:
// 80k, 160k and 320k instance-variable names and as many global names, each
// run from empty tables. The time per name must stay flat as the count
// doubles (the complexity line reads O(N)); a scan per name would make it
// grow with the count.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/engine_modules.h"
#include "engine/runtime/console.h"
#include "engine/runtime/memory_manager.h"
#include "engine/script/variable_names.h"

namespace {

std::vector<std::string> Names(int64_t n) {
    std::vector<std::string> names;
    names.reserve(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) names.push_back("key" + std::to_string(i));
    return names;
}

void BM_AddInstanceNames(benchmark::State& state) {
    const std::vector<std::string> names = Names(state.range(0));
    for (auto _ : state) {
        InitVariableNames(0, 0);
        for (const std::string& name : names)
            benchmark::DoNotOptimize(GetOrAddVariableSlot(nullptr, name.c_str()));
        state.PauseTiming();
        Variable_FreeAll();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}

void BM_AddGlobalNames(benchmark::State& state) {
    const std::vector<std::string> names = Names(state.range(0));
    for (auto _ : state) {
        InitVariableNames(0, 0);
        for (const std::string& name : names)
            benchmark::DoNotOptimize(Variable_AddGlobalName(name.c_str()));
        state.PauseTiming();
        Variable_FreeAll();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(BM_AddInstanceNames)->RangeMultiplier(2)->Range(80000, 320000)->Complexity()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddGlobalNames)->RangeMultiplier(2)->Range(80000, 320000)->Complexity()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    MemoryManager::Init();
    Engine_InstallHooks();
    Console_SetSilent(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
