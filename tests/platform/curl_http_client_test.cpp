// The curl HTTP client's body cap against servers on the loopback address,
// with a cap of 1000 bytes: one cap holds every running transfer together,
// and an answer announcing more than the cap is refused before its body.
// The servers wait on the test's signals (each wait bounded), so the order
// in which bytes arrive is fixed.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>

#include "platform/http/http_client.h"
#include "tests/common/loopback_http_server.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Recorder final : IHttpEvents {
    std::map<int32_t, int64_t> received;
    std::map<int32_t, HttpResponse> done;
    void Received(int32_t id, int64_t bytes, int64_t) override { received[id] += bytes; }
    void Completed(HttpResponse& response) override { done[response.id] = response; }
};

class CurlHttpClientCap : public ::testing::Test {
protected:
    void SetUp() override {
        HttpClientSettings settings;
        settings.connectTimeoutMs = 5000;
        settings.maxBodyBytes = 1000;
        std::string error;
        client = HttpClient_CreateCurl(settings, &error);
        ASSERT_NE(client, nullptr) << error;
    }
    void Start(int32_t id, const std::string& url) {
        HttpTransfer t;
        t.id = id;
        t.url = url;
        t.reportProgress = true;
        client->Start(std::move(t));
    }
    // Polls until the condition holds, for the tests' patience at most.
    template <typename Condition>
    bool PollUntil(Condition condition) {
        const auto deadline = Clock::now() + kTestPatience;
        while (Clock::now() < deadline) {
            client->Poll(events);
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    std::unique_ptr<IHttpClient> client;
    Recorder events;
};

// The first answer holds 600 bytes (of 900 announced) when the second's 600
// arrive: the transfer whose bytes would take the total over the cap fails,
// and the one already holding its bytes goes on to finish.
TEST_F(CurlHttpClientCap, TheCapHoldsAllRunningTransfersTogether) {
    TestSignal firstHeld, finishFirst;
    LoopbackHttpServer first([&](const HttpTestRequest&, HttpTestReply& reply) {
        reply.Raw(HttpTestHead(900) + std::string(600, 'a'));
        finishFirst.Wait();
        reply.Raw(std::string(300, 'a'));
    });
    LoopbackHttpServer second([&](const HttpTestRequest&, HttpTestReply& reply) {
        firstHeld.Wait();
        reply.Raw(HttpTestHead(600) + std::string(600, 'b'));
    });
    Start(1, first.Url("/a"));
    Start(2, second.Url("/b"));
    const bool held = PollUntil([&] { return events.received[1] == 600; });
    firstHeld.Raise();
    ASSERT_TRUE(held) << events.received[1];
    const bool secondDone = PollUntil([&] { return events.done.count(2) > 0; });
    finishFirst.Raise();
    ASSERT_TRUE(secondDone);
    EXPECT_TRUE(events.done[2].failed);
    EXPECT_EQ(events.done[2].error, "the response is too long");
    EXPECT_TRUE(events.done[2].body.empty());

    ASSERT_TRUE(PollUntil([&] { return events.done.count(1) > 0; }));
    EXPECT_FALSE(events.done[1].failed) << events.done[1].error;
    EXPECT_EQ(events.done[1].body.size(), 900u);
    EXPECT_EQ(client->ActiveTransfers(), 0);
}

// The announced 5000 bytes are refused at the headers: not one byte of the
// body is taken, though the server sends only 500 and then waits.
TEST_F(CurlHttpClientCap, AnAnnouncedLengthAboveTheCapIsRefusedUpFront) {
    TestSignal finish;
    LoopbackHttpServer server([&](const HttpTestRequest&, HttpTestReply& reply) {
        reply.Raw(HttpTestHead(5000) + std::string(500, 'y'));
        finish.Wait();
    });
    Start(1, server.Url("/big"));
    const bool done = PollUntil([&] { return events.done.count(1) > 0; });
    finish.Raise();
    ASSERT_TRUE(done);
    EXPECT_TRUE(events.done[1].failed);
    EXPECT_EQ(events.done[1].error, "the response is too long");
    EXPECT_EQ(events.received[1], 0);
}

}  // namespace

namespace {

// 0 when libcurl stays out of the process until a transfer starts. Run in a
// fresh process (a re-executed death test), which starts without libcurl
// whatever the suite ran before.
int LibraryLoadsWithTheFirstTransfer() {
    auto loaded = [] {
        void* handle = dlopen("libcurl.so.4", RTLD_NOW | RTLD_NOLOAD);
        if (handle) dlclose(handle);
        return handle != nullptr;
    };
    if (loaded()) return 1;
    std::string error;
    std::unique_ptr<IHttpClient> client = HttpClient_CreateCurl(HttpClientSettings{}, &error);
    if (!client || loaded()) return 2;
    Recorder events;
    client->Poll(events);
    if (loaded()) return 3;
    HttpTransfer t;
    t.id = 1;
    t.url = "http://127.0.0.1:1/";
    client->Start(std::move(t));
    return loaded() ? 0 : 4;
}

}  // namespace

TEST(CurlHttpClient, TheLibraryIsOpenedWhenTheFirstTransferStarts) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(LibraryLoadsWithTheFirstTransfer()), ::testing::ExitedWithCode(0), "");
}
