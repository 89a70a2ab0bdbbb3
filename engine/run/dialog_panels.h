// The dialog panels between the dialog requests of the input layer and the
// application shell that shows them. The shell fills the panel side when it
// is installed; the dialog requests fill the reply side. An empty panel entry
// means no panel can be shown (the request gets the answer policy's answer:
// OK, the default text); an empty reply entry drops the reply.
#pragma once

#include <cstdint>

struct CDialogPanelHooks {
    // --- Panels (engine/shell) ---
    // The message panel with a label and an editable message line; it is
    // closed before this returns (its reply comes through messageClosed).
    void (*showMessagePanel)(const char* label, const char* message) = nullptr;
    // The question panel; answered through questionAnswered.
    void (*showQuestionPanel)(const char* question) = nullptr;
    bool (*isQuestionPanelVisible)() = nullptr;
    // One wait step of a blocking dialog loop: window events are handled.
    void (*modalPanelSleep)() = nullptr;
    // The error window as the message dialog of request id; answered through
    // dialogCompleted.
    void (*showMessageDialog)(const char* title, const char* message, int32_t id) = nullptr;
    // The in-window message with up to three buttons; answers 0.
    int32_t (*showMessageExt)(const char* message, const char* button1, const char* button2,
                              const char* button3) = nullptr;

    // --- Replies (the dialog requests) ---
    // The message panel closed with the text (status: the text is not empty).
    void (*messageClosed)(const char* text, bool status) = nullptr;
    // The question panel answered: 1 yes, 0 no.
    void (*questionAnswered)(int32_t answer) = nullptr;
    // Request id completed with a status and a text.
    void (*dialogCompleted)(int32_t id, int32_t status, const char* text) = nullptr;
};
extern CDialogPanelHooks DialogPanelHooks;
