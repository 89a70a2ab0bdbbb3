// One frame of a 1,280 x 720 room through the room drawing (application
// surface, two side-by-side views, a tiled 64 x 64 background, 2,000 legacy
// tiles on four depths and 500 sprite instances on two, merged by depth,
// presentation) on the
// off-screen context (Mesa llvmpipe), against the raw GL harness drawing the
// same number of quads of the same sizes with one call. Five repetitions
// each; the medians' frames per second and their ratio are printed after the
// table.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/frame_rates.h"
#include "bench/ratio_reporter.h"
#include "bench/raw_quads.h"
#include "engine/data/background.h"
#include "engine/data/sprite.h"
#include "engine/data/sprite_table.h"
#include "engine/graphics/device.h"
#include "engine/graphics/gl_texture.h"
#include "engine/graphics/texture_table.h"
#include "engine/graphics/viewport.h"
#include "engine/room/room.h"
#include "engine/room/room_draw.h"
#include "engine/room/run_rooms.h"
#include "engine/runtime/console.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/platform_services.h"
#include "platform/video/offscreen_video.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720, kTiles = 2000, kInstances = 500, kSide = 16;
constexpr int kBackgroundSide = 64;
// Tiles on four depths behind and in front of the instances, as rooms lay
// them out; the merge then changes texture a handful of times per view.
constexpr float kTileDepths[4] = {200, 100, -50, -150};

CRoom* g_room = nullptr;
RawQuads g_raw;

void Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::exit(1);
}

float Random(int range) {
    return static_cast<float>(std::rand() % range);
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

    const int32_t backdrop = Background_AddNew();
    Background_Data(backdrop)->CreateColour(kBackgroundSide, kBackgroundSide, 0xFF604020u, true);
    const int32_t tileset = Background_AddNew();
    Background_Data(tileset)->CreateColour(64, 64, 0xFF2080C0u, true);
    std::vector<uint8_t> pixels(kSide * kSide * 4);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7 | 3);
    const int32_t sprite = Sprite_AddNew();
    Sprite_Data(sprite)->LoadFromPixels(pixels.data(), kSide, kSide, 1, false, false, false, 0, 0,
                                        true);

    g_room = new CRoom();
    CRoom& r = *g_room;
    r.m_width = kWidth;
    r.m_height = kHeight;
    r.m_Backgrounds[0].visible = true;
    r.m_Backgrounds[0].index = backdrop;
    r.m_enableViews = true;
    for (int v = 0; v < 2; ++v) {
        RoomView& view = r.m_Views[v];
        view.visible = true;
        view.viewX = static_cast<float>(v * kWidth / 2);
        view.viewY = 0;
        view.viewWidth = kWidth / 2;
        view.viewHeight = kHeight;
        view.portX = v * kWidth / 2;
        view.portWidth = kWidth / 2;
        view.portHeight = kHeight;
    }
    RunRooms.current = g_room;
    std::srand(11);
    for (int i = 0; i < kTiles; ++i) {
        RoomTile t;
        t.x = Random(kWidth - kSide);
        t.y = Random(kHeight - kSide);
        t.background = tileset;
        t.left = kSide * (i % 4);
        t.width = t.height = kSide;
        t.depth = kTileDepths[i % 4];
        r.AddTileRecord(t);
    }
    for (int i = 0; i < kInstances; ++i) {
        auto* instance =
            new CInstance(Random(kWidth - kSide), Random(kHeight - kSide), 1000000 + i, -1, false);
        instance->i_spriteindex = sprite;
        instance->i_depth = static_cast<float>(10 * (i % 2));
        r.AddToActiveByDepth(instance);
    }

    // The same quads raw: the background's cells over the window, the tiles,
    // the instances and the presented surface.
    g_raw.Setup(GR_Texture_Get(Sprite_Data(sprite)->GetFrameTexture(0))->name);
    for (int y = 0; y < kHeight; y += kBackgroundSide)
        for (int x = 0; x < kWidth; x += kBackgroundSide)
            g_raw.Add(static_cast<float>(x), static_cast<float>(y), kBackgroundSide,
                      kBackgroundSide, 0, 0, 1, 1);
    for (const RoomTile& t : r.m_Tiles) g_raw.Add(t.x, t.y, kSide, kSide, 0, 0, 1, 1);
    for (CInstance* i = r.m_ActiveFirst; i; i = i->i_roomnext)
        g_raw.Add(i->i_x, i->i_y, kSide, kSide, 0, 0, 1, 1);
    g_raw.Add(0, 0, kWidth, kHeight, 0, 0, 1, 1);
}

void BM_RoomFrame(benchmark::State& state) {
    MainThreadTime main(state);
    for (auto _ : state) {
        Start_Frame();
        DrawRoom();
        End_Frame(false);
        vtgl::Finish();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_RawQuads(benchmark::State& state) {
    GR_D3D_Set_View_Port(0, 0, kWidth, kHeight);
    GR_D3D_Set_View_Area(0, 0, kWidth, kHeight, 0);
    g_raw.Begin();
    MainThreadTime main(state);
    for (auto _ : state) g_raw.Frame();
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_RoomFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->MeasureProcessCPUTime();
BENCHMARK(BM_RawQuads)->Unit(benchmark::kMillisecond)->Repetitions(5)->MeasureProcessCPUTime();

int main(int argc, char** argv) {
    // The pools on, as the runner sets the memory manager up.
    MemoryManager::Init();
    Setup();
    RatioReporter reporter;
    if (!RunBenchmarks(&argc, argv, &reporter)) return 1;
    char what[128];
    std::snprintf(what, sizeof what,
                  "room of %d x %d, 2 views, %d tiles, %d instances (%zu quads raw)", kWidth,
                  kHeight, kTiles, kInstances, g_raw.quads.size());
    PrintFrameRates(reporter, what, "BM_RoomFrame", "room drawing", "BM_RawQuads", "raw GL");
    // The room and its instances are left to the process's end: they were
    // never registered where a room's clean-up looks for them.
    RunRooms.current = nullptr;
    // The images' textures go before the device does.
    Sprite_Free();
    Background_FreeAll();
    Engine_ReleasePlatform();
    return 0;
}
