// The OS-function module's per-step service and shutdown, and the pause
// event: the step after the game window lost the focus is a paused step
// (os_is_paused is 1 on exactly that step).
//
// Main thread only.
#pragma once

struct COSFunctions {
    // Set when the window loses the focus and cleared when it gets it back,
    // or when the tick registers the pause event.
    bool focusLost = false;
    // True on the one step after the focus was lost.
    bool paused = false;
    // Set once the application shell has started the runner again in this
    // process (zkg_player_restarted).
    bool runnerRestarted = false;
};
extern COSFunctions OSFunctions;

// The window lost (true) or got back (false) the focus.
void OSFunctions_FocusChanged(bool lost);
// Once per step in the input phase: the achievement cache's service, then the
// pause bookkeeping ("Pause event has been registered for this frame" /
// "Pause event has been unregistered" on the log console).
void OSFunctions_Tick();
// Shutdown: the achievement cache is written back.
void OSFunctions_Quit();
// Back to a fresh process (tests).
void OSFunctions_Reset();
