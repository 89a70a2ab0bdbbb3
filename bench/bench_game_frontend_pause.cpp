// A paused frame of the onslaught arena against the same frame in play, on
// the packed game started as the runner starts it. Both sides enter the
// arena afresh with the same seed, leave the start-up screen and settle;
// the paused side then pauses as a pause key does (the menu of four
// buttons, every sound paused) and times whole steps: the objects of play
// skip their work while the level, the dim and the menu are still drawn.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "app/engine_modules.h"
#include "bench/packed_game.h"
#include "bench/ratio_reporter.h"
#include "bench/runner_game.h"
#include "engine/run/main_tick.h"
#include "engine/run/room_switch.h"
#include "engine/runtime/console.h"
#include "engine/runtime/random.h"
#include "engine/runtime/runtime_error.h"
#include "engine/script/compiled_variables.h"
#include "engine/script/global_object.h"
#include "game/game_link.h"
#include "game/game_names.h"

namespace {

RunnerConfig g_config;
constexpr int kSteps = 300, kSettleSteps = 5;

void Enter(bool paused) {
    GlobalVar(uv::coop) = 0;
    GlobalVar(uv::game_mode) = 1;
    GlobalVar(uv::weather) = 0;
    GlobalVar(uv::weatherSelected) = 0;
    GlobalVar(uv::room_randomizer) = 3;
    SeedRandom(12345);
    SwitchRoom(res::rm_onslaught_facility);
    PackedGame_PauseEvent(0);
    for (int k = 0; k < kSettleSteps; ++k) DoAStep();
    if (paused) PackedGame_PauseEvent(2);
}

void Frames(benchmark::State& state, bool paused) {
    Enter(paused);
    for (auto _ : state) DoAStep();
}

void BM_PlayingFrame(benchmark::State& state) {
    Frames(state, false);
}

void BM_PausedFrame(benchmark::State& state) {
    Frames(state, true);
}

}  // namespace

BENCHMARK(BM_PlayingFrame)->Unit(benchmark::kMicrosecond)->Iterations(kSteps)->Repetitions(3);
BENCHMARK(BM_PausedFrame)->Unit(benchmark::kMicrosecond)->Iterations(kSteps)->Repetitions(3);

int main(int argc, char** argv) {
    Console_SetSilent(true);
    if (!PackedGame_Start(g_config, "bench_game_frontend_pause")) return 1;
    RatioReporter reporter;
    if (!RunBenchmarks(&argc, argv, &reporter)) return 1;
    Console_SetSilent(false);
    const auto& t = reporter.cpuTimes;
    const std::string runs = "/iterations:" + std::to_string(kSteps);
    const std::string paused = "BM_PausedFrame" + runs, playing = "BM_PlayingFrame" + runs;
    if (t.count(paused) && t.count(playing))
        std::printf(
            "\nonslaught arena frame, CPU time: paused %.1f us, in play %.1f us, ratio %.2f "
            "(aim: at most 1.3)\n",
            t.at(paused), t.at(playing), t.at(paused) / t.at(playing));
    FrameLoop.running = false;
    ShutdownGame(g_config);
    Engine_SetClock(nullptr);
    Modules_Reset(g_config.modules);
    return 0;
}
