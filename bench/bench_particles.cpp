// Particle systems of 10,000 and 100,000 live particles. The step update
// (ageing, motion with gravity and wiggles, size, colour and alpha over life)
// is measured against a plain struct-of-arrays loop doing the same arithmetic
// on the same particles; drawing them (built-in disk shape, 16 x 16 pixels,
// through the batcher, each frame ended with glFinish on the off-screen
// context) against the raw GL harness drawing the same quads with one call.
// The ratios are printed after the table: update time over the plain loop's
// (lower is better), and the harness's frame time over the drawing's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "bench/raw_quads.h"
#include "engine/data/embedded_images.h"
#include "engine/effects/particles.h"
#include "engine/graphics/device.h"
#include "engine/graphics/gl_texture.h"
#include "engine/graphics/texture_table.h"
#include "engine/runtime/console.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/platform_services.h"
#include "engine/runtime/random.h"
#include "engine/support/colour.h"
#include "platform/video/gl_dispatch.h"
#include "platform/video/offscreen_video.h"

namespace {

// The emitter region and the off-screen video share this canvas size, so changing it moves the
// starting particles and the drawing target together.
constexpr int kWidth = 640, kHeight = 480;
// Each count becomes a benchmark's range(0), and PrintRatios builds its lookup keys from the same
// list, such as "/10000".
const std::vector<long> kCounts = {10000, 100000};
// Degrees to radians (pi / 180) and back (180 / pi): directions are held in degrees, while the
// maths calls take radians.
constexpr float kRad = 0.017453292f, kDeg = 57.295776f;

void Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::exit(1);
}

// A type that exercises every pass without killing anything: a long life,
// a speed that grows, a turning direction with a wiggle, gravity, growth, a
// fading colour and alpha.
int32_t MovingType() {
    const int32_t t = ParticleType_Create();
    ParticleType_SetShape(t, 1);
    // With equal minimum and maximum, every particle gets the same lifetime. Age over lifetime
    // then stays close to 0 in a run: after 1,000 steps it is 0.000001, so the blends are computed
    // in full but barely move.
    ParticleType_SetLife(t, 1000000000, 1000000000);
    ParticleType_SetSpeed(t, 0.5f, 2, 0.01f, 0.5f);
    ParticleType_SetDirection(t, 0, 360, 1, 10);
    ParticleType_SetGravity(t, 0.05f, 270);
    ParticleType_SetSize(t, 0.25f, 0.25f, 0.0f, 0);
    ParticleType_SetColour2(t, 0xFF8020, 0x2080FF);
    ParticleType_SetAlpha3(t, 1, 0.8f, 0.2f);
    return t;
}

// Builds a fresh system holding one burst of n particles. The fixed seed is set before the type
// and the burst, so benchmarks with the same count start from the same random sequence and can be
// compared.
int32_t SystemOf(long n) {
    Particle_InitAll();
    SeedRandom(11);
    const int32_t t = MovingType();
    const int32_t s = ParticleSystem_Create(-1, true);
    const int32_t e = ParticleEmitter_Create(s);
    // The 16-pixel margin keeps the starting quads on the canvas: a particle at x = 16 is drawn
    // from 8 to 24.
    ParticleEmitter_SetRegion(s, e, 16, kWidth - 16, 16, kHeight - 16, 0, 0);
    ParticleSystem_Burst(s, e, t, static_cast<int32_t>(n));
    return s;
}

void BM_ParticleUpdate(benchmark::State& state) {
    const int32_t s = SystemOf(state.range(0));
    // Steps accumulate: each iteration ages and moves the particles the previous one left, with no
    // reset between them.
    for (auto _ : state) ParticleSystem_Update(s);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The plain loop: the same particles as columns, the same arithmetic.
struct Columns {
    std::vector<int32_t> age, lifetime, seed, colour;
    std::vector<float> x, y, xp, yp, speed, direction, angle, size, alpha;
};

// Copies a fresh burst into columns before timing and then works on those copies alone. The type
// is taken from the first particle, which stands for all because the burst uses a single type.
void BM_PlainUpdate(benchmark::State& state) {
    const int32_t s = SystemOf(state.range(0));
    const CParticleSystem& sys = *ParticleSystem_Get(s);
    const CParticleType t = *ParticleType_Get(sys.particles[0].type);
    Columns c;
    for (int32_t i = 0; i < sys.count; ++i) {
        const CParticle& p = sys.particles[static_cast<size_t>(i)];
        c.age.push_back(p.age);
        c.lifetime.push_back(p.lifetime);
        c.seed.push_back(p.seed);
        c.colour.push_back(p.colour);
        c.x.push_back(p.x);
        c.y.push_back(p.y);
        c.xp.push_back(p.x);
        c.yp.push_back(p.y);
        c.speed.push_back(p.speed);
        c.direction.push_back(p.direction);
        c.angle.push_back(p.angle);
        c.size.push_back(p.size);
        c.alpha.push_back(p.alpha);
    }
    const size_t n = c.x.size();
    // Triangle wave over a phase from 0 to 4, giving -1 to 1 and back: 0 gives -1, 1 gives 0, 2
    // gives 1, 3 gives 0.
    const auto tri = [](float p) { return (p > 2 ? 4 - p : p) - 1; };
    for (auto _ : state) {
        size_t kept = 0;
        // Ages first, then counts the particles still under their lifetime. Passing the count to
        // DoNotOptimize keeps the comparison from being dropped as unused.
        for (size_t i = 0; i < n; ++i) kept += ++c.age[i] < c.lifetime[i];
        benchmark::DoNotOptimize(kept);
        for (size_t i = 0; i < n; ++i) {
            c.xp[i] = c.x[i];
            c.yp[i] = c.y[i];
            c.speed[i] = std::max(c.speed[i] + t.speedIncrease, 0.0f);
            c.direction[i] += t.directionIncrease;
            c.angle[i] += t.angleIncrease;
            const float d = c.direction[i] * kRad, h = t.gravityDirection * kRad;
            // Adds speed and gravity as vectors. Screen y grows downwards, hence the minus signs:
            // gravity 0.05 at 270 degrees has a sine of -1 and adds 0.05 to vy.
            const float vx = c.speed[i] * std::cos(d) + t.gravity * std::cos(h);
            const float vy = -c.speed[i] * std::sin(d) - t.gravity * std::sin(h);
            const float a = std::atan2(vy, vx) * kDeg;
            // Turns atan2's -180 to 180, measured with y down, back into a direction from 0 to
            // 360: -90 becomes 90, and 90 becomes 270. The next line takes off whole turns,
            // 0.0027777778 being 1 / 360.
            const float dir = a > 0 ? 360 - a : -a;
            c.direction[i] = dir - 360 * std::floor(dir * 0.0027777778f);
            c.speed[i] = std::sqrt(vx * vx + vy * vy);
            // Widened to 64 bits so that the multiples of the seed below cannot overflow.
            const int64_t age = c.age[i], seed = c.seed[i];
            // The seed shifts each particle's phase so they don't wiggle in step. The direction
            // wiggle repeats every 24 steps, the speed wiggle every 20. For age 5 and seed 2, 11 %
            // 24 / 6 is 1.83, and tri gives 0.83.
            const float wd = tri(static_cast<float>((age + 3 * seed) % 24) / 6);
            const float ws = tri(static_cast<float>((age + 4 * seed) % 20) * 0.2f);
            // The wiggles go only into this step's movement. Storing them in direction or speed
            // would make them add up from step to step.
            const float md = (c.direction[i] + wd * t.directionWiggle) * kRad;
            const float v = c.speed[i] + ws * t.speedWiggle;
            c.x[i] += std::cos(md) * v;
            c.y[i] -= std::sin(md) * v;
        }
        for (size_t i = 0; i < n; ++i) {
            c.size[i] = std::max(c.size[i] + t.sizeIncrease, 0.0f);
            const float life = static_cast<float>(c.lifetime[i]);
            const float f = std::min(static_cast<float>(c.age[i]) / life, 1.0f);
            c.colour[i] = static_cast<int32_t>(MergeColour(t.colour[0], t.colour[1], f));
            // g runs from 0 to 2 over a life, with the middle alpha reached at 1. With alphas 1,
            // 0.8 and 0.2, g = 0.5 gives 0.9 and g = 1.5 gives 0.5.
            const float g = 2 * static_cast<float>(c.age[i]) / life;
            c.alpha[i] = g < 1 ? (1 - g) * t.alphaStart + g * t.alphaMiddle
                               : (2 - g) * t.alphaMiddle + (g - 1) * t.alphaEnd;
        }
        benchmark::DoNotOptimize(c.x.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The order matters: the video must be open before the device starts, and the device must be
// running before the shape textures are made.
void SetupVideo() {
    Console_SetSilent(true);
    Engine.video = Video_CreateOffscreen(OffscreenKind::Auto);
    VideoConfig config;
    config.width = kWidth;
    config.height = kHeight;
    std::string error;
    if (!Engine.video->Open(config, &error)) Fail(error.c_str());
    if (!GR_D3D_Init(kWidth, kHeight, 0)) Fail("the device did not start");
    EmbeddedImages_InitRunnerTable();
    Particle_CreateShapeTextures();
}

void BM_ParticleDraw(benchmark::State& state) {
    const int32_t s = SystemOf(state.range(0));
    for (auto _ : state) {
        Start_Frame();
        ParticleSystem_DrawIt(s);
        End_Frame(false);
        // Waits for the drawing to complete, so the frame's time covers the rendering and not just
        // the queueing of commands.
        vtgl::Finish();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The harness: the same quads, the disk's texture, one upload and one draw.
void BM_RawQuads(benchmark::State& state) {
    const int32_t s = SystemOf(state.range(0));
    const CParticleSystem& sys = *ParticleSystem_Get(s);
    RawQuads raw;
    // Shape 1 is the one MovingType sets, so both sides sample the same texture.
    raw.Setup(GR_Texture_Get(Particles.shapeTextures[1])->name);
    for (int32_t i = 0; i < sys.count; ++i) {
        const CParticle& p = sys.particles[static_cast<size_t>(i)];
        // Centres a 16-pixel quad on the whole-pixel position: x = 100.7 gives 92 to 108.
        raw.Add(std::trunc(p.x) - 8, std::trunc(p.y) - 8, 16, 16, 0, 0, 1, 1);
    }
    // The frame is opened and closed once around the whole loop, and the quads are built
    // beforehand, so only raw.Frame is timed.
    Start_Frame();
    raw.Begin();
    for (auto _ : state) raw.Frame();
    End_Frame(false);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void PrintRatios(const RatioReporter& reporter) {
    std::printf("\n");
    for (long n : kCounts) {
        const std::string k = std::string("/").append(std::to_string(n));
        const auto find = [&](const char* name) {
            // A benchmark that did not run, for instance because a filter left it out, yields 0,
            // and the checks below then skip its line instead of dividing by zero.
            const auto it = reporter.times.find(name + k);
            return it == reporter.times.end() ? 0.0 : it->second;
        };
        const double update = find("BM_ParticleUpdate"), plain = find("BM_PlainUpdate");
        const double draw = find("BM_ParticleDraw"), raw = find("BM_RawQuads");
        if (update > 0 && plain > 0)
            std::printf("%6ld particles: update %.1f us a step, plain loop %.1f us, ratio %.2f\n",
                        n, update, plain, update / plain);
        // This ratio is the other way up from the update's: a draw of 200 us against raw quads of
        // 150 us prints 0.75, and higher is better.
        if (draw > 0 && raw > 0)
            std::printf("%6ld particles: draw %.1f us a frame, raw quads %.1f us, ratio %.2f\n", n,
                        draw, raw, raw / draw);
    }
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    // The pools on, as the runner sets the memory manager up.
    MemoryManager::Init();
    // Must precede the runs, since the drawing benchmarks need the open context and the shape
    // textures.
    SetupVideo();
    RegisterSizes("BM_ParticleUpdate", BM_ParticleUpdate, kCounts);
    RegisterSizes("BM_PlainUpdate", BM_PlainUpdate, kCounts);
    RegisterSizes("BM_ParticleDraw", BM_ParticleDraw, kCounts);
    RegisterSizes("BM_RawQuads", BM_RawQuads, kCounts);
    RatioReporter reporter;
    if (!RunBenchmarks(&argc, argv, &reporter)) return 1;
    PrintRatios(reporter);
    // Particle data is freed while the platform is still up; the platform goes last.
    Particle_FreeAll();
    Engine_ReleasePlatform();
    return 0;
}
