// The collision index against Box2D 2.4's dynamic tree on the same boxes:
// 1,000 and 10,000 instances (16 x 16 boxes) that all move every step.
//   Query:  the step's moves, then 1,000 rectangle queries of 64 x 64.
//   Phase:  the step's moves, then the collision phase in tree mode (every
//           moved instance queried, candidate pairs kept, their boxes tested
//           and their collision events performed) against b2BroadPhase
//           (b2DynamicTree with its fat boxes and pair update), whose pairs
//           get their tight boxes tested.
// Ratios (collision index time / Box2D time) are printed after the runs;
// then precise 32 x 32 mask pair tests per second.
#include <benchmark/benchmark.h>
#include <box2d/b2_broad_phase.h>
#include <box2d/b2_collision.h>
#include <box2d/b2_dynamic_tree.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "app/engine_modules.h"
#include "bench/ratio_reporter.h"
#include "engine/data/options.h"
#include "engine/data/sprite_table.h"
#include "engine/room/collision_index.h"
#include "engine/room/room.h"
#include "engine/room/run_rooms.h"
#include "engine/runtime/console.h"
#include "engine/runtime/data_view.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/memory_manager.h"
#include "engine/script/compiled_link.h"
#include "engine/script/event_info.h"
#include "engine/script/object.h"
#include "engine/script/object_lists.h"
#include "tools/writer/corrupt.h"
#include "tools/writer/data_file.h"

namespace {

constexpr float kSide = 16.0f;
constexpr int kQueries = 1000;
constexpr float kQuerySide = 64.0f;

// OnCollision only adds to this count, so BM_IndexPhase times the finding and performing of events
// and no game work inside them.
int64_t g_events = 0;
void OnCollision(CInstance*, CInstance*) {
    ++g_events;
}

// Positions and velocities of one population, the same for both sides.
struct Population {
    int count;
    float world;  // the room is world x world; about 2 overlaps per instance
    std::vector<float> x, y, vx, vy;
    // Drawn once and asked again in every step, so only the instances move between steps.
    std::vector<b2AABB> queries;

    // The side grows with the root of the count, which keeps the density the same: 1,000 instances
    // get a room about 1,265 wide and 10,000 get one 4,000 wide, 1,600 square units for each. A
    // query then meets about as many boxes in either population, and the larger one mainly tests
    // the depth of the index.
    explicit Population(int n) : count(n), world(std::sqrt(static_cast<float>(n)) * 40.0f) {
        // Seeding with the count gives both sides equal boxes, speeds and queries, though each
        // builds its own Population. The order of the draws below is part of this: changing it
        // changes every later value.
        std::mt19937 rng(static_cast<uint32_t>(n));
        std::uniform_real_distribution<float> at(0, world), speed(-2, 2);
        for (int i = 0; i < n; ++i) {
            x.push_back(at(rng));
            y.push_back(at(rng));
            vx.push_back(speed(rng));
            vy.push_back(speed(rng));
        }
        for (int q = 0; q < kQueries; ++q) {
            const float qx = at(rng), qy = at(rng);
            // Upper bounds are inclusive, as in Box: a query of 64 runs from qx to qx + 63.
            queries.push_back({{qx, qy}, {qx + kQuerySide - 1, qy + kQuerySide - 1}});
        }
    }
    // One step of motion, bouncing off the room's edges.
    void Step() {
        for (int i = 0; i < count; ++i) {
            // The speed is turned before the move, so a position never leaves 0 ... world. With x
            // = 1 and vx = -1.5 the next place would be -0.5, so vx becomes 1.5 and x goes to 2.5.
            if (x[i] + vx[i] < 0 || x[i] + vx[i] > world) vx[i] = -vx[i];
            if (y[i] + vy[i] < 0 || y[i] + vy[i] > world) vy[i] = -vy[i];
            x[i] += vx[i];
            y[i] += vy[i];
        }
    }
    b2AABB Box(int i) const { return {{x[i], y[i]}, {x[i] + kSide - 1, y[i] + kSide - 1}}; }
};

// --- The collision index side ---------------------------------------------------

struct Engine {
    vtwriter::DataFile file;
    std::vector<uint8_t> bytes;
    std::vector<CompiledScriptEntry> entries;
    CompiledGameLink link{};
    CRoom room;
    int object = 0;
    int32_t sprite = -1;
};
// Made once by SetupEngine and kept until the process ends, since the compiled link and
// RunRooms.current are given pointers into it.
Engine* g_engine = nullptr;

// Builds just enough of a game for the collision phase: one object with a collision event against
// itself, one sprite and an empty room. No game is started; the object chunk is loaded directly
// and the rest is filled in by hand. A failed load ends the process before any benchmark runs.
void SetupEngine() {
    g_engine = new Engine();
    Engine& e = *g_engine;
    Console_SetSilent(true);
    Options_SetBit(kOptionCollisionTree, true);
    e.object = e.file.AddObject("obj_mover");
    e.file.AddEvent(e.object, EVENT_COLLISION, e.object);
    e.bytes = e.file.Build();
    // The file's only event is the collision added above, so each code entry can be bound to
    // OnCollision.
    for (const vtwriter::CodeDesc& code : e.file.codes) {
        CompiledScriptEntry entry{};
        entry.name = code.name.c_str();
        entry.event = &OnCollision;
        e.entries.push_back(entry);
    }
    e.link.compiledFunctionCount = static_cast<int32_t>(e.entries.size());
    // Taken once the vector is full, because a later push_back could move the array and leave the
    // link with a stale pointer.
    e.link.compiledFunctions = e.entries.data();
    CompiledGame_SetCurrentLink(&e.link);
    const vtwriter::ChunkSpan objt = vtwriter::FindChunk(e.bytes, "OBJT");
    CDataView view(e.bytes.data(), e.bytes.size());
    view.SetChunk("OBJT", objt.data, objt.data + objt.length);
    if (!Object_Load(view, e.file.header.formatVersion) || !Object_Prepare()) {
        std::fprintf(stderr, "setup failed: %s\n", view.Error().c_str());
        std::exit(1);
    }
    // Depends on the collision tree option set at the top of this function, so that call has to
    // stay ahead of this one.
    Object_BuildEventLists(Options_TreeFindsPairs());
    e.sprite = Sprite_AddNew();
    CSprite* s = Sprite_Data(e.sprite);
    s->m_numb = 1;
    s->m_width = s->m_height = static_cast<int32_t>(kSide);
    // Inclusive edges 0 ... 15 make a box 16 wide, the same as Population::Box gives the Box2D
    // side.
    s->m_bbox = {0, 0, static_cast<int32_t>(kSide) - 1, static_cast<int32_t>(kSide) - 1};
    s->m_precise = false;
    RunRooms.current = &e.room;
}

// The population's instances in the room and the index.
std::vector<CInstance*> Populate(const Population& p) {
    Collision_ResetTree();
    std::vector<CInstance*> instances;
    for (int i = 0; i < p.count; ++i) {
        auto* instance = new CInstance(p.x[i], p.y[i], 100001 + i, g_engine->object, true);
        instance->SetSpriteIndex(g_engine->sprite);
        g_engine->room.AddToActiveByDepth(instance);
        Collision_AddInstance(instance);
        instances.push_back(instance);
    }
    // Brings the boxes up to date here, before the caller's timed loop, so that the first step is
    // not charged for the whole population.
    Collision_UpdateDirtyBoxes();
    return instances;
}

// The instances belong to the benchmark that made them. Each is unlinked before it is deleted, so
// the room never keeps a pointer to a freed one, and the reset leaves the index empty for the next
// run.
void Depopulate(std::vector<CInstance*>& instances) {
    for (CInstance* i : instances) {
        g_engine->room.UnlinkInstance(i);
        delete i;
    }
    instances.clear();
    Collision_ResetTree();
}

// Moves the population and copies its positions to the instances, matched by position in the
// vector. The old place is saved before SetPosition overwrites it. The cost of p.Step() is inside
// the timed loop here and on the Box2D side alike.
void Move(Population& p, const std::vector<CInstance*>& instances) {
    p.Step();
    for (int i = 0; i < p.count; ++i) {
        CInstance* in = instances[static_cast<size_t>(i)];
        in->i_xprevious = in->i_x;
        in->i_yprevious = in->i_y;
        in->SetPosition(p.x[i], p.y[i]);
    }
}

bool Count(CInstance*, void* n) {
    ++*static_cast<int64_t*>(n);
    return true;
}

void BM_IndexQueries(benchmark::State& state) {
    Population p(static_cast<int>(state.range(0)));
    std::vector<CInstance*> instances = Populate(p);
    int64_t found = 0;
    for (auto _ : state) {
        Move(p, instances);
        Collision_UpdateDirtyBoxes();
        for (const b2AABB& q : p.queries) {
            // The casts drop the fractions. Coordinates are not negative, so 100.7 ... 163.7
            // becomes 100 ... 163 and the rectangle still spans 64 whole pixels.
            const tagZKRECT r{
                static_cast<int32_t>(q.lowerBound.x), static_cast<int32_t>(q.lowerBound.y),
                static_cast<int32_t>(q.upperBound.x), static_cast<int32_t>(q.upperBound.y)};
            Collision_Query(r, Count, &found);
        }
    }
    benchmark::DoNotOptimize(found);
    state.counters["found/step"] =
        static_cast<double>(found) / static_cast<double>(state.iterations());
    Depopulate(instances);
}

void BM_IndexPhase(benchmark::State& state) {
    Population p(static_cast<int>(state.range(0)));
    std::vector<CInstance*> instances = Populate(p);
    // The counter is global and this function runs once per repetition, so it has to start from
    // zero each time for events/step to be right.
    g_events = 0;
    for (auto _ : state) {
        Move(p, instances);
        HandleCollision();
    }
    state.counters["events/step"] =
        static_cast<double>(g_events) / static_cast<double>(state.iterations());
    Depopulate(instances);
}

// --- The Box2D side ---------------------------------------------------------------

struct TreeCounter {
    int64_t found = 0;
    // Called by the tree for each proxy found; returning false would end the query early. The tree
    // compares its fat boxes, so found/step can come out higher than for tight boxes.
    bool QueryCallback(int32) {
        ++found;
        return true;
    }
};

void BM_Box2DQueries(benchmark::State& state) {
    Population p(static_cast<int>(state.range(0)));
    b2DynamicTree tree;
    std::vector<int32> proxies;
    for (int i = 0; i < p.count; ++i) proxies.push_back(tree.CreateProxy(p.Box(i), nullptr));
    TreeCounter counter;
    for (auto _ : state) {
        p.Step();
        // After Step the velocity is the distance just moved, including any bounce. Box2D
        // stretches the fat box along it, so a proxy that stays inside its fat box needs no
        // reinsertion.
        for (int i = 0; i < p.count; ++i) tree.MoveProxy(proxies[i], p.Box(i), {p.vx[i], p.vy[i]});
        for (const b2AABB& q : p.queries) tree.Query(&counter, q);
    }
    benchmark::DoNotOptimize(counter.found);
    state.counters["found/step"] =
        static_cast<double>(counter.found) / static_cast<double>(state.iterations());
}

struct PairCounter {
    const Population* p = nullptr;
    int64_t overlaps = 0;
    // The user data are instance numbers stored as pointers and are never dereferenced. The fat
    // boxes only suggest a pair, so the tight boxes decide, and an overlap counts twice, once for
    // each box in it.
    void AddPair(void* a, void* b) {
        const int i = static_cast<int>(reinterpret_cast<intptr_t>(a));
        const int j = static_cast<int>(reinterpret_cast<intptr_t>(b));
        if (b2TestOverlap(p->Box(i), p->Box(j))) overlaps += 2;
    }
};

void BM_Box2DPhase(benchmark::State& state) {
    Population p(static_cast<int>(state.range(0)));
    b2BroadPhase broad;
    std::vector<int32> proxies;
    for (int i = 0; i < p.count; ++i)
        proxies.push_back(
            broad.CreateProxy(p.Box(i), reinterpret_cast<void*>(static_cast<intptr_t>(i))));
    PairCounter pairs;
    pairs.p = &p;
    // Creating the proxies queued them all, so this first update finds every starting pair outside
    // the timed loop, and its count is then dropped. In the loop, UpdatePairs reports only pairs
    // with a proxy that has left its fat box since the last update.
    broad.UpdatePairs(&pairs);
    pairs.overlaps = 0;
    for (auto _ : state) {
        p.Step();
        for (int i = 0; i < p.count; ++i) broad.MoveProxy(proxies[i], p.Box(i), {p.vx[i], p.vy[i]});
        broad.UpdatePairs(&pairs);
    }
    state.counters["events/step"] =
        static_cast<double>(pairs.overlaps) / static_cast<double>(state.iterations());
}

// --- Precise mask pairs -------------------------------------------------------------

// Two 32 x 32 precise sprites whose solid halves never meet: every test reads
// all 1,024 pixels of the overlap before it answers false.
void BM_PreciseMaskPairs(benchmark::State& state) {
    const float angle = static_cast<float>(state.range(0));
    // The second argument is a flag, not a factor: 0 leaves the size alone and 1 scales by 1.5.
    const float scale = state.range(1) ? 1.5f : 1.0f;
    CSprite* halves[2];
    for (int k = 0; k < 2; ++k) {
        halves[k] = Sprite_Data(Sprite_AddNew());
        CSprite* s = halves[k];
        s->m_numb = 1;
        s->m_width = s->m_height = 32;
        s->m_bbox = {0, 0, 31, 31};
        CMask mask(32 * 32, 0);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                mask[static_cast<size_t>(y) * 32 + x] = (x < 16) == (k == 0);
        s->m_masks = {mask};
        s->m_masksBuilt = true;
    }
    // Both sprites get this same box whatever the angle and scale, so the three rows differ only
    // in the transform.
    const tagZKRECT box{100, 100, 131, 131};
    int64_t hits = 0;
    for (auto _ : state) {
        hits += PreciseCollision(halves[0], 0, box, 100, 100, halves[1], scale, scale, angle, 1, 1,
                                 0, 0, box, 100, 100);
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

// Each figure is the median of five repetitions.
BENCHMARK(BM_IndexQueries)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_Box2DQueries)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_IndexPhase)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_Box2DPhase)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
// Each pair is an angle and the scale flag. They form the row names 0/0, 0/1 and 30/0 that main
// looks up, so the two lists must change together.
BENCHMARK(BM_PreciseMaskPairs)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({30, 0})
    ->Unit(benchmark::kNanosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
    // The pools on, as the runner sets the memory manager up.
    MemoryManager::Init();
    Engine_InstallHooks();
    SetupEngine();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    for (const char* what : {"Queries", "Phase"}) {
        for (const char* n : {"1000", "10000"}) {
            // Rows are found by names put together from the function name and its argument. A row
            // that did not run, for example because of a filter on the command line, just leaves
            // its line out of the summary.
            const auto ours = reporter.times.find(std::string("BM_Index") + what + "/" + n);
            const auto box2d = reporter.times.find(std::string("BM_Box2D") + what + "/" + n);
            if (ours == reporter.times.end() || box2d == reporter.times.end()) continue;
            std::printf("collision index / b2DynamicTree, %s, %s instances: %.2f\n", what, n,
                        ours->second / box2d->second);
        }
    }
    for (const char* args : {"0/0", "0/1", "30/0"}) {
        const auto t = reporter.times.find(std::string("BM_PreciseMaskPairs/") + args);
        if (t == reporter.times.end()) continue;
        // These rows are registered in nanoseconds, which the 1e9 relies on: 2,000 ns a test gives
        // 500,000 tests per second.
        std::printf("precise 32 x 32 mask pair tests per second (angle/scaled %s): %.0f\n", args,
                    1e9 / t->second);
    }
    benchmark::Shutdown();
    return 0;
}
