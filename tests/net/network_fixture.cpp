/*
 * Drives the engine's network layer frame by frame and talks to it from outside through ordinary
 * sockets. SetUp loads a game with one listening instance, whose handler copies an event into
 * events and then runs the test's hook. A test acts through Call or a TestPeer, then polls frames
 * until the records it expects are there. Waits are bounded by real time, apart from the virtual
 * clock installed for the engine. The helpers at the end build the wire bytes that peers send.
 */
#include "tests/net/network_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "engine/builtins/network/network_builtins.h"
#include "engine/net/packet_format.h"
#include "engine/net/socket_server.h"
#include "engine/net/socket_table.h"
#include "engine/script/event_info.h"
#include "engine/support/async_requests.h"
#include "engine/support/buffer.h"
#include "engine/support/buffer_table.h"
#include "engine/support/ds_handles.h"
#include "engine/support/ds_map.h"
#include "tests/common/builtin_call.h"
#include "tests/common/engine_clock.h"

namespace {

constexpr int kWaitMs = kPatienceMs;

// Real time, not the virtual clock, so a deadline passes whatever a test does with the virtual
// one.
int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

sockaddr_in Loopback(int32_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    return a;
}

// A time-out and a failed poll both give false. A hang-up counts as ready, because poll reports it
// unasked, so the read that follows sees the close.
bool WaitFor(int fd, short what, int timeoutMs) {
    pollfd p{fd, what, 0};
    return poll(&p, 1, timeoutMs) > 0;
}

// Copies the running event's map, and the buffer's bytes for type 3, into strings of its own, so
// the record outlives both. It must be called from inside the event, while loadMap names that
// event's map.
NetEvent CurrentEvent() {
    NetEvent e;
    DsLock lock;
    const CDS_Map* map = Ds.maps.Get(AsyncRequests.loadMap);
    // Without a map the loop does not run: the record stays empty and its Type() is 0.
    for (const DsMapNode* n = map ? map->First() : nullptr; n; n = map->Next(n))
        e.keys[ResultText(n->key)] = ResultText(n->value);
    if (e.Type() == 3) {
        const IBuffer* b = GetBuffer(std::stoi(e["buffer"]));
        if (b && b->m_Size > 0)
            e.payload.assign(reinterpret_cast<const char*>(b->m_pData),
                             static_cast<size_t>(b->m_Size));
    }
    return e;
}

}  // namespace

std::string NetEvent::operator[](const std::string& key) const {
    const auto found = keys.find(key);
    return found == keys.end() ? "-" : found->second;
}

int NetEvent::Type() const {
    const auto found = keys.find("type");
    return found == keys.end() ? 0 : std::stoi(found->second);
}

void NetworkTest::SetUp() {
    GameTest::SetUp();
    clock = &UseClock<VirtualClock>();
    game.builtins = InitNetworkingFunctions;
    InitNetworkingFunctions();
    const int object = game.AddObject("obj_listener");
    // The record is stored before the hook runs, so an event nested in the hook lands behind its
    // outer one. That nested push_back may move the vector, so a hook must be done with its
    // argument before it causes another event.
    game.On(object, EVENT_OTHER, 68, "", [this](CInstance*) {
        events.push_back(CurrentEvent());
        if (onEvent) onEvent(events.back());
    });
    ASSERT_TRUE(game.Load());
    game.Spawn(object);
}

void NetworkTest::TearDown() {
    // Cleared first: hooks capture the test body's locals by reference, and those are gone by now.
    onEvent = nullptr;
    Network_Shutdown();
    UseSystemClock();
    GameTest::TearDown();
}

bool NetworkTest::PollUntil(const std::function<bool()>& done) {
    // A frame runs before the first check, and done() is asked before the deadline, so a condition
    // met in the last frame still counts.
    const int64_t end = NowMs() + kWaitMs;
    for (;;) {
        Network_Process();
        if (done()) return true;
        if (NowMs() > end) return false;
        // With no descriptors, poll is a plain one-millisecond sleep.
        poll(nullptr, 0, 1);
    }
}

void NetworkTest::PollFrames(int n) {
    for (int i = 0; i < n; ++i) {
        Network_Process();
        poll(nullptr, 0, 1);
    }
}

// Returns copies, which stay valid while events goes on growing.
std::vector<NetEvent> NetworkTest::OfType(int type) const {
    std::vector<NetEvent> found;
    for (const NetEvent& e : events)
        if (e.Type() == type) found.push_back(e);
    return found;
}

double NetworkTest::Call(const char* name, std::vector<RValue> args) {
    return CallBuiltin(name, std::move(args)).val;
}

int32_t NetworkTest::BufferOf(const std::string& bytes) {
    const int32_t id = CreateBuffer(static_cast<int32_t>(bytes.size()), buffer_fixed, 1);
    if (!bytes.empty()) std::memcpy(GetBuffer(id)->m_pData, bytes.data(), bytes.size());
    return id;
}

int32_t NetworkTest::ServerPort(int32_t id) {
    // An entry without a server gives -1; the id itself must be a valid index into the table.
    return Network.slots[id].server ? Network.slots[id].server->Port() : -1;
}

int32_t NetworkTest::MakeServer(int32_t type, int32_t clients, bool raw) {
    // Port 0 lets the system choose; ServerPort tells which port it became.
    return static_cast<int32_t>(Call(raw ? "network_create_server_raw" : "network_create_server",
                                     {N(type), N(0), N(clients)}));
}

// --- TestPeer -----------------------------------------------------------------

TestPeer::~TestPeer() {
    Close();
}

TestPeer& TestPeer::operator=(TestPeer&& other) noexcept {
    // Without this check a self-move would close the descriptor it is meant to keep.
    if (this != &other) {
        Close();
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

void TestPeer::Close() {
    if (m_fd >= 0) close(m_fd);
    // The system reuses descriptor numbers, so a second close of the old one could hit another
    // socket.
    m_fd = -1;
}

TestPeer TestPeer::Connect(int32_t port) {
    TestPeer p(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const sockaddr_in a = Loopback(port);
    // The kernel completes the connection from the listener's queue before anyone accepts it, so a
    // test can connect first and run the accepting frame afterwards.
    if (connect(p.m_fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) p.Close();
    return p;
}

TestPeer TestPeer::Listen() {
    TestPeer p(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const sockaddr_in a = Loopback(0);
    if (bind(p.m_fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 ||
        listen(p.m_fd, 8) != 0)
        p.Close();
    return p;
}

TestPeer TestPeer::Udp() {
    TestPeer p(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    const sockaddr_in a = Loopback(0);
    // Bound at once, so Port() is known before the first datagram is sent.
    if (bind(p.m_fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) p.Close();
    return p;
}

TestPeer TestPeer::Accept() {
    // accept4 would block without limit, so the wait comes first.
    if (!WaitFor(m_fd, POLLIN, kWaitMs)) return TestPeer();
    return TestPeer(accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC));
}

int32_t TestPeer::Port() const {
    sockaddr_in a{};
    socklen_t size = sizeof a;
    // On a closed peer this fails and leaves the address zeroed, so the port is 0.
    getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &size);
    return ntohs(a.sin_port);
}

bool TestPeer::Send(const std::string& bytes) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that
    // would end the test program. A partial send counts as failure.
    return send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(bytes.size());
}

bool TestPeer::SendTo(int32_t port, const std::string& bytes) {
    const sockaddr_in a = Loopback(port);
    return sendto(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&a),
                  sizeof a) == static_cast<ssize_t>(bytes.size());
}

// One deadline covers all the pieces. If 18 bytes are wanted and 10 come first, the next recv asks
// for at most 8, so later bytes stay queued for the next call. A close or time-out returns what
// has come so far.
std::string TestPeer::Receive(size_t n, int timeoutMs) {
    std::string got;
    const int64_t end = NowMs() + timeoutMs;
    while (got.size() < n) {
        const int64_t left = end - NowMs();
        if (left <= 0 || !WaitFor(m_fd, POLLIN, static_cast<int>(left))) break;
        char chunk[4096];
        const ssize_t r = recv(m_fd, chunk, std::min(sizeof chunk, n - got.size()), 0);
        if (r <= 0) break;
        got.append(chunk, static_cast<size_t>(r));
    }
    return got;
}

std::string TestPeer::ReceiveDatagram(int timeoutMs, int32_t* fromPort) {
    // A time-out leaves fromPort untouched, and an empty datagram looks the same as none.
    if (!WaitFor(m_fd, POLLIN, timeoutMs)) return "";
    // Larger than the largest UDP datagram, so none is cut short.
    char room[65536];
    sockaddr_in from{};
    socklen_t size = sizeof from;
    const ssize_t r =
        recvfrom(m_fd, room, sizeof room, 0, reinterpret_cast<sockaddr*>(&from), &size);
    if (fromPort) *fromPort = ntohs(from.sin_port);
    return r > 0 ? std::string(room, static_cast<size_t>(r)) : "";
}

// Reads and discards whatever is still queued, since the close shows only behind it. A false
// answer takes the whole time-out, so checks that a connection stays open pass a short one.
bool TestPeer::SeesClose(int timeoutMs) {
    const int64_t end = NowMs() + timeoutMs;
    for (;;) {
        const int64_t left = end - NowMs();
        if (left <= 0 || !WaitFor(m_fd, POLLIN, static_cast<int>(left))) return false;
        char chunk[4096];
        const ssize_t r = recv(m_fd, chunk, sizeof chunk, 0);
        if (r <= 0) return true;
    }
}

int64_t PieceSource::Read(uint8_t* into, int64_t max) {
    ++reads;
    // With a capacity of 100 and 60 bytes held, a max of 40 is fine and 41 sets the flag, which
    // then stays set.
    if (watched && max > watched->ReceiveCapacity() - watched->ReceivedLength())
        askedTooMuch = true;
    // The end shows only after the waiting bytes have been read, as on a real stream.
    if (waiting.empty()) return ended ? 0 : kReadNothing;
    const size_t n = std::min(waiting.size(), static_cast<size_t>(max));
    std::memcpy(into, waiting.data(), n);
    waiting.erase(0, n);
    return static_cast<int64_t>(n);
}

std::string Words(std::initializer_list<uint32_t> words) {
    std::string b;
    // Shifting takes the lowest byte first whatever the host's byte order: 0x80000000 becomes 00
    // 00 00 80.
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>(w >> (8 * i)));
    return b;
}

std::string Framed(const std::string& payload) {
    // Three words make a 12-byte header, so "hello" becomes 17 bytes.
    return Words({kPacketMagic, kPacketHeaderSize, static_cast<uint32_t>(payload.size())}) +
           payload;
}

std::string LoginBytes() {
    return Words({kLoginWordA, kLoginWordB, kLoginSize, 0});
}
