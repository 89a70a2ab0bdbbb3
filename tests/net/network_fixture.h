// The networking tests' fixture: a game with one instance whose Networking
// event records every event (its map, and for data the buffer's bytes while
// the event runs), the network built-ins registered, a virtual clock for the
// frame-timed steps, and peers made of plain sockets on 127.0.0.1. Every wait
// is bounded; nothing sleeps longer than a millisecond at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "engine/net/packet_socket.h"
#include "engine/runtime/rvalue.h"
#include "platform/clock.h"
#include "tests/common/game_test.h"
#include "tests/common/test_waits.h"

inline constexpr int kPatienceMs =
    static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(kTestPatience).count());

struct NetEvent {
    std::map<std::string, std::string> keys;
    std::string payload;  // type 3: the buffer's bytes
    // The key's value as text ("-" when absent).
    std::string operator[](const std::string& key) const;
    int Type() const;
};

class NetworkTest : public GameTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Network_Process (one frame each) until done() holds, for at most 2 s of
    // real time; false when it never did.
    bool PollUntil(const std::function<bool()>& done);
    // n frames, a millisecond apart: for checks that something does not happen.
    void PollFrames(int n);
    // The events of one type so far.
    std::vector<NetEvent> OfType(int type) const;

    // A built-in by name; its number result.
    static double Call(const char* name, std::vector<RValue> args);
    // A fixed buffer holding the bytes; its id.
    static int32_t BufferOf(const std::string& bytes);
    // The port the server of an entry listens on.
    static int32_t ServerPort(int32_t id);
    // A server (raw or not) on an ephemeral port; its id.
    static int32_t MakeServer(int32_t type, int32_t clients, bool raw = false);

    std::vector<NetEvent> events;
    // Runs after each event is recorded, still inside it.
    std::function<void(const NetEvent&)> onEvent;
    VirtualClock* clock = nullptr;
};

// A peer on 127.0.0.1 made of a plain socket: blocking calls with bounded waits.
class TestPeer {
public:
    TestPeer() = default;
    explicit TestPeer(int fd) : m_fd(fd) {}
    ~TestPeer();
    TestPeer(TestPeer&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    TestPeer& operator=(TestPeer&& other) noexcept;

    static TestPeer Connect(int32_t port);
    static TestPeer Listen();
    static TestPeer Udp();
    // A connection waiting on a listening peer (invalid after 2 s).
    TestPeer Accept();
    int32_t Port() const;
    bool Valid() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }

    bool Send(const std::string& bytes);
    bool SendTo(int32_t port, const std::string& bytes);
    // Up to n bytes, waiting at most timeoutMs for them all (by default
    // the tests' patience: a wait for bytes that must come).
    std::string Receive(size_t n, int timeoutMs = kPatienceMs);
    // One datagram (empty after timeoutMs).
    std::string ReceiveDatagram(int timeoutMs = kPatienceMs, int32_t* fromPort = nullptr);
    // True once the other side has closed (or reset) the connection.
    bool SeesClose(int timeoutMs = kPatienceMs);
    void Close();

private:
    int m_fd = -1;
};

// Received bytes from memory: what has been added and not yet read is
// "waiting"; with nothing waiting a read finds nothing, or the end of the
// stream once ended is set. It notes any read that asks for more than the
// watched socket's receive buffer has free.
class PieceSource : public NetByteSource {
public:
    int64_t Read(uint8_t* into, int64_t max) override;
    void Add(const std::string& bytes) { waiting += bytes; }

    std::string waiting;
    bool ended = false;
    const zkSocket* watched = nullptr;
    bool askedTooMuch = false;
    int64_t reads = 0;
};

// Little-endian words as bytes.
std::string Words(std::initializer_list<uint32_t> words);
// The payload behind a packet header.
std::string Framed(const std::string& payload);
// The client's 16-byte login.
std::string LoginBytes();
