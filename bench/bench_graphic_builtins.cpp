// The Graphic family's drawing built-ins called through the table as
// compiled code calls them, on the off-screen context (Mesa llvmpipe) with
// the engine started as the runner starts it: 10,000 draw_rectangle calls a
// frame, 10,000 draw_circle calls a frame, and 2,000 draw_text_transformed
// lines of 20 characters a frame. Each is measured against the raw GL
// harness drawing the same triangles (captured from the batcher once) from
// one vertex buffer with one call. Each frame ends with glFinish so the
// rasteriser's work is counted. Five repetitions each; the medians' frames
// per second and their ratios are printed after the table.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/frame_rates.h"
#include "bench/ratio_reporter.h"
#include "bench/raw_quads.h"
#include "bench/runner_game.h"
#include "engine/graphics/batch.h"
#include "engine/graphics/device.h"
#include "engine/graphics/display.h"
#include "engine/graphics/gl_texture.h"
#include "engine/runtime/console.h"
#include "engine/runtime/platform_services.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/compiled_calls.h"
#include "platform/video/gl_dispatch.h"
#include "platform/video/offscreen_video.h"

namespace {

// The window and the room share this size, and the random positions are drawn from it.
constexpr int kWidth = 640, kHeight = 480;
constexpr int kShapes = 10000, kLines = 2000;

// Setup resolves all four indexes before the first call. g_colour is used only there, so the timed
// frames make no colour calls.
CompiledFunctionRef g_rectangle = {"draw_rectangle", -1};
CompiledFunctionRef g_circle = {"draw_circle", -1};
CompiledFunctionRef g_text = {"draw_text_transformed", -1};
CompiledFunctionRef g_colour = {"draw_set_colour", -1};

RunnerConfig g_config;
std::string g_path;
// Shape i has its x at 2 * i and its y at 2 * i + 1, 20,000 floats in all. The text lines reuse
// the first 2,000 pairs.
std::vector<float> g_positions;  // x, y per shape or line
RValue g_line;                   // 20 characters

void GetLink(CompiledGameLink* link) {
    *link = CompiledGameLink{};
}

void Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::exit(1);
}

// The order matters: the off-screen video is put in Engine.video after the hooks are installed and
// before the game starts, so the start opens its display on it. A start without an open display
// counts as a failure, since there would be nothing to draw on.
void Setup() {
    vtwriter::DataFile file;
    file.header.windowWidth = kWidth;
    file.header.windowHeight = kHeight;
    file.AddRoom("rm_one", kWidth, kHeight);
    g_path = RunnerGame_Write(file, "bench_graphic_builtins");
    Console_SetSilent(true);
    Engine_InstallHooks();
    Engine.video = Video_CreateOffscreen(OffscreenKind::Auto);
    if (!RunnerGame_Start(g_config, "bench_graphic_builtins", g_path, GetLink) ||
        !GR_Display_IsOpen())
        Fail("the benchmark game did not start off-screen");
    for (CompiledFunctionRef* ref : {&g_rectangle, &g_circle, &g_text, &g_colour})
        if (!FindBuiltinFunction(ref->name, &ref->index)) Fail(ref->name);
    // A fixed seed repeats the same layout each run. x stays in 0 to 619 and y in 0 to 459, so a
    // rectangle reaching 8 further ends at 627 and 467 at most, inside the window. Text lines can
    // run past the right edge.
    std::srand(11);
    for (int i = 0; i < kShapes; ++i) {
        g_positions.push_back(static_cast<float>(std::rand() % (kWidth - 20)));
        g_positions.push_back(static_cast<float>(std::rand() % (kHeight - 20)));
    }
    // Made once, so no frame pays for building the string.
    g_line = RValue::Text("Twenty characters ok");
    RValue result;
    CallBuiltin(g_colour, nullptr, nullptr, result, RValue::Real(0x40C0FF));
}

void Teardown() {
    // Emptied while the engine is still up, so the global's destructor has no text left to release
    // after the shutdown.
    g_line = RValue();
    FrameLoop.running = false;
    ShutdownGame(g_config);
    Engine_ReleasePlatform();
    Modules_Reset(g_config.modules);
    std::remove(g_path.c_str());
}

RValue X(int i) {
    return RValue::Real(g_positions[2 * static_cast<size_t>(i)]);
}
RValue Y(int i) {
    return RValue::Real(g_positions[2 * static_cast<size_t>(i) + 1]);
}

void Rectangles() {
    RValue result;
    // The last argument of draw_rectangle is the outline flag, so 0 draws a filled shape; the same
    // holds for draw_circle below.
    const RValue filled = RValue::Real(0);
    for (int i = 0; i < kShapes; ++i) {
        const float x = g_positions[2 * i], y = g_positions[2 * i + 1];
        CallBuiltin(g_rectangle, nullptr, nullptr, result, RValue::Real(x), RValue::Real(y),
                    RValue::Real(x + 8), RValue::Real(y + 8), filled);
    }
}

void Circles() {
    RValue result;
    const RValue filled = RValue::Real(0), radius = RValue::Real(6);
    for (int i = 0; i < kShapes; ++i)
        CallBuiltin(g_circle, nullptr, nullptr, result, X(i), Y(i), radius, filled);
}

void Text() {
    RValue result;
    // Scale 1 and angle 0 leave the text at its plain size and upright, but the calls still go
    // through the transformed built-in.
    const RValue one = RValue::Real(1), none = RValue::Real(0);
    for (int i = 0; i < kLines; ++i)
        CallBuiltin(g_text, nullptr, nullptr, result, X(i), Y(i), g_line, one, one, none);
}

// One complete frame, used both for timing and for capture. Finish comes after End_Frame so that
// whatever End_Frame still submits is waited for too.
void Frame(void (*draw)()) {
    Start_Frame();
    draw();
    End_Frame(false);
    vtgl::Finish();
}

// The triangles one frame of draw gives the batcher, as 24-byte vertices,
// and the texture they are drawn with.
std::vector<Vertex24> g_captured;
const GLTexture* g_capturedTexture = nullptr;

// Called by the batcher through drawObserver. It appends, so a frame split over several batches
// becomes one vertex list, but only the last batch's texture is kept: the captured frame must draw
// with a single texture. The stride may be at most the 24 bytes of a Vertex24; a shorter one
// leaves the rest zero.
void Capture(const CBatch& b) {
    g_capturedTexture = b.texture;
    for (int32_t i = 0; i < b.count; ++i) {
        Vertex24 v{};
        std::memcpy(&v, b.store.data() + static_cast<size_t>(i) * b.stride,
                    static_cast<size_t>(b.stride));
        g_captured.push_back(v);
    }
}

struct Baseline {
    RawQuads raw;
    // Draws one frame with the observer set and hands its vertices to raw. The observer is removed
    // straight after, or the timed frames would pay for the copying as well. A frame drawn without
    // a texture passes name 0.
    void Take(void (*draw)()) {
        g_captured.clear();
        Batch.drawObserver = Capture;
        Frame(draw);
        Batch.drawObserver = nullptr;
        raw.Take(g_captured);
        raw.Setup(g_capturedTexture ? g_capturedTexture->name : 0);
    }
};
// One per kind of shape, each filled by its own Take, because g_captured is cleared for the next.
Baseline g_rawRectangles, g_rawCircles, g_rawText;

void BM_TableRectangles(benchmark::State& state) {
    MainThreadTime main(state);
    for (auto _ : state) Frame(Rectangles);
    // One item is one frame, not one call, so items per second are frames per second; the raw side
    // counts the same way.
    state.SetItemsProcessed(state.iterations());
}

void BM_TableCircles(benchmark::State& state) {
    MainThreadTime main(state);
    for (auto _ : state) Frame(Circles);
    state.SetItemsProcessed(state.iterations());
}

void BM_TableText(benchmark::State& state) {
    MainThreadTime main(state);
    for (auto _ : state) Frame(Text);
    state.SetItemsProcessed(state.iterations());
}

void RawFrames(benchmark::State& state, RawQuads& raw) {
    // Begin runs ahead of the timed loop, so its cost is not part of the frames.
    raw.Begin();
    MainThreadTime main(state);
    for (auto _ : state) raw.Frame();
    state.SetItemsProcessed(state.iterations());
    // The engine's program is bound again by its next batch.
    vtgl::UseProgram(0);
}

void BM_RawRectangles(benchmark::State& state) {
    RawFrames(state, g_rawRectangles.raw);
}
void BM_RawCircles(benchmark::State& state) {
    RawFrames(state, g_rawCircles.raw);
}
void BM_RawText(benchmark::State& state) {
    RawFrames(state, g_rawText.raw);
}

}  // namespace

int main(int argc, char** argv) {
    Setup();
    // The captures need the running engine, so they follow Setup, and they come before the
    // benchmarks, which draw what was captured.
    g_rawRectangles.Take(Rectangles);
    g_rawCircles.Take(Circles);
    g_rawText.Take(Text);
    struct Run {
        const char* name;
        void (*fn)(benchmark::State&);
    };
    // Process CPU time is measured because llvmpipe rasterises on worker threads, whose work the
    // main thread's time would miss.
    for (const Run r :
         {Run{"BM_TableRectangles", BM_TableRectangles}, Run{"BM_RawRectangles", BM_RawRectangles},
          Run{"BM_TableCircles", BM_TableCircles}, Run{"BM_RawCircles", BM_RawCircles},
          Run{"BM_TableText", BM_TableText}, Run{"BM_RawText", BM_RawText}})
        benchmark::RegisterBenchmark(r.name, r.fn)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(5)
            ->MeasureProcessCPUTime();
    RatioReporter reporter;
    if (!RunBenchmarks(&argc, argv, &reporter)) return 1;
    // The names must match those registered above, as the results are looked up by them.
    PrintFrameRates(reporter, std::to_string(kShapes) + " draw_rectangle calls a frame",
                    "BM_TableRectangles", "built-ins", "BM_RawRectangles", "raw GL");
    PrintFrameRates(reporter, std::to_string(kShapes) + " draw_circle calls a frame",
                    "BM_TableCircles", "built-ins", "BM_RawCircles", "raw GL");
    PrintFrameRates(reporter, std::to_string(kLines) + " draw_text_transformed lines of 20 a frame",
                    "BM_TableText", "built-ins", "BM_RawText", "raw GL");
    Teardown();
    return 0;
}
