// The instance queries instance_nearest and collision_circle in a game
// started as the runner starts one (memory manager on, virtual clock, null
// video and audio, the data file's collision-tree option set), called through
// the table as compiled code calls them, among 1,000 and 10,000 instances
// (16 x 16 boxes at random in a room of 2000 x 2000), 1,000 queries a run,
// each against a linear scan written here over packed copies of the same
// positions and boxes:
//   - instance_nearest walks the object's instance list (the first in list
//     order must win a tie), so it stays linear; the ratio shows what the
//     list walk costs over a packed array;
//   - collision_circle (radius 24, the first instance met) searches the
//     collision index; the same query through the room's lists is timed too.
// Ratios (built-in / linear scan) are printed after the runs.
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

const std::vector<long> kCounts = {1000, 10000};
constexpr int kQueries = 1000;
constexpr float kRoomSide = 2000.0f;
constexpr float kRadius = 24.0f;

vtwriter::DataFile g_file;
RunnerConfig g_config;
std::string g_path;
int g_object = 0;
int32_t g_nearest = -1;
int32_t g_circle = -1;
std::vector<CompiledScriptEntry> g_entries;
StackTraceFrame* g_stackTop = nullptr;

// The packed copies the scans read: positions and boxes in list order.
struct Packed {
    std::vector<float> x, y;
    std::vector<int32_t> left, top, right, bottom, id;
};
Packed g_packed;
std::vector<float> g_qx, g_qy;

// The game has no code of its own.
void GetLink(CompiledGameLink* link) {
    *link = CompiledGameLink{};
    link->compiledFunctionCount = static_cast<int32_t>(g_entries.size());
    link->compiledFunctions = g_entries.data();
    link->stackTraceTop = &g_stackTop;
}

void Setup() {
    const int box = g_file.AddSolidSprite("spr_box", 16, 16, 90, 90, 90);
    g_object = g_file.AddObject("obj_thing", -1, box);
    g_file.AddRoom("rm_field", static_cast<int>(kRoomSide), static_cast<int>(kRoomSide));
    g_file.options.flags |= vtwriter::option_bit::kCollisionTree;
    g_path = RunnerGame_Write(g_file, "bench_game_queries");
    Console_SetSilent(true);
    Engine_InstallHooks();
    if (!RunnerGame_Start(g_config, "bench_game_queries", g_path, GetLink) || !RunRooms.current) {
        std::fprintf(stderr, "the benchmark game did not start\n");
        std::exit(1);
    }
    g_nearest = RunnerGame_BuiltinIndex("instance_nearest");
    g_circle = RunnerGame_BuiltinIndex("collision_circle");
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> at(0, kRoomSide);
    for (int q = 0; q < kQueries; ++q) {
        g_qx.push_back(at(rng));
        g_qy.push_back(at(rng));
    }
}

void Populate(int count) {
    std::mt19937 rng(29);
    std::uniform_real_distribution<float> at(0, kRoomSide - 16);
    g_packed = Packed{};
    for (int k = 0; k < count; ++k) Command_InstanceCreate(g_object, at(rng), at(rng));
    Collision_UpdateDirtyBoxes();
    for (CInstance* i = RunRooms.current->m_ActiveFirst; i; i = i->i_roomnext) {
        if (i->i_bboxdirty) i->ComputeBoundingBox(true);
        g_packed.x.push_back(i->i_x);
        g_packed.y.push_back(i->i_y);
        g_packed.left.push_back(i->i_bbox.left);
        g_packed.top.push_back(i->i_bbox.top);
        g_packed.right.push_back(i->i_bbox.right);
        g_packed.bottom.push_back(i->i_bbox.bottom);
        g_packed.id.push_back(i->i_id);
    }
}

void Clear() {
    CRoom* room = RunRooms.current;
    for (CInstance* i = room->m_ActiveFirst; i; i = i->i_roomnext) Command_InstanceDestroy(i);
    room->RemoveDeadInstances();
}

// Through the table: (x, y, object) or (x, y, r, object, precise, notme).
template <bool Nearest>
void BM_Builtin(benchmark::State& state, bool index) {
    Populate(static_cast<int>(state.range(0)));
    Options_SetBit(kOptionCollisionTree, index);
    RValue args[6];
    RValue* argv[7] = {&args[0], &args[1], &args[2], &args[3], &args[4], &args[5], nullptr};
    RValue result;
    double sum = 0;
    for (auto _ : state) {
        for (int q = 0; q < kQueries; ++q) {
            args[0] = RValue::Real(g_qx[static_cast<size_t>(q)]);
            args[1] = RValue::Real(g_qy[static_cast<size_t>(q)]);
            if constexpr (Nearest) {
                args[2] = RValue::Real(g_object);
                CallBuiltinByIndex(nullptr, nullptr, &result, 3, g_nearest, argv);
            } else {
                args[2] = RValue::Real(kRadius);
                args[3] = RValue::Real(g_object);
                args[4] = RValue::Real(0);
                args[5] = RValue::Real(0);
                CallBuiltinByIndex(nullptr, nullptr, &result, 6, g_circle, argv);
            }
            sum += result.val;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kQueries);
    Options_SetBit(kOptionCollisionTree, true);
    Clear();
}

void BM_NearestBuiltin(benchmark::State& state) {
    BM_Builtin<true>(state, true);
}
void BM_CircleIndex(benchmark::State& state) {
    BM_Builtin<false>(state, true);
}
void BM_CircleLists(benchmark::State& state) {
    BM_Builtin<false>(state, false);
}

// The nearest position, the first of equal distances winning.
void BM_NearestScan(benchmark::State& state) {
    Populate(static_cast<int>(state.range(0)));
    const Packed& p = g_packed;
    double sum = 0;
    for (auto _ : state) {
        for (int q = 0; q < kQueries; ++q) {
            const float qx = g_qx[static_cast<size_t>(q)], qy = g_qy[static_cast<size_t>(q)];
            float best = 3.4028235e38f;
            int32_t found = -4;
            for (size_t k = 0; k < p.x.size(); ++k) {
                const float dx = p.x[k] - qx, dy = p.y[k] - qy;
                const float d = dx * dx + dy * dy;
                if (d < best) {
                    best = d;
                    found = p.id[k];
                }
            }
            sum += found;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kQueries);
    Clear();
}

// The first box that the circle meets (its nearest point within the radius).
void BM_CircleScan(benchmark::State& state) {
    Populate(static_cast<int>(state.range(0)));
    const Packed& p = g_packed;
    double sum = 0;
    for (auto _ : state) {
        for (int q = 0; q < kQueries; ++q) {
            const float qx = g_qx[static_cast<size_t>(q)], qy = g_qy[static_cast<size_t>(q)];
            int32_t found = -4;
            for (size_t k = 0; k < p.x.size(); ++k) {
                const float nx = std::fmin(std::fmax(qx, static_cast<float>(p.left[k])),
                                           static_cast<float>(p.right[k] + 1));
                const float ny = std::fmin(std::fmax(qy, static_cast<float>(p.top[k])),
                                           static_cast<float>(p.bottom[k] + 1));
                const float dx = nx - qx, dy = ny - qy;
                if (dx * dx + dy * dy <= kRadius * kRadius) {
                    found = p.id[k];
                    break;
                }
            }
            sum += found;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kQueries);
    Clear();
}

}  // namespace

int main(int argc, char** argv) {
    Setup();
    RegisterSizes("BM_NearestBuiltin", BM_NearestBuiltin, kCounts);
    RegisterSizes("BM_NearestScan", BM_NearestScan, kCounts);
    RegisterSizes("BM_CircleIndex", BM_CircleIndex, kCounts);
    RegisterSizes("BM_CircleLists", BM_CircleLists, kCounts);
    RegisterSizes("BM_CircleScan", BM_CircleScan, kCounts);
    RatioReporter reporter;
    if (!RunBenchmarks(&argc, argv, &reporter)) return 1;
    std::printf("\n");
    const auto ratio = [&](const char* label, const char* builtin, const char* scan) {
        for (long n : kCounts) {
            const std::string count = std::to_string(n);
            std::string builtinName = builtin, scanName = scan;
            builtinName.append("/").append(count);
            scanName.append("/").append(count);
            const auto b = reporter.nsPerItem.find(builtinName);
            const auto s = reporter.nsPerItem.find(scanName);
            if (b == reporter.nsPerItem.end() || s == reporter.nsPerItem.end()) continue;
            std::printf("%-34s %6ld instances: %9.1f ns per query, scan %9.1f ns, ratio %.3f\n",
                        label, n, b->second, s->second, b->second / s->second);
        }
    };
    ratio("instance_nearest", "BM_NearestBuiltin", "BM_NearestScan");
    ratio("collision_circle (collision index)", "BM_CircleIndex", "BM_CircleScan");
    ratio("collision_circle (room lists)", "BM_CircleLists", "BM_CircleScan");
    RunnerGame_Stop(g_config, g_path);
    return 0;
}
