// 10,000 textured 16 x 16 sprites a frame through the batcher (page-entry
// quads, built-in program, state and texture through the render-state
// manager) on the off-screen context (Mesa llvmpipe), against a raw GL
// harness that uploads the same quads into one vertex buffer and draws them
// with one call through a minimal program. Each frame ends with glFinish so
// the rasteriser's work is counted. Five repetitions each; the medians'
// frames per second and their ratio are printed after the table.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/frame_rates.h"
#include "bench/ratio_reporter.h"
#include "bench/raw_quads.h"
#include "engine/graphics/batch.h"
#include "engine/graphics/device.h"
#include "engine/graphics/gl_texture.h"
#include "engine/graphics/matrices.h"
#include "engine/graphics/page_entry.h"
#include "engine/graphics/texture_table.h"
#include "engine/runtime/console.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/platform_services.h"
#include "platform/video/gl_dispatch.h"
#include "platform/video/offscreen_video.h"

namespace {

constexpr int kWidth = 640, kHeight = 480, kSprites = 10000, kSide = 16;

ZKTPageEntry g_entry{};
std::vector<float> g_positions;  // x, y per sprite

void Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::exit(1);
}

void Setup() {
    Console_SetSilent(true);
    Engine.video = Video_CreateOffscreen(OffscreenKind::Auto);
    VideoConfig config;
    config.width = kWidth;
    config.height = kHeight;
    std::string error;
    if (!Engine.video->Open(config, &error)) Fail(error.c_str());
    if (!GR_D3D_Init(kWidth, kHeight, 0)) Fail("the device did not start");
    // A 32 x 32 page; the sprite is its top-left 16 x 16.
    std::vector<uint8_t> page(32 * 32 * 4);
    for (size_t i = 0; i < page.size(); ++i) page[i] = static_cast<uint8_t>(i * 7);
    const int32_t texture = GR_Texture_Create_From_Pixels(32, 32, page.data(), page.size());
    g_entry.width = g_entry.height = g_entry.cropWidth = g_entry.cropHeight = kSide;
    g_entry.originalWidth = g_entry.originalHeight = kSide;
    g_entry.texturePage = static_cast<int16_t>(texture);
    std::srand(7);
    for (int i = 0; i < kSprites; ++i) {
        g_positions.push_back(static_cast<float>(std::rand() % (kWidth - kSide)));
        g_positions.push_back(static_cast<float>(std::rand() % (kHeight - kSide)));
    }
}

void BM_BatchedSprites(benchmark::State& state) {
    MainThreadTime main(state);
    for (auto _ : state) {
        Start_Frame();
        for (int i = 0; i < kSprites; ++i)
            GR_TPE_Draw_Ext(&g_entry, 0, 0, g_positions[2 * i], g_positions[2 * i + 1], 1, 1, 0,
                            0xFFFFFF, 1);
        End_Frame(false);
        vtgl::Finish();
    }
    state.SetItemsProcessed(state.iterations());
}

// The raw harness: its own program and buffer, the same vertices.
RawQuads g_raw;

void SetupRaw() {
    g_raw.Setup(GR_Texture_Get(g_entry.texturePage)->name);
    const float u = 0.5f;
    for (int i = 0; i < kSprites; ++i)
        g_raw.Add(g_positions[2 * i], g_positions[2 * i + 1], kSide, kSide, 0, 0, u, u);
}

void BM_RawQuads(benchmark::State& state) {
    g_raw.Begin();
    MainThreadTime main(state);
    for (auto _ : state) g_raw.Frame();
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_BatchedSprites)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->MeasureProcessCPUTime();
BENCHMARK(BM_RawQuads)->Unit(benchmark::kMillisecond)->Repetitions(5)->MeasureProcessCPUTime();

int main(int argc, char** argv) {
    // The pools on, as the runner sets the memory manager up.
    MemoryManager::Init();
    Setup();
    SetupRaw();
    RatioReporter reporter;
    if (!RunBenchmarks(&argc, argv, &reporter)) return 1;
    PrintFrameRates(reporter, std::to_string(kSprites) + " sprites a frame", "BM_BatchedSprites",
                    "batcher", "BM_RawQuads", "raw GL");
    Engine_ReleasePlatform();
    return 0;
}
