// The HTTP client without a network: every transfer fails at the next poll.
#include "platform/http/http_client.h"

namespace {

class NullHttpClient final : public IHttpClient {
public:
    const char* Name() const override { return "null"; }
    // The failure is queued, not reported from here: status stays 0, the body empty, and the
    // caller hears of it in Poll like any other completion.
    void Start(HttpTransfer transfer) override {
        HttpResponse r;
        r.id = transfer.id;
        r.failed = true;
        r.error = "no network";
        r.finalUrl = std::move(transfer.url);
        m_pending.push_back(std::move(r));
    }
    void Poll(IHttpEvents& events) override {
        std::vector<HttpResponse> done;
        // Emptied before the callbacks: a Completed that starts another transfer adds to
        // m_pending, not to the list being walked, and that one fails at the next poll.
        done.swap(m_pending);
        for (HttpResponse& r : done) events.Completed(r);
    }
    int32_t ActiveTransfers() const override { return static_cast<int32_t>(m_pending.size()); }

private:
    std::vector<HttpResponse> m_pending;
};

}  // namespace

std::unique_ptr<IHttpClient> HttpClient_CreateNull() {
    return std::make_unique<NullHttpClient>();
}
