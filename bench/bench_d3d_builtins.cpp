// The 3D family through the table as compiled code calls it, with the
// engine started as the runner starts it, on the off-screen context (Mesa
// llvmpipe):
//   - 2,000 models of 45 lit triangles a frame, each placed with its own
//     d3d_transform_set_rotation_z and d3d_transform_add_translation and
//     drawn with d3d_model_draw, against
//     the raw harness drawing the same triangles (transformed once) from one
//     buffer with one call; frames per second and their ratio;
//   - matrix_build + matrix_set pairs against the same arithmetic and the
//     same world-matrix store done inline; nanoseconds per pair and the ratio.
// Five repetitions each; medians.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/frame_rates.h"
#include "bench/ratio_reporter.h"
#include "bench/runner_game.h"
#include "engine/graphics/batch.h"
#include "engine/graphics/device.h"
#include "engine/graphics/display.h"
#include "engine/graphics/graphics_recorder.h"
#include "engine/graphics/matrices.h"
#include "engine/graphics/matrix_math.h"
#include "engine/graphics/viewport.h"
#include "engine/runtime/console.h"
#include "engine/runtime/platform_services.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/compiled_calls.h"
#include "platform/video/gl_dispatch.h"
#include "platform/video/offscreen_video.h"

namespace {

// Setup starts a small game off-screen, looks up the built-ins, builds one model through them and
// bakes 2,000 placed copies of its triangles into a single recording. BM_Models and BM_OneBuffer
// then draw the same scene from the shared placement list, one model at a time or in one go, and
// both open their frames with Camera so that its cost falls on each side. BM_MatrixPairs and
// BM_MatrixInline need no frame and only set the world matrix. After the runs, main pairs the
// results by benchmark name, prints the ratios and shuts the engine down.
constexpr int kWidth = 640, kHeight = 480, kModels = 2000, kTriangles = 45;

// Each index stays -1 until Setup finds the name in the table, so Setup has to run before any
// benchmark that calls through these.
CompiledFunctionRef g_start = {"d3d_start", -1};
CompiledFunctionRef g_projection = {"d3d_set_projection_ext", -1};
CompiledFunctionRef g_lighting = {"d3d_set_lighting", -1};
CompiledFunctionRef g_rotation = {"d3d_transform_set_rotation_z", -1};
CompiledFunctionRef g_translation = {"d3d_transform_add_translation", -1};
CompiledFunctionRef g_identity = {"d3d_transform_set_identity", -1};
CompiledFunctionRef g_draw = {"d3d_model_draw", -1};
CompiledFunctionRef g_build = {"matrix_build", -1};
CompiledFunctionRef g_set = {"matrix_set", -1};

RunnerConfig g_config;
std::string g_path;
RValue g_model;
// Where one copy of the prop stands. Setup fills x and y with whole numbers from 0 to 1999 and the
// angle with 0 to 359, and both drawing paths take their placement from this list.
struct Placed {
    float x, y, angle;
};
std::vector<Placed> g_placed;
GraphicsRecorder g_whole;

// The written game brings no compiled functions of its own; the benchmarks call the built-ins
// straight from C++.
void GetLink(CompiledGameLink* link) {
    *link = CompiledGameLink{};
}

// Ends the process, so code after a failed check in Setup never runs.
void Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::exit(1);
}

RValue R(double d) {
    return RValue::Real(d);
}

// A 45-triangle prop: a fan of 15 wedges, each a top, a side and a bottom
// triangle, with normals.
std::vector<Vertex36> PropTriangles() {
    std::vector<Vertex36> v;
    const float pi2 = 6.2831853f;
    for (int i = 0; i < 15; ++i) {
        // Wedge i spans 24 degrees, from i/15 to (i+1)/15 of a turn; wedge 14 ends at a full turn,
        // which closes the fan on wedge 0.
        const float a = pi2 * i / 15, b = pi2 * (i + 1) / 15;
        const float ax = 8 * std::cos(a), ay = 8 * std::sin(a), bx = 8 * std::cos(b),
                    by = 8 * std::sin(b);
        // The side's normal points out at the middle of the wedge, 12 degrees for wedge 0, so the
        // whole side is lit as one flat face.
        const float nx = std::cos((a + b) / 2), ny = std::sin((a + b) / 2);
        // Position, then normal, then three values that reach only the baseline recording: Setup
        // passes the model just the position and normal.
        v.push_back({0, 0, 16, 0, 0, 1, 0xFFFFFFFE, 0, 0});
        v.push_back({ax, ay, 12, 0, 0, 1, 0xFFFFFFFE, 0, 0});
        v.push_back({bx, by, 12, 0, 0, 1, 0xFFFFFFFE, 0, 0});
        // One triangle per side rather than two keeps a wedge at three, so 15 wedges give 45
        // triangles (135 vertices). kTriangles must agree, as it goes into the printed label.
        v.push_back({ax, ay, 12, nx, ny, 0, 0xFFFFFFFE, 0, 0});
        v.push_back({ax, ay, 0, nx, ny, 0, 0xFFFFFFFE, 0, 0});
        v.push_back({bx, by, 0, nx, ny, 0, 0xFFFFFFFE, 0, 0});
        // The rim corners come in the opposite order to the top's, so this triangle winds the
        // other way and faces down.
        v.push_back({0, 0, 0, 0, 0, -1, 0xFFFFFFFE, 0, 0});
        v.push_back({bx, by, 0, 0, 0, -1, 0xFFFFFFFE, 0, 0});
        v.push_back({ax, ay, 0, 0, 0, -1, 0xFFFFFFFE, 0, 0});
    }
    return v;
}

void Setup() {
    vtwriter::DataFile file;
    file.header.windowWidth = kWidth;
    file.header.windowHeight = kHeight;
    file.AddRoom("rm_one", kWidth, kHeight);
    g_path = RunnerGame_Write(file, "bench_d3d_builtins");
    Console_SetSilent(true);
    Engine_InstallHooks();
    // The off-screen video has to be chosen before the game starts, as the display is expected to
    // be open once RunnerGame_Start returns.
    Engine.video = Video_CreateOffscreen(OffscreenKind::Auto);
    if (!RunnerGame_Start(g_config, "bench_d3d_builtins", g_path, GetLink) || !GR_Display_IsOpen())
        Fail("the benchmark game did not start off-screen");
    for (CompiledFunctionRef* ref : {&g_start, &g_projection, &g_lighting, &g_rotation,
                                     &g_translation, &g_identity, &g_draw, &g_build, &g_set})
        if (!FindBuiltinFunction(ref->name, &ref->index)) Fail(ref->name);
    RValue result;
    CompiledFunctionRef create = {"d3d_model_create", -1},
                        begin = {"d3d_model_primitive_begin", -1},
                        vertex = {"d3d_model_vertex_normal", -1},
                        end = {"d3d_model_primitive_end", -1},
                        ambient = {"d3d_light_define_ambient", -1},
                        direction = {"d3d_light_define_direction", -1},
                        enable = {"d3d_light_enable", -1}, colour = {"draw_set_colour", -1};
    for (CompiledFunctionRef* ref :
         {&create, &begin, &vertex, &end, &ambient, &direction, &enable, &colour})
        if (!FindBuiltinFunction(ref->name, &ref->index)) Fail(ref->name);
    CallBuiltin(create, nullptr, nullptr, g_model);
    CallBuiltin(begin, nullptr, nullptr, result, g_model, R(4));
    const std::vector<Vertex36> prop = PropTriangles();
    for (const Vertex36& p : prop)
        CallBuiltin(vertex, nullptr, nullptr, result, g_model, R(p.x), R(p.y), R(p.z), R(p.nx),
                    R(p.ny), R(p.nz));
    CallBuiltin(end, nullptr, nullptr, result, g_model);
    CallBuiltin(ambient, nullptr, nullptr, result, R(0x404040));
    CallBuiltin(direction, nullptr, nullptr, result, R(0), R(0.3), R(0.4), R(-1), R(0xFFFFFF));
    CallBuiltin(enable, nullptr, nullptr, result, R(0), R(1));
    CallBuiltin(colour, nullptr, nullptr, result, R(0xFFFFFF));
    // A fixed seed gives the same scene on each run with the same C library. The braces below also
    // fix the order of the three rand calls: x, y, angle.
    std::srand(11);
    for (int i = 0; i < kModels; ++i)
        g_placed.push_back({static_cast<float>(std::rand() % 2000),
                            static_cast<float>(std::rand() % 2000),
                            static_cast<float>(std::rand() % 360)});
    // The baseline: every model's triangles placed as the built-ins place
    // them (turned about z, then moved), in one recording.
    std::vector<Vertex36> all;
    for (const Placed& p : g_placed) {
        float m[16];
        Matrix_RotationZ(m, p.angle);
        // Taken by value, so the prop stays unplaced for the next model.
        for (Vertex36 v : prop) {
            // Both results are worked out before v changes; writing v.x first would feed the
            // turned x into y. Height is untouched by a turn about z.
            const float x = v.x * m[0] + v.y * m[4], y = v.x * m[1] + v.y * m[5];
            // Normals are turned but not moved, since they are directions.
            const float nx = v.nx * m[0] + v.ny * m[4], ny = v.nx * m[1] + v.ny * m[5];
            v.x = x + p.x;
            v.y = y + p.y;
            v.nx = nx;
            v.ny = ny;
            all.push_back(v);
        }
    }
    // 2,000 models of 135 vertices make 270,000 vertices in one triangle list.
    GraphicsRecorder_AddPrimitive(&g_whole, kPrimTriangleList, static_cast<int32_t>(all.size()),
                                  all.data());
}

void Teardown() {
    GraphicsRecorder_ReleaseVBOs(&g_whole);
    FrameLoop.running = false;
    ShutdownGame(g_config);
    Engine_ReleasePlatform();
    Modules_Reset(g_config.modules);
    std::remove(g_path.c_str());
}

void Camera() {
    RValue result;
    CallBuiltin(g_start, nullptr, nullptr, result);
    // The eye at (1000, 2200, 900) looks at (1000, 1000, 0), the middle of the field, with z up.
    // The cast keeps the aspect at 1.33; integer division would give 1.
    CallBuiltin(g_projection, nullptr, nullptr, result, R(1000), R(2200), R(900), R(1000), R(1000),
                R(0), R(0), R(0), R(1), R(60), R(static_cast<double>(kWidth) / kHeight), R(1),
                R(4000));
    CallBuiltin(g_lighting, nullptr, nullptr, result, R(1));
    GR_D3D_Clear(0xFF000000u, 1, 7, 1);
}

void BM_Models(benchmark::State& state) {
    RValue result;
    const RValue none = R(-1), zero = R(0);
    MainThreadTime main(state);
    for (auto _ : state) {
        Start_Frame();
        Camera();
        for (const Placed& p : g_placed) {
            // Setting the rotation replaces the previous model's transform, so it must come before
            // the translation is added: each model turns about its own origin, then moves.
            CallBuiltin(g_rotation, nullptr, nullptr, result, R(p.angle));
            CallBuiltin(g_translation, nullptr, nullptr, result, R(p.x), R(p.y), zero);
            CallBuiltin(g_draw, nullptr, nullptr, result, g_model, zero, zero, zero, none);
        }
        // Without this the last model's placement would carry over to BM_OneBuffer, whose
        // triangles are already placed.
        CallBuiltin(g_identity, nullptr, nullptr, result);
        End_Frame(false);
        // Waits until the drawing is done, so the iteration covers the rendering and not just the
        // queueing of commands.
        vtgl::Finish();
    }
    // One item is one frame, so the item rate is frames per second.
    state.SetItemsProcessed(state.iterations());
}

void BM_OneBuffer(benchmark::State& state) {
    MainThreadTime main(state);
    for (auto _ : state) {
        Start_Frame();
        Camera();
        GraphicsRecorder_Draw(&g_whole, 0, 0, 0);
        End_Frame(false);
        vtgl::Finish();
    }
    state.SetItemsProcessed(state.iterations());
}

// Steps through whole degrees and wraps, 358 to 359 to 0, so successive pairs build different
// matrices.
float Next(float v) {
    return v >= 359.0f ? 0.0f : v + 1.0f;
}

void BM_MatrixPairs(benchmark::State& state) {
    RValue matrix, result;
    const RValue world = R(2), one = R(1);
    float a = 0;
    for (auto _ : state) {
        // The counter serves as both the x position and the z rotation, matching m[12] and rz in
        // BM_MatrixInline.
        CallBuiltin(g_build, nullptr, nullptr, matrix, R(a), R(2), R(3), R(0), R(0), R(a), one, one,
                    one);
        CallBuiltin(g_set, nullptr, nullptr, result, world, matrix);
        a = Next(a);
    }
    state.SetItemsProcessed(state.iterations());
}

// The same rotation product, scaling and move, and the same world-matrix
// store, without the table, the argument values or the result array.
void BM_MatrixInline(benchmark::State& state) {
    float a = 0;
    for (auto _ : state) {
        float ry[16], rx[16], rz[16], t[16], m[16];
        Matrix_RotationY(ry, 0);
        Matrix_RotationX(rx, 0);
        Matrix_RotationZ(rz, a);
        Matrix_Multiply(t, ry, rx);
        Matrix_Multiply(m, t, rz);
        // The move goes into the last row after the products, which would otherwise overwrite it.
        m[12] = a;
        m[13] = 2;
        m[14] = 3;
        benchmark::DoNotOptimize(m);
        GR_D3D_Set_Matrix(kMatrixWorld, m);
        GR_D3D_Invalidate_View_Bounds();
        a = Next(a);
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

// Process CPU time counts all threads, including any the software renderer runs.
BENCHMARK(BM_Models)->Unit(benchmark::kMillisecond)->Repetitions(5)->MeasureProcessCPUTime();
BENCHMARK(BM_OneBuffer)->Unit(benchmark::kMillisecond)->Repetitions(5)->MeasureProcessCPUTime();
BENCHMARK(BM_MatrixPairs)->Repetitions(5);
BENCHMARK(BM_MatrixInline)->Repetitions(5);

int main(int argc, char** argv) {
    Setup();
    RatioReporter reporter;
    if (!RunBenchmarks(&argc, argv, &reporter)) return 1;
    PrintFrameRates(
        reporter,
        std::to_string(kModels) + " models of " + std::to_string(kTriangles) + " lit triangles",
        "BM_Models", "d3d_model_draw", "BM_OneBuffer", "one buffer");
    // A benchmark left out by a filter has no entry, and then the line is not printed.
    const auto pairs = reporter.nsPerItem.find("BM_MatrixPairs");
    const auto inlined = reporter.nsPerItem.find("BM_MatrixInline");
    if (pairs != reporter.nsPerItem.end() && inlined != reporter.nsPerItem.end())
        std::printf("matrix_build + matrix_set: %.1f ns per pair, inline %.1f ns, ratio %.2f\n",
                    pairs->second, inlined->second, pairs->second / inlined->second);
    // Emptied while the engine is still up; as a global it would otherwise be destroyed only after
    // main returns, past Teardown.
    g_model = RValue();
    Teardown();
    return 0;
}
