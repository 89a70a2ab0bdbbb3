// The walking zombie's begin step on the packed game, started as the runner
// starts it (memory manager on, virtual clock): 100 and 400 chasing
// zombies in a field of 500 solid blocks, each iteration one begin step of
// every zombie from the same start, against calling action_potential_step
// alone for the same instances with the same goal and step length. Printed:
// CPU microseconds per zombie, the ratio of the two (aim: at most 1.5) and
// the growth of the per-zombie cost from 100 to 400 (aim: none).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "app/engine_modules.h"
#include "bench/packed_game.h"
#include "bench/ratio_reporter.h"
#include "bench/runner_game.h"
#include "engine/room/room.h"
#include "engine/room/run_rooms.h"
#include "engine/runtime/console.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/runtime_error.h"
#include "engine/script/compiled_calls.h"
#include "engine/script/compiled_variables.h"
#include "engine/script/global_object.h"
#include "game/game_link.h"
#include "game/game_names.h"

namespace {

RunnerConfig g_config;
constexpr int kBlocks = 500, kColumns = 25, kCell = 128, kCorridor = 96;
constexpr long kMaxZombies = 400;
constexpr double kStepLength = 1.5;  // attack 1 + zombie_speed 1 / 2
struct Start {
    CInstance* zombie;
    float x, y;
};
std::vector<Start> g_zombies;
CInstance* g_player = nullptr;

RValue Real(double v) {
    return RValue::Real(v);
}

// The n zombies stepped: every (400 / n)th of the 400 placed, so both
// counts spread over the whole field alike (all 400 stay in the room).
std::vector<Start> Chosen(long n) {
    std::vector<Start> chosen;
    for (long k = 0; k < kMaxZombies; k += kMaxZombies / n)
        chosen.push_back(g_zombies[static_cast<size_t>(k)]);
    return chosen;
}

// Both sides start every iteration from the same places and headings.
void Reset(const std::vector<Start>& zombies) {
    for (const Start& s : zombies) {
        s.zombie->SetPosition(s.x, s.y);
        s.zombie->SetDirection(0);
    }
}

void BM_ZombieBeginStep(benchmark::State& state) {
    const long n = state.range(0);
    const std::vector<Start> zombies = Chosen(n);
    for (auto _ : state) {
        Reset(zombies);
        for (const Start& s : zombies) vtl_Object_obj_zombie_Step_1(s.zombie, s.zombie);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_PotentialStepAlone(benchmark::State& state) {
    const long n = state.range(0);
    const RValue x = Real(g_player->i_x), y = Real(g_player->i_y);
    RValue r;
    const std::vector<Start> zombies = Chosen(n);
    for (auto _ : state) {
        Reset(zombies);
        for (const Start& s : zombies)
            CallBuiltin(bf::action_potential_step, s.zombie, s.zombie, r, x, y, Real(kStepLength),
                        Real(0));
    }
    state.SetItemsProcessed(state.iterations() * n);
}

}  // namespace

BENCHMARK(BM_ZombieBeginStep)->Arg(100)->Arg(400)->Unit(benchmark::kMicrosecond)->Repetitions(3);
BENCHMARK(BM_PotentialStepAlone)->Arg(100)->Arg(400)->Unit(benchmark::kMicrosecond)->Repetitions(3);

int main(int argc, char** argv) {
    Console_SetSilent(true);
    if (!PackedGame_Start(g_config, "bench_game_zombies")) return 1;
    // An arena past 150 kills, so every zombie charges; the HUD only holds
    // the speed level.
    GlobalVar(uv::game_mode) = 1;
    GlobalVar(uv::pause) = 0;
    CInstance* hud = PackedGame_Place(res::obj_hud, 0, 0);
    SetVar(hud, uv::zombie_speed, Real(1));
    SetVar(hud, bv::score, Real(200));
    // Blocks on a 128 grid; the zombies and the player in the corridors.
    for (int k = 0; k < kBlocks; ++k)
        PackedGame_Place(res::obj_block, kCell * (k % kColumns), kCell * (k / kColumns));
    g_player = PackedGame_Place(res::obj_player, kCell * 12 + kCorridor, kCell * 10 + kCorridor);
    for (long k = 0; k < kMaxZombies; ++k) {
        const float x = static_cast<float>(kCell * (k % kColumns) + kCorridor);
        const float y = static_cast<float>(kCell * ((k / kColumns) % 20) + kCorridor);
        CInstance* z = PackedGame_Place(res::obj_zombie, x, y);
        SetVar(z, uv::finished_spawning, Real(1));
        SetVar(z, uv::player, Real(g_player->i_id));
        g_zombies.push_back({z, x, y});
    }
    RatioReporter reporter;
    if (!RunBenchmarks(&argc, argv, &reporter)) return 1;
    Console_SetSilent(false);
    const auto& cpu = reporter.cpuTimes;
    double perZombie[2] = {0, 0};
    int row = 0;
    for (long n : {100L, 400L}) {
        const std::string step = "BM_ZombieBeginStep/" + std::to_string(n);
        const std::string alone = "BM_PotentialStepAlone/" + std::to_string(n);
        if (!cpu.count(step) || !cpu.count(alone)) continue;
        perZombie[row++] = cpu.at(step) / static_cast<double>(n);
        std::printf(
            "%ld zombies: begin step %.3f us CPU per zombie, action_potential_step alone %.3f "
            "us, ratio %.2f (aim: at most 1.5)\n",
            n, cpu.at(step) / n, cpu.at(alone) / n, cpu.at(step) / cpu.at(alone));
    }
    if (row == 2)
        std::printf("per-zombie cost 400 against 100: %.2f (aim: no growth)\n",
                    perZombie[1] / perZombie[0]);
    FrameLoop.running = false;
    ShutdownGame(g_config);
    Engine_SetClock(nullptr);
    Modules_Reset(g_config.modules);
    return 0;
}
