// The motion-planning built-ins in a game started as the runner starts one
// (memory manager on, virtual clock, null video and audio), called through
// the table as compiled code calls them:
//   - mp_grid_path on grids of 100 x 100 and 400 x 400 cells with 30 % of
//     them blocked (at random, the same cells every run), from one corner to
//     the other without diagonals, against a plain breadth-first search
//     written here over the same cells (a distance array reset per search, a
//     queue of cell indices, the route traced back into an array); the ratio
//     is printed (aim: at most 1.2);
//   - one step of mp_potential_step for each of 500 and 2,000 chasers after a
//     target circling the room among solid walls, in µs per step and ns per
//     chaser: with the collision index (the data file's collision-tree
//     option) the cost per chaser should not grow with the count; through
//     the room's lists every place test walks every instance, so it grows
//     with the count.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "bench/runner_game.h"
#include "engine/data/options.h"
#include "engine/data/path.h"
#include "engine/effects/motion_planning.h"
#include "engine/room/collision_index.h"
#include "engine/room/room.h"
#include "engine/room/run_rooms.h"
#include "engine/run/instance_commands.h"
#include "engine/runtime/console.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/compiled_calls.h"
#include "engine/script/compiled_link.h"
#include "engine/script/stack_trace.h"
#include "tools/writer/data_file.h"
#include "tools/writer/header_chunk.h"

namespace {

const std::vector<long> kGridSides = {100, 400};
const std::vector<long> kChaserCounts = {500, 2000};
constexpr int32_t kCell = 16;
constexpr int kBlockedPercent = 30;
constexpr float kRoomSide = 2000.0f;
constexpr double kChaserStep = 2.0;

vtwriter::DataFile g_file;
RunnerConfig g_config;
std::string g_path;
int g_chaserObject = 0;
int g_wallObject = 0;
int32_t g_gridPath = -1;
int32_t g_potentialStep = -1;

std::vector<CompiledScriptEntry> g_entries;
StackTraceFrame* g_stackTop = nullptr;

// The game has no code of its own.
void GetLink(CompiledGameLink* link) {
    *link = CompiledGameLink{};
    link->compiledFunctionCount = static_cast<int32_t>(g_entries.size());
    link->compiledFunctions = g_entries.data();
    link->stackTraceTop = &g_stackTop;
}

void Setup() {
    const int box = g_file.AddSolidSprite("spr_box", 16, 16, 90, 90, 90);
    g_chaserObject = g_file.AddObject("obj_chaser", -1, box);
    g_wallObject = g_file.AddObject("obj_wall", -1, box);
    g_file.objects[static_cast<size_t>(g_wallObject)]->solid = true;
    g_file.AddRoom("rm_arena", static_cast<int>(kRoomSide), static_cast<int>(kRoomSide));
    g_file.options.flags |= vtwriter::option_bit::kCollisionTree;
    g_path = RunnerGame_Write(g_file, "bench_motion_planning");
    Console_SetSilent(true);
    Engine_InstallHooks();
    if (!RunnerGame_Start(g_config, "bench_motion_planning", g_path, GetLink) ||
        !RunRooms.current) {
        std::fprintf(stderr, "the benchmark game did not start\n");
        std::exit(1);
    }
    g_gridPath = RunnerGame_BuiltinIndex("mp_grid_path");
    g_potentialStep = RunnerGame_BuiltinIndex("mp_potential_step");
}

// --- Grid routes ---------------------------------------------------------------------

// The blocked cells of a side x side grid, row-major; both corners free and
// joined (the seed moves on until they are).
std::vector<uint8_t> BlockedCells(int32_t side);

// The plain search: 4-neighbour breadth-first from the first cell to the
// last, the route traced back from the goal. Returns the route's length.
size_t PlainSearch(const std::vector<uint8_t>& blocked, int32_t side, std::vector<int32_t>& dist,
                   std::vector<int32_t>& queue, std::vector<int32_t>& route) {
    const int32_t count = side * side;
    const int32_t start = 0, goal = count - 1;
    std::fill(dist.begin(), dist.end(), -1);
    size_t head = 0, tail = 0;
    dist[start] = 0;
    queue[tail++] = start;
    while (head < tail) {
        const int32_t c = queue[head++];
        if (c == goal) break;
        const int32_t x = c % side, y = c / side;
        const int32_t next = dist[c] + 1;
        const int32_t around[4] = {x > 0 ? c - 1 : -1, x < side - 1 ? c + 1 : -1,
                                   y > 0 ? c - side : -1, y < side - 1 ? c + side : -1};
        for (const int32_t n : around) {
            if (n < 0 || blocked[n] || dist[n] >= 0) continue;
            dist[n] = next;
            queue[tail++] = n;
        }
    }
    route.clear();
    if (dist[goal] < 0) return 0;
    for (int32_t c = goal; c != start;) {
        route.push_back(c);
        const int32_t x = c % side, y = c / side;
        const int32_t around[4] = {x > 0 ? c - 1 : -1, x < side - 1 ? c + 1 : -1,
                                   y > 0 ? c - side : -1, y < side - 1 ? c + side : -1};
        for (const int32_t n : around) {
            if (n >= 0 && dist[n] == dist[c] - 1) {
                c = n;
                break;
            }
        }
    }
    route.push_back(start);
    return route.size();
}

std::vector<uint8_t> BlockedCells(int32_t side) {
    const int32_t count = side * side;
    std::vector<int32_t> dist(static_cast<size_t>(count)), queue(static_cast<size_t>(count)), route;
    for (uint32_t seed = 1;; ++seed) {
        std::mt19937 rng(seed);
        std::vector<uint8_t> blocked(static_cast<size_t>(count));
        for (uint8_t& b : blocked) b = rng() % 100 < kBlockedPercent;
        blocked.front() = blocked.back() = 0;
        if (PlainSearch(blocked, side, dist, queue, route) > 0) return blocked;
    }
}

// A motion grid of the cells (16-pixel cells from the room's origin).
int32_t MakeGrid(const std::vector<uint8_t>& blocked, int32_t side) {
    const int32_t grid = Motion_GridCreate(0, 0, side, side, kCell, kCell);
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x)
            if (blocked[static_cast<size_t>(x + y * side)]) Motion_GridAddCell(grid, x, y);
    return grid;
}

void BM_GridPath(benchmark::State& state) {
    const int32_t side = static_cast<int32_t>(state.range(0));
    const int32_t grid = MakeGrid(BlockedCells(side), side);
    const int32_t path = Path_Add();
    const double far = (side - 1) * kCell + kCell / 2;
    RValue args[7] = {RValue::Real(grid),      RValue::Real(path), RValue::Real(kCell / 2),
                      RValue::Real(kCell / 2), RValue::Real(far),  RValue::Real(far),
                      RValue::Real(0)};
    RValue* argv[8] = {&args[0], &args[1], &args[2], &args[3],
                       &args[4], &args[5], &args[6], nullptr};
    RValue result;
    for (auto _ : state) {
        CallBuiltinByIndex(nullptr, nullptr, &result, 7, g_gridPath, argv);
        if (result.val != 1.0) state.SkipWithError("no route found");
    }
    state.counters["points"] = Path_Data(path)->GetPointCount();
    Motion_GridDestroy(grid);
    Path_Delete(path);
}

void BM_PlainSearch(benchmark::State& state) {
    const int32_t side = static_cast<int32_t>(state.range(0));
    const std::vector<uint8_t> blocked = BlockedCells(side);
    const size_t count = static_cast<size_t>(side) * side;
    std::vector<int32_t> dist(count), queue(count), route;
    for (auto _ : state) {
        benchmark::DoNotOptimize(PlainSearch(blocked, side, dist, queue, route));
    }
    state.counters["points"] = static_cast<double>(route.size());
}

// --- Potential steps ---------------------------------------------------------------

// Solid walls of four boxes in a loose grid, the chasers at random places
// clear of them.
std::vector<CInstance*> MakeArena(int count) {
    for (float y = 100; y < kRoomSide; y += 200)
        for (float x = 100; x < kRoomSide; x += 200)
            for (int k = 0; k < 4; ++k) Command_InstanceCreate(g_wallObject, x + 16 * k, y);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> at(0, kRoomSide - 16);
    std::vector<CInstance*> chasers;
    while (static_cast<int>(chasers.size()) < count) {
        CInstance* c = Command_InstanceCreate(g_chaserObject, at(rng), at(rng));
        if (Command_PlaceFree(c, c->i_x, c->i_y)) {
            chasers.push_back(c);
        } else {
            Command_InstanceDestroy(c);
        }
    }
    RunRooms.current->RemoveDeadInstances();
    return chasers;
}

void ClearArena() {
    CRoom* room = RunRooms.current;
    for (CInstance* i = room->m_ActiveFirst; i; i = i->i_roomnext) Command_InstanceDestroy(i);
    room->RemoveDeadInstances();
}

template <bool Index>
void BM_PotentialStep(benchmark::State& state) {
    Options_SetBit(kOptionCollisionTree, Index);
    Collision_BuildTree();
    const std::vector<CInstance*> chasers = MakeArena(static_cast<int>(state.range(0)));
    RValue args[4] = {RValue::Real(0), RValue::Real(0), RValue::Real(kChaserStep), RValue::Real(0)};
    RValue* argv[5] = {&args[0], &args[1], &args[2], &args[3], nullptr};
    RValue result;
    int64_t step = 0;
    for (auto _ : state) {
        // The target circles the middle of the room, one degree a step.
        const double a = static_cast<double>(step++) * 0.017453292;
        args[0] = RValue::Real(kRoomSide / 2 + 600 * std::cos(a));
        args[1] = RValue::Real(kRoomSide / 2 + 600 * std::sin(a));
        for (CInstance* c : chasers) CallBuiltinByIndex(c, c, &result, 4, g_potentialStep, argv);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    ClearArena();
    Options_SetBit(kOptionCollisionTree, true);
}

}  // namespace

int main(int argc, char** argv) {
    Setup();
    RegisterSizes("BM_GridPath", BM_GridPath, kGridSides);
    RegisterSizes("BM_PlainSearch", BM_PlainSearch, kGridSides);
    RegisterSizes("BM_PotentialStep/index", BM_PotentialStep<true>, kChaserCounts);
    RegisterSizes("BM_PotentialStep/lists", BM_PotentialStep<false>, kChaserCounts);
    RatioReporter reporter;
    if (!RunBenchmarks(&argc, argv, &reporter)) return 1;
    std::printf("\n");
    for (long side : kGridSides) {
        const auto grid = reporter.times.find("BM_GridPath/" + std::to_string(side));
        const auto plain = reporter.times.find("BM_PlainSearch/" + std::to_string(side));
        if (grid == reporter.times.end() || plain == reporter.times.end()) continue;
        std::printf(
            "mp_grid_path %ld x %ld, 30 %% blocked: %.1f us, plain search %.1f us, "
            "ratio %.2f\n",
            side, side, grid->second, plain->second, grid->second / plain->second);
    }
    for (const char* road : {"index", "lists"}) {
        for (long n : kChaserCounts) {
            const std::string name =
                std::string("BM_PotentialStep/") + road + "/" + std::to_string(n);
            const auto t = reporter.times.find(name);
            const auto per = reporter.nsPerItem.find(name);
            if (t == reporter.times.end() || per == reporter.nsPerItem.end()) continue;
            std::printf(
                "mp_potential_step (%s), %5ld chasers: %9.1f us per step, %7.1f ns per "
                "chaser\n",
                road, n, t->second, per->second);
        }
    }
    RunnerGame_Stop(g_config, g_path);
    return 0;
}
