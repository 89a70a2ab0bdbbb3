// Pending asynchronous operations: every result that reaches the game later
// than the call that asked for it (HTTP requests, dialogs, asynchronous
// buffer saves and loads, audio groups, gamepads, extensions ...) is one
// record in a single list. Once per game step the asynchronous phase walks
// the list: a complete record yields a ds map and an event sub-type, the map
// is offered as async_load while the "other" event of that sub-type runs,
// and then the map and the record are destroyed.
//
// The maps an event brings are destroyed after it only while they are still
// the same maps: a handler that destroys async_load (or a request's headers
// map) and makes a map of its own, which takes the freed handle, keeps it.
//
// Ordering: posted events join the list at its tail, every other record at
// its head. The walk starts again from the head after each delivery, so an
// event posted by a handler is delivered in the same pass, and posted events
// arrive in posting order. A record receiving bytes (status 3) reports its
// progress as sub-type 62 in every pass until it completes.
//
// Locks: "HttpMutex" guards the list, and is always taken before the ds lock
// (both recursive, so handlers may start operations and post events). Record
// ids come from one counter over every kind of record, never reused.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class Mutex;

enum : int32_t {
    ASYNC_STATUS_PENDING = 1,
    ASYNC_STATUS_RECEIVING = 3,
    ASYNC_STATUS_COMPLETE = 7,
};

// Event sub-types of the maps the producers build.
enum : int32_t {
    ASYNC_EVENT_IMAGE_LOADED = 60,
    ASYNC_EVENT_HTTP = 62,  // ev_async
    ASYNC_EVENT_DIALOG = 63,
    ASYNC_EVENT_CLOUD = 67,
    ASYNC_EVENT_NETWORKING = 68,
    ASYNC_EVENT_STEAM = 69,
    ASYNC_EVENT_SOCIAL = 70,
    ASYNC_EVENT_PUSH_NOTIFICATION = 71,
    ASYNC_EVENT_SAVE_LOAD = 72,
    ASYNC_EVENT_AUDIO_RECORDING = 73,
    ASYNC_EVENT_AUDIO_PLAYBACK = 74,
    ASYNC_EVENT_SYSTEM = 75,
};

struct HTTP_REQ_CONTEXT;
// Builds the result map, stores its handle through map and returns the
// event sub-type (below 60: no event, the map is still destroyed).
using AsyncResultFn = int32_t (*)(HTTP_REQ_CONTEXT* record, void* userData, int32_t* map);
// Frees what the producer attached to the record.
using AsyncCleanupFn = void (*)(HTTP_REQ_CONTEXT* record);
// Work done step by step in the asynchronous phase, on every pass.
using AsyncProcessFn = void (*)(HTTP_REQ_CONTEXT* record);

// One pending operation. Constructing a record enters it into the list; the
// asynchronous phase unlinks and deletes it after delivery.
struct HTTP_REQ_CONTEXT {
    // url may be null. Records of HTTP requests keep a receive block of
    // capacity bytes.
    HTTP_REQ_CONTEXT(const char* url, int32_t capacity, AsyncResultFn result,
                     AsyncCleanupFn cleanup, void* userData, bool appendAtTail);
    // Destroys the header map (under the ds lock); does not unlink.
    virtual ~HTTP_REQ_CONTEXT();
    HTTP_REQ_CONTEXT(const HTTP_REQ_CONTEXT&) = delete;
    HTTP_REQ_CONTEXT& operator=(const HTTP_REQ_CONTEXT&) = delete;

    HTTP_REQ_CONTEXT* next = nullptr;
    bool active = true;
    int32_t status = ASYNC_STATUS_PENDING;
    AsyncResultFn result;
    AsyncCleanupFn cleanup;
    AsyncProcessFn process = nullptr;
    void* userData;
    std::string url;
    int32_t id = -1;
    int32_t httpStatus = 200;
    // The response headers (a ds map made for every record), and its stamp:
    // a headers map a script destroyed leaves the map that took its handle.
    int32_t headerMap = -1;
    uint32_t headerStamp = 0;
    std::vector<uint8_t> data;
    int32_t received = 0;
    int32_t contentLength = -1;
    // The transfer failed (no answer, or the client gave up on it): the data
    // is an error text, not an answer, and goes into no file or buffer.
    bool failed = false;
};

// The module's record.
struct CAsyncRequests {
    HTTP_REQ_CONTEXT* head = nullptr;
    int32_t nextId = 0;
    // The map offered to the event being performed (async_load), -1 outside
    // the delivery of an asynchronous event.
    int32_t loadMap = -1;
    // "HttpMutex": made on first use and never destroyed.
    Mutex* mutex = nullptr;
    std::once_flag mutexMade;
};
extern CAsyncRequests AsyncRequests;

Mutex& HttpMutex();

// Posts a complete record that delivers the map (which it owns from now on)
// as an event of the sub-type; with a buffer index (0 or more) that buffer's
// slot is freed with the event. Any thread may post.
void PostDsMapAsyncEvent(int32_t map, int32_t subtype);
void PostDsMapAsyncEventWithBuffer(int32_t map, int32_t bufferIndex, int32_t subtype);

// Adds "Name: value" lines of a response header text to the record's header
// map (split at CR and LF; lines without ": " are skipped; a repeated name
// keeps its first value).
void ParseResponseHeaders(HTTP_REQ_CONTEXT* record, const char* text);
// The active record with that id, or null.
HTTP_REQ_CONTEXT* AsyncRequest_Find(int32_t id);
// The id the next record will take (built-ins that post later answer it).
int32_t AsyncRequest_CurrentId();
// Takes that id for a request that makes no record of its own (its answer
// arrives as a posted event): the counter moves on.
int32_t AsyncRequest_TakeId();

// The asynchronous phase: walks the list as described above; perform runs
// the "other" event of a sub-type on the instances (60 and up only).
void AsyncRequests_Deliver(void (*perform)(int32_t subtype));
// Shutdown: deletes every record without delivering it.
void AsyncRequest_FreeAll();
