// Servers and their clients over loopback in one process: the greeting and
// login, raw servers, the client limit, the login deadline, failed logins,
// destroying servers and sockets (also from inside their own events),
// non-blocking connects and datagram servers.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <sys/socket.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/net/packet_format.h"
#include "engine/net/packet_socket.h"
#include "engine/net/socket_server.h"
#include "engine/net/socket_table.h"
#include "engine/support/async_requests.h"
#include "engine/support/ds_handles.h"
#include "engine/support/ds_map.h"
#include "tests/common/builtin_call.h"
#include "tests/net/network_fixture.h"

namespace {

using SocketServer = NetworkTest;

std::string Id(int32_t id) {
    return std::to_string(id);
}

// The entry of the first connection the server accepted, or -1.
int32_t FirstClient() {
    for (int32_t i = 0; i < NETWORK_SLOT_COUNT; ++i)
        if (Network.slots[i].inUse && Network.slots[i].serverClient) return i;
    return -1;
}

TEST_F(SocketServer, AClientGreetsLogsInAndTradesPackets) {
    const int32_t server = MakeServer(SOCKET_TCP, 4);
    ASSERT_GE(server, 0);
    const int32_t port = ServerPort(server);
    const int32_t client = static_cast<int32_t>(Call("network_create_socket", {N(SOCKET_TCP)}));
    // The blocking login polls this program's server while it waits.
    EXPECT_EQ(Call("network_connect", {N(client), S("127.0.0.1"), N(port)}), 0);
    ASSERT_EQ(OfType(1).size(), 1u);
    const NetEvent joined = OfType(1)[0];
    const int32_t accepted = std::stoi(joined["socket"]);
    EXPECT_EQ(joined["id"], Id(server));
    EXPECT_EQ(joined["port"], Id(port));
    EXPECT_EQ(joined["other_port"], Id(Network.slots[client].socket->BoundPort()));
    EXPECT_EQ(joined["ip"], "127.0.0.1");
    EXPECT_TRUE(Network.slots[accepted].serverClient);

    EXPECT_EQ(Call("network_send_packet", {N(client), N(BufferOf("hello")), N(5)}), 17);
    ASSERT_TRUE(PollUntil([this] { return OfType(3).size() == 1; }));
    EXPECT_EQ(OfType(3)[0]["id"], Id(accepted));
    EXPECT_EQ(OfType(3)[0].payload, "hello");
    EXPECT_EQ(OfType(3)[0]["port"], Id(port));

    EXPECT_EQ(Call("network_send_packet", {N(accepted), N(BufferOf("welcome")), N(7)}), 19);
    ASSERT_TRUE(PollUntil([this] { return OfType(3).size() == 2; }));
    EXPECT_EQ(OfType(3)[1]["id"], Id(client));
    EXPECT_EQ(OfType(3)[1].payload, "welcome");
    EXPECT_EQ(OfType(3)[1]["ip"], "127.0.0.1");

    Call("network_destroy", {N(client)});
    ASSERT_TRUE(PollUntil([this] { return OfType(2).size() == 1; }));
    EXPECT_EQ(OfType(2)[0]["socket"], Id(accepted));
    EXPECT_EQ(OfType(2)[0]["id"], Id(server));
    EXPECT_FALSE(Network.slots[accepted].inUse);
    EXPECT_EQ(Network.slots[server].server->ClientCount(), 0);
    EXPECT_TRUE(Errors().empty()) << Errors();
}

TEST_F(SocketServer, ARawServerReportsTheConnectInTheAcceptingPoll) {
    const int32_t server = MakeServer(SOCKET_TCP, 4, true);
    TestPeer peer = TestPeer::Connect(ServerPort(server));
    ASSERT_TRUE(PollUntil([] { return FirstClient() >= 0; }));
    ASSERT_EQ(OfType(1).size(), 1u);
    EXPECT_EQ(OfType(1)[0]["socket"], Id(FirstClient()));
    // No greeting: the client's first bytes are data.
    ASSERT_TRUE(peer.Send("hi there"));
    ASSERT_TRUE(PollUntil([this] { return OfType(3).size() == 1; }));
    EXPECT_EQ(OfType(3)[0].payload, "hi there");
    EXPECT_TRUE(peer.Receive(1, 20).empty());
}

TEST_F(SocketServer, TheClientPastTheLimitIsRefusedUntilOneLeaves) {
    const int32_t server = MakeServer(SOCKET_TCP, 2, true);
    const int32_t port = ServerPort(server);
    TestPeer a = TestPeer::Connect(port), b = TestPeer::Connect(port);
    ASSERT_TRUE(PollUntil([this] { return OfType(1).size() == 2; }));
    TestPeer c = TestPeer::Connect(port);
    PollFrames(3);
    EXPECT_EQ(c.Receive(kRefusalSize), "VT:BYE");
    EXPECT_TRUE(c.SeesClose());
    EXPECT_EQ(OfType(1).size(), 2u);
    EXPECT_EQ(Network.slots[server].server->ClientCount(), 2);

    a.Close();
    ASSERT_TRUE(PollUntil([this] { return OfType(2).size() == 1; }));
    TestPeer d = TestPeer::Connect(port);
    ASSERT_TRUE(PollUntil([this] { return OfType(1).size() == 3; }));
    EXPECT_EQ(Network.slots[server].server->ClientCount(), 2);
}

TEST_F(SocketServer, AFullTableRefusesWithoutCounting) {
    const int32_t server = MakeServer(SOCKET_TCP, 10, true);
    for (int32_t i = 1; i < NETWORK_SLOT_COUNT - 1; ++i)
        ASSERT_EQ(Call("network_create_socket", {N(SOCKET_TCP)}), i);
    TestPeer a = TestPeer::Connect(ServerPort(server));
    ASSERT_TRUE(PollUntil([this] { return OfType(1).size() == 1; }));
    TestPeer b = TestPeer::Connect(ServerPort(server));
    PollFrames(3);
    EXPECT_EQ(b.Receive(kRefusalSize), "VT:BYE");
    EXPECT_EQ(Network.slots[server].server->ClientCount(), 1);
}

TEST_F(SocketServer, AClientThatNeverLogsInIsClosedAtTheDeadline) {
    Call("network_set_config", {N(0), N(1000)});
    const int32_t server = MakeServer(SOCKET_TCP, 4);
    TestPeer peer = TestPeer::Connect(ServerPort(server));
    ASSERT_TRUE(PollUntil([&] { return Network.slots[server].server->ClientCount() == 1; }));
    EXPECT_EQ(peer.Receive(kGreetingSize), std::string(kGreeting, kGreetingSize));
    const int32_t entry = FirstClient();
    clock->Advance(1'000'000);
    PollFrames(2);
    EXPECT_EQ(Network.slots[server].server->ClientCount(), 1);
    EXPECT_FALSE(peer.SeesClose(20));
    clock->Advance(1);
    PollFrames(1);
    EXPECT_EQ(Network.slots[server].server->ClientCount(), 0);
    EXPECT_FALSE(Network.slots[entry].inUse);
    EXPECT_TRUE(peer.SeesClose());
    EXPECT_TRUE(events.empty());
}

TEST_F(SocketServer, AnythingButTheLoginClosesTheConnectionWithoutAnEvent) {
    const std::string login = LoginBytes();
    struct Case {
        const char* name;
        std::string bytes;
        bool accepted;
    };
    const Case cases[] = {
        {"the login", login, true},
        {"one byte", login.substr(0, 1), false},
        {"its first twelve bytes", login.substr(0, 12), false},
        {"a wrong word", Words({kLoginWordA, kLoginWordB + 1, 16, 0}), false},
        {"the login with more behind it", login + "more", false},
        {"a framed packet", Framed("let me in"), false},
    };
    const int32_t server = MakeServer(SOCKET_TCP, 8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        TestPeer peer = TestPeer::Connect(ServerPort(server));
        ASSERT_TRUE(PollUntil([&] { return Network.slots[server].server->ClientCount() == 1; }));
        ASSERT_EQ(peer.Receive(kGreetingSize).size(), static_cast<size_t>(kGreetingSize));
        ASSERT_TRUE(peer.Send(c.bytes));
        if (c.accepted) {
            ASSERT_TRUE(PollUntil([this] { return OfType(1).size() == 1; }));
            EXPECT_EQ(peer.Receive(kAnswerSize), Words({kAnswerWordA, kAnswerWordB, 12}));
            peer.Close();
            ASSERT_TRUE(PollUntil([this] { return OfType(2).size() == 1; }));
        } else {
            ASSERT_TRUE(
                PollUntil([&] { return Network.slots[server].server->ClientCount() == 0; }));
            EXPECT_TRUE(peer.SeesClose());
            EXPECT_TRUE(events.empty());
        }
    }
}

TEST_F(SocketServer, HostilePacketsCloseTheConnectionOrAreDropped) {
    enum Road { kStream, kLogin, kDatagram, kReliable };
    struct Case {
        const char* name;
        Road road;
        std::string bytes;
        bool closes;
        std::vector<size_t> delivered;  // the sizes of the data events
    };
    const Case cases[] = {
        {"payload length 0", kStream, Framed(""), false, {0}},
        {"payload length 0xFFFFFFF0", kStream, Words({kPacketMagic, 12, 0xFFFFFFF0u}), true, {}},
        {"payload length 2^31", kStream, Words({kPacketMagic, 12, 0x80000000u}), true, {}},
        {"the debugger's magic with size 5", kStream, Words({kDebuggerMagic, 44, 5}), false, {12}},
        {"a 1-byte login", kLogin, "\x01", true, {}},
        {"a datagram header longer than its datagram",
         kDatagram,
         Framed("data").substr(0, 14),
         false,
         {}},
        {"a 3-byte reliable datagram", kReliable, "abc", false, {}},
    };
    const int32_t raw = MakeServer(SOCKET_TCP, 8, true), normal = MakeServer(SOCKET_TCP, 8);
    const int32_t udp = static_cast<int32_t>(Call("network_create_socket_ext", {N(1), N(0)}));
    const int32_t rely = static_cast<int32_t>(Call("network_create_socket_ext", {N(1), N(0)}));
    Call("network_set_config", {N(2), N(rely)});
    TestPeer sender = TestPeer::Udp();
    const auto clients = [&] {
        return Network.slots[raw].server->ClientCount() +
               Network.slots[normal].server->ClientCount();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        TestPeer peer;
        if (c.road == kStream || c.road == kLogin) {
            peer = TestPeer::Connect(ServerPort(c.road == kStream ? raw : normal));
            ASSERT_TRUE(PollUntil([&] { return clients() == 1; }));
            if (c.road == kLogin) {
                ASSERT_EQ(peer.Receive(kGreetingSize).size(), 18u);
            }
            ASSERT_TRUE(peer.Send(c.bytes));
        } else {
            const int32_t to = Network.slots[c.road == kDatagram ? udp : rely].socket->BoundPort();
            ASSERT_TRUE(sender.SendTo(to, c.bytes));
        }
        PollFrames(5);
        std::vector<size_t> delivered;
        for (const NetEvent& e : OfType(3)) {
            EXPECT_EQ(e["size"], std::to_string(e.payload.size()));
            delivered.push_back(e.payload.size());
        }
        EXPECT_EQ(delivered, c.delivered);
        if (peer.Valid()) {
            EXPECT_EQ(peer.SeesClose(c.closes ? 2000 : 20), c.closes);
            peer.Close();
            ASSERT_TRUE(PollUntil([&] { return clients() == 0; }));
        }
        EXPECT_TRUE(Errors().empty()) << Errors();
    }
}

TEST_F(SocketServer, AnEventInsideAnotherHasAMapOfItsOwn) {
    const int32_t server = MakeServer(SOCKET_TCP, 4);
    const int32_t raw = MakeServer(SOCKET_TCP, 4, true);
    const int32_t client = static_cast<int32_t>(Call("network_create_socket", {N(SOCKET_TCP)}));
    std::string outerType;
    onEvent = [&](const NetEvent& e) {
        if (e.Type() != 3) return;
        // The blocking login polls the servers: the login's event runs in here.
        CallBuiltin("network_connect", {N(client), S("127.0.0.1"), N(ServerPort(server))});
        DsLock lock;
        const CDS_Map* map = Ds.maps.Get(AsyncRequests.loadMap);
        const RValue key = S("type");
        const DsMapNode* found = map ? map->Find(&key) : nullptr;
        outerType = found ? ResultText(found->value) : "-";
    };
    TestPeer peer = TestPeer::Connect(ServerPort(raw));
    ASSERT_TRUE(PollUntil([this] { return OfType(1).size() == 1; }));
    ASSERT_TRUE(peer.Send("data"));
    ASSERT_TRUE(PollUntil([this] { return OfType(1).size() == 2; }));
    EXPECT_EQ(outerType, "3");
}

TEST_F(SocketServer, DestroyingAServerLeavesItsClientsAsOrdinarySockets) {
    const int32_t server = MakeServer(SOCKET_TCP, 4, true);
    TestPeer peer = TestPeer::Connect(ServerPort(server));
    ASSERT_TRUE(PollUntil([this] { return OfType(1).size() == 1; }));
    const int32_t client = FirstClient();
    Call("network_destroy", {N(server)});
    ASSERT_TRUE(Network.slots[client].inUse);
    EXPECT_FALSE(Network.slots[client].serverClient);
    ASSERT_TRUE(peer.Send("still here"));
    ASSERT_TRUE(PollUntil([this] { return OfType(3).size() == 1; }));
    EXPECT_EQ(OfType(3)[0]["id"], Id(client));
    EXPECT_EQ(Call("network_send_raw", {N(client), N(BufferOf("and you")), N(7)}), 7);
    EXPECT_EQ(peer.Receive(7), "and you");
}

TEST_F(SocketServer, AHandlerMayDestroyItsOwnSocketAndServer) {
    const int32_t server = MakeServer(SOCKET_TCP, 4, true);
    onEvent = [server](const NetEvent& e) {
        if (e.Type() != 3) return;
        CallBuiltin("network_destroy", {N(std::stoi(e["id"]))});
        CallBuiltin("network_destroy", {N(server)});
    };
    TestPeer peer = TestPeer::Connect(ServerPort(server));
    ASSERT_TRUE(PollUntil([this] { return OfType(1).size() == 1; }));
    ASSERT_TRUE(peer.Send(Framed("one") + Framed("two")));
    ASSERT_TRUE(PollUntil([this] { return OfType(3).size() == 1; }));
    PollFrames(3);
    EXPECT_EQ(OfType(3).size(), 1u);
    EXPECT_TRUE(peer.SeesClose());
    for (const NetworkSlot& slot : Network.slots) EXPECT_FALSE(slot.inUse);

    // The same from inside the connect event, while the server is accepting.
    events.clear();
    const int32_t second = MakeServer(SOCKET_TCP, 4, true);
    onEvent = [second](const NetEvent& e) {
        if (e.Type() == 1) CallBuiltin("network_destroy", {N(second)});
    };
    TestPeer early = TestPeer::Connect(ServerPort(second));
    ASSERT_TRUE(PollUntil([this] { return OfType(1).size() == 1; }));
    EXPECT_FALSE(Network.slots[second].inUse);
}

TEST_F(SocketServer, ANonBlockingConnectReportsOnceAfterTheHandshake) {
    Call("network_set_config", {N(1), N(1)});
    const int32_t server = MakeServer(SOCKET_TCP, 4);
    const int32_t client = static_cast<int32_t>(Call("network_create_socket", {N(SOCKET_TCP)}));
    EXPECT_EQ(Call("network_connect", {N(client), S("localhost"), N(ServerPort(server))}), 0);
    ASSERT_TRUE(PollUntil([this] { return OfType(4).size() == 1; }));
    PollFrames(5);
    ASSERT_EQ(OfType(4).size(), 1u);
    EXPECT_EQ(OfType(4)[0]["succeeded"], "1");
    EXPECT_EQ(OfType(4)[0]["socket"], Id(client));
    EXPECT_EQ(OfType(4)[0]["ip"], "127.0.0.1");
    // The server had the login before the client had the answer.
    EXPECT_EQ(events.front().Type(), 1);

    // A peer that greets wrongly fails the handshake: one event, succeeded 0.
    events.clear();
    TestPeer listener = TestPeer::Listen();
    const int32_t other = static_cast<int32_t>(Call("network_create_socket", {N(SOCKET_TCP)}));
    EXPECT_EQ(Call("network_connect", {N(other), S("127.0.0.1"), N(listener.Port())}), 0);
    TestPeer accepted = listener.Accept();
    ASSERT_TRUE(accepted.Send(std::string("VT:Kadmor-Connecx", kGreetingSize)));
    ASSERT_TRUE(PollUntil([this] { return OfType(4).size() == 1; }));
    PollFrames(5);
    ASSERT_EQ(OfType(4).size(), 1u);
    EXPECT_EQ(OfType(4)[0]["succeeded"], "0");

    // Nothing listens: the refusal is reported once, and not taken back by a
    // later look at the cleared descriptor.
    events.clear();
    int32_t closedPort = 0;
    {
        TestPeer gone = TestPeer::Listen();
        closedPort = gone.Port();
    }
    const int32_t third = static_cast<int32_t>(Call("network_create_socket", {N(SOCKET_TCP)}));
    EXPECT_EQ(Call("network_connect_raw", {N(third), S("127.0.0.1"), N(closedPort)}), 0);
    ASSERT_TRUE(PollUntil([this] { return OfType(4).size() == 1; }));
    PollFrames(5);
    ASSERT_EQ(OfType(4).size(), 1u);
    EXPECT_EQ(OfType(4)[0]["succeeded"], "0");
}

TEST_F(SocketServer, ADatagramServerReportsEachDatagramUnderItsOwnId) {
    const int32_t server = MakeServer(SOCKET_UDP, 4);
    TestPeer peer = TestPeer::Udp();
    ASSERT_TRUE(peer.SendTo(ServerPort(server), Framed("ping")));
    ASSERT_TRUE(PollUntil([this] { return OfType(3).size() == 1; }));
    EXPECT_EQ(OfType(3)[0]["id"], Id(server));
    EXPECT_EQ(OfType(3)[0].payload, "ping");
    EXPECT_EQ(OfType(3)[0]["ip"], "127.0.0.1");
    EXPECT_EQ(OfType(3)[0]["port"], Id(peer.Port()));
}

// Descriptors above 1023 (beyond a select set) are served like any other.
TEST_F(SocketServer, AConnectionWithAHighDescriptorIsServed) {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur < 1100) GTEST_SKIP() << "fewer than 1100 descriptors allowed";
    const int32_t server = MakeServer(SOCKET_TCP, 4, true);
    TestPeer peer = TestPeer::Connect(ServerPort(server));
    std::vector<int> fillers;
    for (int fd = dup(0); fd >= 0 && fd < 1030; fd = dup(0)) fillers.push_back(fd);
    ASSERT_TRUE(PollUntil([] { return FirstClient() >= 0; }));
    for (int fd : fillers) close(fd);
    EXPECT_GE(Network.slots[FirstClient()].socket->descriptor, 1024);
    ASSERT_TRUE(peer.Send("high"));
    ASSERT_TRUE(PollUntil([this] { return OfType(3).size() == 1; }));
    EXPECT_EQ(OfType(3)[0].payload, "high");
}

// An accept that fails takes no entry and counts nothing; the connection is
// accepted once descriptors are to be had again.
TEST_F(SocketServer, AFailedAcceptTakesNothing) {
    const int32_t server = MakeServer(SOCKET_TCP, 4, true);
    TestPeer peer = TestPeer::Connect(ServerPort(server));
    rlimit saved{};
    getrlimit(RLIMIT_NOFILE, &saved);
    const int lowest = dup(0);
    close(lowest);
    rlimit none = saved;
    none.rlim_cur = static_cast<rlim_t>(lowest);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
    PollFrames(3);
    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(Network.slots[server].server->ClientCount(), 0);
    for (int32_t i = 0; i < NETWORK_SLOT_COUNT; ++i) EXPECT_EQ(Network.slots[i].inUse, i == server);
    ASSERT_TRUE(PollUntil([this] { return OfType(1).size() == 1; }));
    EXPECT_EQ(Network.slots[server].server->ClientCount(), 1);
}

// A peer that reads nothing: a send that cannot finish within the write
// time-out ends the stream instead of leaving half a packet in it.
TEST_F(SocketServer, ASendThatCannotFinishEndsTheStream) {
    TestPeer listener = TestPeer::Listen();
    const int32_t client = static_cast<int32_t>(Call("network_create_socket", {N(SOCKET_TCP)}));
    ASSERT_EQ(Call("network_connect_raw", {N(client), S("127.0.0.1"), N(listener.Port())}), 0);
    TestPeer silent = listener.Accept();
    EXPECT_EQ(Call("network_set_timeout", {N(client), N(120), N(20)}), 0);
    const int32_t big = BufferOf(std::string(32 << 20, 'b'));
    EXPECT_EQ(Call("network_send_packet", {N(client), N(big), N(32 << 20)}), -1);
    EXPECT_EQ(Network.slots[client].socket->descriptor, -1);
    EXPECT_EQ(Call("network_send_packet", {N(client), N(big), N(1)}), -1);
}

// A frame reads at most its datagram budget from one socket.
TEST_F(SocketServer, AFrameTakesNoMoreThanItsDatagramBudget) {
    Network.limits.frameDatagrams = 3;
    const int32_t udp = static_cast<int32_t>(Call("network_create_socket_ext", {N(1), N(0)}));
    TestPeer peer = TestPeer::Udp();
    for (int i = 0; i < 7; ++i)
        ASSERT_TRUE(peer.SendTo(Network.slots[udp].socket->BoundPort(), std::to_string(i)));
    Network_Process();
    EXPECT_EQ(OfType(3).size(), 3u);
    ASSERT_TRUE(PollUntil([this] { return OfType(3).size() == 7; }));
    EXPECT_EQ(OfType(3)[6].payload, "6");
}

// The game's send to a logged-in client fails outside that client's own
// event (a peer that stopped reading): the client ends as any other does,
// with its disconnect event, its entry freed and no longer counted.
TEST_F(SocketServer, AFailedSendToALoggedInClientEndsIt) {
    const int32_t server = MakeServer(SOCKET_TCP, 4);
    TestPeer peer = TestPeer::Connect(ServerPort(server));
    ASSERT_TRUE(PollUntil([&] { return Network.slots[server].server->ClientCount() == 1; }));
    ASSERT_EQ(peer.Receive(kGreetingSize).size(), static_cast<size_t>(kGreetingSize));
    ASSERT_TRUE(peer.Send(LoginBytes()));
    ASSERT_TRUE(PollUntil([this] { return OfType(1).size() == 1; }));
    const int32_t accepted = std::stoi(OfType(1)[0]["socket"]);
    ASSERT_EQ(peer.Receive(kAnswerSize).size(), static_cast<size_t>(kAnswerSize));
    EXPECT_EQ(Call("network_set_timeout", {N(accepted), N(120), N(20)}), 0);
    const int32_t big = BufferOf(std::string(32 << 20, 'b'));
    EXPECT_EQ(Call("network_send_packet", {N(accepted), N(big), N(32 << 20)}), -1);
    ASSERT_TRUE(PollUntil([this] { return OfType(2).size() == 1; }));
    EXPECT_EQ(OfType(2)[0]["socket"], Id(accepted));
    EXPECT_EQ(OfType(2)[0]["id"], Id(server));
    EXPECT_FALSE(Network.slots[accepted].inUse);
    EXPECT_EQ(Network.slots[server].server->ClientCount(), 0);
    EXPECT_TRUE(peer.SeesClose());
}

// Fills the send side of the socket's connection until the system takes no
// more without waiting, even after a pause: the peer's kernel goes on taking
// data into a receive buffer it grows while the connection is young, so one
// pass can leave room that a busy machine frees a moment later.
void FillSendQueue(int fd) {
    const std::string chunk(65536, 'f');
    for (int pass = 0; pass < 200; ++pass) {
        size_t taken = 0;
        for (int i = 0; i < 100000; ++i) {
            const ssize_t n = send(fd, chunk.data(), chunk.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n <= 0) break;
            taken += static_cast<size_t>(n);
        }
        if (taken == 0 && pass > 0) return;
        usleep(20000);
    }
}

// A send that waited its whole write time-out with nothing taken keeps its
// result and closes the connection: a later send fails at once instead of
// freezing the frame for the time-out again.
TEST_F(SocketServer, ASendThatTimedOutClosesTheConnection) {
    TestPeer listener = TestPeer::Listen();
    // A fixed, small receive buffer (taken by the accepted connection) keeps
    // the peer's kernel from growing its window while the queue is filled.
    const int small = 4096;
    ASSERT_EQ(setsockopt(listener.Fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small), 0);
    const int32_t client = static_cast<int32_t>(Call("network_create_socket", {N(SOCKET_TCP)}));
    ASSERT_EQ(Call("network_connect_raw", {N(client), S("127.0.0.1"), N(listener.Port())}), 0);
    TestPeer silent = listener.Accept();
    EXPECT_EQ(Call("network_set_timeout", {N(client), N(120), N(20)}), 0);
    // A fixed send buffer too: the system grows one it sizes itself as
    // acknowledgements come back, which can open room after the fill.
    const int fd = Network.slots[client].socket->descriptor;
    ASSERT_EQ(setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);
    FillSendQueue(fd);
    // The peer's kernel may still free a few bytes as it packs what it holds,
    // so single bytes are sent until one waits out the time-out: a byte goes
    // whole or not at all, so that is the send that took nothing.
    const int32_t byte = BufferOf("x");
    double result = 0;
    for (int i = 0; i < 10000 && result != -1; ++i)
        result = Call("network_send_raw", {N(client), N(byte), N(1)});
    EXPECT_EQ(result, -1);
    EXPECT_EQ(Network.slots[client].socket->descriptor, -1);
    EXPECT_EQ(Call("network_send_packet", {N(client), N(BufferOf("y")), N(1)}), -1);
}

// Connections that never log in, from one address or from many, cannot keep
// a login out: past the bound the oldest waiting one is closed first.
TEST_F(SocketServer, WaitingForALoginIsBoundedOldestClosedFirst) {
    const CNetworkLimits defaults;
    struct Case {
        const char* name;
        int32_t perAddress, waiting;
    } cases[] = {
        {"per address", 2, 100},
        {"in all", 100, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        Network.limits.loginsPerAddress = c.perAddress;
        Network.limits.loginsWaiting = c.waiting;
        const int32_t server = MakeServer(SOCKET_TCP, 100);
        zkServer* s = Network.slots[server].server.get();
        const int32_t bound = std::min(c.perAddress, c.waiting);
        std::vector<TestPeer> peers;
        for (int32_t i = 0; i <= bound; ++i) {
            peers.push_back(TestPeer::Connect(ServerPort(server)));
            ASSERT_TRUE(PollUntil([&] { return s->ClientCount() == std::min(i + 1, bound); }));
        }
        EXPECT_TRUE(peers[0].SeesClose());
        for (int32_t i = 1; i < bound; ++i) EXPECT_FALSE(peers[i].SeesClose(5)) << i;
        // The newest logs in as usual.
        ASSERT_EQ(peers[bound].Receive(kGreetingSize).size(), static_cast<size_t>(kGreetingSize));
        ASSERT_TRUE(peers[bound].Send(LoginBytes()));
        ASSERT_TRUE(PollUntil([this] { return OfType(1).size() == 1; }));
        Call("network_destroy", {N(server)});
    }
    Network.limits = defaults;
    events.clear();
    // Seventy that never log in leave room in the 64-entry table for one
    // that does.
    const int32_t server = MakeServer(SOCKET_TCP, 1000);
    std::vector<TestPeer> idle;
    for (int i = 0; i < 70; ++i) {
        idle.push_back(TestPeer::Connect(ServerPort(server)));
        PollFrames(1);
    }
    ASSERT_TRUE(PollUntil([&] {
        return Network.slots[server].server->ClientCount() <= defaults.loginsPerAddress;
    }));
    TestPeer late = TestPeer::Connect(ServerPort(server));
    ASSERT_TRUE(PollUntil([&] { return late.Receive(1, 1) == std::string(kGreeting, 1); }));
    ASSERT_EQ(late.Receive(kGreetingSize - 1).size(), static_cast<size_t>(kGreetingSize - 1));
    ASSERT_TRUE(late.Send(LoginBytes()));
    ASSERT_TRUE(PollUntil([this] { return OfType(1).size() == 1; }));
}

// A server may take the port of one that has just ended, although that
// run's connections still hold it (TIME_WAIT on this side).
TEST_F(SocketServer, ANewServerTakesThePortOfOneJustEnded) {
    const int32_t server = MakeServer(SOCKET_TCP, 4, true);
    const int32_t port = ServerPort(server);
    TestPeer peer = TestPeer::Connect(port);
    ASSERT_TRUE(PollUntil([] { return FirstClient() >= 0; }));
    Call("network_destroy", {N(FirstClient())});  // this side closes first
    EXPECT_TRUE(peer.SeesClose());
    peer.Close();
    Call("network_destroy", {N(server)});
    PollFrames(1);
    EXPECT_GE(Call("network_create_server_raw", {N(SOCKET_TCP), N(port), N(4)}), 0);
}

// A server accepts at most its budget of connections in one poll; the rest
// wait in the system's queue for the next.
TEST_F(SocketServer, APollAcceptsNoMoreThanItsBudget) {
    EXPECT_EQ(CNetworkLimits{}.acceptsPerPoll, 16);
    Network.limits.acceptsPerPoll = 2;
    const int32_t server = MakeServer(SOCKET_TCP, 10, true);
    std::vector<TestPeer> peers;
    for (int i = 0; i < 5; ++i) peers.push_back(TestPeer::Connect(ServerPort(server)));
    for (const size_t want : {2u, 4u, 5u, 5u}) {
        Network_Process();
        EXPECT_EQ(OfType(1).size(), want);
    }
}

// A datagram server reads at most its budget of datagrams in one poll.
TEST_F(SocketServer, ADatagramServerTakesNoMoreThanItsBudgetInAPoll) {
    Network.limits.frameDatagrams = 3;
    const int32_t server = MakeServer(SOCKET_UDP, 4);
    TestPeer peer = TestPeer::Udp();
    for (int i = 0; i < 7; ++i) ASSERT_TRUE(peer.SendTo(ServerPort(server), std::to_string(i)));
    Network_Process();
    EXPECT_EQ(OfType(3).size(), 3u);
    Network_Process();
    EXPECT_EQ(OfType(3).size(), 6u);
    ASSERT_TRUE(PollUntil([this] { return OfType(3).size() == 7; }));
    EXPECT_EQ(OfType(3)[6].payload, "6");
}

TEST_F(SocketServer, EveryDescriptorIsClosedOnExec) {
    const int32_t server = MakeServer(SOCKET_TCP, 4, true);
    const int32_t udp = static_cast<int32_t>(Call("network_create_socket", {N(SOCKET_UDP)}));
    Call("network_send_broadcast", {N(udp), N(9), N(BufferOf("x")), N(1)});
    const int32_t client = static_cast<int32_t>(Call("network_create_socket", {N(SOCKET_TCP)}));
    ASSERT_EQ(Call("network_connect_raw", {N(client), S("127.0.0.1"), N(ServerPort(server))}), 0);
    ASSERT_TRUE(PollUntil([] { return FirstClient() >= 0; }));
    const int descriptors[] = {
        Network.slots[server].server->Listening()->descriptor,
        Network.slots[udp].socket->descriptor,
        Network.slots[udp].socket->broadcastDescriptor,
        Network.slots[client].socket->descriptor,
        Network.slots[FirstClient()].socket->descriptor,
    };
    for (const int fd : descriptors) {
        ASSERT_GE(fd, 0);
        EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC) << fd;
    }
}

}  // namespace
