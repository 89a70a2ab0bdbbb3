// Pending asynchronous operations (stand-in until HTTP requests, dialogs and
// the other asynchronous results are built in this folder): one list of
// records that workers complete and the asynchronous phase of the game step
// delivers as "other" events 60 and up. The list is guarded by the mutex
// "HttpMutex" (lock order: "HttpMutex" first, then the ds lock).
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

class Mutex;

enum : int32_t {
    ASYNC_STATUS_PENDING = 1,
    ASYNC_STATUS_IN_PROGRESS = 3,
    ASYNC_STATUS_FINISHED = 7,
};

struct HTTP_REQ_CONTEXT {
    HTTP_REQ_CONTEXT* next = nullptr;
    bool completed = false;
    int32_t status = ASYNC_STATUS_PENDING;
    int32_t asyncId = -1;
    std::string url;
    int64_t contentLength = -1;
    int64_t received = 0;
    // Optional callbacks. result builds the result map, stores its id in
    // AsyncRequests.loadMap and returns the event sub-type.
    void (*process)(HTTP_REQ_CONTEXT* record) = nullptr;
    int32_t (*result)(HTTP_REQ_CONTEXT* record, void* argument) = nullptr;
    void (*cleanup)(HTTP_REQ_CONTEXT* record, void* argument) = nullptr;
    void* argument = nullptr;
};

// The pending-operation module's record.
struct CAsyncRequests {
    // The list; walk it under HttpMutex.
    HTTP_REQ_CONTEXT* head = nullptr;
    // The id of the ds map offered to the asynchronous event being performed
    // (async_load), -1 outside one.
    int32_t loadMap = -1;
    // The mutex "HttpMutex", made by HttpMutex() on first use and never
    // destroyed.
    Mutex* mutex = nullptr;
    std::once_flag mutexMade;
};
extern CAsyncRequests AsyncRequests;

// The mutex "HttpMutex", made on first use.
Mutex& HttpMutex();
// Appends a record (the list owns it from then on).
void AsyncRequest_Add(HTTP_REQ_CONTEXT* record);
// The first record; walk on through next. Hold HttpMutex while walking.
HTTP_REQ_CONTEXT* AsyncRequest_Head();
// Takes a record out of the list (it is not deleted).
void AsyncRequest_Unlink(HTTP_REQ_CONTEXT* record);
// Deletes every record (shutdown).
void AsyncRequest_FreeAll();

// A new ds map of an HTTP progress report, offered as async_load: "id",
// "status" (1), "url", "contentLength" and "sizeDownloaded"; -1 when no
// handle can be had.
int32_t AsyncRequest_ProgressMap(const HTTP_REQ_CONTEXT& record);
