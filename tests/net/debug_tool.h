// The debugging tool the remote debugger's tests play: requests framed as a
// tool frames them, a loopback connection that logs in and reads replies
// while the server is polled, and a fixture with a started server.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/debug_protocol.h"
#include "engine/net/debug_requests.h"
#include "engine/net/debug_server.h"
#include "engine/net/debugger_hooks.h"
#include "engine/net/packet_format.h"
#include "tests/common/loader_fixture.h"
#include "tests/common/test_waits.h"

using DebugClock = std::chrono::steady_clock;
inline constexpr auto kDebugDeadline = kTestPatience;

inline std::vector<uint8_t> DebugRequest(uint32_t command, const std::vector<uint8_t>& data = {}) {
    CDebugWriter w;
    w.U32(kDebuggerMagic);
    w.U32(kDebugRequestTag);
    w.U32(static_cast<uint32_t>(kDebugHeaderSize + data.size()));
    w.U32(command);
    w.Bytes(data.data(), data.size());
    return w.Data();
}

inline std::vector<uint8_t> DebugWords(std::initializer_list<uint32_t> words) {
    CDebugWriter w;
    for (uint32_t v : words) w.U32(v);
    return w.Data();
}

// A debugging tool on a loopback connection to the server; the server is
// polled while the tool waits.
class DebugTool {
public:
    explicit DebugTool(int32_t port) {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~DebugTool() { Close(); }
    void Close() {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    void Send(const std::vector<uint8_t>& bytes) {
        ASSERT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }
    // Exactly n bytes, polling the server meanwhile; fewer when the
    // connection ends or the deadline passes.
    std::vector<uint8_t> Receive(size_t n, std::chrono::milliseconds wait = kDebugDeadline) {
        std::vector<uint8_t> got;
        const auto end = DebugClock::now() + wait;
        while (got.size() < n && DebugClock::now() < end) {
            if (pollsServer) Debug_Update();
            uint8_t buffer[65536];
            const ssize_t r = recv(fd, buffer, std::min(sizeof buffer, n - got.size()), MSG_DONTWAIT);
            if (r == 0) break;
            if (r > 0)
                got.insert(got.end(), buffer, buffer + r);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return got;
    }
    // True when the server closed the connection before the deadline.
    bool Closed() {
        const auto end = DebugClock::now() + kDebugDeadline;
        while (DebugClock::now() < end) {
            Debug_Update();
            uint8_t b;
            const ssize_t r = recv(fd, &b, 1, MSG_DONTWAIT);
            if (r == 0 || (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    bool LogIn() {
        const std::vector<uint8_t> greeting = Receive(kGreetingSize);
        if (greeting.size() != static_cast<size_t>(kGreetingSize) ||
            std::memcmp(greeting.data(), kGreeting, kGreetingSize) != 0)
            return false;
        uint8_t login[kLoginSize];
        WriteHandshake(login, kLoginWordA, kLoginWordB, kLoginSize);
        Send(std::vector<uint8_t>(login, login + kLoginSize));
        const std::vector<uint8_t> answer = Receive(kAnswerSize);
        return answer.size() == static_cast<size_t>(kAnswerSize) &&
               IsHandshake(answer.data(), kAnswerSize, kAnswerWordA, kAnswerWordB, kAnswerSize);
    }
    // One reply: its header words and data (empty when none came).
    std::vector<uint8_t> Reply() {
        std::vector<uint8_t> head = Receive(8);
        if (head.size() < 8) return {};
        const uint32_t size = ReadWordLE(head.data() + 4);
        if (size < 8 || size > kDebugMaxReply + 64) return {};
        std::vector<uint8_t> rest = Receive(size - 8);
        head.insert(head.end(), rest.begin(), rest.end());
        return head;
    }

    int fd = -1;
    bool connected = false;
    // False while another thread polls the server.
    bool pollsServer = true;
};

class DebugServerFixture : public LoaderTest {
protected:
    // Log lines that begin with the text.
    int LinesStarting(const std::string& start) const {
        const std::string log = Log();
        int n = 0;
        for (size_t at = 0; at < log.size();) {
            const size_t end = std::min(log.find('\n', at), log.size());
            n += log.compare(at, start.size(), start) == 0;
            at = end + 1;
        }
        return n;
    }
    void SetUp() override {
        LoaderTest::SetUp();
        ASSERT_TRUE(DbgServer(0));
        port = Debug_Server()->Port();
        // A tool that logs in is never dropped for being slow to, however
        // busy the machine; the test of a silent tool sets a short one.
        Debug_Server()->loginTimeout = kTestPatience;
    }
    void TearDown() override {
        Debug_DeleteServer();
        LoaderTest::TearDown();
    }
    int32_t port = 0;
};

