/*
 * Turns each dialog call into a pending async record plus a DialogRequest, and shows the requests'
 * panels one at a time. Queue adds to the DialogRequests queue and opens a panel only when the
 * queue was empty. A reply finds its request by openId or by its own id, and InputQuery_Complete
 * stores the answer and marks the record complete under the HTTP mutex. When that record is
 * delivered, DialogResult builds the result map, takes the request off the queue and opens the
 * next panel.
 */
#include "engine/run/dialog_requests.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "engine/graphics/device.h"
#include "engine/run/dialog_panels.h"
#include "engine/run/input_state.h"
#include "engine/runtime/mutex.h"
#include "engine/support/async_requests.h"
#include "engine/support/ds_map.h"

CDialogRequests DialogRequests;

namespace {

int32_t DialogResult(HTTP_REQ_CONTEXT* record, void* argument, int32_t* map);

// Takes the request off the queue before freeing it, so the queue keeps no dangling pointer. After
// DialogResult has already removed it, the erase finds nothing and does no harm.
void DialogCleanup(HTTP_REQ_CONTEXT* record) {
    auto* request = static_cast<DialogRequest*>(record->userData);
    auto& q = DialogRequests.queue;
    q.erase(std::remove(q.begin(), q.end(), request), q.end());
    delete request;
    record->userData = nullptr;
}

// The result callback's address marks a record as a dialog. Check it before casting userData,
// since other kinds of request use the same record type.
bool IsDialog(const HTTP_REQ_CONTEXT* record) {
    return record->result == &DialogResult;
}

void ShowOldest();

// The texts depend on the kind: text1 is the caption or user name, text2 the message or password,
// text3 the default text. Null becomes an empty string.
int32_t Queue(int32_t kind, const char* t1, const char* t2, const char* t3) {
    GR_D3D_Prepare_For_Dialog();
    auto* request = new DialogRequest;
    request->kind = kind;
    request->text1 = t1 ? t1 : "";
    request->text2 = t2 ? t2 : "";
    request->text3 = t3 ? t3 : "";
    // The record enters the pending list as it is made; the list owns it.
    auto* record = new HTTP_REQ_CONTEXT(nullptr, 0, &DialogResult, &DialogCleanup, request, false);
    request->id = record->id;
    const bool wasEmpty = DialogRequests.queue.empty();
    DialogRequests.queue.push_back(request);
    const int32_t id = request->id;
    // With older requests waiting, nothing is shown here; DialogResult reaches this one later. The
    // request must already be queued and recorded, because without a panel it is answered inside
    // this call.
    if (wasEmpty) ShowOldest();
    return id;
}

// The oldest request's panel; without one the answer policy answers.
void ShowOldest() {
    if (DialogRequests.queue.empty()) return;
    const DialogRequest& r = *DialogRequests.queue.front();
    const CDialogPanelHooks& panels = DialogPanelHooks;
    switch (r.kind) {
        case DIALOG_TEXT:
            // Set before the panel opens: the message panel replies before it returns, and the
            // reply handler ignores a request while openId is -1.
            DialogRequests.openId = r.id;
            if (panels.showMessagePanel)
                panels.showMessagePanel(r.text2.c_str(), r.text3.c_str());
            else
                InputQuery_OnMessageClosed(r.text3.c_str(), !r.text3.empty());
            break;
        case DIALOG_QUESTION:
            DialogRequests.openId = r.id;
            if (panels.showQuestionPanel)
                panels.showQuestionPanel(r.text2.c_str());
            else
                InputQuery_OnQuestionAnswered(1);
            break;
        // Message dialogs carry their id to the panel and back, so they leave openId alone.
        case DIALOG_MESSAGE:
            if (panels.showMessageDialog)
                panels.showMessageDialog(r.text1.c_str(), r.text2.c_str(), r.id);
            else
                InputQuery_Complete(r.id, 1, "OK");
            break;
        default: {
            // No login panel on this platform: the names given are the answer.
            std::string both = r.text1;
            // The two names are joined by a zero character: "ann" and "pw" become six characters,
            // which DialogResult splits again.
            both.push_back('\0');
            both += r.text2;
            const int32_t id = r.id;
            MutexLock lock(HttpMutex());
            // Null leaves the result alone, since a C string would end at the zero character. The
            // joined text is stored below while the mutex is still held, so no other holder sees a
            // complete record without it. InputQuery_Complete locks again, so the mutex must allow
            // nesting.
            InputQuery_Complete(id, 1, nullptr);
            if (HTTP_REQ_CONTEXT* rec = AsyncRequest_Find(id); rec && IsDialog(rec))
                static_cast<DialogRequest*>(rec->userData)->result = both;
            break;
        }
    }
}

int32_t DialogResult(HTTP_REQ_CONTEXT*, void* argument, int32_t* map) {
    auto* r = static_cast<DialogRequest*>(argument);
    const double id = static_cast<double>(r->id);
    const double status = static_cast<double>(r->status);
    if (r->kind == DIALOG_TEXT || r->kind == DIALOG_QUESTION) {
        const DsMapPair pairs[] = {{"id", id, nullptr},
                                   {"result", 0.0, r->result.c_str()},
                                   {"value", std::atof(r->result.c_str()), nullptr},
                                   {"status", status, nullptr}};
        *map = CreateDsMapFromPairs(pairs, 4);
    } else if (r->kind == DIALOG_MESSAGE) {
        const DsMapPair pairs[] = {{"id", id, nullptr}, {"status", status, nullptr}};
        *map = CreateDsMapFromPairs(pairs, 2);
    } else {
        // Without a zero character the whole text is the user name and the password is empty.
        const size_t zero = r->result.find('\0');
        const std::string user = r->result.substr(0, zero);
        const std::string password = zero == std::string::npos ? "" : r->result.substr(zero + 1);
        const DsMapPair pairs[] = {{"id", id, nullptr},
                                   {"username", 0.0, user.c_str()},
                                   {"password", 0.0, password.c_str()},
                                   {"status", status, nullptr}};
        *map = CreateDsMapFromPairs(pairs, 4);
    }
    auto& q = DialogRequests.queue;
    // The request leaves the queue before ShowOldest runs, or its own panel would open again. It
    // stays allocated until DialogCleanup.
    q.erase(std::remove(q.begin(), q.end(), r), q.end());
    ShowOldest();
    return ASYNC_EVENT_DIALOG;
}

}  // namespace

int32_t InputQuery_GetStringAsync(const char* caption, const char* message,
                                  const char* defaultText) {
    return Queue(DIALOG_TEXT, caption, message, defaultText);
}

int32_t InputQuery_ShowQuestionAsync(const char* caption, const char* question) {
    const int32_t id = Queue(DIALOG_QUESTION, caption, question, nullptr);
    IO_Clear();
    return id;
}

int32_t InputQuery_ShowMessageAsync(const char* caption, const char* message) {
    const int32_t id = Queue(DIALOG_MESSAGE, caption, message, nullptr);
    IO_Clear();
    return id;
}

int32_t InputQuery_GetLoginAsync(const char* username, const char* password) {
    return Queue(DIALOG_LOGIN, username, password, nullptr);
}

int32_t InputQuery_Deprecated(const char* caption, const char* name, const char* asyncName) {
    char text[512];
    // A longer text is cut to 511 characters and still terminated. Queue copies it, so the local
    // buffer is enough.
    std::snprintf(text, sizeof text,
                  "'%s' has been deprecated on this platform.\nPlease use '%s' instead.",
                  name ? name : "", asyncName ? asyncName : "");
    const int32_t id = Queue(DIALOG_MESSAGE, caption, text, nullptr);
    IO_Clear();
    return id;
}

bool InputQuery_BlockingQuestion(const char* question) {
    const CDialogPanelHooks& panels = DialogPanelHooks;
    if (!panels.showQuestionPanel) return true;
    panels.showQuestionPanel(question ? question : "");
    // The answer arrives through InputQuery_OnQuestionAnswered, which sets lastAnswer even when no
    // async request is open.
    while (panels.isQuestionPanelVisible && panels.isQuestionPanelVisible() &&
           panels.modalPanelSleep)
        panels.modalPanelSleep();
    return DialogRequests.lastAnswer;
}

void InputQuery_OnMessageClosed(const char* text, bool status) {
    const std::string t = text ? text : "";
    if (DialogRequests.openId >= 0) {
        const int32_t id = DialogRequests.openId;
        // Cleared before completing, so a repeated reply finds no open request.
        DialogRequests.openId = -1;
        // An empty text gives status 0 even when the panel reports success.
        InputQuery_Complete(id, status && !t.empty() ? 1 : 0, t.c_str());
    }
    if (DialogRequests.blockingResult) *DialogRequests.blockingResult = t;
}

void InputQuery_OnQuestionAnswered(int32_t yes) {
    if (DialogRequests.openId >= 0) {
        const int32_t id = DialogRequests.openId;
        DialogRequests.openId = -1;
        InputQuery_Complete(id, yes ? 1 : 0, yes ? "1" : "0");
    }
    DialogRequests.lastAnswer = yes != 0;
}

void InputQuery_Complete(int32_t id, int32_t status, const char* text) {
    MutexLock lock(HttpMutex());
    HTTP_REQ_CONTEXT* record = AsyncRequest_Find(id);
    // The first answer wins; a late one for a finished, unknown or non-dialog id is dropped.
    if (!record || !IsDialog(record) || record->status == ASYNC_STATUS_COMPLETE) return;
    auto* r = static_cast<DialogRequest*>(record->userData);
    r->status = status;
    if (text) r->result = text;
    record->status = ASYNC_STATUS_COMPLETE;
}

void InputQuery_Reset() {
    DialogRequests.queue.clear();
    DialogRequests.openId = -1;
    DialogRequests.lastAnswer = false;
    DialogRequests.blockingResult = nullptr;
}
