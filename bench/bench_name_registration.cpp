// Registering many distinct names, as JSON.parse does with every new key:
// 80k, 160k and 320k instance-variable names and as many global names, each
// run from empty tables, and the tables released again (timed too: a run
// leaves nothing for the next to pay for). The time per name must stay flat
// as the count doubles (the complexity line reads O(N), and the time per
// name is printed after the runs); a scan per name would make it grow with
// the count. A hash table's probes miss the caches more often as it grows, so
// the same names entered into an absl::flat_hash_map of text keys (and the
// map destroyed) show how much of any growth is the memory's.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "app/engine_modules.h"
#include "bench/ratio_reporter.h"
#include "engine/runtime/console.h"
#include "engine/runtime/memory_manager.h"
#include "engine/script/variable_names.h"

#ifdef VT_HAVE_ABSL
#include <absl/container/flat_hash_map.h>
#endif

namespace {

const std::vector<long> kCounts = {80000, 160000, 320000};

std::vector<std::string> Names(int64_t n) {
    std::vector<std::string> names;
    names.reserve(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) names.push_back(std::string("key").append(std::to_string(i)));
    return names;
}

void BM_AddInstanceNames(benchmark::State& state) {
    const std::vector<std::string> names = Names(state.range(0));
    for (auto _ : state) {
        InitVariableNames(0, 0);
        for (const std::string& name : names)
            benchmark::DoNotOptimize(GetOrAddVariableSlot(nullptr, name.c_str()));
        Variable_FreeAll();
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_AddGlobalNames(benchmark::State& state) {
    const std::vector<std::string> names = Names(state.range(0));
    for (auto _ : state) {
        InitVariableNames(0, 0);
        for (const std::string& name : names)
            benchmark::DoNotOptimize(Variable_AddGlobalName(name.c_str()));
        Variable_FreeAll();
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

#ifdef VT_HAVE_ABSL
void BM_AbslNames(benchmark::State& state) {
    const std::vector<std::string> names = Names(state.range(0));
    for (auto _ : state) {
        absl::flat_hash_map<std::string, int32_t> map;
        int32_t slot = 0;
        for (const std::string& name : names)
            benchmark::DoNotOptimize(map.try_emplace(name, slot++).first->second);
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
#endif

void PrintGrowth(const RatioReporter& reporter, const char* name, const char* label) {
    reporter.PrintPerItem(name, label, kCounts);
    const auto first = reporter.nsPerItem.find(std::string(name).append("/80000"));
    const auto last = reporter.nsPerItem.find(std::string(name).append("/320000"));
    if (first != reporter.nsPerItem.end() && last != reporter.nsPerItem.end())
        std::printf("%-34s per name at 320k / at 80k: %.2f\n", "", last->second / first->second);
}

}  // namespace


int main(int argc, char** argv) {
    MemoryManager::Init();
    Engine_InstallHooks();
    Console_SetSilent(true);
    using Bench = void (*)(benchmark::State&);
    const std::pair<const char*, Bench> runs[] = {
        {"BM_AddInstanceNames", BM_AddInstanceNames},
        {"BM_AddGlobalNames", BM_AddGlobalNames},
#ifdef VT_HAVE_ABSL
        {"BM_AbslNames", BM_AbslNames},
#endif
    };
    for (const auto& [name, fn] : runs) {
        auto* b = benchmark::RegisterBenchmark(name, fn);
        for (long n : kCounts) b->Arg(n);
        b->Complexity()->Unit(benchmark::kMillisecond);
    }
    RatioReporter reporter;
    if (!RunBenchmarks(&argc, argv, &reporter)) return 1;
    std::printf("\n");
    PrintGrowth(reporter, "BM_AddInstanceNames", "instance names added and released");
    PrintGrowth(reporter, "BM_AddGlobalNames", "global names added and released");
    PrintGrowth(reporter, "BM_AbslNames", "absl map of the names made and freed");
    return 0;
}
