// The instance queries over 10,000 instances (16 x 16 boxes, about two
// overlaps each): collision_rectangle (1,000 queries of 64 x 64, every hit
// listed) through the collision index against the linear walk of the active
// list, and instance_nearest (1,000 points), which walks the target's list in
// both modes because the first instance in list order must win a tie.
// Ratios (index / linear) are printed after the runs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "app/engine_modules.h"
#include "bench/ratio_reporter.h"
#include "engine/data/options.h"
#include "engine/data/sprite.h"
#include "engine/data/sprite_table.h"
#include "engine/room/collision_index.h"
#include "engine/room/room.h"
#include "engine/room/run_rooms.h"
#include "engine/run/instance_commands.h"
#include "engine/runtime/console.h"
#include "engine/runtime/data_view.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/memory_manager.h"
#include "engine/script/object.h"
#include "engine/script/object_lists.h"
#include "tools/writer/corrupt.h"
#include "tools/writer/data_file.h"

namespace {

constexpr int kInstances = 10000;
constexpr int kQueries = 1000;
constexpr float kSide = 16.0f;
constexpr float kQuerySide = 64.0f;

// Everything the queries run against, built once by Setup and shared by all the benchmarks. The
// room is a member because RunRooms.current points to it for the whole run.
struct World {
    vtwriter::DataFile file;
    std::vector<uint8_t> bytes;
    CRoom room;
    int object = 0;
    std::vector<CInstance*> instances;
    std::vector<float> qx, qy;
};
// Null until Setup has run; the benchmarks use it without a check.
World* g_world = nullptr;

// Builds a data file in memory, loads its one object through the engine's own loader, then places
// the instances and draws the query points.
void Setup() {
    g_world = new World();
    World& w = *g_world;
    Console_SetSilent(true);
    w.object = w.file.AddObject("obj_thing");
    w.bytes = w.file.Build();
    const vtwriter::ChunkSpan objt = vtwriter::FindChunk(w.bytes, "OBJT");
    CDataView view(w.bytes.data(), w.bytes.size());
    view.SetChunk("OBJT", objt.data, objt.data + objt.length);
    // Object_Prepare runs only if the load succeeded; if either fails, the program ends here.
    if (!Object_Load(view, w.file.header.formatVersion) || !Object_Prepare()) {
        std::fprintf(stderr, "setup failed: %s\n", view.Error().c_str());
        std::exit(1);
    }
    const int32_t sprite = Sprite_AddNew();
    CSprite* s = Sprite_Data(sprite);
    s->m_numb = 1;
    s->m_width = s->m_height = static_cast<int32_t>(kSide);
    // The box edges are inclusive: 0 to 15 covers 16 pixels.
    s->m_bbox = {0, 0, static_cast<int32_t>(kSide) - 1, static_cast<int32_t>(kSide) - 1};
    RunRooms.current = &w.room;
    Options_SetBit(kOptionCollisionTree, true);
    // The side grows with the square root of the count, keeping the density at one instance per 40
    // x 40 area. For 10,000 instances it is 4,000, and a 64 x 64 query meets about (64 + 16)² /
    // 1,600 = 4 boxes.
    const float world = std::sqrt(static_cast<float>(kInstances)) * 40.0f;
    // A fixed seed, so both modes and every run use the same layout and query points.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> at(0, world);
    for (int i = 0; i < kInstances; ++i) {
        auto* instance = new CInstance(at(rng), at(rng), 100001 + i, w.object, true);
        // Set before the instance joins the collision structures, as its box comes from the
        // sprite.
        instance->SetSpriteIndex(sprite);
        w.room.AddToActiveByDepth(instance);
        Collision_AddInstance(instance);
        w.instances.push_back(instance);
    }
    // Done once here so that the timed queries do not start with this work pending.
    Collision_UpdateDirtyBoxes();
    for (int q = 0; q < kQueries; ++q) {
        w.qx.push_back(at(rng));
        w.qy.push_back(at(rng));
    }
}

// Switches between the two modes compared; the instances and their positions stay the same.
void UseIndex(bool on) {
    Options_SetBit(kOptionCollisionTree, on);
}

void BM_CollisionRectangle(benchmark::State& state, bool index) {
    UseIndex(index);
    InstanceHits hits;
    size_t found = 0;
    for (auto _ : state) {
        for (int q = 0; q < kQueries; ++q) {
            // Emptied for each query, so hits.size() below counts that query alone.
            hits.clear();
            const float x = g_world->qx[static_cast<size_t>(q)];
            const float y = g_world->qy[static_cast<size_t>(q)];
            // The far corner is inclusive like the sprite's box: from x = 100 the query reaches
            // 163, which is 64 pixels.
            Command_CollisionRectangle(nullptr, g_world->object, false, false, &hits, x, y,
                                       x + kQuerySide - 1, y + kQuerySide - 1);
            found += hits.size();
        }
    }
    benchmark::DoNotOptimize(found);
    // Leaves the option as Setup had it.
    UseIndex(true);
}

void BM_InstanceNearest(benchmark::State& state, bool index) {
    UseIndex(index);
    // 64 bits wide because the ids start at 100001: one pass adds over 100 million, which would
    // overflow 32 bits after about twenty passes.
    int64_t sum = 0;
    for (auto _ : state) {
        for (int q = 0; q < kQueries; ++q) {
            const CInstance* i =
                Command_InstanceNearest(TARGET_ALL, g_world->qx[static_cast<size_t>(q)],
                                        g_world->qy[static_cast<size_t>(q)]);
            // A null result, meaning no instance was found, adds nothing.
            sum += i ? i->i_id : 0;
        }
    }
    benchmark::DoNotOptimize(sum);
    UseIndex(true);
}

}  // namespace

// The second argument becomes the end of the name, "BM_CollisionRectangle/index", which main looks
// up; the third is passed as the index parameter.
BENCHMARK_CAPTURE(BM_CollisionRectangle, index, true)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_CollisionRectangle, linear, false)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_InstanceNearest, index, true)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_InstanceNearest, linear, false)->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
    // The pools on, as the runner sets the memory manager up.
    MemoryManager::Init();
    Engine_InstallHooks();
    // Has to come before the benchmarks run, as they read g_world.
    Setup();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    for (const char* what : {"BM_CollisionRectangle", "BM_InstanceNearest"}) {
        const auto index = reporter.times.find(std::string(what) + "/index");
        const auto linear = reporter.times.find(std::string(what) + "/linear");
        // A filter on the command line can leave out one mode; without both times there is no
        // ratio to print.
        if (index == reporter.times.end() || linear == reporter.times.end()) continue;
        // what + 3 skips "BM_". A ratio of 0.050 means the index took a twentieth of the linear
        // time.
        std::printf("%s, %d instances, collision index / linear scan: %.3f\n", what + 3, kInstances,
                    index->second / linear->second);
    }
    benchmark::Shutdown();
    return 0;
}
