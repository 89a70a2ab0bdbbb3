// Map keys that share one CRC-32 (the stored hash) against random keys of
// the same shape, 20,000 and 80,000 of them: json_decode of an object whose
// member names are such texts, and a ds map that adds every real key, finds
// each and deletes each. The keys are made by a linear solve over GF(2)
// (tests/common/crc_twins.h): anyone can make them, and any JSON the game
// decodes may carry them. The memory manager is set up as the runner sets
// it up. Each figure is the CPU time of a pass, over as many passes as fill
// half a second (one, where a colliding pass takes minutes because the
// map's lookups walk chains); the table at the end gives colliding /
// random, which should stay within 2.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "engine/runtime/memory_manager.h"
#include "engine/support/ds_handles.h"
#include "engine/support/ds_json.h"
#include "engine/support/ds_map.h"
#include "tests/common/crc_twins.h"

namespace {

const std::vector<long> kSizes = {20000, 80000};

void BM_JsonDecode(benchmark::State& state, bool colliding) {
    const auto n = static_cast<size_t>(state.range(0));
    const std::string json = crc_twins::JsonObject(colliding ? crc_twins::Texts(n)
                                                             : crc_twins::RandomTexts(n));
    for (auto _ : state) {
        const int32_t map = JsonTextToDsMap(json.c_str());
        if (map < 0 || GetDsMapLocked(map)->Size() != static_cast<int32_t>(n))
            state.SkipWithError("the object did not decode whole");
        DS_FreeAll();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_MapAddFindDelete(benchmark::State& state, bool colliding) {
    const auto n = static_cast<size_t>(state.range(0));
    const std::vector<double> reals =
        colliding ? crc_twins::Reals(n) : crc_twins::RandomReals(n);
    std::vector<RValue> keys;
    for (double d : reals) keys.push_back(RValue::Real(d));
    for (auto _ : state) {
        CDS_Map map;
        for (const RValue& k : keys) map.Add(&k, &k);
        size_t found = 0;
        for (const RValue& k : keys) found += map.Find(&k) != nullptr;
        for (const RValue& k : keys) map.Delete(&k);
        if (found != n || map.Size() != 0) state.SkipWithError("a key was lost");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void JsonColliding(benchmark::State& s) {
    BM_JsonDecode(s, true);
}
void JsonRandom(benchmark::State& s) {
    BM_JsonDecode(s, false);
}
void MapColliding(benchmark::State& s) {
    BM_MapAddFindDelete(s, true);
}
void MapRandom(benchmark::State& s) {
    BM_MapAddFindDelete(s, false);
}

}  // namespace

int main(int argc, char** argv) {
    MemoryManager::Init();
    struct Row {
        const char* name;
        void (*fn)(benchmark::State&);
    };
    const Row rows[] = {{"json_decode/colliding", JsonColliding},
                        {"json_decode/random", JsonRandom},
                        {"ds_map_add_find_delete/colliding", MapColliding},
                        {"ds_map_add_find_delete/random", MapRandom}};
    for (const Row& r : rows)
        for (long n : kSizes)
            benchmark::RegisterBenchmark(r.name, r.fn)
                ->Arg(n)
                ->MinTime(0.5)
                ->Unit(benchmark::kMillisecond);
    RatioReporter reporter;
    if (!RunBenchmarks(&argc, argv, &reporter)) return 1;

    std::printf("\n%-44s %12s %12s %8s\n", "CPU time (ms)", "colliding", "random", "ratio");
    for (const char* what : {"json_decode", "ds_map_add_find_delete"})
        for (long n : kSizes) {
            const std::string suffix = "/" + std::to_string(n);
            const auto a = reporter.cpuTimes.find(std::string(what) + "/colliding" + suffix);
            const auto b = reporter.cpuTimes.find(std::string(what) + "/random" + suffix);
            if (a == reporter.cpuTimes.end() || b == reporter.cpuTimes.end()) continue;
            const double ratio = a->second / b->second;
            std::printf("%-44s %12.1f %12.1f %8.2f%s\n",
                        (std::string(what) + ", " + std::to_string(n) + " keys").c_str(),
                        a->second, b->second, ratio, ratio > 2 ? "  over 2x" : "");
        }
    return 0;
}
