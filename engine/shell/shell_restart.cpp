#include "engine/shell/shell_restart.h"

#include <string>

#include "engine/data/runner_load.h"
#include "engine/graphics/display.h"
#include "engine/graphics/window_state.h"
#include "engine/run/frame_loop.h"
#include "engine/runtime/command_line.h"
#include "engine/runtime/console.h"
#include "engine/runtime/runtime_error.h"
#include "engine/runtime/timing.h"
#include "engine/shell/shell_events.h"
#include "engine/shell/window_delegate.h"

namespace {

// What a restart carries over the fresh engine, and only this: the process
// goes on, so what is the process's stays; everything the game that ended
// could change starts again as a new process has it.
//   - the restart itself: its command line and the mark that one is under
//     way (runner_startup.h: a close then takes the way back);
//   - the command line's settings: the restart's line names only the next
//     game (and its way back), while the options a parse keeps (-headless,
//     -noerrors, -output, -debugoutput, -sleepmargin, -trace ...) were given
//     to the process; with them the effects a parse makes at once, the log's
//     routing and the sleep margin -sleepmargin set;
//   - whether another game launched this one, which the loader and the error
//     policy read, and the process's first data file, which a launched game
//     returns to;
//   - the frame loop's process fields: the steps run (--max-steps and
//     --screenshot count them over the whole process), the exit status, a
//     failed save and the timing source (FrameLoop_Init keeps the same);
//   - the window's records: the platform back ends stay (the window, its GL
//     context, audio, gamepads), and the records that mirror the window (the
//     window delegate, the view's sizes, the desktop events, the full screen
//     and cursor it shows) must go on agreeing with it.
// The GL state caches need no carrying: the shutdown steps release every GL
// object while the context lives (a deleted object leaves its bindings at
// 0, as a new context has them), the caches' resets mark the active stage
// unknown, and the next start's device initialisation sends every render
// state, sampler state, viewport and matrix again.
struct RestartCarry {
    RunnerRestart restart;
    CommandLineSettings settings;
    bool launchedGame = false;
    std::string firstFile;
    ConsoleRoutingCopy routing;
    CFrameLoopState frameLoop;
    CWindowDelegate window;
    CGLView view;
    CShellEvents events;
    bool fullscreen = false;
    int32_t cursor = 0;
};

RestartCarry Take() {
    RestartCarry c;
    c.restart = Runner_Restart();
    c.settings = CommandLine_Settings();
    c.launchedGame = RuntimeErrors.launchedGame;
    c.firstFile = LoadGame_FirstFileName();
    c.routing = Console_Routing();
    c.frameLoop = FrameLoop;
    c.window = WindowDelegate;
    c.view = GLView;
    c.events = ShellEvents;
    c.fullscreen = WindowState.fullscreen;
    c.cursor = WindowState.cursor;
    return c;
}

void PutBack(const RestartCarry& c) {
    Runner_SetRestart(c.restart);
    CommandLine_Settings() = c.settings;
    if (c.settings.sleepMarginGiven) Timing_SetSleepMargin(c.settings.sleepMargin);
    RuntimeErrors.launchedGame = c.launchedGame;
    LoadGame_SetFirstFileName(c.firstFile);
    Console_SetRouting(c.routing);
    // The fresh loop record, but for the fields the process keeps.
    FrameLoop = c.frameLoop;
    FrameLoop_Init();
    WindowDelegate = c.window;
    GLView = c.view;
    ShellEvents = c.events;
    WindowState.fullscreen = c.fullscreen;
    WindowState.cursor = c.cursor;
}

}  // namespace

void Shell_RestartOnFreshEngine(EngineModules modules) {
    const RestartCarry carry = Take();
    Modules_Reset(modules);
    PutBack(carry);
}
