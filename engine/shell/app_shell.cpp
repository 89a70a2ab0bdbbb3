#include "engine/shell/app_shell.h"

#include <cmath>
#include <utility>

#include "engine/graphics/display.h"
#include "engine/graphics/graphics_stub.h"
#include "engine/room/room_table.h"
#include "engine/run/frame_loop.h"
#include "engine/run/main_tick.h"
#include "engine/run/run_state.h"
#include "engine/run/runner_startup.h"
#include "engine/runtime/command_line.h"
#include "engine/runtime/console.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/timing.h"

namespace {

// How long a tick outside the running state waits (the running state's
// waiting is the main tick's).
constexpr int64_t kIdleTickMicros = 10000;
constexpr double kSplashFirstShow = 0.2;
constexpr double kSplashShow = 0.2;
constexpr double kSplashHold = 3.0;

}  // namespace

CAppShell::CAppShell(const ShellOptions& options, RunnerConfig config)
    : m_options(options), m_config(std::move(config)) {
    const double rate = GR_Display_RefreshRate();
    if (rate > 0.0) m_refreshRate = rate;
    Enter(ShellState::Start);
}

void CAppShell::Enter(ShellState state) {
    m_state = state;
    m_entered = Timing_Time();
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
    switch (m_state) {
        case ShellState::Start:
            StartRunner();
            break;
        case ShellState::SplashWait:
            if (BeenInStateFor(kSplashFirstShow)) {
                Present(0);
                Enter(ShellState::SplashShow);
            }
            break;
        case ShellState::SplashShow:
            Present(0);
            if (BeenInStateFor(kSplashShow)) Enter(ShellState::SplashHold);
            break;
        case ShellState::SplashHold:
            if (!BeenInStateFor(kSplashHold)) {
                Present(0);
            } else {
                Enter(ShellState::PhaseTwo);
            }
            break;
        case ShellState::PhaseTwo:
            SecondPhase();
            break;
        case ShellState::Running:
            RunFrame();
            return;
        case ShellState::Quit:
            return;
    }
    // A plain sleep: these ticks need no punctual wake-up.
    if (m_state != ShellState::Running && m_state != ShellState::Quit)
        Engine_Clock().SleepMicros(kIdleTickMicros);
}

void CAppShell::StartRunner() {
    if (!RunnerStartup(m_config)) {
        // The data file could not be read (the reason is on the console).
        m_exitStatus = 1;
        Stop();
        return;
    }
    const bool splash = m_options.splash && !CommandLine_Settings().headless;
    Enter(splash ? ShellState::SplashWait : ShellState::PhaseTwo);
}

void CAppShell::SecondPhase() {
    Enter(ShellState::Running);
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
    GR_Frame_SetPresented(false);
    FrameLoop.refreshRate = static_cast<float>(m_refreshRate);
    Runner_Tick();
    // The end of the frame: the blanks the main tick asked for, then the
    // frame is shown when the tick presented one.
    if (FrameLoop.swapInterval > 0) WaitForVBlank(FrameLoop.swapInterval);
    if (GR_Frame_Presented()) Present(FrameLoop.swapInterval);
    if (!FrameLoop.running) Stop();
}

void CAppShell::Stop(bool mayRestart) {
    ShutdownGame(m_config);
    if (FrameLoop.exitStatus != 0) m_exitStatus = FrameLoop.exitStatus;
    if (mayRestart && Runner_RestartRequested()) {
        // The restarted runner parses its new command line; no splash again.
        m_options.splash = false;
        Enter(ShellState::Start);
    } else {
        Enter(ShellState::Quit);
    }
}
