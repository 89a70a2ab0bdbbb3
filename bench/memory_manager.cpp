// Small-block allocation through the memory manager against the system
// allocator (glibc malloc/free) in the same run. Sizes are drawn from 16-256
// bytes, the range of the engine's strings, values and nodes.
//   pairs:   allocate one block and free it at once
//   batch:   allocate 1024 blocks, then free them in shuffled order
//   threads: pairs on 4 threads at once (the manager serialises on its mutex)
// After the runs a line per pattern prints manager time / malloc time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/runtime/memory_manager.h"

namespace {

struct ManagerAllocator {
    static void* Alloc(size_t size) {
        return MemoryManager::Alloc(size, __FILE__, __LINE__, false);
    }
    static void Free(void* block) { MemoryManager::Free(block); }
};

struct SystemAllocator {
    static void* Alloc(size_t size) { return std::malloc(size); }
    static void Free(void* block) { std::free(block); }
};

constexpr size_t kSizeCount = 4096;  // power of two: the pairs loop masks with it
constexpr int kBatch = 1024;

std::vector<size_t> RequestSizes(unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<size_t> size(16, 256);
    std::vector<size_t> sizes(kSizeCount);
    for (size_t& s : sizes) s = size(rng);
    return sizes;
}

template <class A>
void Pairs(benchmark::State& state) {
    const std::vector<size_t> sizes =
        RequestSizes(1u + static_cast<unsigned>(state.thread_index()));
    size_t i = 0;
    for (auto _ : state) {
        auto* p = static_cast<char*>(A::Alloc(sizes[i++ & (kSizeCount - 1)]));
        p[0] = 1;
        benchmark::DoNotOptimize(p);
        A::Free(p);
    }
    state.SetItemsProcessed(state.iterations());
}

template <class A>
void Batch(benchmark::State& state) {
    const std::vector<size_t> sizes = RequestSizes(7);
    std::vector<int> order(kBatch);
    for (int i = 0; i < kBatch; ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(11));
    std::vector<char*> blocks(kBatch);
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            blocks[i] = static_cast<char*>(A::Alloc(sizes[i]));
            blocks[i][0] = 1;
        }
        benchmark::ClobberMemory();
        for (int i : order) A::Free(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

// Keeps each run's time per item, so the ratios can be printed after the
// console table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // With repetitions the median stands for the run (it is reported
            // after the single runs); the other aggregates are not times.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            const auto items = run.counters.find("items_per_second");
            if (items == run.counters.end() || items->second.value <= 0) continue;
            m_nsPerItem[run.run_name.function_name] = 1e9 / items->second.value;
        }
    }

    void PrintRatio(const char* pattern) const {
        const auto manager = m_nsPerItem.find(std::string(pattern) + "/manager");
        const auto system = m_nsPerItem.find(std::string(pattern) + "/malloc");
        if (manager == m_nsPerItem.end() || system == m_nsPerItem.end()) return;
        std::printf("%-8s manager %.2f ns, malloc %.2f ns per block: ratio %.2f\n", pattern,
                    manager->second, system->second, manager->second / system->second);
    }

private:
    std::map<std::string, double> m_nsPerItem;
};

}  // namespace

int main(int argc, char** argv) {
    MemoryManager::Init();
    benchmark::RegisterBenchmark("pairs/manager", Pairs<ManagerAllocator>);
    benchmark::RegisterBenchmark("pairs/malloc", Pairs<SystemAllocator>);
    benchmark::RegisterBenchmark("batch/manager", Batch<ManagerAllocator>);
    benchmark::RegisterBenchmark("batch/malloc", Batch<SystemAllocator>);
    benchmark::RegisterBenchmark("threads/manager", Pairs<ManagerAllocator>)->Threads(4);
    benchmark::RegisterBenchmark("threads/malloc", Pairs<SystemAllocator>)->Threads(4);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const char* pattern : {"pairs", "batch", "threads"}) reporter.PrintRatio(pattern);
    return 0;
}
