// One game step of a fire fight, against the box overlaps it must find:
//   - the step: two players firing (player 1 the sub-machine gun's bursts,
//     player 2 the shotgun), 300 bullets in flight among 100 enemy
//     stand-ins (obj_zombie, whose own events are still stubs) and 200 wall
//     blocks, in an empty menu room of the packed game; the engine's
//     collision phase finds the contacts through its collision index and
//     the bullets' events hit, mark, feed the bars and end;
//   - the baseline: a plain loop over the same 300 bullet boxes against the
//     same 300 target boxes, counting the overlaps.
// Between steps (untimed) the bullets a hit ended or that left the field are
// replaced at random places, so every timed step starts with 300 in flight.
// The packed game runs through the runner's own start-up (memory manager on,
// virtual clock, null video and audio); the step is the runner's DoAStep
// without the draw events.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <vector>

#include "app/engine_modules.h"
#include "bench/bench_game.h"
#include "bench/game_bench.h"
#include "bench/ratio_reporter.h"
#include "engine/room/room.h"
#include "engine/room/room_table.h"
#include "engine/room/run_rooms.h"
#include "engine/run/instance_commands.h"
#include "engine/run/main_tick.h"
#include "engine/run/room_commands.h"
#include "engine/run/room_switch.h"
#include "engine/runtime/console.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/runtime_error.h"
#include "engine/script/compiled_calls.h"
#include "engine/script/compiled_variables.h"
#include "engine/script/global_object.h"
#include "game/game_link.h"
#include "game/game_names.h"
#include "game/game_values.h"

namespace {

constexpr int kBullets = 300, kEnemies = 100, kWalls = 200;
constexpr float kField = 2000;

RunnerConfig g_config;
CInstance* g_players[2] = {};
std::mt19937 g_rng(7);

float Place() {
    return std::uniform_real_distribution<float>(0, kField)(g_rng);
}

CInstance* Make(int32_t object, float x, float y) {
    CInstance* i = Command_InstanceCreate(object, x, y);
    if (!i) {
        std::fprintf(stderr, "object %d was not created\n", object);
        std::exit(1);
    }
    return i;
}

void AddBullet() {
    CInstance* b = Make(res::obj_pistol_bullet, Place(), Place());
    const double angle = std::uniform_real_distribution<double>(0, 360)(g_rng);
    Var(b, bv::direction) = angle;
    Var(b, bv::image_angle) = angle;
}

int CountOf(int32_t object) {
    int n = 0;
    for (CInstance* i = RunRooms.current->m_ActiveFirst; i; i = i->i_roomnext)
        n += !i->i_marked && i->i_objindex == object;
    return n;
}

// Bullets that left the field are removed and every bullet a hit or a wall
// ended is replaced, so 300 pistol bullets fly besides what the guns add.
void TopUp() {
    for (CInstance* i = RunRooms.current->m_ActiveFirst; i; i = i->i_roomnext) {
        const bool bullet = i->i_objindex == res::obj_pistol_bullet ||
                            i->i_objindex == res::obj_bullet ||
                            i->i_objindex == res::obj_shotgut_bullet;
        if (bullet && (i->i_x < 0 || i->i_y < 0 || i->i_x > kField || i->i_y > kField))
            Command_InstanceDestroy(i);
    }
    RunRooms.current->RemoveDeadInstances();
    for (int n = CountOf(res::obj_pistol_bullet); n < kBullets; ++n) AddBullet();
}

void HoldFire() {
    RValue r;
    for (CInstance* p : g_players) CallScript(vtl_Script_scr_player_shoot, p, p, r);
}

void BM_FireFightStep(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        TopUp();
        state.ResumeTiming();
        HoldFire();
        DoAStep();
    }
}

// The same boxes as one step meets: the bullets' and the targets' boxes as
// the room holds them now.
std::vector<tagZKRECT> g_bulletBoxes, g_targetBoxes;

void TakeBoxes() {
    TopUp();
    for (CInstance* i = RunRooms.current->m_ActiveFirst; i; i = i->i_roomnext) {
        if (i->i_bboxdirty) i->ComputeBoundingBox(false);
        if (i->i_objindex == res::obj_pistol_bullet) g_bulletBoxes.push_back(i->i_bbox);
        if (i->i_objindex == res::obj_zombie || i->i_objindex == res::obj_block)
            g_targetBoxes.push_back(i->i_bbox);
    }
}

void BM_PlainOverlaps(benchmark::State& state) {
    for (auto _ : state) {
        int overlaps = 0;
        for (const tagZKRECT& b : g_bulletBoxes) {
            benchmark::DoNotOptimize(b);
            for (const tagZKRECT& t : g_targetBoxes)
                overlaps += b.left <= t.right && t.left <= b.right && b.top <= t.bottom &&
                            t.top <= b.bottom;
        }
        benchmark::DoNotOptimize(overlaps);
    }
}

CInstance* g_hud = nullptr;

CInstance* Player(float x, double role, int weapon) {
    CInstance* p = Make(res::obj_player, x, 1000);
    Var(p, uv::player) = role;
    Var(p, uv::pistol, static_cast<uint32_t>(weapon)) = 1;
    Var(p, uv::pistol, 0) = weapon;
    return p;
}

}  // namespace

BENCHMARK(BM_FireFightStep)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_PlainOverlaps)->Unit(benchmark::kMicrosecond)->Repetitions(5);

int main(int argc, char** argv) {
    Console_SetSilent(true);
    if (!GameBench_Start(g_config, "bench_game_weapons")) return 1;
    // An empty room of the bench's own: every room of the game holds
    // something (the menu rooms their screens and buttons).
    const int32_t blank = Room_Add();
    Room_Data(blank)->m_width = 1280;
    Room_Data(blank)->m_height = 720;
    Room_Data(blank)->m_speed = 60;
    Command_RoomGoto(blank);
    SwitchRoom(FrameLoop.pendingRoom);
    FrameLoop.drawEventSwitch = false;
    GlobalVar(uv::coop) = 1;
    GlobalVar(uv::pause) = 0;
    GlobalVar(uv::penetration) = 0;
    GlobalVar(uv::one_shot) = 0;
    GlobalVar(uv::turret_bar_multiplier) = 1.5;
    g_hud = Make(res::obj_hud, 0, 0);
    Var(g_hud, uv::turret) = 1;
    g_players[0] = Player(900, 1, 5);
    g_players[1] = Player(1100, 2, 4);
    GlobalVar(uv::player1) = GetVar(g_players[0], bv::id);
    GlobalVar(uv::player2) = GetVar(g_players[1], bv::id);
    for (int k = 0; k < kEnemies; ++k) {
        CInstance* z = Make(res::obj_zombie, Place(), Place());
        Var(z, uv::hp) = 1e12;  // stand-ins never die
        Var(z, uv::color) = 16777215;
    }
    for (int k = 0; k < kWalls; ++k) Make(res::obj_block, Place(), Place());
    TakeBoxes();
    RatioReporter reporter;
    if (!RunBenchmarks(&argc, argv, &reporter)) return 1;
    Console_SetSilent(false);
    const auto step = reporter.cpuTimes.find("BM_FireFightStep");
    const auto plain = reporter.cpuTimes.find("BM_PlainOverlaps");
    if (step != reporter.cpuTimes.end() && plain != reporter.cpuTimes.end())
        std::printf(
            "\nfire fight step %.2f us CPU, plain overlaps (%zu x %zu boxes) %.2f us, ratio %.2f "
            "(aim: at most 5)\n",
            step->second, g_bulletBoxes.size(), g_targetBoxes.size(), plain->second,
            step->second / plain->second);
    // The hits the steps made, as the turret bars count them: the collision
    // phase found bullets on enemies.
    std::printf("bars fed by hits: pistol %.1f, smg %.1f, shotgun %.1f\n",
                Num(GetVar(g_hud, uv::pistol)), Num(GetVar(g_hud, uv::smg)),
                Num(GetVar(g_hud, uv::shotgun)));
    FrameLoop.running = false;
    ShutdownGame(g_config);
    Runner_Reset();
    Engine_SetClock(nullptr);
    return 0;
}
