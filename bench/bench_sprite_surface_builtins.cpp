// Sprite and surface built-ins called through the table as compiled code
// calls them, on the off-screen context (Mesa llvmpipe) with the engine
// started as the runner starts it.
//
// 10,000 draw_sprite_ext calls a frame, each turned, scaled and tinted,
// against the raw GL harness drawing the same triangles (captured from the
// batcher once) from one vertex buffer with one call; frames per second and
// their ratio are printed. Then 1,000 surface_set_target /
// surface_reset_target pairs with a small rectangle drawn between, against
// raw GL binding the surface's framebuffer, drawing the same rectangle and
// binding the window back; microseconds per pair and the ratio are printed.
// Five repetitions each; medians.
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
#include "engine/data/sprite.h"
#include "engine/data/sprite_table.h"
#include "engine/graphics/batch.h"
#include "engine/graphics/device.h"
#include "engine/graphics/display.h"
#include "engine/graphics/gl_texture.h"
#include "engine/graphics/surfaces.h"
#include "engine/graphics/texture_table.h"
#include "engine/graphics/viewport.h"
#include "engine/runtime/console.h"
#include "engine/runtime/platform_services.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/compiled_calls.h"
#include "platform/video/gl_dispatch.h"
#include "platform/video/offscreen_video.h"

namespace {

constexpr int kWidth = 640, kHeight = 480, kSprites = 10000, kPairs = 1000, kSide = 16;

CompiledFunctionRef g_spriteExt = {"draw_sprite_ext", -1};
CompiledFunctionRef g_setTarget = {"surface_set_target", -1};
CompiledFunctionRef g_resetTarget = {"surface_reset_target", -1};
CompiledFunctionRef g_rectangle = {"draw_rectangle", -1};

RunnerConfig g_config;
std::string g_path;
std::vector<float> g_positions;  // x, y per sprite
int32_t g_sprite = -1;
int32_t g_surface = -1;

void GetLink(CompiledGameLink* link) {
    *link = CompiledGameLink{};
}

void Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::exit(1);
}

void Setup() {
    vtwriter::DataFile file;
    file.header.windowWidth = kWidth;
    file.header.windowHeight = kHeight;
    file.AddRoom("rm_one", kWidth, kHeight);
    g_path = RunnerGame_Write(file, "bench_sprite_surface_builtins");
    Console_SetSilent(true);
    Engine_InstallHooks();
    Engine.video = Video_CreateOffscreen(OffscreenKind::Auto);
    if (!RunnerGame_Start(g_config, "bench_sprite_surface_builtins", g_path, GetLink) ||
        !GR_Display_IsOpen())
        Fail("the benchmark game did not start off-screen");
    for (CompiledFunctionRef* ref : {&g_spriteExt, &g_setTarget, &g_resetTarget, &g_rectangle})
        if (!FindBuiltinFunction(ref->name, &ref->index)) Fail(ref->name);
    std::vector<uint8_t> pixels(kSide * kSide * 4);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7 | 0x80);
    g_sprite = Sprite_AddNew();
    if (!Sprite_Data(g_sprite)->LoadFromPixels(pixels.data(), kSide, kSide, 1, false, false, false,
                                               kSide / 2, kSide / 2, true))
        Fail("the sprite was not made");
    g_surface = GR_Surface_Create(64, 64, -1);
    if (g_surface < 0) Fail("the surface was not made");
    std::srand(7);
    for (int i = 0; i < kSprites; ++i) {
        g_positions.push_back(static_cast<float>(kSide + std::rand() % (kWidth - 2 * kSide)));
        g_positions.push_back(static_cast<float>(kSide + std::rand() % (kHeight - 2 * kSide)));
    }
}

void Teardown() {
    GR_Surface_Free(g_surface, true);
    FrameLoop.running = false;
    ShutdownGame(g_config);
    Engine_ReleasePlatform();
    Modules_Reset(g_config.modules);
    std::remove(g_path.c_str());
}

void DrawSprites() {
    RValue result;
    const RValue sprite = RValue::Real(g_sprite), frame = RValue::Real(0);
    const RValue colour = RValue::Real(0x40C0FF), alpha = RValue::Real(0.8);
    for (int i = 0; i < kSprites; ++i) {
        CallBuiltin(g_spriteExt, nullptr, nullptr, result, sprite, frame,
                    RValue::Real(g_positions[2 * static_cast<size_t>(i)]),
                    RValue::Real(g_positions[2 * static_cast<size_t>(i) + 1]),
                    RValue::Real(1.0 + (i % 5) * 0.25), RValue::Real(0.75), RValue::Real(i % 360),
                    colour, alpha);
    }
}

// The whole window is the view, as a room without views draws it (sprites
// outside the view would be culled).
void Frame(void (*draw)()) {
    Start_Frame();
    GR_D3D_Set_View_Port(0, 0, kWidth, kHeight);
    GR_D3D_Set_View_Area(0, 0, kWidth, kHeight, 0);
    draw();
    End_Frame(false);
    vtgl::Finish();
}

// The triangles one frame of draw gives the batcher, and their texture.
std::vector<Vertex24> g_captured;
const GLTexture* g_capturedTexture = nullptr;

void Capture(const CBatch& b) {
    g_capturedTexture = b.texture;
    for (int32_t i = 0; i < b.count; ++i) {
        Vertex24 v{};
        std::memcpy(&v, b.store.data() + static_cast<size_t>(i) * b.stride,
                    static_cast<size_t>(b.stride));
        g_captured.push_back(v);
    }
}

RawQuads g_rawSprites;
RawQuads g_rawRectangle;

void TakeBaseline(RawQuads* raw, void (*draw)()) {
    g_captured.clear();
    Batch.drawObserver = Capture;
    Frame(draw);
    Batch.drawObserver = nullptr;
    raw->Take(g_captured);
    raw->Setup(g_capturedTexture ? g_capturedTexture->name : 0);
}

void BM_TableSpriteExt(benchmark::State& state) {
    MainThreadTime main(state);
    for (auto _ : state) Frame(DrawSprites);
    state.SetItemsProcessed(state.iterations());
}

void BM_RawSpriteExt(benchmark::State& state) {
    g_rawSprites.Begin();
    MainThreadTime main(state);
    for (auto _ : state) g_rawSprites.Frame();
    vtgl::UseProgram(0);
}

// One pair: into the surface, a 4 x 4 rectangle, back.
void TargetPairs() {
    RValue result;
    const RValue surface = RValue::Real(g_surface), filled = RValue::Real(0);
    const RValue a = RValue::Real(2), b = RValue::Real(6);
    for (int i = 0; i < kPairs; ++i) {
        CallBuiltin(g_setTarget, nullptr, nullptr, result, surface);
        CallBuiltin(g_rectangle, nullptr, nullptr, result, a, a, b, b, filled);
        CallBuiltin(g_resetTarget, nullptr, nullptr, result);
    }
}

void OneRectangle() {
    RValue result;
    CallBuiltin(g_rectangle, nullptr, nullptr, result, RValue::Real(2), RValue::Real(2),
                RValue::Real(6), RValue::Real(6), RValue::Real(0));
}

void BM_TableTargetPairs(benchmark::State& state) {
    for (auto _ : state) Frame(TargetPairs);
    state.SetItemsProcessed(state.iterations() * kPairs);
}

// The same work in raw GL: bind the surface's framebuffer and viewport, draw
// the rectangle's triangles, bind the window back.
void BM_RawTargetPairs(benchmark::State& state) {
    const GLTexture* t = GR_Texture_Get(GR_Surface_Get_Texture(g_surface));
    g_rawRectangle.Begin();
    for (auto _ : state) {
        for (int i = 0; i < kPairs; ++i) {
            vtgl::BindFramebuffer(GL_FRAMEBUFFER, t->framebuffer);
            vtgl::Viewport(0, 0, 64, 64);
            g_rawRectangle.Build();
            vtgl::BindBuffer(GL_ARRAY_BUFFER, g_rawRectangle.buffer);
            vtgl::BufferData(
                GL_ARRAY_BUFFER,
                static_cast<GLsizeiptr>(g_rawRectangle.vertices.size() * sizeof(Vertex24)),
                g_rawRectangle.vertices.data(), GL_STREAM_DRAW);
            vtgl::DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(g_rawRectangle.vertices.size()));
            vtgl::BindFramebuffer(GL_FRAMEBUFFER, 0);
            vtgl::Viewport(0, 0, kWidth, kHeight);
        }
        vtgl::Finish();
    }
    vtgl::BindBuffer(GL_ARRAY_BUFFER, 0);
    vtgl::UseProgram(0);
    state.SetItemsProcessed(state.iterations() * kPairs);
}

}  // namespace

int main(int argc, char** argv) {
    Setup();
    TakeBaseline(&g_rawSprites, DrawSprites);
    TakeBaseline(&g_rawRectangle, OneRectangle);
    if (g_rawSprites.VertexCount() != 6u * kSprites) Fail("not every sprite was drawn");
    {
        RValue result;
        Start_Frame();
        CallBuiltin(g_setTarget, nullptr, nullptr, result, RValue::Real(g_surface));
        if (result.val != 1) Fail("the surface did not become the target");
        CallBuiltin(g_resetTarget, nullptr, nullptr, result);
        End_Frame(false);
    }
    // The raw runs come last: they bind programs of their own behind the
    // renderer's back, which would leave its cached bindings wrong.
    struct Run {
        const char* name;
        void (*fn)(benchmark::State&);
    };
    for (const Run r :
         {Run{"BM_TableSpriteExt", BM_TableSpriteExt},
          Run{"BM_TableTargetPairs", BM_TableTargetPairs}, Run{"BM_RawSpriteExt", BM_RawSpriteExt},
          Run{"BM_RawTargetPairs", BM_RawTargetPairs}})
        benchmark::RegisterBenchmark(r.name, r.fn)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(5)
            ->MeasureProcessCPUTime();
    RatioReporter reporter;
    if (!RunBenchmarks(&argc, argv, &reporter)) return 1;
    PrintFrameRates(reporter, std::to_string(kSprites) + " draw_sprite_ext calls a frame",
                    "BM_TableSpriteExt", "built-ins", "BM_RawSpriteExt", "raw GL");
    const auto pairs = reporter.times.find("BM_TableTargetPairs");
    const auto raw = reporter.times.find("BM_RawTargetPairs");
    if (pairs != reporter.times.end() && raw != reporter.times.end())
        std::printf(
            "\n%d surface_set_target/surface_reset_target pairs: built-ins %.2f us a pair, "
            "raw GL %.2f us a pair, ratio %.2f\n",
            kPairs, pairs->second * 1e3 / kPairs, raw->second * 1e3 / kPairs,
            raw->second / pairs->second);
    Teardown();
    return 0;
}
