// The turrets' end steps on the packed game, started as the runner starts
// it: 4 shooting and 4 slowing turrets against 200 enemies, each turret
// behind a closed door, so every enemy costs each turret both line tests (no
// solid, then the door) and nothing is fired; the slowing turrets measure
// the box gap first (all enemies lie within their 200). The baseline is a
// plain loop over the same enemies making the same built-in calls: the gap
// for the slowing turrets and the two collision_line tests, reading the
// door's opening. The ratio is the cost of the game's own code around them.
#include <benchmark/benchmark.h>

#include <cmath>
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
constexpr int kEach = 4, kEnemies = 200;
constexpr double kCentreX = 1000, kCentreY = 1000, kRing = 120;
std::vector<CInstance*> g_shooting, g_slowing, g_enemies;
// Line tests each side made in its last pass: equal, or the ratio compares
// different work.
int64_t g_gameTests = -1, g_plainTests = -1;

RValue Real(double v) {
    return RValue::Real(v);
}

// A closed door over the turret: on every line that ends at it.
CInstance* Turret(int32_t object, double x, double y) {
    CInstance* door = PackedGame_Place(res::obj_door, x, y);
    SetVar(door, bv::sprite_index, Real(res::spr_2));
    SetVar(door, uv::d, Real(0));
    return PackedGame_Place(object, x, y);
}

void BM_TurretEndSteps(benchmark::State& state) {
    for (auto _ : state) {
        for (CInstance* t : g_shooting) {
            SetVar(t, uv::can_fire, Real(1));
            vtl_Object_obj_turret_ak_Step_2(t, t);
        }
        for (CInstance* t : g_slowing) vtl_Object_obj_turret_slow_Step_2(t, t);
    }
    RValue bullets, rays;
    CallBuiltin(bf::instance_number, nullptr, nullptr, bullets, Real(res::obj_turret_bullet));
    CallBuiltin(bf::instance_number, nullptr, nullptr, rays, Real(res::obj_slowing_ray));
    // Nothing fired: every turret made both tests for every enemy.
    g_gameTests = bullets.val + rays.val == 0 ? 2 * kEnemies * 2 * kEach : 0;
}

// The same calls without the game's code: the enemies taken from a list,
// the turret's position read once.
bool PlainSees(CInstance* enemy, CInstance* turret, const RValue& tx, const RValue& ty) {
    const RValue ex = Real(enemy->i_x), ey = Real(enemy->i_y);
    RValue r;
    CallBuiltin(bf::collision_line, enemy, turret, r, ex, ey, tx, ty, Real(res::obj_par_solid),
                Real(0), Real(1));
    if (r.val >= 0) return false;
    CallBuiltin(bf::collision_line, enemy, turret, r, ex, ey, tx, ty, Real(res::obj_door), Real(0),
                Real(1));
    const int32_t door = static_cast<int32_t>(r.val);
    return door < 0 || VarOf(enemy, turret, door, uv::d).val != 0;
}

void BM_PlainLoop(benchmark::State& state) {
    int64_t tests = 0;
    for (auto _ : state) {
        tests = 0;
        for (CInstance* t : g_shooting) {
            const RValue tx = Real(t->i_x), ty = Real(t->i_y);
            for (CInstance* e : g_enemies) {
                tests += 2;
                if (PlainSees(e, t, tx, ty)) break;
            }
        }
        for (CInstance* t : g_slowing) {
            const RValue tx = Real(t->i_x), ty = Real(t->i_y), id = Real(t->i_id);
            for (CInstance* e : g_enemies) {
                RValue gap;
                CallBuiltin(bf::distance_to_object, e, t, gap, id);
                if (gap.val >= 200) continue;
                tests += 2;
                PlainSees(e, t, tx, ty);
            }
        }
        benchmark::DoNotOptimize(tests);
    }
    g_plainTests = tests;
}

}  // namespace

BENCHMARK(BM_TurretEndSteps)->Unit(benchmark::kMicrosecond)->Repetitions(3);
BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMicrosecond)->Repetitions(3);

int main(int argc, char** argv) {
    Console_SetSilent(true);
    if (!PackedGame_Start(g_config, "bench_game_turrets")) return 1;
    GlobalVar(uv::pause) = 0;
    GlobalVar(uv::game_mode) = 1;
    GlobalVar(uv::draw_distance) = 600;
    PackedGame_Place(res::obj_player, kCentreX, kCentreY);
    // The slowing turrets near the centre, the enemies on a ring round it
    // (within 200 of each slowing turret), the shooting turrets further out.
    for (int k = 0; k < kEach; ++k) {
        const double a = k * 3.14159265358979 / 2;
        g_slowing.push_back(
            Turret(res::obj_turret_slow, kCentreX + 30 * std::cos(a), kCentreY + 30 * std::sin(a)));
        g_shooting.push_back(Turret(res::obj_turret_ak, kCentreX + 400 * std::cos(a + 0.5),
                                    kCentreY + 400 * std::sin(a + 0.5)));
    }
    for (int k = 0; k < kEnemies; ++k) {
        const double a = k * 2 * 3.14159265358979 / kEnemies;
        g_enemies.push_back(PackedGame_Place(res::obj_zombie, kCentreX + kRing * std::cos(a),
                                             kCentreY + kRing * std::sin(a)));
    }
    RatioReporter reporter;
    if (!RunBenchmarks(&argc, argv, &reporter)) return 1;
    Console_SetSilent(false);
    if (g_gameTests >= 0 && g_plainTests >= 0 && g_gameTests != g_plainTests) {
        std::fprintf(stderr, "the turrets made %lld line tests, the plain loop %lld\n",
                     static_cast<long long>(g_gameTests), static_cast<long long>(g_plainTests));
        return 1;
    }
    const auto& t = reporter.times;
    const auto& c = reporter.cpuTimes;
    if (t.count("BM_TurretEndSteps") && t.count("BM_PlainLoop"))
        std::printf(
            "\n%d + %d turrets against %d enemies: end steps %.1f us (CPU %.1f), plain loop "
            "%.1f us (CPU %.1f), ratio %.2f (CPU %.2f; aim: at most 1.5)\n",
            kEach, kEach, kEnemies, t.at("BM_TurretEndSteps"), c.at("BM_TurretEndSteps"),
            t.at("BM_PlainLoop"), c.at("BM_PlainLoop"),
            t.at("BM_TurretEndSteps") / t.at("BM_PlainLoop"),
            c.at("BM_TurretEndSteps") / c.at("BM_PlainLoop"));
    FrameLoop.running = false;
    ShutdownGame(g_config);
    Engine_SetClock(nullptr);
    Modules_Reset(g_config.modules);
    return 0;
}
