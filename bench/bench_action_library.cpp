// The Action family's action_potential_step, which the game's zombies call
// from their begin-step events, in a game started as the runner starts one
// (memory manager on, virtual clock, null video and audio, collision index
// on): one step for each of 500 chasers after a target circling the room
// among solid walls, through the table as compiled code calls it, against
// mp_potential_step called through the table on the same arena, the same
// number of steps each. The ratio of their CPU times is printed (aim: at
// most 1.1).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/ratio_reporter.h"
#include "bench/runner_game.h"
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

constexpr long kChasers = 500;
constexpr float kRoomSide = 2000.0f;
constexpr double kChaserStep = 2.0;
constexpr int64_t kSteps = 1000;

vtwriter::DataFile g_file;
RunnerConfig g_config;
std::string g_path;
int g_chaserObject = 0;
int g_wallObject = 0;
int32_t g_action = -1;
int32_t g_direct = -1;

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
    g_path = RunnerGame_Write(g_file, "bench_action_library");
    Console_SetSilent(true);
    Engine_InstallHooks();
    if (!RunnerGame_Start(g_config, "bench_action_library", g_path, GetLink) || !RunRooms.current) {
        std::fprintf(stderr, "the benchmark game did not start\n");
        std::exit(1);
    }
    g_action = RunnerGame_BuiltinIndex("action_potential_step");
    g_direct = RunnerGame_BuiltinIndex("mp_potential_step");
}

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

// One step of every chaser per iteration, through the built-in of the index.
void Chase(benchmark::State& state, int32_t builtin) {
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
        for (CInstance* c : chasers) CallBuiltinByIndex(c, c, &result, 4, builtin, argv);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    ClearArena();
}

void BM_ActionPotentialStep(benchmark::State& state) {
    Chase(state, g_action);
}

void BM_MpPotentialStep(benchmark::State& state) {
    Chase(state, g_direct);
}

}  // namespace

int main(int argc, char** argv) {
    Setup();
    // The same number of steps for both: the chasers' places, and with them
    // the cost of a step, change as the target circles.
    using Bench = void (*)(benchmark::State&);
    const std::pair<const char*, Bench> benches[] = {
        {"BM_ActionPotentialStep", BM_ActionPotentialStep},
        {"BM_MpPotentialStep", BM_MpPotentialStep}};
    for (const auto& [name, fn] : benches)
        benchmark::RegisterBenchmark(name, fn)->Arg(kChasers)->Iterations(kSteps)->Unit(
            benchmark::kMicrosecond);
    RatioReporter reporter;
    if (!RunBenchmarks(&argc, argv, &reporter)) return 1;
    const std::string n =
        std::string("/").append(std::to_string(kChasers)) + "/iterations:" + std::to_string(kSteps);
    const auto action = reporter.nsPerItem.find("BM_ActionPotentialStep" + n);
    const auto direct = reporter.nsPerItem.find("BM_MpPotentialStep" + n);
    if (action != reporter.nsPerItem.end() && direct != reporter.nsPerItem.end())
        std::printf(
            "\naction_potential_step, %ld chasers: %.1f ns CPU per chaser; mp_potential_step "
            "%.1f ns; ratio %.3f\n",
            kChasers, action->second, direct->second, action->second / direct->second);
    RunnerGame_Stop(g_config, g_path);
    return 0;
}
