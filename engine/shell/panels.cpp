/*
 * Shows the engine's dialogs as blocking calls and hands their results back through
 * DialogPanelHooks, where a hook may be unset. Questions, errors and message dialogs all go
 * through Ask, which returns the index of the chosen button; the message panel runs the text entry
 * instead. ShellPanels holds what is open while a call blocks, so code that runs meanwhile can
 * look at it.
 */
#include "engine/shell/panels.h"

#include <syslog.h>

#include <string>

#include "engine/net/debugger_hooks.h"
#include "engine/run/dialog_panels.h"
#include "engine/runtime/command_line.h"
#include "engine/runtime/console.h"
#include "engine/runtime/platform_services.h"
#include "engine/shell/entry_panel.h"
#include "engine/shell/shell_events.h"

CShellPanels ShellPanels;

namespace {

constexpr int64_t kModalSleepMicros = 10000;

// The answer of a message box; the answer policy's without a window.
int32_t Ask(MessageBoxKind kind, const std::string& title, const std::string& message,
            std::vector<std::string> buttons, int32_t defaultButton) {
    MessageBoxSpec spec;
    spec.kind = kind;
    spec.title = title;
    spec.message = message;
    spec.buttons = std::move(buttons);
    spec.defaultButton = defaultButton;
    // The callers in this file all pass 0, the OK button, so without a window a question reports 1
    // and an error returns at once.
    if (!Engine.video || CommandLine_Settings().headless) return defaultButton;
    // A connected debugger is answered while the box holds the main thread.
    const bool debugging = Debug_IsConnected();
    // The connection is sampled once before the box, so the poll thread is stopped exactly when it
    // was started, even if the debugger comes or goes meanwhile.
    if (debugging) Debug_StartPollThread();
    const int32_t answer = Engine.video->ShowMessageBox(spec);
    if (debugging) Debug_StopPollThread();
    return answer;
}

std::string Caption() {
    return Engine.video ? Engine.video->Window().title : std::string();
}

}  // namespace

void ShowMessagePanelM(const char* label, const char* message) {
    const std::string reply = EntryPanel_Run(label, message);
    // An empty reply is reported with false, so Return on an empty field looks the same to the
    // hook as Escape.
    if (DialogPanelHooks.messageClosed)
        DialogPanelHooks.messageClosed(reply.c_str(), !reply.empty());
}

void ShowQuestionPanelM(const char* question) {
    ShellPanels.questionVisible = true;
    const int32_t answer =
        Ask(MessageBoxKind::Information, Caption(), question ? question : "", {"OK", "No"}, 0);
    // The answer is reported before the panel goes.
    if (DialogPanelHooks.questionAnswered) DialogPanelHooks.questionAnswered(answer == 0 ? 1 : 0);
    ShellPanels.questionVisible = false;
}

bool IsQuestionPanelVisibleM() {
    return ShellPanels.questionVisible;
}

void ModalPanelSleepM() {
    Shell_PumpEvents();
    Engine_Clock().SleepMicros(kModalSleepMicros);
}

void ShowErrorWindowM(const char* message) {
    const std::string text = message ? message : "";
    ErrorConsole.Output("%s\n", text.c_str());
    // The text goes through "%s", so a percent sign in a script's message is not read as a format.
    syslog(LOG_USER | LOG_ERR, "Vantor: %s", text.c_str());
    // A connected debugger sees the error and holds the game until it resumes.
    if (Debug_IsConnected()) {
        // The text is stored before the wait, so it is already there while the game is held.
        Debugger.errorText = text;
        Debug_WaitWhilePaused();
    }
    Ask(MessageBoxKind::Error, Caption(), text, {"OK"}, 0);
}

void ShowMessageDialogM(const char* title, const char* message, int32_t id) {
    ShellPanels.pendingDialogId = id;
    Ask(MessageBoxKind::Information, title ? title : "", message ? message : "", {"OK"}, 0);
    // The id is read again after the box: if it was set to -1 meanwhile, no completion is
    // reported. It is cleared only after the hook has run.
    if (ShellPanels.pendingDialogId >= 0 && DialogPanelHooks.dialogCompleted)
        DialogPanelHooks.dialogCompleted(ShellPanels.pendingDialogId, 1, "OK");
    ShellPanels.pendingDialogId = -1;
}
