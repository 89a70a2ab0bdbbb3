// HTTP client: transfers started by id and pumped by Poll on the calling
// thread, which reports received bytes and completions there. Back ends:
// - "curl": a libcurl multi handle; http and https only (redirects too),
//   TLS peers and host names verified, connect, low-speed and overall
//   time-outs, the bodies of all running transfers kept in memory up to one
//   cap together, a body written to a file up to the cap alone (an
//   announced length above it is refused before any body; below it, it is
//   only a hint);
// - "null": no network; every transfer fails at the next poll.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct HttpTransfer {
    int32_t id = -1;
    std::string method = "GET";
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    bool hasBody = false;
    std::string body;
    // Report bytes as they arrive (downloads report progress).
    bool reportProgress = false;
    // When set, an existing file the body is written to as it arrives
    // (emptied first); the answer's body then stays empty. Whoever names
    // the file removes or keeps it.
    std::string bodyFile;
    // The body is read and dropped (a download with nowhere to go still
    // gets its answer).
    bool discardBody = false;
};

struct HttpResponse {
    int32_t id = -1;
    // A transport failure (no connection, time-out, refused scheme, a body
    // over the cap); the status is then what arrived, often 0, and the body
    // what arrived before the failure (nothing for a body over the cap).
    bool failed = false;
    std::string error;
    int32_t status = 0;
    // The final response's header lines, "Name: value" each ending CR LF.
    std::string headers;
    std::vector<uint8_t> body;
    std::string finalUrl;
};

class IHttpEvents {
public:
    virtual ~IHttpEvents() = default;
    // Bytes arrived since the last poll; contentLength -1 while unknown.
    virtual void Received(int32_t id, int64_t bytes, int64_t contentLength) = 0;
    virtual void Completed(HttpResponse& response) = 0;
};

struct HttpClientSettings {
    int64_t connectTimeoutMs = 30000;
    // A transfer slower than lowSpeedBytes per second for lowSpeedSeconds
    // fails.
    int64_t lowSpeedBytes = 1;
    int64_t lowSpeedSeconds = 60;
    // Every transfer ends by then, whatever its speed: a server that drips a
    // byte now and then never trips the low-speed rule. Ten minutes bring
    // the largest body allowed at about 450 KB/s.
    int64_t totalTimeoutMs = 600000;
    int64_t maxBodyBytes = int64_t{256} << 20;
    int32_t maxRedirects = 10;
};

class IHttpClient {
public:
    virtual ~IHttpClient() = default;
    virtual const char* Name() const = 0;
    // Starts a transfer; its events come from later polls.
    virtual void Start(HttpTransfer transfer) = 0;
    // Moves every transfer on without waiting, then reports.
    virtual void Poll(IHttpEvents& events) = 0;
    virtual int32_t ActiveTransfers() const = 0;
};

// Null (with a reason) when libcurl cannot be set up.
std::unique_ptr<IHttpClient> HttpClient_CreateCurl(const HttpClientSettings& settings,
                                                   std::string* error);
std::unique_ptr<IHttpClient> HttpClient_CreateNull();
