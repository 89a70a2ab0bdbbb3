// A drawn step of the snow arena (the runner's whole tick on the off-screen
// context, Mesa llvmpipe, the game's window size) in each of its weathers,
// noon, fog and night, split into its costs: each repetition enters the
// arena afresh with the same seed and times the same ticks, drawn in full
// and again with parts of the drawing left out by a counting GL table
// (gl_split.h). By difference:
//   fill            = full - without fill (a one-pixel scissor)
//   state changes   = without fill - with state frozen as well
//   vertices, draws = with state frozen - with the draw calls dropped too
//   the rest        = the step's own work and the GL calls left
// Beside them, what one tick asks of GL: draw calls, vertices, state calls,
// binds, uniforms, clears, bytes uploaded, and the fragments written per
// pixel of the window (overdraw); and the yardstick of the same fragments
// filled by bare GL calls (bare_fill.h), what the tick's fill cannot go
// below on this rasteriser. Last, each weather's full tick against noon's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/engine_modules.h"
#include "bench/bare_fill.h"
#include "bench/frame_rates.h"
#include "bench/gl_split.h"
#include "bench/level_bench.h"
#include "bench/packed_game.h"
#include "bench/ratio_reporter.h"
#include "bench/runner_game.h"
#include "engine/graphics/window_state.h"
#include "engine/run/frame_loop.h"
#include "engine/run/main_tick.h"
#include "engine/run/run_state.h"
#include "engine/runtime/console.h"
#include "engine/runtime/platform_services.h"
#include "game/game_link.h"
#include "game/game_names.h"
#include "platform/video/offscreen_video.h"

namespace {

RunnerConfig g_config;
constexpr int kWeathers = 3;
const char* const kWeatherNames[kWeathers] = {"noon", "fog", "night"};
BareFill g_bare;
// The fragments a pixel the bare frames fill: each weather's tick's own,
// once counted.
double g_cover[kWeathers] = {1, 1, 1};
// Ticks timed per repetition, after the entry and a few that let the
// room-start work (batching, the first view fitting) settle.
constexpr int kTicks = 40, kSettleTicks = 5;

bool Enter(int weather) {
    GLSplit_SetMode(kGLSplitFull);
    GLSplit_Resynchronise();
    LevelBench_Enter(false, res::rm_onslaught_snow, static_cast<LevelWeather>(weather));
    for (int k = 0; k < kSettleTicks; ++k) Runner_Tick();
    return RunState.room == res::rm_onslaught_snow;
}

void Ticks(benchmark::State& state, unsigned mode) {
    if (!Enter(static_cast<int>(state.range(0)))) {
        state.SkipWithError("the arena was not entered");
        return;
    }
    GLSplit_SetMode(mode);
    {
        MainThreadTime main(state);
        for (auto _ : state) Runner_Tick();
    }
    GLSplit_SetMode(kGLSplitFull);
    GLSplit_Resynchronise();
    if (RunState.room != res::rm_onslaught_snow) state.SkipWithError("the arena was left");
}

void BM_Full(benchmark::State& state) {
    Ticks(state, kGLSplitFull);
}
void BM_NoFill(benchmark::State& state) {
    Ticks(state, kNoFill);
}
void BM_NoFillFrozenState(benchmark::State& state) {
    Ticks(state, kNoFill | kFrozenState);
}
void BM_NoFillFrozenStateNoDraws(benchmark::State& state) {
    Ticks(state, kNoFill | kFrozenState | kNoDraws);
}
void BM_BareFill(benchmark::State& state) {
    GLSplit_SetMode(kGLSplitFull);
    const double cover = g_cover[state.range(0)];
    {
        MainThreadTime main(state);
        for (auto _ : state) g_bare.Frame(cover);
    }
    GLSplit_Resynchronise();
}

// What the timed ticks ask of GL, per tick, and the fragments they write.
struct Census {
    GLSplitCounts counts;
    int64_t fragments = -1;
};
Census Count(int weather) {
    Census c;
    if (!Enter(weather)) return c;
    GLSplit_Counts() = GLSplitCounts{};
    GLSplit_BeginFragments();
    for (int k = 0; k < kTicks; ++k) Runner_Tick();
    c.fragments = GLSplit_EndFragments();
    c.counts = GLSplit_Counts();
    return c;
}

// The draws and clears of the timed ticks one at a time, grouped by target,
// program, texture, kind and vertex count: the largest fill costs first.
struct DrawGroup {
    GLSplitDraw first;
    int64_t calls = 0, fragments = 0;
    double microseconds = 0;
};
std::vector<DrawGroup> Profile(int weather) {
    std::vector<DrawGroup> groups;
    if (!Enter(weather)) return groups;
    GLSplit_Draws().clear();
    GLSplit_SetMode(kProfileDraws);
    for (int k = 0; k < kTicks; ++k) Runner_Tick();
    GLSplit_SetMode(kGLSplitFull);
    for (const GLSplitDraw& d : GLSplit_Draws()) {
        DrawGroup* g = nullptr;
        for (DrawGroup& x : groups)
            if (x.first.framebuffer == d.framebuffer && x.first.program == d.program &&
                x.first.texture == d.texture && x.first.mode == d.mode &&
                x.first.vertices == d.vertices)
                g = &x;
        if (!g) {
            groups.push_back({d});
            g = &groups.back();
        }
        ++g->calls;
        g->fragments += d.fragments;
        g->microseconds += d.microseconds;
    }
    std::sort(groups.begin(), groups.end(), [](const DrawGroup& a, const DrawGroup& b) {
        return a.microseconds > b.microseconds;
    });
    return groups;
}

// What the reporter's run names end with for a weather: "/W/iterations:N".
std::string RunSuffix(int weather) {
    std::string s = "/";
    s += std::to_string(weather);
    s += "/iterations:";
    s += std::to_string(kTicks);
    return s;
}

// One weather's figures once the runs are done.
void PrintWeather(int weather, const RatioReporter& reporter, const Census& census,
                  const std::vector<DrawGroup>& groups, int32_t w, int32_t h) {
    const std::string runs = RunSuffix(weather);
    const auto at = [&](const std::map<std::string, double>& m, const char* name) {
        const auto it = m.find(name + runs);
        return it == m.end() ? 0.0 : it->second;
    };
    const char* names[] = {"BM_Full", "BM_NoFill", "BM_NoFillFrozenState",
                           "BM_NoFillFrozenStateNoDraws", "BM_BareFill"};
    std::printf("\nsnow arena at %s, a drawn tick at %d x %d, ms (real / process CPU / main thread):\n",
                kWeatherNames[weather], w, h);
    for (const char* n : names)
        std::printf("  %-30s %8.2f %8.2f %8.2f\n", n, at(reporter.times, n),
                    at(reporter.cpuTimes, n), at(reporter.mainThreadMs, n));
    const double full = at(reporter.cpuTimes, names[0]), noFill = at(reporter.cpuTimes, names[1]);
    const double frozen = at(reporter.cpuTimes, names[2]), rest = at(reporter.cpuTimes, names[3]);
    if (full > 0) {
        const auto part = [&](const char* label, double ms) {
            std::printf("  %-30s %8.2f ms  %5.1f %%\n", label, ms, 100 * ms / full);
        };
        std::printf("split of the process CPU time of a tick:\n");
        part("fill", full - noFill);
        part("state changes", noFill - frozen);
        part("vertices and draw calls", frozen - rest);
        part("the rest", rest);
    }
    const double bare = at(reporter.cpuTimes, names[4]);
    if (full > 0 && bare > 0)
        std::printf(
            "the same fragments filled bare (clear, %.2f a pixel textured and depth tested, blit): "
            "%.2f ms process CPU; the tick / it: %.2f, its fill / it: %.2f\n",
            g_cover[weather], bare, full / bare, (full - noFill) / bare);
    const GLSplitCounts& c = census.counts;
    const double n = kTicks;
    std::printf(
        "per tick: %.0f draw calls, %.0f vertices, %.0f state calls, %.0f texture binds, %.0f "
        "sampler calls, %.0f program binds, %.0f uniform calls, %.0f clears, %.0f framebuffer "
        "binds, %.1f KiB uploaded\n",
        c.draws / n, c.vertices / n, c.stateCalls / n, c.textureBinds / n, c.samplerCalls / n,
        c.programBinds / n, c.uniformCalls / n, c.clears / n, c.framebufferBinds / n,
        c.uploadBytes / n / 1024);
    if (census.fragments >= 0 && w > 0 && h > 0)
        std::printf("fragments written per tick %.0f, %.2f per pixel of the window\n",
                    census.fragments / n, census.fragments / n / (static_cast<double>(w) * h));
    double total = 0;
    for (const DrawGroup& g : groups) total += g.microseconds;
    std::printf(
        "the draws and clears one at a time, waited for (real time; target framebuffer, program, "
        "texture, vertices a call), the largest first:\n");
    for (size_t i = 0; i < groups.size() && i < 8; ++i) {
        const DrawGroup& g = groups[i];
        const GLSplitDraw& d = g.first;
        if (d.mode == gl_split_detail::kProfiledClear)
            std::printf("  %5.1f %%  %7.3f ms a tick  fb %u clear of mask 0x%llx\n",
                        100 * g.microseconds / total, g.microseconds / 1e3 / kTicks, d.framebuffer,
                        static_cast<unsigned long long>(d.vertices));
        else
            std::printf(
                "  %5.1f %%  %7.3f ms a tick  fb %u program %u texture %u mode %u: %.1f calls of "
                "%lld vertices, %.2f fragments a pixel\n",
                100 * g.microseconds / total, g.microseconds / 1e3 / kTicks, d.framebuffer,
                d.program, d.texture, d.mode, static_cast<double>(g.calls) / kTicks,
                static_cast<long long>(d.vertices),
                g.fragments / static_cast<double>(kTicks) / (static_cast<double>(w) * h));
    }
}

}  // namespace

#define VT_LEVEL_RUN(fn)                \
    BENCHMARK(fn)                       \
        ->Arg(0)                        \
        ->Arg(1)                        \
        ->Arg(2)                        \
        ->Unit(benchmark::kMillisecond) \
        ->Iterations(kTicks)            \
        ->Repetitions(3)                \
        ->MeasureProcessCPUTime()
VT_LEVEL_RUN(BM_Full);
VT_LEVEL_RUN(BM_NoFill);
VT_LEVEL_RUN(BM_NoFillFrozenState);
VT_LEVEL_RUN(BM_NoFillFrozenStateNoDraws);
VT_LEVEL_RUN(BM_BareFill);

int main(int argc, char** argv) {
    Console_SetSilent(true);
    // The runner's --video=egl: start-up opens it at the game's window size.
    Engine.video = Video_CreateOffscreen(OffscreenKind::Auto);
    if (!PackedGame_Start(g_config, "bench_level_draw")) return 1;
    GLSplit_Install();
    const int32_t w = GR_Window_Get_Width(), h = GR_Window_Get_Height();
    Census census[kWeathers];
    std::vector<DrawGroup> groups[kWeathers];
    for (int k = 0; k < kWeathers; ++k) {
        census[k] = Count(k);
        groups[k] = Profile(k);
        if (census[k].fragments > 0 && w > 0 && h > 0)
            g_cover[k] =
                static_cast<double>(census[k].fragments) / kTicks / (static_cast<double>(w) * h);
    }
    if (!g_bare.Make(w, h)) {
        std::fprintf(stderr, "the bare fill's surface or program was not made\n");
        return 1;
    }
    GLSplit_Resynchronise();
    RatioReporter reporter;
    if (!RunBenchmarks(&argc, argv, &reporter)) return 1;
    Console_SetSilent(false);

    std::printf("\n");
    PrintAllowedCores();
    for (int k = 0; k < kWeathers; ++k) PrintWeather(k, reporter, census[k], groups[k], w, h);
    const auto full = [&](int weather) {
        const auto it = reporter.cpuTimes.find("BM_Full" + RunSuffix(weather));
        return it == reporter.cpuTimes.end() ? 0.0 : it->second;
    };
    if (full(0) > 0)
        std::printf(
            "\na full tick against noon's (process CPU, medians of the repetitions): fog / noon "
            "%.2f, night / noon %.2f\n",
            full(1) / full(0), full(2) / full(0));
    g_bare.Free();
    FrameLoop.running = false;
    ShutdownGame(g_config);
    Engine_ReleasePlatform();
    Modules_Reset(g_config.modules);
    return 0;
}
