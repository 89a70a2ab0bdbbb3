// The physics world through the runner against the physics library alone.
//
// Settling: 1,000 and 5,000 dynamic boxes (1 m, in columns of ten with gaps)
// dropped onto a static floor, 60 frames from the drop, two library steps of
// 1/60 s a frame (update speed 60 at 30 frames a second), 10 iterations,
// sleeping allowed. The runner's world (CPhysicsWorld::Step: previous
// positions, the steps with its contact listener and 32-bit filter, the
// write-back into instances and every contact performed as a collision event
// of an empty compiled function) against a b2World with the same bodies,
// stepped the same way. Times are CPU time per frame.
//
// Dispatch: 500 boxes resting apart on a floor (sleep off), one library step
// recording their 500 contacts, then the collision events of those contacts
// performed (1,000 events) against the same 1,000 events performed directly.
//
// Particles: 10,000 soft-body particles of radius 0.1 m in one group (a
// square of 100 x 100 on the particles' own lattice) falling into an open
// box of three static walls, stepped by the runner's world (one step of 1/60
// s a frame, the particles after the bodies); against the same particles,
// from the same places, stepped by a plain position-based solver of the same
// kind (bench/plain_particles.h: the same pair rules, a dense grid, the walls
// as boxes). CPU time per step over 60 steps from the drop, and per particle
// and step; the plain solver's share of each phase, and both sides' mean
// height after the 60 steps (the same fall).
//
// The ratios are printed after the table (runner over its yardstick; lower
// is better). The settling and particle times are measured by the benchmark
// itself (CPU time of its thread over the 60 frames, the scene's making left
// out).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_objects.h"
#include "bench/plain_particles.h"
#include "bench/ratio_reporter.h"
#include "bench/thread_seconds.h"
#include "engine/effects/physics/physics_fixture.h"
#include "engine/effects/physics/physics_object.h"
#include "engine/effects/physics/physics_world.h"
#include "engine/runtime/instance.h"
#include "engine/script/event.h"
#include "engine/script/event_info.h"

namespace {

const std::vector<long> kCounts = {1000, 5000};
constexpr int kFrames = 60;
constexpr int kRows = 10;
constexpr float kScale = 0.1f;  // metres per pixel
constexpr float kFloorTop = 50.0f;
constexpr float kHalf = 0.5f;  // boxes' half-size, metres
constexpr int kBox = 0, kFloor = 1;
constexpr int32_t kRestingBoxes = 500;

void Nop(CInstance*, CInstance*) {}

// Box centres (metres) of n boxes in columns of kRows with gaps, the lowest
// row resting on the floor; and the floor's half-width.
std::vector<b2Vec2> Stacks(long n, float spacing, float* floorHalfWidth) {
    std::vector<b2Vec2> centres;
    const long columns = (n + kRows - 1) / kRows;
    for (long i = 0; i < n; ++i) {
        const float x = 2.0f + spacing * static_cast<float>(i / kRows);
        const float y = kFloorTop - kHalf - 1.2f * static_cast<float>(i % kRows);
        centres.emplace_back(x, y);
    }
    *floorHalfWidth = 2.0f + spacing * static_cast<float>(columns) / 2 + 2.0f;
    return centres;
}

// The runner's side: instances bound to templates in a world of its own.
struct RunnerScene {
    std::unique_ptr<CPhysicsWorld> world;
    std::vector<std::unique_ptr<CInstance>> instances;

    RunnerScene(const std::vector<b2Vec2>& centres, float floorHalfWidth) {
        world.reset(CPhysicsWorld::Create(60, kScale));
        world->SetGravity(0, 10);
        CPhysicsFixture floor(1);
        floor.SetBoxShape(floorHalfWidth, kHalf);
        Bind(floor, kFloor, b2Vec2(floorHalfWidth, kFloorTop + kHalf));
        CPhysicsFixture box(2);
        box.SetBoxShape(kHalf, kHalf);
        box.m_definition.density = 1;
        for (const b2Vec2& c : centres) Bind(box, kBox, c);
    }
    ~RunnerScene() {
        world.reset();  // takes the bodies from the instances
        instances.clear();
    }
    void Bind(CPhysicsFixture& fixture, int object, const b2Vec2& metres) {
        const int32_t id = 100000 + static_cast<int32_t>(instances.size());
        instances.push_back(
            std::make_unique<CInstance>(metres.x / kScale, metres.y / kScale, id, object, false));
        world->CreateBody(&fixture, instances.back().get(), 0, 0);
    }
};

// The library's side: the same bodies in a bare b2World.
struct LibraryScene {
    b2World world{b2Vec2(0, 10)};

    LibraryScene(const std::vector<b2Vec2>& centres, float floorHalfWidth) {
        b2BodyDef def;
        def.position.Set(floorHalfWidth, kFloorTop + kHalf);
        b2PolygonShape floor;
        floor.SetAsBox(floorHalfWidth, kHalf);
        world.CreateBody(&def)->CreateFixture(&floor, 0.0f);
        b2PolygonShape box;
        box.SetAsBox(kHalf, kHalf);
        def.type = b2_dynamicBody;
        for (const b2Vec2& c : centres) {
            def.position = c;
            world.CreateBody(&def)->CreateFixture(&box, 1.0f);
        }
    }
};

void BM_RunnerWorld(benchmark::State& state) {
    float halfWidth = 0;
    const std::vector<b2Vec2> centres = Stacks(state.range(0), 1.5f, &halfWidth);
    for (auto _ : state) {
        RunnerScene scene(centres, halfWidth);
        const double start = ThreadSeconds();
        for (int frame = 0; frame < kFrames; ++frame) scene.world->Step(30, false);
        state.SetIterationTime((ThreadSeconds() - start) / kFrames);
    }
}

void BM_LibraryWorld(benchmark::State& state) {
    float halfWidth = 0;
    const std::vector<b2Vec2> centres = Stacks(state.range(0), 1.5f, &halfWidth);
    for (auto _ : state) {
        LibraryScene scene(centres, halfWidth);
        const double start = ThreadSeconds();
        for (int frame = 0; frame < kFrames; ++frame) {
            scene.world.Step(1.0f / 60, 10, 10);
            scene.world.Step(1.0f / 60, 10, 10);
        }
        state.SetIterationTime((ThreadSeconds() - start) / kFrames);
    }
}

// 500 boxes resting apart on the floor, each in one contact with it.
std::vector<b2Vec2> Resting(float* halfWidth) {
    std::vector<b2Vec2> centres;
    for (int32_t i = 0; i < kRestingBoxes; ++i)
        centres.emplace_back(2.0f + 2.0f * static_cast<float>(i), kFloorTop - kHalf);
    *halfWidth = 2.0f + kRestingBoxes + 2.0f;
    return centres;
}

void BM_DispatchEvents(benchmark::State& state) {
    float halfWidth = 0;
    const std::vector<b2Vec2> centres = Resting(&halfWidth);
    RunnerScene scene(centres, halfWidth);
    scene.world->m_world->SetAllowSleeping(false);
    for (auto _ : state) {
        state.PauseTiming();
        scene.world->m_world->Step(1.0f / 60, 10, 10);
        if (scene.world->m_contacts.Count() != kRestingBoxes) {
            state.SkipWithError("the boxes are not resting in one contact each");
            break;
        }
        state.ResumeTiming();
        scene.world->DispatchCollisionEvents();
    }
    state.SetItemsProcessed(state.iterations() * kRestingBoxes);
}

void BM_DirectEvents(benchmark::State& state) {
    float halfWidth = 0;
    const std::vector<b2Vec2> centres = Resting(&halfWidth);
    RunnerScene scene(centres, halfWidth);
    CInstance* floor = scene.instances[0].get();
    for (auto _ : state) {
        state.PauseTiming();
        state.ResumeTiming();
        for (size_t i = 1; i < scene.instances.size(); ++i) {
            CInstance* box = scene.instances[i].get();
            PerformInstanceEvent(floor, box, EVENT_COLLISION, box->i_objindex);
            PerformInstanceEvent(box, floor, EVENT_COLLISION, floor->i_objindex);
        }
    }
    state.SetItemsProcessed(state.iterations() * kRestingBoxes);
}

constexpr int32_t kParticleSide = 100;  // 10,000 particles
constexpr float kParticleRadius = 0.1f;

// The open box: floor top at y = 30 m, inner walls at x = 2 and x = 26.
void MakeBox(b2World& world) {
    b2BodyDef def;
    b2PolygonShape shape;
    const b2Vec2 centres[] = {{14, 31}, {1, 15}, {27, 15}};
    const b2Vec2 halves[] = {{14, 1}, {1, 16}, {1, 16}};
    for (int i = 0; i < 3; ++i) {
        def.position = centres[i];
        shape.SetAsBox(halves[i].x, halves[i].y);
        world.CreateBody(&def)->CreateFixture(&shape, 0.0f);
    }
}

// Mean height (metres, y down) after the 60 steps, each side's last run.
double g_particleHeight = 0, g_plainHeight = 0;
// The plain solver's phase times and pairs over all its runs.
double g_plainPhases[PlainParticles::kPhases] = {};
int64_t g_plainPairs = 0, g_plainSteps = 0;

double MeanHeight(const std::vector<float>& y) {
    double sum = 0;
    for (float v : y) sum += v;
    return y.empty() ? 0 : sum / static_cast<double>(y.size());
}

// The runner's world with the box and the group of 10,000 particles, or null
// when the group does not hold them.
std::unique_ptr<CPhysicsWorld> ParticleWorld() {
    std::unique_ptr<CPhysicsWorld> world(CPhysicsWorld::Create(60, kScale));
    world->SetGravity(0, 10);
    MakeBox(*world->m_world);
    world->m_particles.m_radius = kParticleRadius;
    PhysicsParticleGroupDef def;
    def.position.Set(14, 18);
    b2PolygonShape square;
    // 100 lattice points a side at 0.75 diameters (0.15 m): -49 .. 50.
    const float stride = 0.75f * 2 * kParticleRadius;
    square.SetAsBox(49.75f * stride, 49.75f * stride, b2Vec2(0.5f * stride, 0.5f * stride), 0);
    world->m_particles.CreateGroup(def, square);
    if (world->m_particles.Count() != kParticleSide * kParticleSide) world.reset();
    return world;
}

void BM_ParticleBox(benchmark::State& state) {
    for (auto _ : state) {
        std::unique_ptr<CPhysicsWorld> world = ParticleWorld();
        if (!world) {
            state.SkipWithError("the group does not hold 10,000 particles");
            break;
        }
        const double start = ThreadSeconds();
        for (int frame = 0; frame < kFrames; ++frame) world->Step(60, false);
        state.SetIterationTime((ThreadSeconds() - start) / kFrames);
        g_particleHeight = MeanHeight(world->m_particles.m_y);
    }
}

void BM_PlainParticleBox(benchmark::State& state) {
    // The same particles from the same places as the runner's group.
    const std::unique_ptr<CPhysicsWorld> world = ParticleWorld();
    if (!world) {
        state.SkipWithError("the group does not hold 10,000 particles");
        return;
    }
    const std::vector<float>& startX = world->m_particles.m_x;
    const std::vector<float>& startY = world->m_particles.m_y;
    for (auto _ : state) {
        PlainParticles plain;
        plain.radius = kParticleRadius;
        // The box's three walls, as MakeBox places them.
        plain.walls = {{0, 30, 28, 32}, {0, -1, 2, 31}, {26, -1, 28, 31}};
        for (size_t i = 0; i < startX.size(); ++i) plain.Add(startX[i], startY[i]);
        const double start = ThreadSeconds();
        for (int frame = 0; frame < kFrames; ++frame) plain.Step(1.0f / 60);
        state.SetIterationTime((ThreadSeconds() - start) / kFrames);
        for (int p = 0; p < PlainParticles::kPhases; ++p) g_plainPhases[p] += plain.phaseSeconds[p];
        g_plainPairs += plain.pairsFound;
        g_plainSteps += kFrames;
        g_plainHeight = MeanHeight(plain.y);
    }
}

void PrintRatios(const RatioReporter& reporter) {
    // Runs timed by the benchmark itself are kept under their names without
    // the "manual_time" part.
    const auto find = [&](const std::string& name) {
        const auto it = reporter.times.find(name);
        return it == reporter.times.end() ? 0.0 : it->second;
    };
    std::printf("\n");
    for (long n : kCounts) {
        const std::string k = std::string("/")
                                  .append(std::to_string(n))
                                  .append("/iterations:")
                                  .append(std::to_string(n > 1000 ? 6 : 20));
        const double runner = find("BM_RunnerWorld" + k), library = find("BM_LibraryWorld" + k);
        if (runner > 0 && library > 0)
            std::printf("%5ld boxes settling: runner %.0f us a frame, library %.0f us, ratio %.2f\n",
                        n, runner, library, runner / library);
    }
    const std::string m = "/iterations:3";
    const double particles = find("BM_ParticleBox" + m), plain = find("BM_PlainParticleBox" + m);
    if (particles > 0 && plain > 0) {
        const double count = kParticleSide * kParticleSide;
        std::printf("10,000 particles in a box: runner %.0f us a step, plain solver %.0f us, "
                    "ratio %.2f\n",
                    particles, plain, particles / plain);
        std::printf("  per particle and step: runner %.1f ns, plain solver %.1f ns\n",
                    1e3 * particles / count, 1e3 * plain / count);
        std::printf("  mean height after %d steps: runner %.2f m, plain solver %.2f m\n", kFrames,
                    g_particleHeight, g_plainHeight);
        double total = 0;
        for (double t : g_plainPhases) total += t;
        const char* names[PlainParticles::kPhases] = {"gravity", "neighbour search", "pressure",
                                                      "move", "walls"};
        std::printf("  plain solver's step:");
        for (int p = 0; p < PlainParticles::kPhases; ++p)
            std::printf(" %s %.0f %%%s", names[p], 100 * g_plainPhases[p] / total,
                        p + 1 < PlainParticles::kPhases ? "," : "");
        std::printf("; %.1f pairs a particle\n",
                    static_cast<double>(g_plainPairs) / static_cast<double>(g_plainSteps) / count);
    }
    // CPU time of the timed thread for these two.
    const auto cpu = [&](const std::string& name) {
        const auto it = reporter.cpuTimes.find(name);
        return it == reporter.cpuTimes.end() ? 0.0 : it->second;
    };
    const double dispatch = cpu("BM_DispatchEvents"), direct = cpu("BM_DirectEvents");
    if (dispatch > 0 && direct > 0)
        std::printf("%d resting contacts: dispatch %.1f us a step, the events alone %.1f us, "
                    "ratio %.2f\n",
                    kRestingBoxes, dispatch, direct, dispatch / direct);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    BenchEngine_Start();
    BenchObjects objects;
    const int box = objects.file.AddObject("obj_box");
    const int floor = objects.file.AddObject("obj_floor");
    objects.file.AddEvent(box, EVENT_COLLISION, box);
    objects.file.AddEvent(box, EVENT_COLLISION, floor);
    objects.file.AddEvent(floor, EVENT_COLLISION, box);
    objects.Load(Nop);
    for (long n : kCounts) {
        using Bench = void (*)(benchmark::State&);
        const std::pair<const char*, Bench> sides[] = {{"BM_RunnerWorld", BM_RunnerWorld},
                                                       {"BM_LibraryWorld", BM_LibraryWorld}};
        for (const auto& [name, fn] : sides) {
            benchmark::RegisterBenchmark(name, fn)
                ->Arg(n)
                ->Iterations(n > 1000 ? 6 : 20)
                ->UseManualTime()
                ->Unit(benchmark::kMicrosecond);
        }
    }
    using Bench = void (*)(benchmark::State&);
    const std::pair<const char*, Bench> boxes[] = {{"BM_ParticleBox", BM_ParticleBox},
                                                   {"BM_PlainParticleBox", BM_PlainParticleBox}};
    for (const auto& [name, fn] : boxes)
        benchmark::RegisterBenchmark(name, fn)
            ->Iterations(3)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_DispatchEvents", BM_DispatchEvents)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_DirectEvents", BM_DirectEvents)
        ->Unit(benchmark::kMicrosecond);
    RatioReporter reporter;
    if (!RunBenchmarks(&argc, argv, &reporter)) return 1;
    PrintRatios(reporter);
    return 0;
}
