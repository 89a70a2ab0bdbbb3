// A two-argument maths built-in, lengthdir_x, called as compiled code calls
// a built-in by its bound index (CallBuiltin: argument records, the table
// entry made current, the result written as a value) against its typed form
// called with native arguments, in a game started as the runner starts it.
// Both compute the same values from the same changing directions. After the
// runs: nanoseconds per call of each and the ratio (by index / typed).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "app/engine_modules.h"
#include "bench/ratio_reporter.h"
#include "bench/runner_game.h"
#include "engine/builtins/common/typed_forms.h"
#include "engine/runtime/console.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/compiled_calls.h"
#include "engine/script/compiled_link.h"
#include "tools/writer/data_file.h"

namespace {

CompiledFunctionRef g_lengthdirX = {"lengthdir_x", -1};

void GetLink(CompiledGameLink* link) {
    *link = CompiledGameLink{};
}

// The next direction, 0 ... 359 degrees.
float Next(float d) {
    return d >= 359.0f ? 0.0f : d + 1.0f;
}

void BM_ByIndex(benchmark::State& state) {
    RValue length = RValue::Real(10.0);
    RValue direction = RValue::Real(0.0);
    RValue result;
    float d = 0.0f;
    for (auto _ : state) {
        direction.val = d;
        CallBuiltin(g_lengthdirX, nullptr, nullptr, result, length, direction);
        benchmark::DoNotOptimize(result.val);
        d = Next(d);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Typed(benchmark::State& state) {
    float d = 0.0f;
    for (auto _ : state) {
        float r = lengthdir_x_direct(10.0f, d);
        benchmark::DoNotOptimize(r);
        d = Next(d);
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

int main(int argc, char** argv) {
    Console_SetSilent(true);
    Engine_InstallHooks();
    vtwriter::DataFile file;
    const int object = file.AddObject("obj_unit");
    const int room = file.AddRoom("rm_one", 640, 480);
    file.Place(room, object, 10, 10);
    const std::string path = RunnerGame_Write(file, "bench_builtin_calls");
    RunnerConfig config;
    if (!RunnerGame_Start(config, "bench_builtin_calls", path, GetLink)) {
        std::fprintf(stderr, "the benchmark's game did not start\n");
        return 1;
    }
    std::remove(path.c_str());
    if (!FindBuiltinFunction(g_lengthdirX.name, &g_lengthdirX.index)) {
        std::fprintf(stderr, "%s is not registered\n", g_lengthdirX.name);
        return 1;
    }
    benchmark::RegisterBenchmark("by_index", BM_ByIndex);
    benchmark::RegisterBenchmark("typed", BM_Typed);
    RatioReporter reporter;
    if (!RunBenchmarks(&argc, argv, &reporter)) return 1;
    const auto byIndex = reporter.nsPerItem.find("by_index");
    const auto typed = reporter.nsPerItem.find("typed");
    if (byIndex == reporter.nsPerItem.end() || typed == reporter.nsPerItem.end()) return 0;
    std::printf("\nlengthdir_x by index: %6.2f ns per call\n", byIndex->second);
    std::printf("lengthdir_x typed:    %6.2f ns per call\n", typed->second);
    std::printf("by index / typed: %.2f\n", byIndex->second / typed->second);
    return 0;
}
