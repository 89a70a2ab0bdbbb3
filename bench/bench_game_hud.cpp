// The heads-up display's costs on the packed game, started as the runner
// starts it:
//   - the GUI draw of a single-player frame with 100 enemies, 10 pick-ups and
//     4 turret bars, against the same frame with an empty mini-map (the
//     icons' share of a frame);
//   - the end step with its per-step view fitting for an unchanged window,
//     against the same step with the fitting skipped (the message pulse and
//     the margins' refresh only): refitting an unchanged window, surface
//     included, should cost next to nothing.
#include <benchmark/benchmark.h>

#include <cstdio>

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
#include "engine/script/with_iterator.h"
#include "game/game_link.h"
#include "game/game_names.h"

namespace {

RunnerConfig g_config;
constexpr int kEnemies = 100, kPickups = 10, kOwnedWeapons = 4;
CInstance* g_hud = nullptr;
bool g_mapFilled = false;

RValue Real(double v) {
    return RValue::Real(v);
}

// Enemies in a ring round the player, some beyond the map's reach, and the
// pick-ups of five kinds between them.
void FillMap() {
    if (g_mapFilled) return;
    g_mapFilled = true;
    for (int k = 0; k < kEnemies; ++k)
        PackedGame_Place(res::obj_zombie, 1000 + (k % 10) * 60 - 270, 1000 + (k / 10) * 60 - 270);
    const int32_t kinds[] = {res::obj_health, res::obj_pistols, res::obj_ak, res::obj_shot_gun,
                             res::obj_powerup_bomb};
    for (int k = 0; k < kPickups; ++k) PackedGame_Place(kinds[k % 5], 700 + 70 * k, 1300);
}

void BM_DrawEmptyMap(benchmark::State& state) {
    for (auto _ : state) vtl_Object_obj_hud_Draw_64(g_hud, g_hud);
}

void BM_DrawFullMap(benchmark::State& state) {
    FillMap();
    for (auto _ : state) vtl_Object_obj_hud_Draw_64(g_hud, g_hud);
}

void BM_EndStepFitting(benchmark::State& state) {
    for (auto _ : state) vtl_Object_obj_hud_Step_2(g_hud, g_hud);
}

// The end step without the fitting: the message pulse and the margins.
void BM_EndStepWithoutFitting(benchmark::State& state) {
    for (auto _ : state) {
        const double scale = Var(g_hud, uv::message_scale).Get().val;
        if (scale > 1.5)
            Var(g_hud, uv::message_scale_grow) = -1;
        else if (scale < 1)
            Var(g_hud, uv::message_scale_grow) = 1;
        Var(g_hud, uv::message_scale) = Var(g_hud, uv::message_scale).Get().val +
                                        Var(g_hud, uv::message_scale_grow).Get().val * 0.02;
        CInstance* self = g_hud;
        CInstance* other = g_hud;
        for (WithStatement with(self, other, res::obj_score_control); with.More(); with.Next()) {
            RValue r;
            CallBuiltin(bf::event_user, self, other, r, Real(0));
        }
    }
}

}  // namespace

BENCHMARK(BM_DrawEmptyMap)->Unit(benchmark::kMicrosecond)->Repetitions(3);
BENCHMARK(BM_DrawFullMap)->Unit(benchmark::kMicrosecond)->Repetitions(3);
BENCHMARK(BM_EndStepFitting)->Unit(benchmark::kMicrosecond)->Repetitions(3);
BENCHMARK(BM_EndStepWithoutFitting)->Unit(benchmark::kMicrosecond)->Repetitions(3);

int main(int argc, char** argv) {
    Console_SetSilent(true);
    if (!PackedGame_Start(g_config, "bench_game_hud")) return 1;
    // A single-player onslaught frame: the player owns four weapons, so four
    // turret bars show; the view is a 1280 x 720 window's fit.
    GlobalVar(uv::coop) = 0;
    GlobalVar(uv::game_mode) = 1;
    GlobalVar(uv::input_mode) = 3;
    GlobalVar(uv::health_packs) = 0;
    g_hud = PackedGame_Place(res::obj_hud, 0, 0);
    CInstance* player = PackedGame_Place(res::obj_player, 1000, 1000);
    if (!g_hud || !player) {
        std::fprintf(stderr, "the HUD or the player was not placed\n");
        return 1;
    }
    for (int k = 1; k <= kOwnedWeapons; ++k) Var(player, uv::pistol, k) = 1;
    Var(player, uv::pistol, 0) = 1;
    GlobalVar(uv::player1) = Var(player, bv::id).Get();
    vtl_Object_obj_hud_Other_4(g_hud, g_hud);
    vtl_Object_obj_hud_Step_0(g_hud, g_hud);
    vtl_Object_obj_hud_Step_2(g_hud, g_hud);
    Var(g_hud, bv::view_wview, 0) = 853.333;
    Var(g_hud, bv::view_hview, 0) = 720;
    RatioReporter reporter;
    if (!RunBenchmarks(&argc, argv, &reporter)) return 1;
    Console_SetSilent(false);
    const auto& t = reporter.cpuTimes;
    if (t.count("BM_DrawFullMap") && t.count("BM_DrawEmptyMap"))
        std::printf(
            "\nHUD draw, CPU time: %d enemies and %d pick-ups on the map %.2f us, empty map "
            "%.2f us, ratio %.2f (aim: at most 1.5)\n",
            kEnemies, kPickups, t.at("BM_DrawFullMap"), t.at("BM_DrawEmptyMap"),
            t.at("BM_DrawFullMap") / t.at("BM_DrawEmptyMap"));
    if (t.count("BM_EndStepFitting") && t.count("BM_EndStepWithoutFitting"))
        std::printf(
            "end step, CPU time: with the fitting of an unchanged window %.2f us, without "
            "%.2f us, ratio %.2f (aim: at most 1.1)\n",
            t.at("BM_EndStepFitting"), t.at("BM_EndStepWithoutFitting"),
            t.at("BM_EndStepFitting") / t.at("BM_EndStepWithoutFitting"));
    FrameLoop.running = false;
    ShutdownGame(g_config);
    Engine_SetClock(nullptr);
    Modules_Reset(g_config.modules);
    return 0;
}
