// A frame of the onslaught arena in co-op against the same frame alone, on
// the packed game started as the runner starts it: each repetition enters
// the arena afresh with the same seed and runs the same number of whole
// steps (the game's events, the camera's projection and lights per view,
// the ground's models, the HUD), so the two sides play the same opening and
// differ only by player 2 and the second view.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "app/engine_modules.h"
#include "bench/level_bench.h"
#include "bench/packed_game.h"
#include "bench/ratio_reporter.h"
#include "bench/runner_game.h"
#include "engine/run/main_tick.h"
#include "engine/run/room_switch.h"
#include "engine/runtime/console.h"
#include "engine/runtime/random.h"
#include "engine/runtime/runtime_error.h"
#include "engine/script/compiled_calls.h"
#include "engine/script/compiled_variables.h"
#include "engine/script/global_object.h"
#include "game/game_link.h"
#include "game/game_names.h"

namespace {

RunnerConfig g_config;
// Steps timed per repetition, after the entry and a few steps that let the
// room-start work (batching, the first view fitting) settle.
constexpr int kSteps = 300, kSettleSteps = 5;

void Enter(bool coop) {
    LevelBench_Enter(coop);
    for (int k = 0; k < kSettleSteps; ++k) DoAStep();
}

void Frames(benchmark::State& state, bool coop) {
    Enter(coop);
    for (auto _ : state) DoAStep();
}

void BM_SinglePlayerFrame(benchmark::State& state) {
    Frames(state, false);
}

void BM_CoopFrame(benchmark::State& state) {
    Frames(state, true);
}

}  // namespace

BENCHMARK(BM_SinglePlayerFrame)->Unit(benchmark::kMicrosecond)->Iterations(kSteps)->Repetitions(3);
BENCHMARK(BM_CoopFrame)->Unit(benchmark::kMicrosecond)->Iterations(kSteps)->Repetitions(3);

int main(int argc, char** argv) {
    Console_SetSilent(true);
    if (!PackedGame_Start(g_config, "bench_game_coop_frame")) return 1;
    RatioReporter reporter;
    if (!RunBenchmarks(&argc, argv, &reporter)) return 1;
    Console_SetSilent(false);
    const auto& t = reporter.cpuTimes;
    const std::string runs = "/iterations:" + std::to_string(kSteps);
    const std::string coop = "BM_CoopFrame" + runs, alone = "BM_SinglePlayerFrame" + runs;
    if (t.count(coop) && t.count(alone))
        std::printf(
            "\nonslaught arena frame, CPU time: co-op %.1f us, alone %.1f us, ratio %.2f (aim: "
            "at most 2.1)\n",
            t.at(coop), t.at(alone), t.at(coop) / t.at(alone));
    FrameLoop.running = false;
    ShutdownGame(g_config);
    Engine_SetClock(nullptr);
    Modules_Reset(g_config.modules);
    return 0;
}
