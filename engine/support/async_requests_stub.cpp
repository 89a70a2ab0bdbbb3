// The pending-operation list (stand-in; see async_requests.h).
#include "engine/support/async_requests_stub.h"

#include "engine/runtime/mutex.h"

namespace {
HTTP_REQ_CONTEXT* g_head = nullptr;
}

Mutex& HttpMutex() {
    static Mutex* mutex = new Mutex("HttpMutex");
    return *mutex;
}

void AsyncRequest_Add(HTTP_REQ_CONTEXT* record) {
    if (!record) return;
    MutexLock lock(HttpMutex());
    record->next = nullptr;
    HTTP_REQ_CONTEXT** link = &g_head;
    while (*link) link = &(*link)->next;
    *link = record;
}

HTTP_REQ_CONTEXT* AsyncRequest_Head() {
    return g_head;
}

void AsyncRequest_Unlink(HTTP_REQ_CONTEXT* record) {
    MutexLock lock(HttpMutex());
    for (HTTP_REQ_CONTEXT** link = &g_head; *link; link = &(*link)->next) {
        if (*link == record) {
            *link = record->next;
            record->next = nullptr;
            return;
        }
    }
}

void AsyncRequest_FreeAll() {
    MutexLock lock(HttpMutex());
    while (HTTP_REQ_CONTEXT* record = g_head) {
        g_head = record->next;
        delete record;
    }
}

int32_t AsyncRequest_ProgressMap(const HTTP_REQ_CONTEXT&) {
    return -1;
}

void DS_DestroyMap(int32_t) {}
