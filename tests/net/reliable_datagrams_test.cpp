// The reliable-datagram layer between a socket of the table and a plain UDP
// peer on loopback, with the virtual clock: resending until acknowledged,
// duplicates, when acknowledgements go out, damaged and short datagrams, and
// the caps on what a sender can make this side keep.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "engine/net/packet_format.h"
#include "engine/net/packet_socket.h"
#include "engine/net/reliable_datagrams.h"
#include "engine/net/socket_table.h"
#include "tests/common/builtin_call.h"
#include "tests/net/network_fixture.h"

namespace {

// A datagram of the layer, its checksum computed by zlib (whose CRC-32 is
// the layer's with all bits inverted).
std::string Datagram(uint8_t type, uint32_t sequence, const std::string& body,
                     bool sequenced = true) {
    // The checksum word starts as a zero placeholder, is computed over everything behind it and
    // then put in its place. Datagram(1, 7, "dup") has 15 bytes: checksum, type and sequence of 4
    // each and 3 of body, with the checksum covering the last 11. Without sequenced the body
    // follows the type directly.
    std::string d = Words({0, type}) + (sequenced ? Words({sequence}) : "") + body;
    const uint32_t crc = ~static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(d.data()) + 4, static_cast<uInt>(d.size() - 4)));
    return Words({crc}) + d.substr(4);
}

// In a sequenced datagram offset 8 holds the sequence number, behind the checksum and type words.
uint32_t WordAt(const std::string& d, size_t at) {
    return ReadWordLE(reinterpret_cast<const uint8_t*>(d.data()) + at);
}

class ReliableDatagrams : public NetworkTest {
protected:
    void SetUp() override {
        NetworkTest::SetUp();
        // Port 0 lets the system choose, so the bound port is asked for below. The config call
        // needs the new socket's id, as it puts that socket under the reliable layer.
        socket = static_cast<int32_t>(Call("network_create_socket_ext", {N(SOCKET_UDP), N(0)}));
        Call("network_set_config", {N(2), N(socket)});
        port = Network.slots[socket].socket->BoundPort();
    }
    // One frame after the clock moved on by us.
    void FrameAfter(int64_t us) {
        // The clock moves first, so the frame already sees the new time.
        clock->Advance(us);
        Network_Process();
    }
    // Looks at the layer's own list of unacknowledged datagrams, so a test need not wait for a
    // resend that fails to come.
    bool Pending(uint32_t sequence) const {
        for (const RelyPending& p : Rely.pending)
            if (p.sequence == sequence) return true;
        return false;
    }

    TestPeer peer = TestPeer::Udp();
    int32_t socket = -1;
    int32_t port = 0;
};

TEST_F(ReliableDatagrams, ADatagramIsResentEveryThreeSecondsUntilAcknowledged) {
    EXPECT_EQ(Call("network_send_udp",
                   {N(socket), S("localhost"), N(peer.Port()), N(BufferOf("hello")), N(5)}),
              5);
    const std::string sent = peer.ReceiveDatagram();
    // The layer picks the sequence number, so it is read back from the datagram; the comparison
    // then checks the checksum, type and body.
    ASSERT_EQ(sent, Datagram(1, WordAt(sent, 8), "hello"));
    const uint32_t sequence = WordAt(sent, 8);
    // Exactly three seconds is not yet enough; one microsecond more brings the resend, identical
    // to the first sending byte for byte.
    FrameAfter(3'000'000);
    EXPECT_EQ(peer.ReceiveDatagram(10), "");
    FrameAfter(1);
    EXPECT_EQ(peer.ReceiveDatagram(), sent);
    FrameAfter(3'000'001);
    EXPECT_EQ(peer.ReceiveDatagram(), sent);

    // An acknowledgement from another address and port cancels nothing.
    TestPeer stranger = TestPeer::Udp();
    ASSERT_TRUE(stranger.SendTo(port, Datagram(2, 1, Words({sequence}))));
    // Frames for the stranger's datagram to be read, so that the number still pending means it was
    // ignored rather than not yet seen.
    PollFrames(5);
    EXPECT_TRUE(Pending(sequence));
    ASSERT_TRUE(peer.SendTo(port, Datagram(2, 1, Words({sequence}))));
    ASSERT_TRUE(PollUntil([&] { return !Pending(sequence); }));
    // From now on only acknowledgements of acknowledgements go out.
    for (int i = 0; i < 3; ++i) FrameAfter(3'000'001);
    // Drains the peer until 20 ms pass in silence. Byte 4 is the low byte of the type word; a
    // resent "hello" would show 1 there.
    for (std::string d = peer.ReceiveDatagram(20); !d.empty(); d = peer.ReceiveDatagram(20))
        EXPECT_EQ(static_cast<uint8_t>(d[4]), 2);
    EXPECT_TRUE(events.empty());
}

TEST_F(ReliableDatagrams, ADuplicateIsDeliveredOnce) {
    const std::string d = Datagram(1, 7, "dup");
    ASSERT_TRUE(peer.SendTo(port, d));
    ASSERT_TRUE(peer.SendTo(port, d));
    ASSERT_TRUE(PollUntil([this] { return !OfType(3).empty(); }));
    // Gives the second copy time to arrive. The log line below proves that it came and was
    // recognised, not lost on the way.
    PollFrames(5);
    ASSERT_EQ(OfType(3).size(), 1u);
    EXPECT_EQ(OfType(3)[0].payload, "dup");
    EXPECT_EQ(CountLines("Already received packet 7 from 127.0.0.1:" + std::to_string(peer.Port())),
              1);
}

TEST_F(ReliableDatagrams, AcknowledgementsGoAfterASecondOrAt254Waiting) {
    ASSERT_TRUE(peer.SendTo(port, Datagram(1, 100, "x")));
    ASSERT_TRUE(PollUntil([this] { return OfType(3).size() == 1; }));
    // The limit is strict here too: nothing goes at exactly one second, and the acknowledgement
    // leaves one microsecond later.
    FrameAfter(1'000'000);
    EXPECT_EQ(peer.ReceiveDatagram(10), "");
    FrameAfter(1);
    const std::string first = peer.ReceiveDatagram();
    // Three header words and one acknowledged number, 4 bytes each.
    ASSERT_EQ(first.size(), 16u);
    EXPECT_EQ(first, Datagram(2, WordAt(first, 8), Words({100})));

    // The clock stands still: the 254th number waiting sends them at once.
    std::string numbers;
    // 200 to 453 are 254 numbers, which with the earlier 100 make 255 deliveries.
    for (uint32_t s = 200; s < 454; ++s) {
        ASSERT_TRUE(peer.SendTo(port, Datagram(1, s, "y")));
        numbers += Words({s});
        // A frame now and then empties the socket, so its receive queue does not have to hold the
        // whole burst.
        if (s % 50 == 0) PollFrames(1);
    }
    ASSERT_TRUE(PollUntil([this] { return OfType(3).size() == 255; }));
    const std::string all = peer.ReceiveDatagram();
    // All 254 numbers come in one datagram in order of arrival, 12 + 254 * 4 = 1028 bytes; 100 was
    // acknowledged before and is not repeated.
    EXPECT_EQ(all, Datagram(2, WordAt(all, 8), numbers));
}

TEST_F(ReliableDatagrams, DamagedShortAndUnknownDatagramsAreDropped) {
    std::string flipped = Datagram(1, 5, "payload");
    // Byte 14 is the third of the body, behind 12 header bytes: "payload" becomes "paYload" while
    // the checksum still fits the old text.
    flipped[14] ^= 0x20;
    const std::string p = std::to_string(peer.Port());
    struct Case {
        const char* name;
        std::string bytes;
        std::string payload;  // "" : nothing delivered
        std::string line;
    };
    // Apart from the flipped and the three-byte ones, these carry a correct checksum, so they are
    // judged by their length or type.
    const Case cases[] = {
        {"a flipped byte", flipped, "",
         "RELY: crc on incoming packet from 127.0.0.1:" + p + " does not match, discarding!"},
        {"three bytes", "abc", "",
         "RELY: short packet (3 bytes) from 127.0.0.1:" + p + ", discarding!"},
        {"a reliable header of eight bytes", Datagram(1, 0, "", false), "",
         "RELY: short packet (8 bytes) from 127.0.0.1:" + p + ", discarding!"},
        {"an unknown type", Datagram(7, 9, "zz"), "",
         "RELY: malformed packet from 127.0.0.1:" + p + " (unknown type).  discarding!"},
        {"a plain datagram", Datagram(0, 0, "plain", false), "plain", ""},
        {"an acknowledgement of nothing", Datagram(2, 11, ""), "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        // The log is emptied for each case, so the count of 1 below belongs to this datagram
        // alone.
        ClearLog();
        ASSERT_TRUE(peer.SendTo(port, c.bytes));
        if (!c.payload.empty()) {
            ASSERT_TRUE(PollUntil([this] { return !events.empty(); }));
            EXPECT_EQ(OfType(3)[0].payload, c.payload);
        } else {
            PollFrames(5);
            EXPECT_TRUE(events.empty());
        }
        if (!c.line.empty()) {
            EXPECT_EQ(CountLines(c.line), 1) << Log();
        }
    }
    // Only the acknowledgement made the sender a peer.
    ASSERT_EQ(Rely.peers.size(), 1u);
    // The acknowledgement was number 11; neither 5 from the damaged datagram nor 9 from the
    // unknown type was kept.
    EXPECT_EQ(Rely.peers.front().received[0], 11u);
}

TEST_F(ReliableDatagrams, WhatASenderCanMakeThisSideKeepIsCapped) {
    Rely.maxPeers = 2;
    TestPeer more[3] = {TestPeer::Udp(), TestPeer::Udp(), TestPeer::Udp()};
    for (TestPeer& m : more) ASSERT_TRUE(m.SendTo(port, Datagram(1, 1, "p")));
    // All three are delivered although only two senders are remembered: the cap limits what is
    // kept, not what is received.
    ASSERT_TRUE(PollUntil([this] { return OfType(3).size() == 3; }));
    EXPECT_EQ(Rely.peers.size(), 2u);

    Rely.pending.clear();
    Rely.maxPending = 3;
    const double buffer = BufferOf("q");
    for (int i = 0; i < 5; ++i)
        Call("network_send_udp", {N(socket), S("127.0.0.1"), N(peer.Port()), N(buffer), N(1)});
    // Five sends with a cap of three leave three waiting for acknowledgement.
    EXPECT_EQ(Rely.pending.size(), 3u);

    Rely.maxResends = 2;
    Rely.peers.clear();
    // The peer acknowledges nothing, and each frame passes the resend interval. Twelve are well
    // beyond the two resends allowed, so the entries must have been given up.
    for (int i = 0; i < 12; ++i) FrameAfter(3'000'001);
    EXPECT_TRUE(Rely.pending.empty());
}

}  // namespace
