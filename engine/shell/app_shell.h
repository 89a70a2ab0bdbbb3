// The application shell's start-up state machine: one Tick per timer
// callback drives the runner from start-up to quit.
//
//   0-4 Download  no game file: the development download (dev_download.h)
//                 fetches and unpacks a package; the runner then starts (5)
//                 with the game found in it. A zip package the command
//                 line names starts at 3: it is unpacked and its game runs
//   5  Start      RunnerStartup (banner, command line, modules, phase 1)
//   6  Splash     after 0.2 s the splash is first shown
//   7  Splash     shown every tick for 0.2 s
//   8  Splash     shown until 3.0 s have passed in this state
//   9  Phase two  Runner_StartupPhase (graphics, input, load, game start)
//   11 Running    one Runner_Tick per callback, bracketed by the view's
//                 begin and end of rendering; the frame is presented when
//                 the tick ended it with presentation
//   12 Closing    the window was closed with a restart pending: shut down,
//                 then start again
//   13 Quit       nothing more
// The splash states are skipped under -headless or without a splash. When
// the running flag clears, ShutdownGame runs and the shell either starts the
// runner again with the restart command line on a fresh engine
// (shell_restart.h; state 5, without a splash) or quits. A step limit ends the game like closing the window does, and quits.
//
// Each tick first takes the desktop's events (shell_events.h); while the
// window is minimised the state machine rests. Closing the window quits (or,
// with a restart pending, restarts). The runner keys (runner_keys.h) pause,
// single-step and stop the running game; a single step lifts the pause for
// one running tick.
//
// Times come from the engine clock; outside the running state each tick
// waits a little (Timing_Sleep), so a virtual clock moves through the splash
// without real waiting. Frames are shown through the graphics layer, which
// reaches the engine's video back end. The display's vertical blanks are counted from the
// clock at the display's refresh rate: a frame paced by vertical blanks (the
// main tick's swap interval) waits at the end of the tick until the blank it
// asked for, as the view does when it flushes a frame.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/run/runner_options.h"
#include "engine/run/runner_startup.h"
#include "engine/shell/input_script.h"
#include "engine/shell/scenario.h"
#include "engine/shell/splash.h"

enum class ShellState : int32_t {
    DownloadSetup = 0,
    DownloadWaiting = 1,
    Downloaded = 2,
    DownloadUnpack = 3,
    DownloadRetry = 4,
    Start = 5,
    SplashWait = 6,
    SplashShow = 7,
    SplashHold = 8,
    PhaseTwo = 9,
    Running = 11,
    Closing = 12,
    Quit = 13,
};

// One entry of the state machine's record: the state entered and when
// (Timing_Time).
struct ShellTransition {
    ShellState state;
    int64_t time;
};

struct ShellOptions {
    bool splash = true;               // shown unless -headless or --no-splash
    std::optional<int64_t> maxSteps;  // stop after this many game steps
    // Framebuffer 0 saved as a PNG right after the given step, before the
    // frame is shown.
    std::vector<ScreenshotRequest> screenshots;
    // Only the frames after which a screenshot is due are filled; the other
    // frames run their drawing with the draws dropped (--draw-only-shots).
    bool drawOnlyShots = false;
    // Scripted input (--input), fed before each step.
    std::vector<InputScriptEvent> input;
    // --room and --global.
    ScenarioOptions scenario;
    // No game file was found: the development download finds one first. With
    // a package, a failed unpacking may fall back on the download; without
    // (a run that may not wait for a server) it ends the run.
    bool download = false;
    // A zip package the command line named, unpacked into the save area
    // before the runner starts on the game found in it ("" none).
    std::string package;
};

class CAppShell {
public:
    // The runner is started with the configuration, which the shell keeps
    // for every start-up and shutdown.
    CAppShell(const ShellOptions& options, RunnerConfig config);
    ~CAppShell();
    CAppShell(const CAppShell&) = delete;
    CAppShell& operator=(const CAppShell&) = delete;

    // One timer callback.
    void Tick();
    ShellState State() const { return m_state; }
    bool Finished() const { return m_state == ShellState::Quit; }
    // 0 after a game that ended or reached the step limit; 1 when the game
    // could not be loaded or started, stopped on an error, or a screenshot
    // asked for could not be saved or its step was never reached.
    int32_t ExitStatus() const { return m_exitStatus; }
    // Every state entered, oldest first.
    const std::vector<ShellTransition>& Trace() const { return m_trace; }
    // The application is asked to end (the window's close button).
    void RequestTerminate();

private:
    void Enter(ShellState state);
    bool BeenInStateFor(double seconds) const;
    void Present(int32_t swapInterval);
    // The vertical-blank count of the display, from the clock.
    int64_t VBlankCounter() const;
    // Waits until frames vertical blanks have passed since the last wait
    // ended (at once when they have), then records the counter.
    void WaitForVBlank(int32_t frames);
    void PerformGameStep();
    void StartRunner();
    void ShowSplash();
    void SecondPhase();
    void RunFrame();
    void DownloadStep();
    // The runner keys' requests (runner_keys.h) taken at the start of a tick.
    void TakeRunnerKeys();
    void TakeScreenshots();
    // A screenshot not yet taken is due after the frame of the next step.
    bool ScreenshotDue() const;
    // At the quit: every request not met is reported; a screenshot that was
    // not delivered makes the exit status 1.
    void EndScreenshots();
    // ShutdownGame, then a restart (when allowed and prepared) or the quit.
    void Stop(bool mayRestart = true);

    ShellOptions m_options;
    RunnerConfig m_config;
    ShellState m_state = ShellState::Start;
    int64_t m_entered = 0;
    int32_t m_exitStatus = 0;
    double m_refreshRate = 60.0;
    int64_t m_lastVBlank = 0;
    bool m_runnerStarted = false;
    _tTexture m_splash;
    std::vector<ShellTransition> m_trace;
    size_t m_inputNext = 0;  // the next scripted input event
    bool m_screenshotFailed = false;
};
