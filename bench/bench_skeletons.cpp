// 500 skeletons of the tests' skeleton (tests/fixtures/skeleton: three bones,
// a mesh torso and a region limb, 12 vertices) posed at the next frame of
// "wave" and drawn through the batcher each frame on the off-screen context,
// against posing them alone, and against drawing the same picture as 1,000
// page-entry sprites from the same page (the same 6,000 vertices). Frames
// that draw end with glFinish; while llvmpipe rasterises, the calling thread
// waits spinning, so CPU time also grows with the pixels drawn. Five repetitions each; the medians' times
// per frame and the ratio of posing and drawing to the sprites are printed
// after the table.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "engine/effects/skeleton/skeleton_instance.h"
#include "engine/effects/skeleton/skeleton_sprite.h"
#include "engine/graphics/device.h"
#include "engine/graphics/page_entry.h"
#include "engine/graphics/texture_table.h"
#include "engine/runtime/console.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/memory_manager.h"
#include "platform/video/gl_dispatch.h"
#include "platform/video/offscreen_video.h"
#include "tools/writer/sprite_chunk.h"
#include "tools/writer/texture_chunks.h"

namespace {

constexpr int kWidth = 640, kHeight = 480, kSkeletons = 500;
// The frames of "wave" at the kit's default 30 frames a second.
constexpr int32_t kFrames = 30;

std::unique_ptr<CSkeletonSprite> g_sprite;
std::vector<std::unique_ptr<CSkeletonInstance>> g_skeletons;
std::vector<float> g_positions;  // x, y per skeleton
// The limb's and the torso's rectangles on the page.
ZKTPageEntry g_limb{}, g_torso{};

void Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::exit(1);
}

std::string Fixture(const char* name) {
    std::ifstream in(std::string(VT_SKELETON_FIXTURES) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (text.str().empty()) Fail("the test skeleton is missing");
    return text.str();
}

ZKTPageEntry Entry(int16_t x, int16_t y, int16_t w, int16_t h, int32_t texture) {
    return {x, y, w, h, 0, 0, w, h, w, h, static_cast<int16_t>(texture)};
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
    // The page: opaque, so every pixel of both drawings is filled.
    std::vector<uint8_t> rgba(64 * 64 * 4);
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = i % 4 == 3 ? 255 : static_cast<uint8_t>(i);
    const std::vector<uint8_t> body = vtwriter::SkeletonSpriteBody(
        Fixture("hero.json"), Fixture("hero.atlas"), vtwriter::EncodePng(64, 64, rgba), 64, 64);
    const auto word = [&](size_t i) {
        return static_cast<size_t>(body[4 * i] | body[4 * i + 1] << 8 | body[4 * i + 2] << 16 |
                                   body[4 * i + 3] << 24);
    };
    const uint8_t* json = body.data() + 24;
    const uint8_t* atlas = json + word(1);
    const uint8_t* page = atlas + word(2);
    g_sprite = CSkeletonSprite::LoadFromData(json, word(1), atlas, word(2), page, word(3), 64, 64);
    if (!g_sprite->IsValid()) Fail("the test skeleton did not load");
    const int32_t texture = g_sprite->Atlas()->pages[0].texture;
    g_limb = Entry(0, 0, 32, 8, texture);
    g_torso = Entry(32, 0, 16, 32, texture);
    std::srand(7);
    for (int i = 0; i < kSkeletons; ++i) {
        g_skeletons.push_back(std::make_unique<CSkeletonInstance>(g_sprite->Data()));
        g_positions.push_back(static_cast<float>(40 + std::rand() % (kWidth - 80)));
        g_positions.push_back(static_cast<float>(60 + std::rand() % (kHeight - 80)));
    }
}

// Every skeleton at the next frame, each at its own phase.
void PoseAll(int32_t step) {
    for (int i = 0; i < kSkeletons; ++i)
        g_skeletons[static_cast<size_t>(i)]->Update(
            {(step + i) % kFrames, g_positions[2 * i], g_positions[2 * i + 1], 1, 1, 0}, nullptr);
}

void BM_PoseAndDraw(benchmark::State& state) {
    int32_t step = 0;
    for (auto _ : state) {
        Start_Frame();
        PoseAll(++step);
        for (const auto& s : g_skeletons) s->Draw(0xFFFFFF, 1);
        End_Frame(false);
        vtgl::Finish();
    }
    state.SetItemsProcessed(state.iterations() * kSkeletons);
}

void BM_PoseOnly(benchmark::State& state) {
    int32_t step = 0;
    for (auto _ : state) PoseAll(++step);
    state.SetItemsProcessed(state.iterations() * kSkeletons);
}

// The same picture as sprites: the torso, and the limb turned and stretched
// about its end as "wave" turns it (up to 90 degrees and 1.25 times at the
// middle frame), so that the rasteriser has the same work.
void BM_Sprites(benchmark::State& state) {
    int32_t step = 0;
    for (auto _ : state) {
        Start_Frame();
        ++step;
        for (int i = 0; i < kSkeletons; ++i) {
            const float x = g_positions[2 * i], y = g_positions[2 * i + 1];
            const int32_t f = (step + i) % kFrames, half = kFrames / 2;
            const float turn = static_cast<float>(f <= half ? f : kFrames - f) / half;
            GR_TPE_Draw_Ext(&g_torso, 0, 0, x - 6, y - 24, 0.75f, 0.75f, 0, 0xFFFFFF, 1);
            GR_TPE_Draw_Ext(&g_limb, 0, 4, x, y - 24, 1 + 0.25f * turn, 1, 1.5707964f * turn,
                            0xFFFFFF, 1);
        }
        End_Frame(false);
        vtgl::Finish();
    }
    state.SetItemsProcessed(state.iterations() * kSkeletons);
}

}  // namespace

BENCHMARK(BM_PoseAndDraw)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_PoseOnly)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_Sprites)->Unit(benchmark::kMicrosecond)->Repetitions(5);

int main(int argc, char** argv) {
    // The pools on, as the runner sets the memory manager up.
    MemoryManager::Init();
    Setup();
    RatioReporter reporter;
    if (!RunBenchmarks(&argc, argv, &reporter)) return 1;
    std::printf("\n");
    const struct {
        const char* name;
        const char* label;
    } rows[] = {{"BM_PoseAndDraw", "500 skeletons posed and drawn"},
                {"BM_PoseOnly", "500 skeletons posed only"},
                {"BM_Sprites", "1000 sprites, the same vertices"}};
    for (const auto& r : rows)
        std::printf("%-32s %9.1f us a frame, %9.1f us CPU\n", r.label, reporter.times[r.name],
                    reporter.cpuTimes[r.name]);
    const double sprites = reporter.times["BM_Sprites"];
    if (sprites > 0)
        std::printf("posed and drawn over sprites: %.2f (aim: at most 3)\n",
                    reporter.times["BM_PoseAndDraw"] / sprites);
    std::fflush(stdout);
    g_skeletons.clear();
    g_sprite.reset();
    Engine_ReleasePlatform();
    return 0;
}
