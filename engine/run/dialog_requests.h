// Dialog requests: the asynchronous dialog built-ins (get_string_async,
// get_integer_async, show_question_async, show_message_async,
// get_login_async) as pending asynchronous operations shown one panel at a
// time, oldest first, by the shell (DialogPanelHooks). The answer completes
// the operation; the asynchronous phase then builds the result map, raises
// the dialog event (other 63) and shows the next panel.
//
// Without a panel the answer policy answers at once: OK with the default
// text (the given user name and password for a login).
//
// The pending record's user data holds the request; the record's clean-up
// frees it. A login's password is kept only until its result is delivered
// and is never logged.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum : int32_t {
    DIALOG_TEXT = 0,
    DIALOG_QUESTION = 1,
    DIALOG_MESSAGE = 2,
    DIALOG_LOGIN = 3,
};

struct DialogRequest {
    int32_t id = -1;
    int32_t kind = DIALOG_MESSAGE;
    std::string text1, text2, text3;
    int32_t status = 0;  // the answer's status
    std::string result;  // the answer's text (a login: user name, 0, password)
};

// The module's record: the queue of waiting requests (oldest first), the
// request whose panel is open, and the blocking forms' answers.
struct CDialogRequests {
    std::vector<DialogRequest*> queue;
    int32_t openId = -1;
    bool lastAnswer = false;
    std::string* blockingResult = nullptr;
};
extern CDialogRequests DialogRequests;

// Each returns the request's async id.
int32_t InputQuery_GetStringAsync(const char* caption, const char* message,
                                  const char* defaultText);
int32_t InputQuery_ShowQuestionAsync(const char* caption, const char* question);
int32_t InputQuery_ShowMessageAsync(const char* caption, const char* message);
int32_t InputQuery_GetLoginAsync(const char* username, const char* password);
// show_question, get_string, get_integer: a message saying the blocking form
// is gone and which asynchronous form to use, titled like every other dialog.
int32_t InputQuery_Deprecated(const char* caption, const char* name, const char* asyncName);
// action_if_question: the question panel, waited for; the answer.
bool InputQuery_BlockingQuestion(const char* question);

// The panels' replies.
void InputQuery_OnMessageClosed(const char* text, bool status);
void InputQuery_OnQuestionAnswered(int32_t yes);
// Completes the pending operation of that id (ignored when none is pending).
void InputQuery_Complete(int32_t id, int32_t status, const char* text);
// Back to no requests (shutdown and tests); the pending list frees the
// records and their requests.
void InputQuery_Reset();
