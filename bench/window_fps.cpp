// Frames per second of an empty 1280 x 720 room under the off-screen video
// back end (Mesa, surfaceless EGL or OSMesa), each frame as the shell runs
// it (the view's begin, one main tick, the view's end, the swap), against a
// bare clear-and-swap loop on the same surface that, like the frame, waits
// for the drawing to finish (glFinish) before the swap. The game runs on the
// virtual clock, so the main tick never sleeps. Five repetitions each; the
// medians' frames per second and the ratios of frame time, in real time and
// in the main thread's CPU time (the rendering threads of Mesa are not in
// it), are printed after the table.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/engine_modules.h"
#include "bench/bench_game.h"
#include "bench/ratio_reporter.h"
#include "engine/graphics/device.h"
#include "engine/graphics/display.h"
#include "engine/run/frame_loop.h"
#include "engine/run/main_tick.h"
#include "engine/run/runner_startup.h"
#include "engine/runtime/console.h"
#include "engine/runtime/engine.h"
#include "engine/script/compiled_link.h"
#include "platform/clock.h"
#include "platform/video/gl_dispatch.h"
#include "platform/video/offscreen_video.h"
#include "tools/writer/data_file.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;

vtwriter::DataFile g_file;
RunnerConfig g_config;
std::string g_path;

void GetLink(CompiledGameLink* link) {
    *link = CompiledGameLink{};
}

void Setup() {
    g_file.header.windowWidth = kWidth;
    g_file.header.windowHeight = kHeight;
    const int room = g_file.AddRoom("rm_empty", kWidth, kHeight);
    g_file.rooms[room]->speed = 60;
    g_path = BenchGame_Write(g_file, "bench_window_fps");
    Console_SetSilent(true);
    Engine_InstallHooks();
    Engine.video = Video_CreateOffscreen(OffscreenKind::Auto);
    if (!BenchGame_Start(g_config, "bench_window_fps", g_path, GetLink) || !GR_Display_IsOpen()) {
        std::fprintf(stderr, "the benchmark game did not start off-screen\n");
        std::exit(1);
    }
}

void Teardown() {
    FrameLoop.running = false;
    ShutdownGame(g_config);
    Runner_Reset();
    Engine_ReleasePlatform();
    std::remove(g_path.c_str());
}

// One frame as the shell runs it.
void BM_EmptyRoomFrame(benchmark::State& state) {
    const int64_t stepsBefore = FrameLoop.stepsRun;
    for (auto _ : state) {
        GR_View_BeginRender(false);
        GR_Frame_SetPresented(false);
        Runner_Tick();
        GR_View_EndRender(true);
        GR_Display_Present(0);
    }
    state.SetItemsProcessed(state.iterations());
    // Every frame ran one game step.
    state.counters["steps/frame"] = static_cast<double>(FrameLoop.stepsRun - stepsBefore) /
                                    static_cast<double>(state.iterations());
}

// The baseline: clear, wait for the drawing and swap on the same surface.
void BM_ClearAndSwap(benchmark::State& state) {
    for (auto _ : state) {
        vtgl::ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        vtgl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        vtgl::Finish();
        Engine.video->Present(0);
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_EmptyRoomFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_ClearAndSwap)->Unit(benchmark::kMicrosecond)->Repetitions(5);

int main(int argc, char** argv) {
    Setup();
    RatioReporter reporter;
    const bool ran = RunBenchmarks(&argc, argv, &reporter);
    const char* frame = "BM_EmptyRoomFrame";
    const char* bare = "BM_ClearAndSwap";
    if (reporter.times.count(frame) && reporter.times.count(bare)) {
        const double frameUs = reporter.times[frame], bareUs = reporter.times[bare];
        std::printf(
            "\n%s at %d x %d: empty room %.0f frames/s, clear and swap %.0f frames/s\n"
            "frame time / baseline: real time %.2f, CPU time %.2f\n",
            Video_OffscreenKind(*Engine.video) == OffscreenKind::Egl ? "surfaceless EGL" : "OSMesa",
            kWidth, kHeight, 1e6 / frameUs, 1e6 / bareUs, frameUs / bareUs,
            reporter.cpuTimes[frame] / reporter.cpuTimes[bare]);
    }
    Teardown();
    return ran ? 0 : 1;
}
