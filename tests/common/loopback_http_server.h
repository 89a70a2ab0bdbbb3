// A small HTTP/1.1 server on 127.0.0.1 for tests: it listens on a free port,
// answers one connection at a time on its own thread with the handler the
// test gives, closes every connection after its answer, and stops when
// destroyed.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "tests/common/test_waits.h"

struct HttpTestRequest {
    std::string method;
    std::string path;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
};

// A flag the test raises for a handler that holds its answer (or the other
// way round); a wait gives up only after the tests' patience.
class TestSignal {
public:
    void Raise() {
        std::lock_guard<std::mutex> lock(m_lock);
        m_raised = true;
        m_changed.notify_all();
    }
    bool Wait() { return WaitFor(kTestPatience); }
    // True once raised, after waiting at most wait.
    template <typename Duration>
    bool WaitFor(Duration wait) {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, wait, [this] { return m_raised; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_raised = false;
};

// The status line and headers of a 200 answer announcing that length.
std::string HttpTestHead(int64_t length);

// Writes the answer on the connection.
class HttpTestReply {
public:
    explicit HttpTestReply(int socket) : m_socket(socket) {}
    // A whole answer with Content-Length.
    void Send(int status, const std::string& body, const std::string& headers = "");
    // The status line and headers (Content-Length given), then the body in
    // pieces with a pause before each.
    void SendSlowly(int status, const std::string& body, int pieces, int pauseMs);
    void Raw(const std::string& bytes);

private:
    int m_socket;
};

class LoopbackHttpServer {
public:
    using Handler = std::function<void(const HttpTestRequest&, HttpTestReply&)>;
    explicit LoopbackHttpServer(Handler handler);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    int Port() const { return m_port; }
    // "http://127.0.0.1:PORT" followed by the path.
    std::string Url(const std::string& path) const;

private:
    void Serve();

    Handler m_handler;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
