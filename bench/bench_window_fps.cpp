// Frames per second of an empty 1280 x 720 room under the off-screen video
// back end (Mesa, surfaceless EGL or OSMesa), each frame as the shell runs
// it (the view's begin, one main tick, the view's end, the swap), against a
// bare clear-and-swap loop on the same surface that, like the frame, waits
// for the drawing to finish (glFinish) before the swap. The game runs on the
// virtual clock, so the main tick never sleeps. Five repetitions each; the
// medians' frames per second and the ratios of frame time, in real time, in
// the main thread's CPU time (the rendering threads of Mesa are not in it)
// and in the whole process's, are printed after the table with the cores
// the process was allowed. The runs are sized by real time: the main thread
// spends a small part of a frame's time on the processor (Mesa draws on
// threads of its own and the main thread waits for them), so runs sized by
// its CPU time would take many times the time asked for.
//
// Then a 640 x 480 room of the same game, whose window takes the room's
// size: its frame in full screen on a 1920 x 1080 screen, the room's picture
// scaled into the middle with black bars beside it, against its frame in its
// own 640 x 480 window, presented 1:1.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/engine_modules.h"
#include "bench/frame_rates.h"
#include "bench/ratio_reporter.h"
#include "bench/runner_game.h"
#include "engine/data/game_header.h"
#include "engine/graphics/device.h"
#include "engine/graphics/display.h"
#include "engine/graphics/surfaces.h"
#include "engine/graphics/window_state.h"
#include "engine/room/room.h"
#include "engine/room/room_draw.h"
#include "engine/room/room_table.h"
#include "engine/room/run_rooms.h"
#include "engine/run/frame_loop.h"
#include "engine/run/main_tick.h"
#include "engine/run/room_commands.h"
#include "engine/run/runner_startup.h"
#include "engine/runtime/console.h"
#include "engine/runtime/platform_services.h"
#include "engine/script/compiled_link.h"
#include "engine/shell/window_delegate.h"
#include "platform/clock.h"
#include "platform/video/gl_dispatch.h"
#include "platform/video/offscreen_video.h"
#include "tools/writer/data_file.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;
constexpr int kMenuWidth = 640, kMenuHeight = 480;
constexpr int kScreenWidth = 1920, kScreenHeight = 1080;

vtwriter::DataFile g_file;
RunnerConfig g_config;
std::string g_path;

void GetLink(CompiledGameLink* link) {
    *link = CompiledGameLink{};
}

void Setup() {
    g_file.header.windowWidth = kWidth;
    g_file.header.windowHeight = kHeight;
    // Keep aspect, resizable, full-screen switching allowed.
    g_file.header.infoFlags |= (1u << 4) | (1u << 6) | (1u << 7);
    const int room = g_file.AddRoom("rm_empty", kWidth, kHeight);
    g_file.rooms[room]->speed = 60;
    const int menu = g_file.AddRoom("rm_menu", kMenuWidth, kMenuHeight);
    g_file.rooms[menu]->speed = 60;
    g_file.rooms[menu]->colour = 0x402010;
    g_path = RunnerGame_Write(g_file, "bench_window_fps");
    Console_SetSilent(true);
    Engine_InstallHooks();
    Engine.video = Video_CreateOffscreen(OffscreenKind::Auto);
    if (!RunnerGame_Start(g_config, "bench_window_fps", g_path, GetLink) || !GR_Display_IsOpen()) {
        std::fprintf(stderr, "the benchmark game did not start off-screen\n");
        std::exit(1);
    }
    // The window takes the game's options as the shell gives them (full
    // screen may be switched to).
    WindowDelegate.optionFlags = Header_Info().infoFlags;
    SetWindowOptions();
}

void Teardown() {
    FrameLoop.running = false;
    ShutdownGame(g_config);
    Engine_ReleasePlatform();
    Modules_Reset(g_config.modules);
    std::remove(g_path.c_str());
}

// One frame as the shell runs it.
void Frame() {
    GR_View_BeginRender(false);
    GR_Frame_SetPresented(false);
    Runner_Tick();
    GR_View_EndRender(true);
    GR_Display_Present(0);
}

void BM_EmptyRoomFrame(benchmark::State& state) {
    const int64_t stepsBefore = FrameLoop.stepsRun;
    ProcessTime process(state);
    for (auto _ : state) Frame();
    state.SetItemsProcessed(state.iterations());
    // Every frame ran one game step.
    state.counters["steps/frame"] = static_cast<double>(FrameLoop.stepsRun - stepsBefore) /
                                    static_cast<double>(state.iterations());
}

// The baseline: clear, wait for the drawing and swap on the same surface.
void BM_ClearAndSwap(benchmark::State& state) {
    ProcessTime process(state);
    for (auto _ : state) {
        vtgl::ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        vtgl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        vtgl::Finish();
        Engine.video->Present(0);
    }
    state.SetItemsProcessed(state.iterations());
}

// The 640 x 480 room on show in its window or in full screen: the frames
// drawn until the window has followed (the room switch and the display reset
// each take effect at a frame's start) are not timed. False when the frame
// does not take the size it should.
bool ShowMenuRoom(benchmark::State& state, bool fullScreen) {
    Video_SetOffscreenScreen(Engine.video.get(), kScreenWidth, kScreenHeight);
    const int32_t menu = Room_Find("rm_menu");
    if (RunRooms.current != Room_Data(menu)) Command_RoomGoto(menu);
    if (GR_Window_Get_Fullscreen() != fullScreen) GR_Window_Set_Fullscreen(fullScreen);
    for (int i = 0; i < 5; ++i) Frame();
    const int32_t w = GR_Window_Get_Width(), h = GR_Window_Get_Height();
    if (w == (fullScreen ? kScreenWidth : kMenuWidth) &&
        h == (fullScreen ? kScreenHeight : kMenuHeight))
        return true;
    state.SkipWithError(("the frame is " + std::to_string(w) + " x " + std::to_string(h)).c_str());
    return false;
}

// The baseline: the room's picture presented 1:1 into its own window.
void BM_MenuRoomOneToOne(benchmark::State& state) {
    if (!ShowMenuRoom(state, false)) return;
    for (auto _ : state) Frame();
    state.SetItemsProcessed(state.iterations());
}

// The same picture scaled into a 1920 x 1080 screen, the bars cleared.
void BM_MenuRoomLetterboxed(benchmark::State& state) {
    if (!ShowMenuRoom(state, true)) return;
    for (auto _ : state) Frame();
    state.SetItemsProcessed(state.iterations());
}

// The presentation alone, on the full-screen frame of the 640 x 480 room
// (its application surface as the room drew it): scaled into the screen with
// its proportions kept and the bars cleared, against copied 1:1 into the
// frame's corner. Each waits for the drawing to finish.
void Present(benchmark::State& state, bool letterboxed) {
    if (!ShowMenuRoom(state, true)) return;
    const int32_t id = Surfaces.applicationSurface;
    const float w = static_cast<float>(GR_Surface_Get_Width(id));
    const float h = static_cast<float>(GR_Surface_Get_Height(id));
    for (auto _ : state) {
        GR_View_BeginRender(false);
        if (letterboxed)
            Room_PresentApplicationSurface(0, 0, kScreenWidth, kScreenHeight, true, true);
        else
            Room_PresentApplicationSurface(0, 0, w, h, false, true);
        vtgl::Finish();
        GR_View_EndRender(true);
    }
    state.counters["surface width"] = w;
    state.SetItemsProcessed(state.iterations());
}

void BM_PresentOneToOne(benchmark::State& state) {
    Present(state, false);
}

void BM_PresentLetterboxed(benchmark::State& state) {
    Present(state, true);
}

}  // namespace

BENCHMARK(BM_EmptyRoomFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_ClearAndSwap)->Unit(benchmark::kMicrosecond)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_MenuRoomOneToOne)->Unit(benchmark::kMicrosecond)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_MenuRoomLetterboxed)->Unit(benchmark::kMicrosecond)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_PresentOneToOne)->Unit(benchmark::kMicrosecond)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_PresentLetterboxed)->Unit(benchmark::kMicrosecond)->Repetitions(5)->UseRealTime();

int main(int argc, char** argv) {
    Setup();
    RatioReporter reporter;
    const bool ran = RunBenchmarks(&argc, argv, &reporter);
    const char* frame = "BM_EmptyRoomFrame";
    const char* bare = "BM_ClearAndSwap";
    if (reporter.times.count(frame) && reporter.times.count(bare)) {
        const double frameUs = reporter.times[frame], bareUs = reporter.times[bare];
        std::printf(
            "\n%s at %d x %d, %d cores: empty room %.0f frames/s, clear and swap %.0f frames/s\n"
            "frame time / baseline: real time %.2f, CPU time %.2f\n",
            Video_OffscreenKind(*Engine.video) == OffscreenKind::Egl ? "surfaceless EGL" : "OSMesa",
            kWidth, kHeight, AllowedCoreCount(), 1e6 / frameUs, 1e6 / bareUs, frameUs / bareUs,
            reporter.cpuTimes[frame] / reporter.cpuTimes[bare]);
        const double frameMs = reporter.Counter(frame, "process_ms", 0);
        const double bareMs = reporter.Counter(bare, "process_ms", 0);
        if (frameMs > 0 && bareMs > 0)
            std::printf("CPU time of the whole process: empty room %.3f ms, clear and swap %.3f ms, "
                        "%.2f x the baseline\n",
                        frameMs, bareMs, frameMs / bareMs);
    }
    const char* oneToOne = "BM_MenuRoomOneToOne";
    const char* letterboxed = "BM_MenuRoomLetterboxed";
    if (reporter.times.count(oneToOne) && reporter.times.count(letterboxed))
        std::printf(
            "%d x %d room letterboxed into %d x %d / presented 1:1: real time %.2f, CPU time "
            "%.2f\n",
            kMenuWidth, kMenuHeight, kScreenWidth, kScreenHeight,
            reporter.times[letterboxed] / reporter.times[oneToOne],
            reporter.cpuTimes[letterboxed] / reporter.cpuTimes[oneToOne]);
    const char* presentOne = "BM_PresentOneToOne";
    const char* presentBox = "BM_PresentLetterboxed";
    if (reporter.times.count(presentOne) && reporter.times.count(presentBox))
        std::printf(
            "its presentation in full screen, letterboxed / 1:1: real time %.2f, CPU time %.2f\n",
            reporter.times[presentBox] / reporter.times[presentOne],
            reporter.cpuTimes[presentBox] / reporter.cpuTimes[presentOne]);
    Teardown();
    return ran ? 0 : 1;
}
