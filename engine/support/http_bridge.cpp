/*
 * Connects script-level HTTP requests to the engine's HTTP client. The request functions describe
 * a transfer and pass it to Start, which creates the record and tags the transfer with its id.
 * HttpBridge_Poll later lets the client report through Events, whose callbacks find the record
 * again by id and update it under HttpMutex. Success and failure both finish in
 * HttpRequestComplete. A record that no longer exists is skipped at each lookup, so late events do
 * no harm.
 */
#include "engine/support/http_bridge.h"

#include <algorithm>
#include <cstring>

#include "engine/runtime/console.h"
#include "engine/runtime/mutex.h"
#include "engine/runtime/platform_services.h"

namespace {

int32_t Start(HttpTransfer transfer, AsyncResultFn result, AsyncCleanupFn cleanup,
              void* userData) {
    // Created before the transfer starts, because the client's events can reach the record only
    // through this id.
    auto* record = new HTTP_REQ_CONTEXT(transfer.url.c_str(), kHttpRecordCapacity, result, cleanup,
                                        userData, false);
    transfer.id = record->id;
    Engine_Http().Start(std::move(transfer));
    return record->id;
}

// RFC 9110 token characters.
bool IsToken(const char* text) {
    if (!text || !*text) return false;
    for (const char* p = text; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        // Refuses controls, space, DEL and non-ASCII bytes along with the separators: "M-SEARCH"
        // passes, "GET /x" does not. The loop stops at the terminator, so strchr is not asked to
        // find a zero byte.
        if (c <= 32 || c >= 127 || std::strchr("\"(),/:;<=>?@[\\]{}", c)) return false;
    }
    return true;
}

void MarkFailed(int32_t id) {
    MutexLock http(HttpMutex());
    // Looks the record up afresh under its own lock, as HttpRequestComplete has released the mutex
    // by the time this runs.
    if (HTTP_REQ_CONTEXT* r = AsyncRequest_Find(id)) r->failed = true;
}

class Events final : public IHttpEvents {
public:
    void Received(int32_t id, int64_t bytes, int64_t contentLength) override {
        MutexLock http(HttpMutex());
        HTTP_REQ_CONTEXT* r = AsyncRequest_Find(id);
        if (!r) return;
        // Only a pending record moves on, so a late event cannot turn a completed one back to
        // receiving.
        if (r->status == ASYNC_STATUS_PENDING) r->status = ASYNC_STATUS_RECEIVING;
        // Added in 64 bits and then capped: 2147483000 + 1000 would overflow an int32 and is
        // stored as 2147483647.
        r->received = static_cast<int32_t>(std::min<int64_t>(int64_t{r->received} + bytes, INT32_MAX));
        // A negative length means it is not known, and the record keeps the value it had.
        if (contentLength >= 0)
            r->contentLength = static_cast<int32_t>(std::min<int64_t>(contentLength, INT32_MAX));
    }
    void Completed(HttpResponse& response) override {
        if (response.failed) {
            ReleaseConsole.Output("Download Error : %s\n", response.error.c_str());
            // The text that arrived, or the stand-in when nothing did.
            static const char kUnknown[] = "unknown error";
            const bool none = response.body.empty();
            HttpRequestComplete(
                none ? reinterpret_cast<const uint8_t*>(kUnknown) : response.body.data(),
                none ? static_cast<int32_t>(sizeof kUnknown - 1)
                     : static_cast<int32_t>(response.body.size()),
                response.status, "", response.id, response.finalUrl.c_str());
            // Completion does not touch the failed flag, so it is set separately afterwards.
            MarkFailed(response.id);
            return;
        }
        HttpRequestComplete(response.body.data(), static_cast<int32_t>(response.body.size()),
                            response.status, response.headers.c_str(), response.id,
                            response.finalUrl.c_str());
    }
};

}  // namespace

int32_t HttpGet(const char* url, AsyncResultFn result, AsyncCleanupFn cleanup, void* userData) {
    HttpTransfer t;
    // A null URL becomes an empty one and still gets a record and an id.
    t.url = url ? url : "";
    t.reportProgress = true;
    return Start(std::move(t), result, cleanup, userData);
}

int32_t HttpGetToFile(const char* url, const std::string& bodyFile, AsyncResultFn result,
                      AsyncCleanupFn cleanup, void* userData) {
    HttpTransfer t;
    t.url = url ? url : "";
    t.reportProgress = true;
    t.bodyFile = bodyFile;
    t.discardBody = bodyFile.empty();
    return Start(std::move(t), result, cleanup, userData);
}

int32_t HttpPost(const char* url, const char* body, AsyncResultFn result, AsyncCleanupFn cleanup,
                 void* userData) {
    HttpTransfer t;
    t.method = "POST";
    t.url = url ? url : "";
    t.hasBody = true;
    // Sent as given: form encoding is up to the caller, and a null text becomes an empty body.
    t.body = body ? body : "";
    t.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    return Start(std::move(t), result, cleanup, userData);
}

int32_t HttpRequest(const char* url, const char* method, const std::string& headerText,
                    const std::string* body, AsyncResultFn result, AsyncCleanupFn cleanup,
                    void* userData) {
    // Checked before a record exists, so neither callback is registered and userData stays with
    // the caller.
    if (!IsToken(method)) return -1;
    HttpTransfer t;
    t.method = method;
    t.url = url ? url : "";
    // A null pointer means no body, while an empty string still counts as one.
    if (body) {
        t.hasBody = true;
        t.body = *body;
    }
    // For "A: 1\r\nB: 2" the first line is bytes 0 to 3 and start moves to 6; the last line has no
    // CR LF, so end becomes 10 and start 12, which ends the loop.
    for (size_t start = 0; start < headerText.size();) {
        size_t end = headerText.find("\r\n", start);
        if (end == std::string::npos) end = headerText.size();
        const std::string line = headerText.substr(start, end - start);
        start = end + 2;
        // The space matters: "Time: 10:30" is kept, while "Host:x" has no split and "X: a: b" has
        // two, so both are dropped.
        const size_t split = line.find(": ");
        // A stray CR or LF would start a header line of its own.
        if (split == std::string::npos || line.find(": ", split + 2) != std::string::npos ||
            line.find_first_of("\r\n") != std::string::npos)
            continue;
        t.headers.emplace_back(line.substr(0, split), line.substr(split + 2));
    }
    return Start(std::move(t), result, cleanup, userData);
}

void HttpRequestComplete(const uint8_t* data, int32_t length, int32_t status, const char* headers,
                         int32_t id, const char* url) {
    // Held through the whole fill, so other holders of the mutex do not see a record marked
    // complete without its data.
    MutexLock http(HttpMutex());
    HTTP_REQ_CONTEXT* r = AsyncRequest_Find(id);
    if (!r) return;
    r->status = ASYNC_STATUS_COMPLETE;
    r->httpStatus = status;
    ParseResponseHeaders(r, headers);
    if (url) r->url = url;
    if (data) {
        // The body is copied, so the caller's buffer may go afterwards. A negative length counts
        // as 0, since the end would otherwise lie before the start.
        r->data.assign(data, data + std::max(length, 0));
        r->received = std::max(length, 0);
    }
}

void HttpBridge_Poll() {
    // Lives only for this call and holds no state; what lasts is in the records.
    Events events;
    Engine_Http().Poll(events);
}
