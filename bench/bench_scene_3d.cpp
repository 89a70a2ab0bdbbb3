// Frames per second of a top-down 3D scene of 2,000 props on the off-screen
// context (Mesa llvmpipe): a third cubes, a third cylinders and a third
// models (a cube with a cylinder on top, recorded once), lit by one
// directional light, depth buffer on, perspective camera. The baseline draws
// the same triangles from one recording with a single draw call. Each frame
// ends with glFinish; five repetitions each, medians compared.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/frame_rates.h"
#include "bench/ratio_reporter.h"
#include "engine/graphics/batch.h"
#include "engine/graphics/device.h"
#include "engine/graphics/draw_colour.h"
#include "engine/graphics/graphics_recorder.h"
#include "engine/graphics/lights.h"
#include "engine/graphics/matrices.h"
#include "engine/graphics/model_3d.h"
#include "engine/graphics/primitives_3d.h"
#include "engine/graphics/render_state_frontend.h"
#include "engine/runtime/console.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/platform_services.h"
#include "platform/video/gl_dispatch.h"
#include "platform/video/offscreen_video.h"

namespace {

// The scene's size and the number of props. BM_Props and BM_OneRecording share them, so a change
// here moves both sides of the comparison together.
constexpr int kWidth = 640, kHeight = 480, kProps = 2000;

struct Prop {
    int kind;  // 0 cube, 1 cylinder, 2 model
    float x, y;
    uint32_t colour;
};
// Filled once by Setup and then only read, so each frame draws the same props in the same order.
std::vector<Prop> g_props;
int32_t g_model = -1;
// All props' triangles at their world positions, recorded by Setup, replayed by BM_OneRecording
// and counted by main for the report line.
GraphicsRecorder g_whole;

void Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::exit(1);
}

void Camera() {
    GR_D3D_Set_3D_Mode(true);
    // The eye at (1000, 1200, 900) looks at (1000, 1000, 0), the middle of the field of props. Its
    // farthest corner, (0, 0, 0), is about 1,803 units away, well inside the far plane of 4000.
    // The cast matters: 640 / 480 in integers would give an aspect of 1.
    GR_D3D_Set_Projection_Ext(1000, 1200, 900, 1000, 1000, 0, 0, -1, 0, 60,
                              static_cast<float>(kWidth) / kHeight, 1, 4000);
    GR_D3D_Set_Lighting(true);
}

void DrawProp(const Prop& p) {
    // The block and cylinder calls take no colour, so it has to be set before each one.
    DrawColour.colour = p.colour;
    switch (p.kind) {
        case 0:
            // For p.x = 100 the cube spans 92 to 108, and stands from 0 to 16 in z.
            GR_3D_Draw_Block(-1, p.x - 8, p.y - 8, 0, p.x + 8, p.y + 8, 16, 1, 1);
            break;
        case 1:
            GR_3D_Draw_Cylinder(-1, true, 16, p.x - 8, p.y - 8, 0, p.x + 8, p.y + 8, 24, 1, 1);
            break;
        default:
            D3DModel_Draw(g_model, -1, p.x, p.y, 0);
            break;
    }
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
    GR_Light_Set_Ambient(0x404040);
    GR_Light_Define_Direction(0, 0xFFFFFF, 0.3f, 0.4f, -1);
    GR_Light_Enable(0, true);
    g_model = D3DModel_Create();
    // The model is built around the origin, so that D3DModel_Draw can place it by p.x and p.y
    // alone. Its cylinder starts at z 10, where the block ends.
    D3DModel_Add(g_model, kModelBlock, {-8, -8, 0, 8, 8, 10, 1, 1});
    D3DModel_Add(g_model, kModelCylinder, {-5, -5, 10, 5, 5, 22, 1, 1, 1, 12});
    // A fixed seed, so that with the same C library each run lays out the same scene.
    std::srand(11);
    // The kinds take turns: 667 cubes, 667 cylinders and 666 models.
    for (int i = 0; i < kProps; ++i)
        g_props.push_back({i % 3, static_cast<float>(std::rand() % 2000),
                           static_cast<float>(std::rand() % 2000),
                           0xFF000000u | static_cast<uint32_t>(std::rand() & 0xFFFFFF)});
    // The baseline: every prop's triangles in one recording.
    Primitive3D.recording = &g_whole;
    for (const Prop& p : g_props) {
        DrawColour.colour = p.colour;
        if (p.kind == 0)
            GR_3D_Draw_Block(-1, p.x - 8, p.y - 8, 0, p.x + 8, p.y + 8, 16, 1, 1);
        else if (p.kind == 1)
            GR_3D_Draw_Cylinder(-1, true, 16, p.x - 8, p.y - 8, 0, p.x + 8, p.y + 8, 24, 1, 1);
        else {
            // The model's two shapes written out at the prop's place. Sizes and the 12 steps must
            // stay equal to those given to D3DModel_Add, or the two benchmarks would draw
            // different triangles.
            GR_3D_Draw_Block(-1, p.x - 8, p.y - 8, 0, p.x + 8, p.y + 8, 10, 1, 1);
            GR_3D_Draw_Cylinder(-1, true, 12, p.x - 5, p.y - 5, 10, p.x + 5, p.y + 5, 22, 1, 1);
        }
    }
    // Without this reset the shapes drawn by BM_Props would go on into the recording.
    Primitive3D.recording = nullptr;
}

void BM_Props(benchmark::State& state) {
    MainThreadTime main(state);
    for (auto _ : state) {
        Start_Frame();
        Camera();
        GR_D3D_Clear(0xFF000000u, 1, 7, 1);
        for (const Prop& p : g_props) DrawProp(p);
        End_Frame(false);
        // GL calls may return before their work is done; waiting here charges the rasterising to
        // the frame that caused it.
        vtgl::Finish();
    }
    // One item is one frame, so items per second reads as frames per second.
    state.SetItemsProcessed(state.iterations());
}

void BM_OneRecording(benchmark::State& state) {
    MainThreadTime main(state);
    for (auto _ : state) {
        Start_Frame();
        Camera();
        GR_D3D_Clear(0xFF000000u, 1, 7, 1);
        // No offset, because the recorded vertices already hold world positions.
        GraphicsRecorder_Draw(&g_whole, 0, 0, 0);
        End_Frame(false);
        vtgl::Finish();
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

// Process CPU time also counts the rasteriser's worker threads, which the main thread's time would
// leave out.
BENCHMARK(BM_Props)->Unit(benchmark::kMillisecond)->Repetitions(5)->MeasureProcessCPUTime();
BENCHMARK(BM_OneRecording)->Unit(benchmark::kMillisecond)->Repetitions(5)->MeasureProcessCPUTime();

int main(int argc, char** argv) {
    // The pools on, as the runner sets the memory manager up.
    MemoryManager::Init();
    Setup();
    RatioReporter reporter;
    if (!RunBenchmarks(&argc, argv, &reporter)) return 1;
    PrintFrameRates(reporter,
                    std::to_string(kProps) + " props (" +
                        std::to_string(g_whole.triangles.size() / 3) + " triangles)",
                    "BM_Props", "props", "BM_OneRecording", "one recording");
    // The model and the recording's buffers go while the GL context still exists;
    // Engine_ReleasePlatform comes last.
    D3DModel_FreeAll();
    GraphicsRecorder_ReleaseVBOs(&g_whole);
    Engine_ReleasePlatform();
    return 0;
}
