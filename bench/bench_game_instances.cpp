// The Game family's instance built-ins in a game started as the runner starts
// one (memory manager on, virtual clock, null video and audio):
//   - instance_exists through the table (as compiled code calls a built-in
//     through its name record, CallBuiltin, and by a table position,
//     CallBuiltinByIndex) against its typed form instance_exists_direct, ns
//     per call and their ratios;
//   - a step's worth of instance_create and instance_destroy (10,000 of each,
//     through the table; each new instance, known to its own create event,
//     destroys itself as a bullet does) and the step's removal pass, ns per
//     instance, among 1,000, 10,000 and 30,000 live instances whose depths
//     are spread as a top-down game spreads them (depth = -y); the new
//     instances' object lies at a depth in the middle of theirs. The cost
//     per instance should not grow with the live count (beyond the step
//     where the instances stop fitting the processor's caches).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "app/engine_modules.h"
#include "bench/ratio_reporter.h"
#include "bench/runner_game.h"
#include "engine/builtins/common/typed_forms.h"
#include "engine/room/room.h"
#include "engine/room/run_rooms.h"
#include "engine/run/frame_loop.h"
#include "engine/run/instance_commands.h"
#include "engine/run/main_tick.h"
#include "engine/run/runner_startup.h"
#include "engine/runtime/console.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/platform_services.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/compiled_calls.h"
#include "engine/script/compiled_link.h"
#include "engine/script/event_info.h"
#include "engine/script/stack_trace.h"
#include "tools/writer/data_file.h"

namespace {

constexpr int kPerStep = 10000;
constexpr int kExistsCalls = 1000;
const std::vector<long> kLiveCounts = {1000, 10000, 30000};

vtwriter::DataFile g_file;
RunnerConfig g_config;
std::string g_path;
int g_liveObject = 0;
int g_bulletObject = 0;
int32_t g_create = -1;
int32_t g_destroy = -1;
int32_t g_exists = -1;

std::vector<CompiledScriptEntry> g_entries;
StackTraceFrame* g_stackTop = nullptr;
// The instance obj_bullet's create event ran for last, as a bullet's own
// events hold it.
CInstance* g_lastBullet = nullptr;

void BulletCreate(CInstance* self, CInstance*) {
    g_lastBullet = self;
}

void GetLink(CompiledGameLink* link) {
    *link = CompiledGameLink{};
    link->compiledFunctionCount = static_cast<int32_t>(g_entries.size());
    link->compiledFunctions = g_entries.data();
    link->stackTraceTop = &g_stackTop;
}

void Setup() {
    g_liveObject = g_file.AddObject("obj_zombie");
    g_bulletObject = g_file.AddObject("obj_bullet");
    g_file.objects[static_cast<size_t>(g_bulletObject)]->depth = -500;
    const int create = g_file.AddEvent(g_bulletObject, EVENT_CREATE, 0);
    g_file.AddRoom("rm_arena", 2000, 2000);
    g_entries.resize(g_file.codes.size());
    for (size_t k = 0; k < g_file.codes.size(); ++k)
        g_entries[k].name = g_file.codes[k].name.c_str();
    g_entries[static_cast<size_t>(create)].event = &BulletCreate;
    g_path = RunnerGame_Write(g_file, "bench_game_instances");
    Console_SetSilent(true);
    Engine_InstallHooks();
    if (!RunnerGame_Start(g_config, "bench_game_instances", g_path, GetLink) || !RunRooms.current) {
        std::fprintf(stderr, "the benchmark game did not start\n");
        std::exit(1);
    }
    g_create = RunnerGame_BuiltinIndex("instance_create");
    g_destroy = RunnerGame_BuiltinIndex("instance_destroy");
    g_exists = RunnerGame_BuiltinIndex("instance_exists");
}

// The room's live instances: count of them, depth = -y, then filed.
void Populate(int count) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> place(0.0f, 1000.0f);
    for (int i = 0; i < count; ++i) {
        CInstance* instance = Command_InstanceCreate(g_liveObject, place(rng), place(rng));
        instance->i_depth = -instance->i_y;
        Instance_Queue(Instances.depthChangeQueue, instance);
    }
    UpdateActiveLists();
}

void Clear() {
    CRoom* room = RunRooms.current;
    for (CInstance* i = room->m_ActiveFirst; i; i = i->i_roomnext) Command_InstanceDestroy(i);
    room->RemoveDeadInstances();
}

// Through the table as compiled code calls a built-in by its bound name
// record (CallBuiltin), or by a table position (CallBuiltinByIndex).
template <bool ByRecord>
void BM_InstanceExistsTable(benchmark::State& state) {
    Populate(static_cast<int>(kLiveCounts.front()));
    CompiledFunctionRef ref = {"instance_exists", g_exists};
    RValue target = RValue::Real(g_liveObject);
    RValue* argv[] = {&target, nullptr};
    RValue result;
    // Counted in an integer as the typed run counts: a double accumulator
    // lives in memory across the calls (no register keeps a double across a
    // call), which would add a store and reload to every call of this run only.
    int found = 0;
    for (auto _ : state) {
        for (int k = 0; k < kExistsCalls; ++k) {
            if constexpr (ByRecord) {
                CallBuiltin(ref, nullptr, nullptr, result, target);
            } else {
                CallBuiltinByIndex(nullptr, nullptr, &result, 1, g_exists, argv);
            }
            found += result.val != 0.0;
        }
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations() * kExistsCalls);
    Clear();
}

void BM_InstanceExistsTyped(benchmark::State& state) {
    Populate(static_cast<int>(kLiveCounts.front()));
    int found = 0;
    for (auto _ : state) {
        for (int k = 0; k < kExistsCalls; ++k) {
            benchmark::DoNotOptimize(g_liveObject);
            found += instance_exists_direct(nullptr, nullptr, g_liveObject);
        }
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations() * kExistsCalls);
    Clear();
}

// One step: kPerStep instances made through the table, each destroying
// itself through the table, then the removal pass.
void BM_CreateDestroyStep(benchmark::State& state) {
    Populate(static_cast<int>(state.range(0)));
    CRoom* room = RunRooms.current;
    std::vector<CInstance*> made(kPerStep);
    RValue x = RValue::Real(100), y = RValue::Real(200), object = RValue::Real(g_bulletObject);
    RValue* createArgs[] = {&x, &y, &object, nullptr};
    RValue* noArgs[] = {nullptr};
    RValue result;
    for (auto _ : state) {
        for (int k = 0; k < kPerStep; ++k) {
            CallBuiltinByIndex(nullptr, nullptr, &result, 3, g_create, createArgs);
            made[static_cast<size_t>(k)] = g_lastBullet;
        }
        for (CInstance* bullet : made)
            CallBuiltinByIndex(bullet, bullet, &result, 0, g_destroy, noArgs);
        room->RemoveDeadInstances();
    }
    if (room->m_ActiveCount != state.range(0)) {
        state.SkipWithError("the room did not keep its live instances");
    }
    state.SetItemsProcessed(state.iterations() * kPerStep);
    Clear();
}

}  // namespace

int main(int argc, char** argv) {
    Setup();
    benchmark::RegisterBenchmark("BM_InstanceExistsRecord", BM_InstanceExistsTable<true>)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_InstanceExistsIndex", BM_InstanceExistsTable<false>)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_InstanceExistsTyped", BM_InstanceExistsTyped)
        ->Unit(benchmark::kMicrosecond);
    RegisterSizes("BM_CreateDestroyStep", BM_CreateDestroyStep, kLiveCounts);
    RatioReporter reporter;
    if (!RunBenchmarks(&argc, argv, &reporter)) return 1;
    const auto typed = reporter.nsPerItem.find("BM_InstanceExistsTyped");
    std::printf("\n");
    for (const char* road : {"Record", "Index"}) {
        const auto table = reporter.nsPerItem.find(std::string("BM_InstanceExists") + road);
        if (table == reporter.nsPerItem.end() || typed == reporter.nsPerItem.end()) continue;
        std::printf(
            "instance_exists by %s: table %.2f ns, typed form %.2f ns per call, ratio %.2f\n",
            std::string(road) == "Record" ? "name record (CallBuiltin)"
                                          : "index (CallBuiltinByIndex)",
            table->second, typed->second, table->second / typed->second);
    }
    reporter.PrintPerItem("BM_CreateDestroyStep", "create + destroy, live instances:", kLiveCounts);
    RunnerGame_Stop(g_config, g_path);
    return 0;
}
