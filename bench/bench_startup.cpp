// Start-up of a fresh runner process: the command line, every module's
// start-up step, the data file read and loaded, the game prepared and its
// first room entered, for games whose room places 100, 1,000 and 10,000
// instances. Each start runs in a child process made for it (what is built
// once per process is built again every time), against the baseline of a
// child that exits at once. After the runs: the start-up time beyond the
// baseline, and per placed instance.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/engine_modules.h"
#include "bench/ratio_reporter.h"
#include "bench/runner_game.h"
#include "engine/room/room.h"
#include "engine/room/run_rooms.h"
#include "engine/run/frame_loop.h"
#include "engine/run/runner_startup.h"
#include "engine/runtime/console.h"
#include "engine/runtime/platform_services.h"
#include "engine/script/compiled_link.h"
#include "platform/clock.h"
#include "tools/writer/data_file.h"

namespace {

const std::vector<long> kSizes = {100, 1000, 10000};
std::map<long, std::string> g_files;

void GetLink(CompiledGameLink* link) {
    *link = CompiledGameLink{};
}

std::string WriteGame(long instances) {
    vtwriter::DataFile file;
    const int unit = file.AddObject("obj_unit");
    const int room = file.AddRoom("rm_crowd", 4000, 4000);
    for (long i = 0; i < instances; ++i)
        file.Place(room, unit, static_cast<int32_t>(i % 1000), static_cast<int32_t>(i / 1000));
    return RunnerGame_Write(file, "bench_startup_" + std::to_string(instances));
}

// The child's work: a whole start-up, then an exit without shutting down.
[[noreturn]] void StartUp(const std::string& path) {
    RunnerConfig config;
    const bool started =
        RunnerGame_Start(config, "bench_startup", path, GetLink) && RunRooms.current != nullptr;
    _exit(started ? 0 : 3);
}

// Runs fn in a child process and times it up to the child's end.
template <class F>
void TimeChild(benchmark::State& state, F fn) {
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const pid_t child = fork();
        if (child == 0) fn();
        int status = 0;
        waitpid(child, &status, 0);
        const auto end = std::chrono::steady_clock::now();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the child did not start the game");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}

void BM_Baseline(benchmark::State& state) {
    TimeChild(state, [] { _exit(0); });
}

void BM_StartUp(benchmark::State& state) {
    const std::string path = g_files[state.range(0)];
    TimeChild(state, [&path] { StartUp(path); });
}

}  // namespace

int main(int argc, char** argv) {
    Console_SetSilent(true);
    Engine_InstallHooks();
    for (long n : kSizes) g_files[n] = WriteGame(n);
    benchmark::RegisterBenchmark("baseline", BM_Baseline)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    for (long n : kSizes)
        benchmark::RegisterBenchmark("startup", BM_StartUp)
            ->Arg(n)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    RatioReporter reporter;
    if (!RunBenchmarks(&argc, argv, &reporter)) return 1;
    const auto baseline = reporter.times.find("baseline/manual_time");
    std::printf("\n");
    for (long n : kSizes) {
        const auto t = reporter.times.find("startup/" + std::to_string(n) + "/manual_time");
        if (t == reporter.times.end() || baseline == reporter.times.end()) continue;
        const double ms = t->second - baseline->second;
        std::printf("start-up with %6ld instances: %8.2f ms, %8.2f us per instance\n", n, ms,
                    ms * 1000.0 / static_cast<double>(n));
    }
    for (const auto& [n, path] : g_files) std::remove(path.c_str());
    return 0;
}
