/*
 * Keeps pending operations in one linked list and turns the finished ones into game events. A
 * record enters the list as it is constructed, and its producer later sets its status to complete.
 * AsyncRequests_Deliver then unlinks it, lets its result callback put a map in loadMap, runs the
 * event, destroys the map, and calls cleanup before deleting the record. Posted events take the
 * same road, with PostedResult and PostedCleanup as their callbacks. Maps are remembered as a
 * handle with a stamp, since a handle alone may come to name another map.
 */
#include "engine/support/async_requests.h"

#include <cstring>

#include "engine/runtime/mutex.h"
#include "engine/support/buffer_table.h"
#include "engine/support/ds_handles.h"
#include "engine/support/ds_map.h"

CAsyncRequests AsyncRequests;

Mutex& HttpMutex() {
    // call_once lets several threads make the first call together and still share one mutex.
    std::call_once(AsyncRequests.mutexMade, [] { AsyncRequests.mutex = new Mutex("HttpMutex"); });
    return *AsyncRequests.mutex;
}

HTTP_REQ_CONTEXT::HTTP_REQ_CONTEXT(const char* url_, int32_t capacity, AsyncResultFn result_,
                                   AsyncCleanupFn cleanup_, void* userData_, bool appendAtTail)
    : result(result_), cleanup(cleanup_), userData(userData_) {
    MutexLock http(HttpMutex());
    DsLock ds;
    // A capacity of 0 or less leaves the block empty.
    if (capacity > 0) data.assign(static_cast<size_t>(capacity), 0xFF);
    if (url_) url = url_;
    // link points at the pointer to be changed, either head or some record's next, so an empty
    // list needs no special case. With A, B in the list, a head insert gives new, A, B and a tail
    // insert A, B, new.
    HTTP_REQ_CONTEXT** link = &AsyncRequests.head;
    if (appendAtTail)
        while (*link) link = &(*link)->next;
    next = *link;
    *link = this;
    // Taken while the mutex is held, so two threads cannot get the same id.
    id = AsyncRequests.nextId++;
    headerMap = Ds.maps.Store(new CDS_Map());
    headerStamp = Ds.maps.Stamp(headerMap);
}

HTTP_REQ_CONTEXT::~HTTP_REQ_CONTEXT() {
    // Locked here because the ds lock may be taken next, and HttpMutex has to come first.
    MutexLock http(HttpMutex());
    if (headerMap >= 0) DS_DestroyMapOfStamp(headerMap, headerStamp);
}

namespace {

// What a posted event carries from the posting call to its delivery; the record holds it as
// userData and PostedCleanup deletes it.
struct PostedEvent {
    int32_t map;
    int32_t subtype;
    int32_t buffer;
    uint32_t stamp;  // of the map when it was posted
};

int32_t PostedResult(HTTP_REQ_CONTEXT*, void* userData, int32_t* map) {
    const auto* posted = static_cast<const PostedEvent*>(userData);
    *map = posted->map;
    return posted->subtype;
}

// Also runs at shutdown for events that were never delivered; the map still exists then and is
// destroyed here.
void PostedCleanup(HTTP_REQ_CONTEXT* record) {
    auto* posted = static_cast<PostedEvent*>(record->userData);
    if (!posted) return;
    // After delivery the phase has destroyed the map already: nothing to do.
    DS_DestroyMapOfStamp(posted->map, posted->stamp);
    if (posted->buffer >= 0) FreeBufferSlot(posted->buffer);
    delete posted;
    // Cleared so that a second call returns at the test above instead of freeing twice.
    record->userData = nullptr;
}

// Takes the record out without deleting it. A record that is not in the list changes nothing.
void Unlink(HTTP_REQ_CONTEXT* record) {
    for (HTTP_REQ_CONTEXT** link = &AsyncRequests.head; *link; link = &(*link)->next) {
        if (*link == record) {
            *link = record->next;
            record->next = nullptr;
            return;
        }
    }
}

int32_t ProgressMap(const HTTP_REQ_CONTEXT& record) {
    const DsMapPair pairs[] = {
        {"id", static_cast<double>(record.id), nullptr},
        {"status", 1.0, nullptr},
        {"url", 0.0, record.url.c_str()},
        {"contentLength", static_cast<double>(record.contentLength), nullptr},
        {"sizeDownloaded", static_cast<double>(record.received), nullptr},
    };
    return CreateDsMapFromPairs(pairs, static_cast<int32_t>(sizeof pairs / sizeof pairs[0]));
}

}  // namespace

void PostDsMapAsyncEvent(int32_t map, int32_t subtype) {
    PostDsMapAsyncEventWithBuffer(map, -1, subtype);
}

void PostDsMapAsyncEventWithBuffer(int32_t map, int32_t bufferIndex, int32_t subtype) {
    uint32_t stamp = 0;
    {
        DsLock ds;
        // Read before the record exists, while the poster's map still holds the handle.
        stamp = Ds.maps.Stamp(map);
    }
    auto* posted = new PostedEvent{map, subtype, bufferIndex, stamp};
    // The record joins the list as pending, so a pass on another thread that runs before the
    // status is set below leaves it waiting.
    auto* record = new HTTP_REQ_CONTEXT(nullptr, 0, PostedResult, PostedCleanup, posted, true);
    MutexLock http(HttpMutex());
    record->status = ASYNC_STATUS_COMPLETE;
}

void ParseResponseHeaders(HTTP_REQ_CONTEXT* record, const char* text) {
    if (!record || !text) return;
    DsLock ds;
    CDS_Map* map = Ds.maps.Get(record->headerMap);
    if (!map) return;
    for (const char* line = text; *line;) {
        const size_t length = std::strcspn(line, "\r\n");
        const std::string entry(line, length);
        // "Content-Type: text/html" gives the key "Content-Type" and the value "text/html". Only
        // the first ": " splits, so later ones stay in the value.
        const size_t colon = entry.find(": ");
        if (colon != std::string::npos)
            DsMapAddKeyValue(map, entry.substr(0, colon).c_str(), entry.c_str() + colon + 2, 0.0);
        line += length;
        // Skips a whole run of CR and LF, so CRLF counts as one break and blank lines vanish.
        line += std::strspn(line, "\r\n");
    }
}

HTTP_REQ_CONTEXT* AsyncRequest_Find(int32_t id) {
    MutexLock http(HttpMutex());
    for (HTTP_REQ_CONTEXT* r = AsyncRequests.head; r; r = r->next)
        if (r->active && r->id == id) return r;
    return nullptr;
}

int32_t AsyncRequest_CurrentId() {
    MutexLock http(HttpMutex());
    return AsyncRequests.nextId;
}

int32_t AsyncRequest_TakeId() {
    MutexLock http(HttpMutex());
    return AsyncRequests.nextId++;
}

// Both locks are held for the whole pass, event handlers included, so other threads wait until it
// ends before they can add records. With a null perform, maps are still built and destroyed but no
// event runs.
void AsyncRequests_Deliver(void (*perform)(int32_t subtype)) {
    MutexLock http(HttpMutex());
    DsLock ds;
    HTTP_REQ_CONTEXT* record = AsyncRequests.head;
    while (record) {
        // An inactive record is neither processed nor delivered, yet stays in the list.
        if (!record->active) {
            record = record->next;
            continue;
        }
        if (record->process) record->process(record);
        // Tested after process has run, so a step that completes its record is delivered in this
        // same pass.
        if (record->status == ASYNC_STATUS_COMPLETE) {
            // Must come before the delete below, since the destructor leaves the list alone and a
            // freed record would stay linked.
            Unlink(record);
            // Reset first, so a result callback that stores no map leaves nothing to destroy.
            AsyncRequests.loadMap = -1;
            const int32_t subtype =
                record->result ? record->result(record, record->userData, &AsyncRequests.loadMap)
                               : 0;
            const uint32_t stamp = Ds.maps.Stamp(AsyncRequests.loadMap);
            if (subtype >= ASYNC_EVENT_IMAGE_LOADED && perform) perform(subtype);
            if (AsyncRequests.loadMap >= 0) DS_DestroyMapOfStamp(AsyncRequests.loadMap, stamp);
            AsyncRequests.loadMap = -1;
            // Comes after the event, so a posted buffer is still there while the handler runs.
            if (record->cleanup) record->cleanup(record);
            delete record;
            // Earlier records may have been completed by the event: again from
            // the head.
            record = AsyncRequests.head;
            continue;
        }
        if (record->status == ASYNC_STATUS_RECEIVING && record->result) {
            AsyncRequests.loadMap = ProgressMap(*record);
            const uint32_t stamp = Ds.maps.Stamp(AsyncRequests.loadMap);
            if (perform) perform(ASYNC_EVENT_HTTP);
            if (AsyncRequests.loadMap >= 0) DS_DestroyMapOfStamp(AsyncRequests.loadMap, stamp);
            AsyncRequests.loadMap = -1;
        }
        // A progress report moves on instead of going back to the head, where the same receiving
        // record would be reported without end.
        record = record->next;
    }
}

void AsyncRequest_FreeAll() {
    MutexLock http(HttpMutex());
    while (HTTP_REQ_CONTEXT* record = AsyncRequests.head) {
        // The head moves on first, so the list does not point at a record being deleted.
        AsyncRequests.head = record->next;
        if (record->cleanup) record->cleanup(record);
        delete record;
    }
    AsyncRequests.loadMap = -1;
}
