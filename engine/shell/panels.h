// The shell's panels: the message and question panels of the dialog
// requests, the error window and the message dialog shown in it. On this
// platform each is a modal message box of the window; without a window
// (off-screen and null back ends, or -headless) the answer policy answers at
// once: OK, with the default text.
//
// The message panel is the engine's own text entry in the window
// (entry_panel.h), where the player types the answer.
#pragma once

#include <cstdint>

// The pending message dialog's request id, -1 when none waits.
struct CShellPanels {
    int32_t pendingDialogId = -1;
    bool questionVisible = false;
};
extern CShellPanels ShellPanels;

// Label and message (the default text); Return closes with the typed text,
// Escape with the empty text.
void ShowMessagePanelM(const char* label, const char* message);
// OK answers 1, No answers 0.
void ShowQuestionPanelM(const char* question);
bool IsQuestionPanelVisibleM();
// One wait step of a blocking dialog loop: window events, then 10 ms.
void ModalPanelSleepM();
// The error window: the message on the error console, in a message box
// titled with the window caption when a window is there, and in the system
// log. Returns once it is closed.
void ShowErrorWindowM(const char* message);
// The error window as the message dialog of request id; OK completes it
// with status 1 and "OK".
void ShowMessageDialogM(const char* title, const char* message, int32_t id);
