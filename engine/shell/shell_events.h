// The desktop's events as the shell takes them: keyboard, mouse and text
// into the view's input block, pointer enter and leave to the cursor rule,
// focus to the focus flag, the window's close button to a quit request, and
// minimising to the pause of the state machine.
#pragma once

#include "platform/video/video.h"

struct CShellEvents {
    bool quitRequested = false;  // taken (and cleared) by the state machine
    bool minimized = false;
};
extern CShellEvents ShellEvents;

// Every pending event of the engine's video back end.
void Shell_PumpEvents();
// Whether a quit was asked for and not yet taken (it stays set).
bool Shell_QuitRequested();
void Shell_HandleEvent(const VideoEvent& event);
