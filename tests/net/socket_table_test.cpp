// The network built-ins and the socket table: allocation, the errors they
// raise, the settings, what the senders may send, and async_load.
#include <gtest/gtest.h>

#include <poll.h>

#include <string>

#include "engine/net/packet_socket.h"
#include "engine/net/socket_table.h"
#include "engine/support/async_requests.h"
#include "engine/support/ds_handles.h"
#include "engine/support/ds_map.h"
#include "tests/common/builtin_call.h"
#include "tests/net/network_fixture.h"

namespace {

using SocketTable = NetworkTest;

// Ids are slot indexes handed out from 0 upward in an empty table, which is why the loop variable
// doubles as the expected id.
TEST_F(SocketTable, The65thEntryFailsAndAFreedIdIsHandedOutNext) {
    for (int i = 0; i < NETWORK_SLOT_COUNT; ++i)
        ASSERT_EQ(Call("network_create_socket", {N(0)}), i);
    // Sockets and servers draw from the same table, so one full table refuses both. Each wording
    // ("any more", "anymore") is matched as its own text.
    EXPECT_EQ(Call("network_create_socket", {N(0)}), -1);
    EXPECT_TRUE(Raised("Cannot allocate any more sockets"));
    EXPECT_EQ(MakeServer(SOCKET_TCP, 4), -1);
    EXPECT_TRUE(Raised("Cannot allocate anymore sockets"));
    // Entry 17 lies in the middle of the full table. Getting 17 back shows that the search finds
    // the single hole, and that the new entry need not have the type of the old one.
    Call("network_destroy", {N(17)});
    EXPECT_EQ(Call("network_create_socket", {N(1)}), 17);
}

TEST_F(SocketTable, ServersTakeFromOneTo1014Clients) {
    struct Case {
        int32_t clients;
        const char* error;  // null: made
    };
    // Both ends of the allowed range and the first value beyond each: 1 and 1014 make a server, 0
    // and 1015 give -1 with an error.
    const Case cases[] = {
        {1014, nullptr},
        {1, nullptr},
        {1015, "Maximum number of clients for server must be less than 1014 on this platform"},
        {0, "Maximum number of clients for server cannot be less than 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clients);
        const double id = MakeServer(SOCKET_TCP, c.clients);
        if (!c.error) {
            EXPECT_GE(id, 0);
            EXPECT_TRUE(Errors().empty()) << Errors();
            Call("network_destroy", {N(id)});
        } else {
            EXPECT_EQ(id, -1);
            EXPECT_TRUE(Raised(c.error));
        }
        // A case that makes a server demands an empty error record, so a message must not carry
        // over from one case to the next, whatever order the table is in.
        RuntimeError_ClearRecorded();
    }
}

TEST_F(SocketTable, ConnectChecksItsArgumentCountAndItsSocket) {
    const double socket = Call("network_create_socket", {N(SOCKET_TCP)});
    const double server = MakeServer(SOCKET_TCP, 2);
    // Two arguments are one too few and four are one too many. Both give 0, not -1, so the raised
    // error is what tells a script that the call was refused.
    EXPECT_EQ(Call("network_connect", {N(socket), S("127.0.0.1")}), 0);
    EXPECT_TRUE(Raised("Illegal argument count"));
    EXPECT_EQ(Call("network_connect", {N(socket), S("127.0.0.1"), N(1), N(2)}), 0);
    EXPECT_TRUE(Raised("Illegal argument count"));
    // The descriptor is still -1: creating the entry opened none, and the refused calls stopped
    // before opening one.
    EXPECT_EQ(Network.slots[static_cast<int>(socket)].socket->descriptor, -1);
    // One index below the table, one just past its end, one free entry, and one entry in use that
    // holds a server. A server's id is refused here although the senders accept it.
    for (const double bad : {-1.0, 64.0, 40.0, server}) {
        EXPECT_EQ(Call("network_connect", {N(bad), S("127.0.0.1"), N(1)}), 0);
        EXPECT_TRUE(Raised("Illegal socket index")) << bad;
    }
    // The raw connect counts no arguments: port 0 is refused at once.
    RuntimeError_ClearRecorded();
    // Four arguments, refused above, are accepted here. The failure is reported by -1 alone with
    // no error raised, so the recorded errors have to be cleared first.
    EXPECT_EQ(Call("network_connect_raw", {N(socket), S("127.0.0.1"), N(0), N(5)}), -1);
    EXPECT_TRUE(Errors().empty()) << Errors();
}

TEST_F(SocketTable, SendersSendOnlyBytesInsideAnExistingBuffer) {
    TestPeer peer = TestPeer::Udp();
    const double udp = Call("network_create_socket", {N(SOCKET_UDP)});
    const double buffer = BufferOf("0123456789");
    struct Case {
        const char* name;
        double socket;
        double buffer;
        double size;
        double result;
        std::string arrives;
    };
    // A framed send returns the bytes put on the wire, 12 of framing plus the payload: 10 gives
    // 22, 4 gives 16, and an empty payload still sends 12. A size beyond the buffer is refused,
    // not cut down to fit.
    const Case cases[] = {
        {"the whole buffer", udp, buffer, 10, 22, Framed("0123456789")},
        {"a part", udp, buffer, 4, 16, Framed("0123")},
        {"nothing", udp, buffer, 0, 12, Framed("")},
        {"one byte beyond it", udp, buffer, 11, -1, ""},
        {"a negative size", udp, buffer, -1, -1, ""},
        {"a buffer that does not exist", udp, 999, 1, -1, ""},
        {"an id outside the table", 64, buffer, 1, -1, ""},
        {"a free entry", 40, buffer, 1, -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Call("network_send_udp",
                       {N(c.socket), S("127.0.0.1"), N(peer.Port()), N(c.buffer), N(c.size)}),
                  c.result);
        // An empty expected text marks a refused send. Nothing should arrive then, so the wait is
        // short; even the "nothing" case expects a framed datagram and gets the long wait.
        EXPECT_EQ(peer.ReceiveDatagram(c.arrives.empty() ? 10 : 2000), c.arrives);
    }
    // The raw sender adds no framing, so the result equals the size asked for and the peer reads
    // the plain text.
    EXPECT_EQ(
        Call("network_send_udp_raw", {N(udp), S("127.0.0.1"), N(peer.Port()), N(buffer), N(10)}),
        10);
    EXPECT_EQ(peer.ReceiveDatagram(), "0123456789");
    EXPECT_EQ(Call("network_send_udp", {N(udp), S(""), N(peer.Port()), N(buffer), N(10)}), -1);
    EXPECT_EQ(Call("network_send_broadcast", {N(udp), N(9), N(999), N(1)}), -1);
    EXPECT_TRUE(Raised("Illegal Buffer ID"));
}

TEST_F(SocketTable, AServerIdSendsFromItsListeningSocket) {
    const double server = MakeServer(SOCKET_UDP, 2);
    TestPeer peer = TestPeer::Udp();
    // The result is 14: 12 bytes of framing and the two of "hi".
    EXPECT_EQ(Call("network_send_udp",
                   {N(server), S("127.0.0.1"), N(peer.Port()), N(BufferOf("hi")), N(2)}),
              14);
    int32_t from = 0;
    EXPECT_EQ(peer.ReceiveDatagram(2000, &from), Framed("hi"));
    // The sender's port equals the server's own port, which proves that the datagram left through
    // the listening socket and not through a new one.
    EXPECT_EQ(from, ServerPort(static_cast<int32_t>(server)));
}

TEST_F(SocketTable, SetConfigSetsTheConnectionsAndTheSocketFlags) {
    const double socket = Call("network_create_socket", {N(SOCKET_UDP)});
    // A borrowed pointer: the table entry owns the socket, so it is good only while that entry
    // lives.
    zkSocket* s = Network.slots[static_cast<int>(socket)].socket.get();
    // Settings 0 and 1 take a value and change the state shared by the whole network layer; 2 and
    // 3 take a socket id and set or clear that socket's reliable flag.
    EXPECT_EQ(Call("network_set_config", {N(0), N(1234)}), 0);
    EXPECT_EQ(Network.connectTimeoutMs, 1234);
    EXPECT_EQ(Call("network_set_config", {N(1), N(1)}), 0);
    EXPECT_TRUE(Network.nonBlockingConnect);
    EXPECT_EQ(Call("network_set_config", {N(2), N(socket)}), 0);
    EXPECT_TRUE(s->reliable);
    // Entry 50 is free. The call still returns 0, and the check further down shows that it raises
    // no error either.
    EXPECT_EQ(Call("network_set_config", {N(2), N(50)}), 0);
    EXPECT_EQ(Call("network_set_config", {N(3), N(socket)}), 0);
    EXPECT_FALSE(s->reliable);
    EXPECT_EQ(Call("network_set_config", {N(4), N(socket)}), 0);
    EXPECT_TRUE(Errors().empty()) << Errors();
    EXPECT_EQ(Call("network_set_config", {N(5), N(0)}), -1);
    EXPECT_TRUE(Raised("network_set_config : unknown parameter"));
}

TEST_F(SocketTable, ResolveGivesDottedTextOrNothing) {
    // The answer has to be the IPv4 address in dotted form. An address already in that form comes
    // back unchanged.
    EXPECT_EQ(ResultText(CallBuiltin("network_resolve", {S("localhost")})), "127.0.0.1");
    EXPECT_EQ(ResultText(CallBuiltin("network_resolve", {S("10.1.2.3")})), "10.1.2.3");
    EXPECT_EQ(ResultText(CallBuiltin("network_resolve", {S("")})), "");
}

TEST_F(SocketTable, BluetoothIsRefusedAndCreationGoesOn) {
    // The error does not stop the call: it still returns 0, the first id of an empty table.
    EXPECT_EQ(Call("network_create_socket", {N(SOCKET_BLUETOOTH)}), 0);
    EXPECT_TRUE(Raised("Error: Bluetooth not yet implemented"));
}

TEST_F(SocketTable, AnExtendedSocketReceivesOnItsPortAndAsyncLoadIsOnlyValidInTheEvent) {
    TestPeer peer = TestPeer::Udp();
    // Port 0 lets the system choose a free port, which is then read back from the socket, so the
    // test depends on no fixed number.
    const double first = Call("network_create_socket_ext", {N(SOCKET_UDP), N(0)});
    const int32_t port = Network.slots[static_cast<int>(first)].socket->BoundPort();
    // The port is taken now.
    EXPECT_EQ(Call("network_create_socket_ext", {N(SOCKET_UDP), N(port)}), -1);
    // The failed creation must leave its entry free. Entry 1 is the one it would have used, as the
    // first socket holds entry 0.
    EXPECT_FALSE(Network.slots[1].inUse);
    // Starts at a value that is neither a handle nor the idle -1, so a handler that never ran can
    // be told apart.
    int32_t seen = -2;
    onEvent = [&seen](const NetEvent&) { seen = AsyncRequests.loadMap; };
    ASSERT_TRUE(peer.SendTo(port, "unframed"));
    ASSERT_TRUE(PollUntil([this] { return OfType(3).size() == 1; }));
    EXPECT_EQ(OfType(3)[0].payload, "unframed");
    EXPECT_EQ(OfType(3)[0]["port"], std::to_string(peer.Port()));
    // The handler saw a real map handle, while after the event the field is back at -1. Code that
    // reads async_load later finds no map.
    EXPECT_GE(seen, 0);
    EXPECT_EQ(AsyncRequests.loadMap, -1);
}

TEST_F(SocketTable, EachEventsMapHoldsExactlyItsOwnKeys) {
    TestPeer peer = TestPeer::Udp();
    const double socket = Call("network_create_socket_ext", {N(SOCKET_UDP), N(0)});
    const int32_t port = Network.slots[static_cast<int>(socket)].socket->BoundPort();
    // A handler changes a value, the next one adds a key: neither outlives its event.
    onEvent = [this](const NetEvent&) {
        const RValue key = S("ip"), value = N(7);
        // The event is already in the list when its handler runs, so a size of 1 means the first
        // event and 2 the second.
        if (events.size() == 1) GetDsMapLocked(AsyncRequests.loadMap)->Replace(&key, &value);
        if (events.size() == 2) DsMapAddRealByHandle(AsyncRequests.loadMap, "extra", 1);
    };
    for (const char* text : {"one", "two", "three"}) ASSERT_TRUE(peer.SendTo(port, text));
    ASSERT_TRUE(PollUntil([this] { return events.size() == 3; }));
    for (const NetEvent& e : events) {
        std::string keys;
        for (const auto& [key, value] : e.keys) keys += key + " ";
        // The keys are compared in sorted order. An "extra" left over from the second event would
        // show up in the third.
        EXPECT_EQ(keys, "buffer id ip port size type ");
    }
    // The first handler put 7 under this key, so the second event must have written the address
    // anew.
    EXPECT_EQ(events[1]["ip"], "127.0.0.1");
    EXPECT_EQ(events[2].payload, "three");
    EXPECT_EQ(events[2]["size"], "5");
}

// Freeing every ds structure (game end, restart) also forgets the map the
// events share: a script's map that takes its handle afterwards is never
// filled or emptied by the next event.
TEST_F(SocketTable, AScriptsMapInTheFreedHandleOfTheEventsMapIsLeftAlone) {
    TestPeer peer = TestPeer::Udp();
    const double socket = Call("network_create_socket_ext", {N(SOCKET_UDP), N(0)});
    const int32_t port = Network.slots[static_cast<int>(socket)].socket->BoundPort();
    int32_t shared = -1;
    onEvent = [&shared](const NetEvent&) { shared = AsyncRequests.loadMap; };
    ASSERT_TRUE(peer.SendTo(port, "one"));
    ASSERT_TRUE(PollUntil([this] { return events.size() == 1; }));
    ASSERT_GE(shared, 0);
    // Frees the events' map along with the others, which makes its handle available again.
    DS_FreeAll();
    const int32_t mine = Ds.maps.Store(new CDS_Map(8));
    // The test proves something only if the script's map really takes over the old handle.
    ASSERT_EQ(mine, shared);
    DsMapAddRealByHandle(mine, "mine", 1);
    ASSERT_TRUE(peer.SendTo(port, "two"));
    ASSERT_TRUE(PollUntil([this] { return events.size() == 2; }));
    // The second event's handler has overwritten this variable, so it now holds the handle of a
    // newly made map.
    EXPECT_NE(shared, mine);
    EXPECT_EQ(events[1].payload, "two");
    ASSERT_NE(Ds.maps.Get(mine), nullptr);
    // One entry, and it is the script's own: the event neither added its keys here nor cleared the
    // map.
    EXPECT_EQ(Ds.maps.Get(mine)->Size(), 1);
    const RValue key = S("mine");
    EXPECT_TRUE(Ds.maps.Get(mine)->Exists(&key));
}

TEST_F(SocketTable, APeerThatClosesBeforeWeSendCannotRaiseSigpipe) {
    TestPeer listener = TestPeer::Listen();
    const double socket = Call("network_create_socket", {N(SOCKET_TCP)});
    ASSERT_EQ(Call("network_connect_raw", {N(socket), S("127.0.0.1"), N(listener.Port())}), 0);
    // The connection is accepted and closed at once, so the sends below go to a peer that is gone.
    // Without protection, SIGPIPE would by default end the whole test process.
    listener.Accept().Close();
    const double buffer = BufferOf("0123456789");
    double result = 0;
    // The first send may still go out; one after the peer's reset fails.
    for (int i = 0; i < 100 && result >= 0; ++i) {
        result = Call("network_send_raw", {N(socket), N(buffer), N(10)});
        // With no descriptors to watch, poll is just a one-millisecond pause that gives the reset
        // time to arrive. The loop is bounded at 100 rounds.
        poll(nullptr, 0, 1);
    }
    EXPECT_EQ(result, -1);
}

}  // namespace
