// Loading and preparing the packed game with its whole catalogue (the
// runner's load, the binding of the compiled game, the preparation) against
// reading the same file's bytes into memory. Each is repeated; the ratio of
// the medians is printed after the table.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "app/engine_modules.h"
#include "bench/ratio_reporter.h"
#include "engine/builtins/variables/builtin_variable_families.h"
#include "engine/data/data_image.h"
#include "engine/data/runner_load.h"
#include "engine/run/load_and_start.h"
#include "engine/runtime/command_line.h"
#include "engine/runtime/console.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/platform_services.h"
#include "engine/runtime/runtime_error.h"
#include "engine/script/builtin_variables.h"
#include "game/game_link.h"

namespace {

// Each pass opens the file again and reads into a newly allocated, zero-filled vector, so the
// open, the allocation and the close are timed along with the read itself.
void BM_ReadBytes(benchmark::State& state) {
    for (auto _ : state) {
        FILE* file = std::fopen(VT_GAME_DATA, "rb");
        if (!file) {
            state.SkipWithError("no packed game");
            break;
        }
        // The end offset gives the buffer its size. Without the seek back to the start, fread
        // would begin at the end and return 0 bytes.
        std::fseek(file, 0, SEEK_END);
        std::vector<uint8_t> bytes(static_cast<size_t>(std::ftell(file)));
        std::fseek(file, 0, SEEK_SET);
        const size_t n = std::fread(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        benchmark::DoNotOptimize(bytes.data());
        state.SetBytesProcessed(static_cast<int64_t>(n));
    }
}

void BM_LoadGame(benchmark::State& state) {
    for (auto _ : state) {
        CommandLine_Settings().gameFile = VT_GAME_DATA;
        // The stages run in this order and stop at the first failure. RunnerLoadGame signals
        // success with 0, the other three with true, hence the one comparison.
        const bool ok = RunnerLoadGame(CompiledGame_GetLink) == 0 &&
                        ScanGameHeader(DataImage_Start(), DataImage_Size()) && LoadGameData() &&
                        PrepareGame();
        if (!ok) {
            state.SkipWithError(LoadGame_Error().empty() ? "the packed game did not load"
                                                         : LoadGame_Error().c_str());
            // SkipWithError does not leave the loop by itself. Breaking here also skips the
            // teardown below, which runs only after a full load.
            break;
        }
        state.SetBytesProcessed(static_cast<int64_t>(DataImage_Size()));
        // The teardown is kept off the clock. It frees the modules and registers the built-in
        // variables again, so the next pass starts its load with them registered, as main does for
        // the first.
        state.PauseTiming();
        Modules_Free(Engine_Modules());
        FreeBuiltinVariables();
        InitBuiltinVariables();
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(BM_ReadBytes)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_LoadGame)->Unit(benchmark::kMillisecond)->Repetitions(5);

int main(int argc, char** argv) {
    Engine_InstallHooks();
    MemoryManager::Init();
    RuntimeError_SetPolicy(RuntimeErrorPolicy::Record);
    Console_SetSilent(true);
    // As the runner's start-up registers them, before any load.
    InitBuiltinVariables();
    RatioReporter reporter;
    if (!RunBenchmarks(&argc, argv, &reporter)) return 1;
    Console_SetSilent(false);
    const auto read = reporter.times.find("BM_ReadBytes");
    const auto load = reporter.times.find("BM_LoadGame");
    // A benchmark filter on the command line can leave out either run, and then no ratio is
    // printed.
    if (read != reporter.times.end() && load != reporter.times.end())
        std::printf("\nload and prepare / read the bytes: %.1f (aim: at most 15)\n",
                    load->second / read->second);
    return 0;
}
