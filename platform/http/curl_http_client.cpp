// The libcurl back end of the HTTP client: one multi handle, one easy handle
// per transfer, all driven from Poll on the calling thread. The library is
// opened when the first transfer starts.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/http/curl_library.h"
#include "platform/http/http_client.h"

namespace {

// What curl writes into while a transfer runs.
struct Transfer {
    HttpTransfer request;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    std::string headers;  // of the latest response (redirects start it again)
    std::vector<uint8_t> body;
    int file = -1;  // the body's file, when the request names one
    int64_t arrived = 0;
    int64_t reported = 0;
    int64_t maxBody = 0;
    // The bytes every running transfer of the client holds in memory, which
    // together stay within maxBody: eight endless answers cannot take eight
    // caps. A body written to its file holds none, and is capped alone.
    int64_t* heldByAll = nullptr;
    int64_t heldBytes = 0;  // this transfer's part of it
    bool tooLong = false;
    std::string writeError;
};

bool WriteAll(int fd, const char* data, size_t length, std::string* error) {
    while (length > 0) {
        const ssize_t n = write(fd, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            *error = std::strerror(n < 0 ? errno : EIO);
            return false;
        }
        data += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    const auto bytes = static_cast<int64_t>(n);
    // The body grows by what arrives, never by what the server announces.
    // Bytes that would take the total over the cap fail their own transfer;
    // the others keep what they hold.
    if (t->file >= 0 || t->request.discardBody) {
        if (t->arrived + bytes > t->maxBody) {
            t->tooLong = true;
            return 0;
        }
        if (t->file >= 0 && !WriteAll(t->file, data, n, &t->writeError)) return 0;
    } else {
        if (*t->heldByAll + bytes > t->maxBody) {
            t->tooLong = true;
            return 0;
        }
        t->body.insert(t->body.end(), data, data + n);
        *t->heldByAll += bytes;
        t->heldBytes += bytes;
    }
    t->arrived += bytes;
    return n;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    // A status line starts the headers of a new response.
    if (n >= 5 && std::memcmp(data, "HTTP/", 5) == 0) t->headers.clear();
    if (n > 2 || (n > 0 && data[0] != '\r' && data[0] != '\n')) t->headers.append(data, n);
    return n;
}

class CurlHttpClient final : public IHttpClient {
public:
    explicit CurlHttpClient(const HttpClientSettings& settings) : m_settings(settings) {}
    ~CurlHttpClient() override {
        for (auto& [easy, t] : m_transfers) Release(*t);
        if (m_multi) m_curl->multi_cleanup(m_multi);
    }

    const char* Name() const override { return "curl"; }

    void Start(HttpTransfer request) override {
        auto t = std::make_unique<Transfer>();
        t->request = std::move(request);
        t->maxBody = m_settings.maxBodyBytes;
        t->heldByAll = &m_heldByAll;
        std::string unready;
        const bool ready = Ready(&unready);
        if (ready) t->easy = m_curl->easy_init();
        if (ready && !t->request.bodyFile.empty())
            t->file = open(t->request.bodyFile.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (!t->easy || (!t->request.bodyFile.empty() && t->file < 0) || !Configure(*t) ||
            m_curl->multi_add_handle(m_multi, t->easy) != CURLM_OK) {
            HttpResponse r;
            r.id = t->request.id;
            r.failed = true;
            r.error = ready ? "the transfer could not be started" : unready;
            r.finalUrl = t->request.url;
            Release(*t);
            m_refused.push_back(std::move(r));
            return;
        }
        CURL* easy = t->easy;
        m_transfers[easy] = std::move(t);
    }

    void Poll(IHttpEvents& events) override {
        std::vector<HttpResponse> refused;
        refused.swap(m_refused);
        for (HttpResponse& r : refused) events.Completed(r);
        if (!m_multi) return;
        int running = 0;
        m_curl->multi_perform(m_multi, &running);
        for (auto& [easy, t] : m_transfers) {
            const int64_t have = t->arrived;
            if (!t->request.reportProgress || have == t->reported) continue;
            curl_off_t length = -1;
            m_curl->easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            events.Received(t->request.id, have - t->reported, length);
            t->reported = have;
        }
        int left = 0;
        while (CURLMsg* msg = m_curl->multi_info_read(m_multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            auto found = m_transfers.find(msg->easy_handle);
            if (found == m_transfers.end()) continue;
            std::unique_ptr<Transfer> t = std::move(found->second);
            m_transfers.erase(found);
            HttpResponse r = Finish(*t, msg->data.result);
            Release(*t);
            events.Completed(r);
        }
    }

    int32_t ActiveTransfers() const override {
        return static_cast<int32_t>(m_transfers.size() + m_refused.size());
    }

private:
    // The library and the multi handle, made by the first transfer.
    bool Ready(std::string* error) {
        if (m_multi) return true;
        if (!m_curl) m_curl = CurlLibrary_Get(error);
        if (!m_curl) return false;
        m_multi = m_curl->multi_init();
        if (!m_multi) *error = "libcurl could not make a multi handle";
        return m_multi != nullptr;
    }

    bool Configure(Transfer& t) {
        const HttpTransfer& q = t.request;
        CURL* e = t.easy;
        bool ok = m_curl->easy_setopt(e, CURLOPT_URL, q.url.c_str()) == CURLE_OK;
        ok = ok && m_curl->easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
        ok = ok && m_curl->easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK;
        ok = ok && m_curl->easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK;
        ok = ok && m_curl->easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
        if (!ok) return false;
        m_curl->easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        m_curl->easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
        m_curl->easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(m_settings.maxRedirects));
        m_curl->easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_settings.connectTimeoutMs));
        m_curl->easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(m_settings.lowSpeedBytes));
        m_curl->easy_setopt(e, CURLOPT_LOW_SPEED_TIME, static_cast<long>(m_settings.lowSpeedSeconds));
        m_curl->easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(m_settings.totalTimeoutMs));
        // An announced length above the cap is refused before any body.
        m_curl->easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE,
                         static_cast<curl_off_t>(m_settings.maxBodyBytes));
        m_curl->easy_setopt(e, CURLOPT_WRITEFUNCTION, OnBody);
        m_curl->easy_setopt(e, CURLOPT_WRITEDATA, &t);
        m_curl->easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeader);
        m_curl->easy_setopt(e, CURLOPT_HEADERDATA, &t);
        // A body (an empty one for a bare POST) is sent from a copy; any method
        // but a plain GET or POST is named as given.
        if (q.hasBody || q.method == "POST") {
            m_curl->easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(q.body.size()));
            m_curl->easy_setopt(e, CURLOPT_COPYPOSTFIELDS, q.body.c_str());
        }
        if (q.method == "HEAD")
            m_curl->easy_setopt(e, CURLOPT_NOBODY, 1L);
        else if (q.method != "POST" && (q.method != "GET" || q.hasBody))
            m_curl->easy_setopt(e, CURLOPT_CUSTOMREQUEST, q.method.c_str());
        bool contentType = false;
        for (const auto& [name, value] : q.headers) {
            const std::string line = name + ": " + value;
            t.headerList = m_curl->slist_append(t.headerList, line.c_str());
            contentType = contentType || strcasecmp(name.c_str(), "Content-Type") == 0;
        }
        // Only the headers given: curl's own form type for a body is dropped,
        // and so is its wait for "100 Continue".
        if (q.hasBody && !contentType) t.headerList = m_curl->slist_append(t.headerList, "Content-Type:");
        t.headerList = m_curl->slist_append(t.headerList, "Expect:");
        m_curl->easy_setopt(e, CURLOPT_HTTPHEADER, t.headerList);
        return true;
    }

    HttpResponse Finish(Transfer& t, CURLcode result) {
        HttpResponse r;
        r.id = t.request.id;
        long status = 0;
        m_curl->easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
        r.status = static_cast<int32_t>(status);
        const char* url = nullptr;
        m_curl->easy_getinfo(t.easy, CURLINFO_EFFECTIVE_URL, &url);
        r.finalUrl = url ? url : t.request.url;
        if (result != CURLE_OK) {
            r.failed = true;
            const bool tooLong = t.tooLong || result == CURLE_FILESIZE_EXCEEDED;
            r.error = tooLong                   ? "the response is too long"
                      : !t.writeError.empty() ? "the body could not be written: " + t.writeError
                                              : m_curl->easy_strerror(result);
            // What arrived before the failure is the answer's text, unless
            // the answer was refused for its length.
            if (!tooLong) r.body = std::move(t.body);
            return r;
        }
        r.headers = std::move(t.headers);
        r.body = std::move(t.body);
        // The file is whole on disk before the answer says so.
        if (t.file >= 0 && fsync(t.file) != 0) {
            r.failed = true;
            r.error = std::string("the body could not be written: ") + std::strerror(errno);
        }
        return r;
    }

    void Release(Transfer& t) {
        // What the transfer held leaves the client (moved into its answer
        // or dropped).
        m_heldByAll -= t.heldBytes;
        t.heldBytes = 0;
        if (t.file >= 0) close(t.file);
        t.file = -1;
        if (t.easy) {
            m_curl->multi_remove_handle(m_multi, t.easy);
            m_curl->easy_cleanup(t.easy);
            t.easy = nullptr;
        }
        if (t.headerList) m_curl->slist_free_all(t.headerList);
        t.headerList = nullptr;
    }

    const CurlLibrary* m_curl = nullptr;
    CURLM* m_multi = nullptr;
    HttpClientSettings m_settings;
    std::map<CURL*, std::unique_ptr<Transfer>> m_transfers;
    std::vector<HttpResponse> m_refused;
    int64_t m_heldByAll = 0;
};

}  // namespace

std::unique_ptr<IHttpClient> HttpClient_CreateCurl(const HttpClientSettings& settings,
                                                   std::string* error) {
    // Nothing can fail yet: a library that cannot be had fails each transfer
    // with the reason.
    (void)error;
    return std::make_unique<CurlHttpClient>(settings);
}
