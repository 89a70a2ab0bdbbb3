#include "engine/shell/app_shell.h"

#include <cmath>
#include <string>
#include <utility>

#include "engine/data/embedded_images.h"
#include "engine/data/game_header.h"
#include "engine/graphics/device.h"
#include "engine/graphics/display.h"
#include "engine/room/room_table.h"
#include "engine/run/frame_loop.h"
#include "engine/run/keyboard_mouse.h"
#include "engine/run/main_tick.h"
#include "engine/run/run_state.h"
#include "engine/run/runner_startup.h"
#include "engine/runtime/command_line.h"
#include "engine/runtime/console.h"
#include "engine/runtime/platform_services.h"
#include "engine/runtime/timing.h"
#include "engine/shell/dev_download.h"
#include "engine/shell/os_functions.h"
#include "engine/shell/png_file.h"
#include "engine/shell/runner_keys.h"
#include "engine/shell/shell_events.h"
#include "engine/shell/shell_restart.h"
#include "engine/shell/window_delegate.h"
#include "platform/video/gl_dispatch.h"

namespace {

// How long a tick outside the running state waits (the running state's
// waiting is the main tick's).
constexpr int64_t kIdleTickMicros = 10000;
constexpr double kSplashFirstShow = 0.2;
constexpr double kSplashShow = 0.2;
constexpr double kSplashHold = 3.0;
constexpr const char kSplashFile[] = "splash.png";

}  // namespace

CAppShell::CAppShell(const ShellOptions& options, RunnerConfig config)
    : m_options(options), m_config(std::move(config)) {
    Scenario_Install(m_options.scenario);
    const double rate = GR_Display_RefreshRate();
    if (rate > 0.0) m_refreshRate = rate;
    ShellEvents = CShellEvents{};
    RunnerKeys = CRunnerKeys{};
    if (!m_options.package.empty()) {
        ReleaseConsole.Output("requested file - %s\n", m_options.package.c_str());
        DevDownload_Reset(m_options.package);
        RunnerKeys.downloading = m_options.download;
        Enter(ShellState::DownloadUnpack);
    } else if (m_options.download) {
        DevDownload_Reset();
        RunnerKeys.downloading = true;
        Enter(ShellState::DownloadSetup);
    } else {
        Enter(ShellState::Start);
    }
}

CAppShell::~CAppShell() {
    DownloadPanel_Close();
    RunnerKeys = CRunnerKeys{};
    Scenario_Uninstall();
}

void CAppShell::Enter(ShellState state) {
    m_state = state;
    m_entered = Timing_Time();
    m_trace.push_back({state, m_entered});
    DebugConsole.Output("Shell state %d at %lld\n", static_cast<int>(state),
                        static_cast<long long>(m_entered));
}

bool CAppShell::BeenInStateFor(double seconds) const {
    return static_cast<double>(Timing_Time() - m_entered) >= seconds * 1000000.0;
}

void CAppShell::Present(int32_t swapInterval) {
    GR_Display_Present(swapInterval);
}

int64_t CAppShell::VBlankCounter() const {
    return static_cast<int64_t>(static_cast<double>(Timing_Time()) * m_refreshRate / 1000000.0);
}

void CAppShell::WaitForVBlank(int32_t frames) {
    const int64_t target = m_lastVBlank + frames;
    if (VBlankCounter() < target) {
        // The first microsecond of the target blank.
        const auto due = static_cast<int64_t>(
            std::ceil(static_cast<double>(target) * 1000000.0 / m_refreshRate));
        Timing_Sleep(due - Timing_Time());
    }
    m_lastVBlank = VBlankCounter();
}

void CAppShell::Tick() {
    Shell_PumpEvents();
    if (ShellEvents.quitRequested) {
        ShellEvents.quitRequested = false;
        RequestTerminate();
    }
    TakeRunnerKeys();
    if (!ShellEvents.minimized) PerformGameStep();
    // A plain sleep: these ticks need no punctual wake-up.
    if ((m_state != ShellState::Running || ShellEvents.minimized) && m_state != ShellState::Quit)
        Engine_Clock().SleepMicros(kIdleTickMicros);
}

void CAppShell::PerformGameStep() {
    switch (m_state) {
        case ShellState::DownloadSetup:
        case ShellState::DownloadWaiting:
        case ShellState::Downloaded:
        case ShellState::DownloadUnpack:
        case ShellState::DownloadRetry:
            DownloadStep();
            break;
        case ShellState::Start:
            StartRunner();
            break;
        case ShellState::SplashWait:
            if (BeenInStateFor(kSplashFirstShow)) {
                ShowSplash();
                Enter(ShellState::SplashShow);
            }
            break;
        case ShellState::SplashShow:
            ShowSplash();
            if (BeenInStateFor(kSplashShow)) Enter(ShellState::SplashHold);
            break;
        case ShellState::SplashHold:
            if (!BeenInStateFor(kSplashHold)) {
                ShowSplash();
            } else {
                Enter(ShellState::PhaseTwo);
            }
            break;
        case ShellState::PhaseTwo:
            SecondPhase();
            break;
        case ShellState::Running:
            RunFrame();
            break;
        case ShellState::Closing:
            Stop();
            break;
        case ShellState::Quit:
            break;
    }
}

void CAppShell::TakeRunnerKeys() {
    if (RunnerKeys.restartDownload) {
        RunnerKeys.restartDownload = false;
        if (m_state >= ShellState::DownloadSetup && m_state <= ShellState::DownloadRetry) {
            DevDownload_Restart();
            Enter(ShellState::DownloadSetup);
        }
    }
    if (RunnerKeys.stopRequested) {
        RunnerKeys.stopRequested = false;
        if (m_state == ShellState::Quit) return;
        if (!m_runnerStarted) {
            EndScreenshots();
            Enter(ShellState::Quit);
            return;
        }
        // The game ends as when the window closes, and nothing restarts.
        FrameLoop.running = false;
        Stop(false);
    }
}

void CAppShell::DownloadStep() {
    const auto next = static_cast<ShellState>(DevDownload_Step(static_cast<int32_t>(m_state)));
    DownloadPanel_Draw();
    if (next == ShellState::Start) {
        DownloadPanel_Close();
        RunnerKeys.downloading = false;
        m_config.shellGamePath = DevDownload.gamePath;
        // The game found takes the place of a package the command line named.
        if (!m_options.package.empty()) CommandLine_Settings().gameFile = DevDownload.gamePath;
    } else if (next == ShellState::DownloadSetup && !m_options.package.empty() && !m_options.download) {
        // A named package that gave no game, in a run that may not download.
        std::string why = DevDownload.panel.message;
        const size_t retry = why.rfind(", will retry...");
        if (retry != std::string::npos) why.erase(retry);
        ErrorConsole.Output("tessrift: the package %s gave no game: %s\n", m_options.package.c_str(),
                            why.c_str());
        m_exitStatus = 1;
        EndScreenshots();
        Enter(ShellState::Quit);
        return;
    }
    if (next != m_state) Enter(next);
}

void CAppShell::RequestTerminate() {
    if (m_state == ShellState::Quit) return;
    if (Runner_PendingLaunch() || Runner_RestartRequested()) {
        // Never quit over a pending restart: shut down and start it.
        FrameLoop.running = false;
        m_state = ShellState::Closing;
        return;
    }
    if (!m_runnerStarted) {
        EndScreenshots();
        Enter(ShellState::Quit);
        return;
    }
    FrameLoop.running = false;
    Stop(false);
}

void CAppShell::StartRunner() {
    m_runnerStarted = true;
    if (!RunnerStartup(m_config)) {
        // The data file could not be read (the reason is on the console).
        m_exitStatus = 1;
        Stop();
        return;
    }
    WindowDelegate.optionFlags = Header_Info().infoFlags;
    PropagateGameName(nullptr);
    const bool splash = m_options.splash && !CommandLine_Settings().headless;
    if (splash && GR_Display_IsOpen() && m_splash.tid == 0) {
        if (WindowDelegate.optionFlags & kOptionBuiltInSplash)
            LoadTextureMemory(EmbeddedImage_GetData(kEmbeddedSplashImage),
                              static_cast<size_t>(EmbeddedImage_GetSize(kEmbeddedSplashImage)),
                              &m_splash);
        else
            LoadTextureFile(kSplashFile, &m_splash);
    }
    if ((WindowDelegate.optionFlags & kOptionFullScreen) && !WindowDelegate.fullScreenActive)
        ToggleFullScreen();
    SetWindowOptions();
    Enter(splash ? ShellState::SplashWait : ShellState::PhaseTwo);
}

void CAppShell::ShowSplash() {
    GR_View_BeginRender(true);
    RenderFullScreenProportional(m_splash);
    GR_View_EndRender(false);
    Present(0);
}

void CAppShell::SecondPhase() {
    Enter(ShellState::Running);
    // The splash goes: one black frame.
    if (GR_Display_IsOpen()) {
        GR_View_BeginRender(false);
        vtgl::ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        vtgl::ClearDepth(1.0);
        vtgl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        GR_View_EndRender(false);
        Present(0);
        Splash_FreeTexture(&m_splash);
    }
    if (!Runner_StartupPhase(m_config) || !FrameLoop.running) {
        // Loading, preparing or starting the game failed.
        m_exitStatus = 1;
        FrameLoop.running = false;
        Stop();
    }
}

void CAppShell::RunFrame() {
    if (m_options.maxSteps && FrameLoop.stepsRun >= *m_options.maxSteps) {
        ReleaseConsole.Output("Stopped after %lld steps in room %s (--max-steps)\n",
                              static_cast<long long>(FrameLoop.stepsRun),
                              Room_GetName(RunState.room));
        // As when the window closes, the game ends with its end events; but
        // the program quits, whatever game a restart would start.
        FrameLoop.running = false;
        Stop(false);
        return;
    }
    // A frame no screenshot keeps runs its drawing, every texture, buffer and
    // state change included, but fills no pixel.
    GL_DropDraws(m_options.drawOnlyShots && !ScreenshotDue());
    GR_View_BeginRender(false);
    GR_Frame_SetPresented(false);
    FrameLoop.refreshRate = static_cast<float>(m_refreshRate);
    InputScript_Feed(m_options.input, &m_inputNext, FrameLoop.stepsRun + 1);
    ViewInput_UpdateMouseEvents();
    const bool held = FrameLoop.held;
    const bool singleStep = RunnerKeys.singleStep;
    if (singleStep) FrameLoop.held = false;
    Runner_Tick();
    if (singleStep) {
        RunnerKeys.singleStep = false;
        FrameLoop.held = held;
    }
    // The end of the frame: the view closes it, the blanks the main tick
    // asked for pass, then the frame is shown when the tick presented one.
    const bool presented = GR_Frame_Presented();
    GR_View_EndRender(presented);
    GL_DropDraws(false);
    TakeScreenshots();
    if (FrameLoop.swapInterval > 0) WaitForVBlank(FrameLoop.swapInterval);
    if (presented) Present(FrameLoop.swapInterval);
    if (!FrameLoop.running) Stop();
}

void CAppShell::TakeScreenshots() {
    for (ScreenshotRequest& shot : m_options.screenshots) {
        if (shot.file.empty() || FrameLoop.stepsRun < shot.step) continue;
        std::vector<uint8_t> pixels;
        int32_t w = 0, h = 0;
        std::string error = "no window is open";
        const bool read = GR_Display_ReadPixels(&pixels, &w, &h);
        // The window shows every pixel opaque, whatever the drawing left in
        // the alpha channel; so does the file.
        for (size_t a = 3; a < pixels.size(); a += 4) pixels[a] = 255;
        if (read && Png_WriteFile(shot.file, pixels.data(), w, h, &error))
            ReleaseConsole.Output("Screenshot of step %lld saved to %s\n",
                                  static_cast<long long>(FrameLoop.stepsRun), shot.file.c_str());
        else {
            ErrorConsole.Output("The screenshot %s could not be saved: %s\n", shot.file.c_str(),
                                error.c_str());
            m_screenshotFailed = true;
        }
        // Each request is met once.
        shot.file.clear();
    }
}

bool CAppShell::ScreenshotDue() const {
    for (const ScreenshotRequest& shot : m_options.screenshots)
        if (!shot.file.empty() && shot.step <= FrameLoop.stepsRun + 1) return true;
    return false;
}

void CAppShell::EndScreenshots() {
    for (ScreenshotRequest& shot : m_options.screenshots) {
        if (shot.file.empty()) continue;
        ErrorConsole.Output(
            "The screenshot %s was not taken: the run ended after %lld steps, before step %lld\n",
            shot.file.c_str(), static_cast<long long>(FrameLoop.stepsRun),
            static_cast<long long>(shot.step));
        shot.file.clear();
        m_screenshotFailed = true;
    }
    // A screenshot asked for and not delivered fails the run.
    if (m_screenshotFailed && m_exitStatus == 0) m_exitStatus = 1;
}

void CAppShell::Stop(bool mayRestart) {
    ShutdownGame(m_config);
    if (FrameLoop.exitStatus != 0) m_exitStatus = FrameLoop.exitStatus;
    if (mayRestart && Runner_RestartRequested()) {
        // The next game starts on a fresh engine; the restarted runner parses
        // its new command line; no splash again.
        Shell_RestartOnFreshEngine(m_config.modules);
        m_options.splash = false;
        OSFunctions.runnerRestarted = true;
        Enter(ShellState::Start);
    } else {
        Splash_FreeTexture(&m_splash);
        EndScreenshots();
        // A save the game could not write, its last attempt included (the
        // end events store the slot), fails a run that had no other error.
        if (FrameLoop.saveFailed && m_exitStatus == 0) m_exitStatus = EXIT_SAVE_FAILED;
        Enter(ShellState::Quit);
    }
}
