/*
 * Drains the window's event queue and sends each event to the part of the engine that handles it.
 * Key presses are offered to the runner's shortcuts before the game's input. Quit and minimise
 * only change flags in ShellEvents, so the code that owns the loop decides when to act on them.
 * Modal waits pump events through here as well, so input and focus changes keep arriving during a
 * blocking dialog.
 */
#include "engine/shell/shell_events.h"

#include "engine/net/debugger_hooks.h"
#include "engine/run/keyboard_mouse.h"
#include "engine/runtime/platform_services.h"
#include "engine/shell/os_functions.h"
#include "engine/shell/runner_keys.h"
#include "engine/shell/window_delegate.h"

CShellEvents ShellEvents;

void Shell_PumpEvents() {
    // Without a window there is no queue, so the pump returns at once and quitRequested stays as
    // it was.
    if (!Engine.video) return;
    VideoEvent event;
    while (Engine.video->PollEvent(&event)) Shell_HandleEvent(event);
}

bool Shell_QuitRequested() {
    return ShellEvents.quitRequested;
}

void Shell_HandleEvent(const VideoEvent& e) {
    switch (e.kind) {
        case VideoEventKind::Quit:
            ShellEvents.quitRequested = true;
            break;
        case VideoEventKind::KeyDown:
            // Only the press is withheld. The release of a shortcut still reaches ViewInput_KeyUp,
            // so the game's input can see a key-up without its key-down.
            if (RunnerKeys_Handle(e)) break;
            ViewInput_KeyDown(e.scancode, e.repeat);
            break;
        case VideoEventKind::KeyUp:
            ViewInput_KeyUp(e.scancode);
            break;
        case VideoEventKind::Text:
            ViewInput_Text(e.text);
            break;
        case VideoEventKind::MouseMove:
            ViewInput_MouseMove(e.x, e.y);
            break;
        case VideoEventKind::MouseButton:
            // The Control state travels with the button, taken from the event itself and not from
            // the tracked keys.
            ViewInput_MouseButton(e.button, e.down, (e.modifiers & kVideoModControl) != 0, e.x,
                                  e.y);
            break;
        case VideoEventKind::Wheel:
            ViewInput_Wheel(e.wheelY);
            break;
        case VideoEventKind::Enter:
            MouseEntered();
            break;
        case VideoEventKind::Leave:
            MouseExited();
            break;
        case VideoEventKind::FocusGained:
            // The argument of OSFunctions_FocusChanged is true for a loss, hence false here.
            // Regaining focus is reported even with a debugger connected.
            WindowDelegate.focusLost = false;
            OSFunctions_FocusChanged(false);
            break;
        case VideoEventKind::FocusLost:
            // The flag records the loss in either case; a connected debugger suppresses only the
            // call below.
            WindowDelegate.focusLost = true;
            // Focus goes to a connected debugging tool whenever the game is
            // held or stepped: that raises no pause event in the game.
            if (!Debug_IsConnected()) OSFunctions_FocusChanged(true);
            break;
        case VideoEventKind::Resized:
            MainWindowResized(e.width, e.height);
            break;
        case VideoEventKind::Minimized:
            ShellEvents.minimized = true;
            break;
        case VideoEventKind::Restored:
            ShellEvents.minimized = false;
            break;
    }
}
