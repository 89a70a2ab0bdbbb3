// The HTTP built-ins against a server on the loopback address that each test
// starts and stops: downloads with progress events, POST bodies, request
// headers, error statuses, failed transfers and answers into buffers and
// files.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "engine/builtins/file/file_builtins.h"
#include "engine/runtime/platform_services.h"
#include "engine/script/builtin_functions.h"
#include "engine/support/async_requests.h"
#include "engine/support/buffer.h"
#include "engine/support/buffer_table.h"
#include "engine/support/ds_handles.h"
#include "engine/support/ds_map.h"
#include "engine/support/http_bridge.h"
#include "tests/common/builtin_call.h"
#include "tests/common/error_recording.h"
#include "tests/common/file_areas.h"
#include "tests/common/loopback_http_server.h"

namespace {

// Each event of the asynchronous phases: its map's entries, and the
// response headers read while it runs.
struct Event {
    std::map<std::string, std::string> entries;
    std::string headers;
    std::string operator[](const std::string& key) const {
        const auto e = entries.find(key);
        return e == entries.end() ? "-" : e->second;
    }
};
std::vector<Event> g_httpEvents;

std::map<std::string, std::string> Entries(int32_t handle) {
    DsLock lock;
    std::map<std::string, std::string> entries;
    const CDS_Map* map = Ds.maps.Get(handle);
    for (const DsMapNode* n = map ? map->First() : nullptr; n; n = map->Next(n))
        entries[ResultText(n->key)] = ResultText(n->value);
    return entries;
}

void RecordHttpEvent(int32_t subtype) {
    if (subtype != ASYNC_EVENT_HTTP) return;
    Event e{Entries(AsyncRequests.loadMap), ""};
    if (e["response_headers"] != "-") e.headers = DsMapText(std::stoi(e["response_headers"]));
    g_httpEvents.push_back(e);
}

class HttpBuiltins : public RecordErrorsTest {
protected:
    void SetUp() override {
        RecordErrorsTest::SetUp();
        FreeBuiltinFunctions();
        RegisterFileFunctions();
        HttpClientSettings settings;
        settings.connectTimeoutMs = 5000;
        std::string error;
        Engine.http = HttpClient_CreateCurl(settings, &error);
        ASSERT_NE(Engine.http, nullptr) << error;
        g_httpEvents.clear();
    }
    void TearDown() override {
        Engine.http.reset();
        AsyncRequest_FreeAll();
        FreeAllBuffers();
        DS_FreeAll();
        FreeBuiltinFunctions();
        RecordErrorsTest::TearDown();
    }

    // Polls and delivers, as the frame loop does once per step, until the
    // final event of the request (status 0 or -1) has arrived.
    static std::vector<Event> RunUntilDone(double id) {
        const std::string wanted = ResultText(N(id));
        const auto deadline = std::chrono::steady_clock::now() + kTestPatience;
        while (std::chrono::steady_clock::now() < deadline) {
            HttpBridge_Poll();
            AsyncRequests_Deliver(RecordHttpEvent);
            for (const Event& e : g_httpEvents)
                if (e["id"] == wanted && e["status"] != "1") return g_httpEvents;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ADD_FAILURE() << "no final event for " << wanted;
        return g_httpEvents;
    }
    static Event Final(double id) {
        const std::vector<Event> events = RunUntilDone(id);
        return events.empty() ? Event{} : events.back();
    }


    ScopedFileAreas areas;
};

TEST_F(HttpBuiltins, ASlowDownloadReportsProgressThenOneFinalEvent) {
    const std::string body(3000, 'x');
    // The server holds the rest of the body back until the game has reported
    // progress on the first third, so the progress event shows however slowly
    // this machine runs the two sides.
    std::atomic<bool> progressSeen{false};
    LoopbackHttpServer server([&body, &progressSeen](const HttpTestRequest&, HttpTestReply& reply) {
        reply.Raw("HTTP/1.1 200 OK\r\nContent-Length: 3000\r\nConnection: close\r\n\r\n" +
                  body.substr(0, 1000));
        const auto deadline = std::chrono::steady_clock::now() + kTestPatience;
        while (!progressSeen && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        reply.Raw(body.substr(1000));
    });
    const std::string url = server.Url("/slow");
    const double id = CallBuiltin("http_get", {S(url)}).val;
    ASSERT_GE(id, 0);
    const auto deadline = std::chrono::steady_clock::now() + kTestPatience;
    while (g_httpEvents.empty() && std::chrono::steady_clock::now() < deadline) {
        HttpBridge_Poll();
        AsyncRequests_Deliver(RecordHttpEvent);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    progressSeen = true;
    const std::vector<Event> events = RunUntilDone(id);
    ASSERT_GE(events.size(), 2u);
    for (size_t i = 0; i + 1 < events.size(); ++i) {
        const Event& e = events[i];
        EXPECT_EQ(e["id"], ResultText(N(id)));
        EXPECT_EQ(e["status"], "1");
        EXPECT_EQ(e["url"], url);
        EXPECT_EQ(e["contentLength"], "3000");
        EXPECT_LT(std::stoi(e["sizeDownloaded"]), 3000);
    }
    const Event& last = events.back();
    EXPECT_EQ(last["status"], "0");
    EXPECT_EQ(last["http_status"], "200");
    EXPECT_EQ(last["result"], body);
    EXPECT_EQ(last["url"], url);
    EXPECT_NE(last.headers.find("Content-Length=3000"), std::string::npos) << last.headers;
    // The maps of the event are gone with it.
    EXPECT_EQ(DsMapText(std::stoi(last["response_headers"])), "<none>");
    EXPECT_EQ(AsyncRequests.head, nullptr);
}

// A redirected request reports the address it ended at, with its answer.
TEST_F(HttpBuiltins, ARedirectedRequestReportsTheUrlItEndedAt) {
    std::string target;
    LoopbackHttpServer server([&target](const HttpTestRequest& q, HttpTestReply& reply) {
        if (q.path == "/old")
            reply.Send(302, "", "Location: " + target + "\r\n");
        else
            reply.Send(200, "moved here");
    });
    target = server.Url("/new");
    const double id = CallBuiltin("http_get", {S(server.Url("/old"))}).val;
    const Event last = Final(id);
    EXPECT_EQ(last["result"], "moved here");
    EXPECT_EQ(last["url"], target);
}

TEST_F(HttpBuiltins, PostsCarryTheFormTypeAndRequestsOnlyTheirHeaders) {
    LoopbackHttpServer server([](const HttpTestRequest& q, HttpTestReply& reply) {
        const auto type = q.headers.find("content-type");
        const auto test = q.headers.find("x-test");
        reply.Send(200, q.method + "|" + (type == q.headers.end() ? "none" : type->second) + "|" +
                            (test == q.headers.end() ? "none" : test->second) + "|" + q.body);
    });
    const double post = CallBuiltin("http_post_string", {S(server.Url("/p")), S("a=1&b=2")}).val;
    EXPECT_EQ(Final(post)["result"], "POST|application/x-www-form-urlencoded|none|a=1&b=2");

    const int32_t headers = Ds.maps.Store(new CDS_Map());
    const RValue name = RValue::Text("X-Test"), value = RValue::Text("yes");
    Ds.maps.Get(headers)->Add(&name, &value);
    const double put = CallBuiltin("http_request", {S(server.Url("/r")), S("PUT"), N(headers), S("data")}).val;
    EXPECT_EQ(Final(put)["result"], "PUT|none|yes|data");
    // A header line that splits into more than two parts at ": " is not sent.
    const int32_t split = Ds.maps.Store(new CDS_Map());
    const RValue twoParts = RValue::Text("a: b");
    Ds.maps.Get(split)->Add(&name, &twoParts);
    const double dropped =
        CallBuiltin("http_request", {S(server.Url("/r")), S("PUT"), N(split), S("data")}).val;
    EXPECT_EQ(Final(dropped)["result"], "PUT|none|none|data");
    // A buffer past its start is sent from its start up to its zero byte.
    // An empty text is no text body: it names buffer 0 as well.
    const int32_t body = CreateBuffer(16, buffer_grow, 1);
    ASSERT_EQ(body, 0);
    const RValue sent = S("sent");
    GetBuffer(body)->Write(buffer_string, &sent);
    const double fromBuffer = CallBuiltin("http_request", {S(server.Url("/r")), S("PUT"), N(headers), N(body)}).val;
    EXPECT_EQ(Final(fromBuffer)["result"], "PUT|none|yes|sent");
    const double emptyText = CallBuiltin("http_request", {S(server.Url("/r")), S("PUT"), N(headers), S("")}).val;
    EXPECT_EQ(Final(emptyText)["result"], "PUT|none|yes|sent");
    // A method that is not a plain token is not sent at all.
    EXPECT_EQ(CallBuiltin("http_request", {S(server.Url("/r")), S("GET /x HTTP/1.1\r\n"), N(headers), S("")}).val, -1);
}

TEST_F(HttpBuiltins, ErrorStatusesAndFailedTransfers) {
    LoopbackHttpServer server([](const HttpTestRequest& q, HttpTestReply& reply) {
        reply.Send(404, q.path == "/empty" ? "" : "nope");
    });
    const Event missing = Final(CallBuiltin("http_get", {S(server.Url("/missing"))}).val);
    EXPECT_EQ(missing["http_status"], "404");
    EXPECT_EQ(missing["result"], "nope");
    EXPECT_EQ(missing["status"], "0");
    EXPECT_EQ(Final(CallBuiltin("http_get", {S(server.Url("/empty"))}).val)["status"], "-1");

    // Nothing listens on a port the server gave up.
    std::string closed;
    {
        LoopbackHttpServer gone([](const HttpTestRequest&, HttpTestReply&) {});
        closed = gone.Url("/");
    }
    const Event failed = Final(CallBuiltin("http_get", {S(closed)}).val);
    EXPECT_EQ(failed["http_status"], "0");
    EXPECT_EQ(failed["result"], "unknown error");

    // An answer cut short fails with the text that did arrive.
    LoopbackHttpServer cut([](const HttpTestRequest&, HttpTestReply& reply) {
        reply.Raw("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npartial text");
    });
    EXPECT_EQ(Final(CallBuiltin("http_get", {S(cut.Url("/cut"))}).val)["result"], "partial text");

    // Other schemes, and the scheme in capitals, start nothing.
    for (const char* url : {"ftp://127.0.0.1/", "HTTP://127.0.0.1/", "file:///etc/passwd", ""})
        EXPECT_EQ(CallBuiltin("http_get", {S(url)}).val, -1) << url;
    EXPECT_EQ(AsyncRequests.head, nullptr);
}

TEST_F(HttpBuiltins, AnswersIntoABufferAndIntoAFile) {
    std::string bytes;
    for (int i = 0; i < 300; ++i) bytes += static_cast<char>(i % 7);
    LoopbackHttpServer server([&bytes](const HttpTestRequest&, HttpTestReply& reply) {
        reply.Send(200, bytes, "Content-Type: application/octet-stream\r\n");
    });
    const int32_t buffer = CreateBuffer(1, buffer_grow, 1);
    GetBuffer(buffer)->m_UsedSize = 0;
    const int32_t noHeaders = Ds.maps.Store(new CDS_Map());
    const double id = CallBuiltin("http_request", {S(server.Url("/b")), S("GET"), N(noHeaders), N(buffer)}).val;
    const Event into = Final(id);
    EXPECT_EQ(into["result"], "300");
    EXPECT_EQ(into["contentLength"], "300");
    EXPECT_EQ(into["sizeDownloaded"], "300");
    EXPECT_EQ(into["status"], "0");
    const IBuffer* b = GetBuffer(buffer);
    ASSERT_GE(b->m_Size, 300);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b->m_pData), 300), bytes);
    EXPECT_EQ(b->m_Position, 300);

    const double file = CallBuiltin("http_get_file", {S(server.Url("/f")), S("down/loads/f.bin")}).val;
    const Event written = Final(file);
    EXPECT_EQ(written["status"], "0");
    EXPECT_EQ(written["result"], areas.save.File("down/loads/f.bin"));
    EXPECT_EQ(areas.save.Read("down/loads/f.bin"), bytes);
    EXPECT_EQ(Final(CallBuiltin("http_get_file", {S(server.Url("/f")), S("../../x.bin")}).val)["status"], "-1");
}

// A transfer that fails (nothing listens, or it outlasts the client's
// overall time limit while the server drips its bytes) reports "status" -1
// and leaves the file or buffer it was to fill as it was.
TEST_F(HttpBuiltins, AFailedTransferReportsFailureAndTouchesNoTarget) {
    std::string closed;
    {
        LoopbackHttpServer gone([](const HttpTestRequest&, HttpTestReply&) {});
        closed = gone.Url("/");
    }
    EXPECT_EQ(Final(CallBuiltin("http_get", {S(closed)}).val)["status"], "-1");
    areas.save.Write("keep.txt", "precious");
    const Event file = Final(CallBuiltin("http_get_file", {S(closed), S("keep.txt")}).val);
    EXPECT_EQ(file["status"], "-1");
    EXPECT_EQ(areas.save.Read("keep.txt"), "precious");
    const int32_t buffer = CreateBuffer(4, buffer_grow, 1);
    std::memcpy(GetBuffer(buffer)->m_pData, "abcd", 4);
    const int32_t noHeaders = Ds.maps.Store(new CDS_Map());
    const Event into =
        Final(CallBuiltin("http_request", {S(closed), S("GET"), N(noHeaders), N(buffer)}).val);
    EXPECT_EQ(into["status"], "-1");
    EXPECT_EQ(into["result"], "0");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(GetBuffer(buffer)->m_pData), 4), "abcd");
    EXPECT_EQ(GetBuffer(buffer)->m_Position, 0);

    HttpClientSettings settings;
    settings.totalTimeoutMs = 300;
    std::string error;
    Engine.http = HttpClient_CreateCurl(settings, &error);
    ASSERT_NE(Engine.http, nullptr) << error;
    // A byte now and then of a body that never ends until the test is done:
    // the timeout comes first however long the machine keeps the test
    // waiting.
    TestSignal done;
    LoopbackHttpServer drip([&done](const HttpTestRequest&, HttpTestReply& reply) {
        reply.Raw(HttpTestHead(1 << 20));
        while (!done.WaitFor(std::chrono::milliseconds(50))) reply.Raw("x");
    });
    areas.save.Write("slow.txt", "old");
    const Event late =
        Final(CallBuiltin("http_get_file", {S(drip.Url("/drip")), S("slow.txt")}).val);
    done.Raise();
    EXPECT_EQ(late["status"], "-1");
    EXPECT_EQ(areas.save.Read("slow.txt"), "old");
    // The copy the bytes went into is gone with the failure.
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(areas.save.File("slow.txt")).parent_path()))
        EXPECT_EQ(entry.path().filename().string().find(".vt-partial-"), std::string::npos);
}

// A download goes to disk as it arrives: with half the answer sent, those
// bytes are in a copy beside the target (the target still old), and the whole
// answer then replaces the target, leaving no copy.
TEST_F(HttpBuiltins, ADownloadIsWrittenToItsFileAsItArrives) {
    TestSignal finish;
    LoopbackHttpServer server([&](const HttpTestRequest&, HttpTestReply& reply) {
        reply.Raw(HttpTestHead(2000) + std::string(1000, 'a'));
        finish.Wait();
        reply.Raw(std::string(1000, 'b'));
    });
    areas.save.Write("got.bin", "old");
    const std::filesystem::path target = areas.save.File("got.bin");
    const auto copies = [&] {
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(target.parent_path()))
            if (entry.path().filename().string().rfind("got.bin.vt-partial-", 0) == 0)
                found.push_back(entry.path());
        return found;
    };
    const double id = CallBuiltin("http_get_file", {S(server.Url("/got")), S("got.bin")}).val;
    uintmax_t onDisk = 0;
    const auto deadline = std::chrono::steady_clock::now() + kTestPatience;
    while (onDisk < 1000 && std::chrono::steady_clock::now() < deadline) {
        HttpBridge_Poll();
        AsyncRequests_Deliver(RecordHttpEvent);
        const auto found = copies();
        onDisk = found.size() == 1 ? std::filesystem::file_size(found[0]) : 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    finish.Raise();
    EXPECT_EQ(onDisk, 1000u);
    EXPECT_EQ(areas.save.Read("got.bin"), "old");
    const Event done = Final(id);
    EXPECT_EQ(done["status"], "0");
    EXPECT_EQ(areas.save.Read("got.bin"), std::string(1000, 'a') + std::string(1000, 'b'));
    EXPECT_TRUE(copies().empty());
}

}  // namespace
