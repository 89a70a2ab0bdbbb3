// One game step of a fire fight, against the box overlaps it must find:
//   - the step: two players firing (player 1 the sub-machine gun's bursts,
//     player 2 the shotgun), 300 bullets in flight among 100 enemy
//     stand-ins (obj_zombie, whose own events are still stubs) and 200 wall
//     blocks, in an empty menu room of the packed game; the engine's
//     collision phase finds the contacts through its collision index and
//     the bullets' events hit, mark, feed the bars and end;
//   - the baseline: the same step in plain C++ over plain records: the two
//     guns' shots on their rates (a burst of three every 9 steps, six
//     pellets every 35), every bullet moved and its box made at its new
//     place, the contacts found through a grid of the same 300 target boxes,
//     each hit taking the enemy's health, feeding its bar and ending the
//     bullet, a wall ending it too, and the ended bullets removed (a plain
//     loop counting the overlaps of the same boxes, a small part of that
//     work, is timed as well).
// Between steps (untimed) the bullets a hit ended or that left the field are
// replaced at random places, so every timed step starts with 300 in flight.
// The packed game runs through the runner's own start-up (memory manager on,
// virtual clock, null video and audio); the step is the runner's DoAStep
// without the draw events.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "app/engine_modules.h"
#include "bench/packed_game.h"
#include "bench/ratio_reporter.h"
#include "bench/runner_game.h"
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
std::vector<bool> g_targetIsEnemy;

void TakeBoxes() {
    TopUp();
    for (CInstance* i = RunRooms.current->m_ActiveFirst; i; i = i->i_roomnext) {
        if (i->i_bboxdirty) i->ComputeBoundingBox(false);
        if (i->i_objindex == res::obj_pistol_bullet) g_bulletBoxes.push_back(i->i_bbox);
        if (i->i_objindex == res::obj_zombie || i->i_objindex == res::obj_block) {
            g_targetBoxes.push_back(i->i_bbox);
            g_targetIsEnemy.push_back(i->i_objindex == res::obj_zombie);
        }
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

// [the same step in plain C++] -----------------------------------------------------

struct PlainBullet {
    float x, y, dx, dy;
    double damage, bar;
    int kind;  // 0 pistol, 1 smg, 2 shotgun
};
struct PlainTarget {
    tagZKRECT box;
    double hp;
    bool enemy;
};

constexpr float kCell = 64;
constexpr int kCells = static_cast<int>(kField / kCell) + 1;

struct PlainFight {
    std::vector<PlainBullet> bullets;
    std::vector<PlainTarget> targets;
    std::vector<std::vector<int>> grid;  // kCells * kCells lists of target indexes
    float halfW = 0, halfH = 0;          // a bullet's box about its centre
    double bars[3] = {};                 // pistol, smg, shotgun
    double turretsUnlocked = 1, multiplier = 1.5;
    long step = 0;
    std::mt19937 rng{11};
};
PlainFight g_fight;

void PlainAdd(float x, float y, double degrees, int kind, float speed) {
    const double r = degrees * 3.14159265358979 / 180;
    static const double kDamage[] = {5, 6, 12}, kBar[] = {0.334, 0.4, 0.8};
    g_fight.bullets.push_back({x, y, static_cast<float>(speed * std::cos(r)),
                               static_cast<float>(-speed * std::sin(r)), kDamage[kind], kBar[kind],
                               kind});
}

void PlainSetUp() {
    for (const tagZKRECT& b : g_bulletBoxes) {
        g_fight.halfW = std::max(g_fight.halfW, (b.right - b.left) / 2.0f);
        g_fight.halfH = std::max(g_fight.halfH, (b.bottom - b.top) / 2.0f);
    }
    g_fight.grid.assign(kCells * kCells, {});
    for (size_t k = 0; k < g_targetBoxes.size(); ++k) {
        const tagZKRECT& t = g_targetBoxes[k];
        g_fight.targets.push_back({t, 1e12, g_targetIsEnemy[k]});
        const auto cell = [](float v) {
            return std::clamp(static_cast<int>(v / kCell), 0, kCells - 1);
        };
        for (int cy = cell(t.top); cy <= cell(t.bottom); ++cy)
            for (int cx = cell(t.left); cx <= cell(t.right); ++cx)
                g_fight.grid[cy * kCells + cx].push_back(static_cast<int>(k));
    }
}

// Untimed, as TopUp: bullets that left the field go, and pistol bullets are
// added at random places until 300 fly.
void PlainTopUp() {
    auto& b = g_fight.bullets;
    b.erase(std::remove_if(b.begin(), b.end(),
                           [](const PlainBullet& p) {
                               return p.x < 0 || p.y < 0 || p.x > kField || p.y > kField;
                           }),
            b.end());
    int pistols = 0;
    for (const PlainBullet& p : b) pistols += p.kind == 0;
    std::uniform_real_distribution<float> place(0, kField);
    std::uniform_real_distribution<double> angle(0, 360);
    for (; pistols < kBullets; ++pistols) {
        const float x = place(g_fight.rng), y = place(g_fight.rng);
        PlainAdd(x, y, angle(g_fight.rng), 0, 20);
    }
}

void PlainStep() {
    PlainFight& f = g_fight;
    const long t = f.step++;
    if (t % 9 == 0 || t % 9 == 2 || t % 9 == 4) PlainAdd(900, 1000, 0, 1, 20);
    if (t % 35 == 0)
        for (int k = 0; k < 6; ++k)
            PlainAdd(1100, 1000, 180 + (k - 2.5) * 3, 2, 18 + static_cast<float>(f.rng() % 4));
    std::vector<PlainBullet>& bullets = f.bullets;
    for (size_t i = 0; i < bullets.size();) {
        PlainBullet& b = bullets[i];
        b.x += b.dx;
        b.y += b.dy;
        // Whole pixels, as the engine's boxes are.
        const tagZKRECT box{
            static_cast<int32_t>(b.x - f.halfW), static_cast<int32_t>(b.y - f.halfH),
            static_cast<int32_t>(b.x + f.halfW), static_cast<int32_t>(b.y + f.halfH)};
        const int cx = std::clamp(static_cast<int>(b.x / kCell), 0, kCells - 1);
        const int cy = std::clamp(static_cast<int>(b.y / kCell), 0, kCells - 1);
        bool ended = false;
        for (int k : f.grid[cy * kCells + cx]) {
            PlainTarget& target = f.targets[static_cast<size_t>(k)];
            const tagZKRECT& o = target.box;
            if (!(box.left <= o.right && o.left <= box.right && box.top <= o.bottom &&
                  o.top <= box.bottom))
                continue;
            if (target.enemy) {
                target.hp -= b.damage;
                if (f.turretsUnlocked < 4) f.bars[b.kind] += b.bar * f.multiplier;
            }
            ended = true;
            break;
        }
        if (ended) {
            bullets[i] = bullets.back();
            bullets.pop_back();
        } else {
            ++i;
        }
    }
}

void BM_PlainFireFightStep(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        PlainTopUp();
        state.ResumeTiming();
        PlainStep();
        benchmark::DoNotOptimize(g_fight.bars);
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
BENCHMARK(BM_PlainFireFightStep)->Unit(benchmark::kMicrosecond)->Repetitions(5);

int main(int argc, char** argv) {
    Console_SetSilent(true);
    if (!PackedGame_Start(g_config, "bench_game_weapons")) return 1;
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
    PlainSetUp();
    RatioReporter reporter;
    if (!RunBenchmarks(&argc, argv, &reporter)) return 1;
    Console_SetSilent(false);
    const auto& t = reporter.cpuTimes;
    const auto Ratio = [&](const char* a, const char* b, const char* what, const char* aim) {
        if (t.count(a) && t.count(b))
            std::printf("%s, CPU time: %.2f us against %.2f us, ratio %.2f (aim: %s)\n", what,
                        t.at(a), t.at(b), t.at(a) / t.at(b), aim);
    };
    std::printf("\n");
    Ratio("BM_FireFightStep", "BM_PlainFireFightStep",
          "fire fight step against the same step in plain C++", "at most 5");
    std::printf("(%zu x %zu boxes in the overlap loop)\n", g_bulletBoxes.size(),
                g_targetBoxes.size());
    Ratio("BM_FireFightStep", "BM_PlainOverlaps", "fire fight step against the overlap loop alone",
          "reported");
    std::printf("plain step: bars fed by hits: pistol %.1f, smg %.1f, shotgun %.1f\n",
                g_fight.bars[0], g_fight.bars[1], g_fight.bars[2]);
    // The hits the steps made, as the turret bars count them: the collision
    // phase found bullets on enemies.
    std::printf("bars fed by hits: pistol %.1f, smg %.1f, shotgun %.1f\n",
                Num(GetVar(g_hud, uv::pistol)), Num(GetVar(g_hud, uv::smg)),
                Num(GetVar(g_hud, uv::shotgun)));
    FrameLoop.running = false;
    ShutdownGame(g_config);
    Engine_SetClock(nullptr);
    Modules_Reset(g_config.modules);
    return 0;
}
