/*
 * Recognises the runner's own shortcuts in key-down events and carries them out. RunnerKeys_Handle
 * matches the key, performs it, and tells the caller whether to withhold it from the game. Pausing
 * goes through FrameLoop.held, while single step, stop and download restart only raise flags in
 * RunnerKeys that other code picks up later.
 */
#include "engine/shell/runner_keys.h"

#include "engine/run/frame_loop.h"
#include "engine/runtime/console.h"
#include "engine/shell/about_panel.h"
#include "engine/shell/message_window.h"

CRunnerKeys RunnerKeys;

namespace {

// USB HID usages of the function keys.
constexpr int32_t kF1 = 58, kF5 = 62, kF9 = 66, kF10 = 67, kF11 = 68, kF12 = 69;

bool MessageMode() {
    return WindowMessage.bIsInMessageMode;
}

}  // namespace

RunnerKey RunnerKeys_Match(int32_t scancode, uint32_t modifiers, bool downloading) {
    // Modifier bits other than these four are ignored. The remaining set must match exactly, so
    // Ctrl+F9 runs but Ctrl+Shift+F9 is no runner key.
    const uint32_t held = modifiers & (kVideoModShift | kVideoModControl | kVideoModAlt |
                                       kVideoModSuper);
    // Without a running download F5 matches nothing and stays available to the game.
    if (held == 0) return downloading && scancode == kF5 ? RunnerKey::RestartDownload : RunnerKey::None;
    if (held != kVideoModControl) return RunnerKey::None;
    switch (scancode) {
        case kF1:
            return RunnerKey::About;
        case kF9:
            return RunnerKey::Run;
        case kF10:
            return RunnerKey::Pause;
        case kF11:
            return RunnerKey::SingleStep;
        case kF12:
            return RunnerKey::Stop;
        default:
            return RunnerKey::None;
    }
}

void RunnerKeys_Perform(RunnerKey key) {
    switch (key) {
        case RunnerKey::None:
            break;
        case RunnerKey::About:
            ShowAboutWindow();
            break;
        case RunnerKey::Run:
            DebugWindowRun();
            break;
        case RunnerKey::Pause:
            DebugWindowPause();
            break;
        case RunnerKey::SingleStep:
            DebugWindowSingleStep();
            break;
        case RunnerKey::Stop:
            DebugWindowStop();
            break;
        case RunnerKey::RestartDownload:
            RunnerKeys.restartDownload = true;
            break;
    }
}

bool RunnerKeys_Handle(const VideoEvent& e) {
    if (e.kind != VideoEventKind::KeyDown) return false;
    const RunnerKey key = RunnerKeys_Match(e.scancode, e.modifiers, RunnerKeys.downloading);
    if (key == RunnerKey::None) return false;
    // A held key acts once.
    if (!e.repeat) RunnerKeys_Perform(key);
    // Repeats are consumed too; otherwise holding Ctrl+F10 would pass the repeated presses on to
    // the game.
    return true;
}

// Unlike pause and step, this has no message mode check, so a hold can be lifted at any time.
void DebugWindowRun() {
    FrameLoop.held = false;
}

void DebugWindowPause() {
    if (MessageMode()) return;
    FrameLoop.held = true;
}

void DebugWindowSingleStep() {
    if (MessageMode()) return;
    // The hold is set even when the game was running, so a step also pauses it: the flag lifts the
    // hold for one tick, and afterwards the hold applies again.
    FrameLoop.held = true;
    RunnerKeys.singleStep = true;
}

void DebugWindowStop() {
    ReleaseConsole.Output("Stopped by the runner's stop key\n");
    // Only the request is recorded here; the loop is not interrupted in the middle of a step.
    RunnerKeys.stopRequested = true;
}
