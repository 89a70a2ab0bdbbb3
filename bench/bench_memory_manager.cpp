// Small-block allocation through the memory manager against the system
// allocator (glibc malloc/free) in the same run. Sizes are drawn from 16-256
// bytes, the range of the engine's strings, values and nodes.
//   pairs:      allocate one block and free it at once
//   batch/N:    allocate N blocks (100, 1,000, 10,000), then free them in
//               shuffled order
//   threads:    pairs on 4 threads at once
// Every run is repeated; the ratios printed after the table (manager time /
// malloc time per block) come from the medians.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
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
constexpr int kRepetitions = 5;
const std::vector<long> kBatchSizes = {100, 1000, 10000};

std::vector<size_t> RequestSizes(unsigned seed, size_t count) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<size_t> size(16, 256);
    std::vector<size_t> sizes(count);
    for (size_t& s : sizes) s = size(rng);
    return sizes;
}

template <class A>
void Pairs(benchmark::State& state) {
    const std::vector<size_t> sizes =
        RequestSizes(1u + static_cast<unsigned>(state.thread_index()), kSizeCount);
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
    const auto count = static_cast<size_t>(state.range(0));
    const std::vector<size_t> sizes = RequestSizes(7, count);
    std::vector<size_t> order(count);
    for (size_t i = 0; i < count; ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(11));
    std::vector<char*> blocks(count);
    for (auto _ : state) {
        for (size_t i = 0; i < count; ++i) {
            blocks[i] = static_cast<char*>(A::Alloc(sizes[i]));
            blocks[i][0] = 1;
        }
        benchmark::ClobberMemory();
        for (size_t i : order) A::Free(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void PrintRatio(const RatioReporter& r, const std::string& label, const std::string& manager,
                const std::string& system) {
    const auto m = r.nsPerItem.find(manager);
    const auto s = r.nsPerItem.find(system);
    if (m == r.nsPerItem.end() || s == r.nsPerItem.end()) return;
    std::printf("%-14s manager %7.2f ns, malloc %7.2f ns per block: ratio %.2f\n", label.c_str(),
                m->second, s->second, m->second / s->second);
}

}  // namespace

int main(int argc, char** argv) {
    MemoryManager::Init();
    auto repeated = [](benchmark::internal::Benchmark* b) {
        b->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
    };
    repeated(benchmark::RegisterBenchmark("pairs/manager", Pairs<ManagerAllocator>));
    repeated(benchmark::RegisterBenchmark("pairs/malloc", Pairs<SystemAllocator>));
    for (long n : kBatchSizes) {
        repeated(benchmark::RegisterBenchmark("batch/manager", Batch<ManagerAllocator>)->Arg(n));
        repeated(benchmark::RegisterBenchmark("batch/malloc", Batch<SystemAllocator>)->Arg(n));
    }
    repeated(benchmark::RegisterBenchmark("threads/manager", Pairs<ManagerAllocator>)->Threads(4));
    repeated(benchmark::RegisterBenchmark("threads/malloc", Pairs<SystemAllocator>)->Threads(4));
    RatioReporter reporter;
    if (!RunBenchmarks(&argc, argv, &reporter)) return 1;
    std::printf("\nmedians of %d repetitions\n", kRepetitions);
    PrintRatio(reporter, "pairs", "pairs/manager", "pairs/malloc");
    for (long n : kBatchSizes) {
        const std::string arg = std::string("/").append(std::to_string(n));
        PrintRatio(reporter, "batch" + arg, "batch/manager" + arg, "batch/malloc" + arg);
    }
    PrintRatio(reporter, "threads (4)", "threads/manager/threads:4", "threads/malloc/threads:4");
    return 0;
}
