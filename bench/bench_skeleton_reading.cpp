// Reading skeleton documents of 25,000, 50,000 and 100,000 chained bones
// (each the parent of the next) with a slot on each, and atlases of as many
// regions looked up by name: every name is found while its list grows. The
// time per bone must stay flat as the count doubles (the complexity line
// reads O(N)); a scan per look-up would make it grow with the count.
#include <benchmark/benchmark.h>

#include <string>

#include "app/engine_modules.h"
#include "bench/ratio_reporter.h"
#include "engine/effects/skeleton/skeleton_atlas.h"
#include "engine/effects/skeleton/skeleton_data.h"
#include "engine/effects/skeleton/skeleton_json.h"
#include "engine/runtime/console.h"
#include "engine/runtime/memory_manager.h"

namespace {

std::string Chain(int64_t n) {
    std::string json = "{\"bones\": [{\"name\": \"b0\"}";
    for (int64_t i = 1; i < n; ++i)
        json += ", {\"name\": \"b" + std::to_string(i) + "\", \"parent\": \"b" +
                std::to_string(i - 1) + "\"}";
    json += "], \"slots\": [";
    for (int64_t i = 0; i < n; ++i)
        json += std::string(i ? ", " : "") + "{\"name\": \"s" + std::to_string(i) +
                "\", \"bone\": \"b" + std::to_string(i) + "\"}";
    return json + "]}";
}

std::string Regions(int64_t n) {
    std::string text = "page.png\nsize: 64,64\n";
    for (int64_t i = 0; i < n; ++i) text.append("r").append(std::to_string(i)).append("\n  xy: 0, 0\n  size: 1, 1\n");
    return text;
}

void BM_ReadChainedBones(benchmark::State& state) {
    const std::string json = Chain(state.range(0));
    const SkAtlas atlas;
    for (auto _ : state) {
        SkSkeletonData data;
        std::string error;
        if (!SkJson_Read(json.data(), json.size(), atlas, &data, &error))
            state.SkipWithError(error.c_str());
    }
    state.SetComplexityN(state.range(0));
}

void BM_FindEveryRegion(benchmark::State& state) {
    const std::string text = Regions(state.range(0));
    for (auto _ : state) {
        SkAtlas atlas;
        std::string error;
        SkAtlas_Read(text.data(), text.size(), nullptr, &atlas, &error);
        for (int64_t i = 0; i < state.range(0); ++i)
            benchmark::DoNotOptimize(atlas.Find(std::string("r").append(std::to_string(i))));
    }
    state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(BM_ReadChainedBones)->RangeMultiplier(2)->Range(25000, 100000)->Complexity()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindEveryRegion)->RangeMultiplier(2)->Range(25000, 100000)->Complexity()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    MemoryManager::Init();
    Engine_InstallHooks();
    Console_SetSilent(true);
    RatioReporter reporter;
    return RunBenchmarks(&argc, argv, &reporter) ? 0 : 1;
}
