// RValue copy and release for a number, a string and an array, as compiled
// code does them for temporaries and variable assignments.
#include <benchmark/benchmark.h>

#include "bench/ratio_reporter.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/ref_array.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/string_values.h"

namespace {

RValue MakeSample(int kind) {
    switch (kind) {
        case 0:
            return RValue::Real(3.5);
        case 1:
            return RValue::Text("a typical variable text");
        default: {
            RValue a;
            for (int i = 0; i < 8; ++i) {
                const RValue v = RValue::Real(i);
                SetValueAtIndex(&a, &v, i);
            }
            return a;
        }
    }
}

// Copy into a new value, then release it (a temporary's life).
void BM_CopyRelease(benchmark::State& state) {
    const RValue source = MakeSample(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        RValue copy(source);
        benchmark::DoNotOptimize(copy);
    }
}

// Assignment over a value of the same kind (a variable being overwritten).
void BM_Assign(benchmark::State& state) {
    const RValue a = MakeSample(static_cast<int>(state.range(0)));
    const RValue b = MakeSample(static_cast<int>(state.range(0)));
    RValue target(a);
    for (auto _ : state) {
        target = b;
        benchmark::DoNotOptimize(target);
        target = a;
        benchmark::DoNotOptimize(target);
    }
}

// Making a new string value and releasing its last reference.
void BM_MakeReleaseString(benchmark::State& state) {
    for (auto _ : state) {
        RValue v;
        MakeStringValue(&v, "a typical variable text");
        benchmark::DoNotOptimize(v);
    }
}

}  // namespace

BENCHMARK(BM_CopyRelease)->ArgName("number0_string1_array2")->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_Assign)->ArgName("number0_string1_array2")->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_MakeReleaseString);
// The runner starts the memory manager before any value exists; so does this
// program, or every string and array would be a heap block.
int main(int argc, char** argv) {
    MemoryManager::Init();
    RatioReporter reporter;
    return RunBenchmarks(&argc, argv, &reporter) ? 0 : 1;
}
