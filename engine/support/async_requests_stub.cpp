// The pending-operation list (stand-in; see async_requests.h).
#include "engine/support/async_requests_stub.h"

#include "engine/runtime/mutex.h"
#include "engine/support/ds_map.h"

CAsyncRequests AsyncRequests;

Mutex& HttpMutex() {
    // Threads that arrive together on first use wait here and get the same mutex.
    std::call_once(AsyncRequests.mutexMade, [] { AsyncRequests.mutex = new Mutex("HttpMutex"); });
    return *AsyncRequests.mutex;
}

// Walks to the last link, so records stand in the order they were added. The record must not be in
// the list already: clearing its next would cut off those behind it. Null is ignored.
void AsyncRequest_Add(HTTP_REQ_CONTEXT* record) {
    if (!record) return;
    MutexLock lock(HttpMutex());
    record->next = nullptr;
    HTTP_REQ_CONTEXT** link = &AsyncRequests.head;
    while (*link) link = &(*link)->next;
    *link = record;
}

HTTP_REQ_CONTEXT* AsyncRequest_Head() {
    return AsyncRequests.head;
}

// Walks the links rather than the records, so the first record is handled like any other. An
// absent record changes nothing.
void AsyncRequest_Unlink(HTTP_REQ_CONTEXT* record) {
    MutexLock lock(HttpMutex());
    for (HTTP_REQ_CONTEXT** link = &AsyncRequests.head; *link; link = &(*link)->next) {
        if (*link == record) {
            *link = record->next;
            record->next = nullptr;
            return;
        }
    }
}

void AsyncRequest_FreeAll() {
    MutexLock lock(HttpMutex());
    while (HTTP_REQ_CONTEXT* record = AsyncRequests.head) {
        // Read next before the delete, which frees it.
        AsyncRequests.head = record->next;
        delete record;
    }
}

// The numbers travel as doubles; a contentLength that was never set is reported as -1.
int32_t AsyncRequest_ProgressMap(const HTTP_REQ_CONTEXT& record) {
    const DsMapPair pairs[] = {
        {"id", static_cast<double>(record.asyncId), nullptr},
        {"status", 1.0, nullptr},
        {"url", 0.0, record.url.c_str()},
        {"contentLength", static_cast<double>(record.contentLength), nullptr},
        {"sizeDownloaded", static_cast<double>(record.received), nullptr},
    };
    return CreateDsMapFromPairs(pairs, static_cast<int32_t>(sizeof pairs / sizeof pairs[0]));
}
