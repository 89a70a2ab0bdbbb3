// The runner's own keys, taken before the game sees them:
//   Ctrl+F1   the About panel
//   Ctrl+F9   run (the runner is no longer paused)
//   Ctrl+F10  pause
//   Ctrl+F11  single step: one game step, then paused
//   Ctrl+F12  stop: the game ends and the runner quits
//   F5        while the development download runs: start it again now
// Pause and single step do nothing while the in-window message window is
// open (the message loop holds the runner itself); run always clears the
// pause. The pause is the frame loop's hold (FrameLoop.held).
#pragma once

#include <cstdint>

#include "platform/video/video.h"

enum class RunnerKey { None, About, Run, Pause, SingleStep, Stop, RestartDownload };

struct CRunnerKeys {
    // Consumed by the next running tick: the pause is lifted for it alone.
    bool singleStep = false;
    // Taken (and cleared) by the shell's next tick.
    bool stopRequested = false;
    bool restartDownload = false;
    // Set by the shell while the development download runs.
    bool downloading = false;
};
extern CRunnerKeys RunnerKeys;

// The key a key press stands for (USB HID usage, modifier bits).
RunnerKey RunnerKeys_Match(int32_t scancode, uint32_t modifiers, bool downloading);
void RunnerKeys_Perform(RunnerKey key);
// A key-down event: true when it was a runner key (performed, not passed on).
bool RunnerKeys_Handle(const VideoEvent& event);

// The debug actions.
void DebugWindowRun();
void DebugWindowPause();
void DebugWindowSingleStep();
void DebugWindowStop();
