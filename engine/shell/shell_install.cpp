/*
 * Joins the shell to the engine modules by filling their hook tables with plain function pointers,
 * so those modules can reach windows, dialogs, gamepads and events through the tables.
 * Shell_Install only assigns, so running it again changes nothing. Shell_Reset puts the shell's
 * own global records back to their default values and leaves the hook tables alone, so the hooks
 * outlast a reset.
 */
#include "engine/shell/shell_install.h"

#include "engine/graphics/window_hooks.h"
#include "engine/net/debugger_hooks.h"
#include "engine/run/dialog_panels.h"
#include "engine/run/frame_loop.h"
#include "engine/run/gestures.h"
#include "engine/script/error_report.h"
#include "engine/shell/deferred_script_calls.h"
#include "engine/shell/entry_panel.h"
#include "engine/shell/gamepad.h"
#include "engine/shell/message_window.h"
#include "engine/shell/os_info.h"
#include "engine/shell/os_functions.h"
#include "engine/shell/os_stub.h"
#include "engine/shell/panels.h"
#include "engine/shell/runner_keys.h"
#include "engine/shell/shell_events.h"
#include "engine/shell/window_glue.h"

void Shell_Install() {
    ErrorReportHooks.showWindow = ShowErrorWindowM;
    FrameLoopHooks.osTick = OSFunctions_Tick;
    GestureHooks.dpiX = GetDisplayDpiX;
    GestureHooks.dpiY = GetDisplayDpiY;
    FrameLoopHooks.runDeferredCalls = RunDeferredScriptCalls;
    FrameLoopHooks.restartGamepads = GamePadRestart;
    FrameLoopHooks.updateGamepads = GamepadUpdateM;
    FrameLoopHooks.gameDirectoryChanged = GameDirectory_Invalidate;

    // The debugger wait shares the shell's event pump and quit flag. Shell_QuitRequested leaves
    // the flag set, so a quit noticed during the wait is still there for the state machine to
    // take.
    DebugWaitHooks.pumpEvents = Shell_PumpEvents;
    DebugWaitHooks.quitRequested = Shell_QuitRequested;

    DialogPanelHooks.showMessagePanel = ShowMessagePanelM;
    DialogPanelHooks.showQuestionPanel = ShowQuestionPanelM;
    DialogPanelHooks.isQuestionPanelVisible = IsQuestionPanelVisibleM;
    DialogPanelHooks.modalPanelSleep = ModalPanelSleepM;
    DialogPanelHooks.showMessageDialog = ShowMessageDialogM;
    DialogPanelHooks.showMessageExt = ShowMessageExtM;

    WindowHooks.setWindowOptions = SetWindowOptionsM;
    WindowHooks.hideMouseCursor = HideMouseCursorM;
    WindowHooks.showMouseCursor = ShowMouseCursorM;
    WindowHooks.getScreenList = GetScreenListM;
    WindowHooks.setWindowSize = SetWindowSizeM;
    WindowHooks.setWindowPosition = SetWindowPositionM;
    WindowHooks.centerWindow = CenterWindowM;
    WindowHooks.getWindowX = GetWindowXM;
    WindowHooks.getWindowY = GetWindowYM;
    WindowHooks.setMousePosition = SetMousePositionM;
    WindowHooks.setWindowCaption = SetWindowCaptionM;
    WindowHooks.setCopyright = SetCopyrightM;
    WindowHooks.toggleFullScreen = ToggleFullScreenM;
    WindowHooks.setWindowLimits = SetWindowLimitsM;
    WindowHooks.setWindowCursor = SetWindowCursorM;
}

void Shell_Reset() {
    RunnerKeys = CRunnerKeys();
    // This drops a pending quit and the minimised mark. Shell_RestartOnFreshEngine copies the
    // record before Modules_Reset and puts it back afterwards, so a restart keeps both.
    ShellEvents = CShellEvents();
    ShellPanels = CShellPanels();
    EntryPanel = CEntryPanel();
    WindowMessage = _windowMessage();
}
