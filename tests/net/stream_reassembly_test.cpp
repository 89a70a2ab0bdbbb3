// Stream reassembly and packet delivery over bytes from memory: which pieces
// become which events, which headers end the stream, and the limits a peer
// cannot push a socket past (free space per read, raw pieces, bytes per frame).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/net/packet_format.h"
#include "engine/net/packet_socket.h"
#include "engine/net/socket_table.h"
#include "engine/runtime/command_line.h"
#include "engine/support/buffer_table.h"
#include "tests/net/network_fixture.h"

namespace {

// Bytes placed in an in-memory source are read by a TCP socket, and the tests compare the events
// that come out. Feed queues pieces and calls Receive once per piece; the socket joins framed
// packets, passes other bytes on as raw data, or ends the stream on a bad length. Some tests skip
// that path and hand a whole packet to DeliverPacket. Either way the payloads arrive as events of
// type 3, which Payloads collects. The frame counter has to advance between receives, because the
// read budget is counted per frame.
class StreamReassembly : public NetworkTest {
protected:
    void SetUp() override {
        NetworkTest::SetUp();
        // A known starting capacity, which the refused-header cases later compare against.
        socket.SetReceiveBufferSize(4096);
        socket.SetByteSource(&source);
        source.watched = &socket;
    }

    // Each piece arrives in a frame of its own; the last receive's result.
    StreamRead Feed(const std::vector<std::string>& pieces) {
        // With no pieces the result stays Nothing. Results of earlier receives are dropped, so a
        // stream that ends must do so on the last piece to be noticed.
        StreamRead last = StreamRead::Nothing;
        for (const std::string& piece : pieces) {
            source.Add(piece);
            ++Network.frame;
            last = socket.Receive(nullptr);
        }
        return last;
    }
    // Gathers the payloads of all data events since events was last cleared, and checks on the way
    // that each event's "size" matches its payload.
    std::vector<std::string> Payloads() const {
        std::vector<std::string> p;
        for (const NetEvent& e : OfType(3)) {
            EXPECT_EQ(e["size"], std::to_string(e.payload.size()));
            p.push_back(e.payload);
        }
        return p;
    }

    zkSocket socket{SOCKET_TCP};
    PieceSource source;
};

// Three 32-bit words make 12 bytes, which is why 12 is the one header size accepted. Unlike
// Framed, this lets a test put false values in any field.
std::string Header(uint32_t magic, uint32_t size, uint32_t length) {
    return Words({magic, size, length});
}

TEST_F(StreamReassembly, PiecesBecomeEventsAsFramedOrRawData) {
    const std::string ten = "abcdefghij";
    const std::string header = Header(kPacketMagic, 12, 10);
    const std::string debugger = Header(kDebuggerMagic, 44, 5);
    const std::string wrongSize = Header(kPacketMagic, 16, 3) + "abc";
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        std::vector<std::string> payloads;
        bool ends;
    };
    // The cases share one socket, and the short packet must stay last because the check after the
    // loop relies on its leftover bytes. In the first case the pieces carry 3 + 5 + 2 = 10 payload
    // bytes, as announced. The huge lengths 0xFFFFFFF0 and 2^31 become -16 and -2147483648 when
    // read as signed 32-bit numbers, so an upper limit alone would let them through.
    const Case cases[] = {
        {"a packet in three pieces is one event", {header + "abc", "defgh", "ij"}, {ten}, false},
        {"two packets in one read are two events",
         {Framed("one") + Framed("two")},
         {"one", "two"},
         false},
        {"a packet and the start of the next",
         {Framed("one") + header + "ab", "cdefghij"},
         {"one", ten},
         false},
        {"raw data arrives in the pieces it came in",
         {"raw data piece one", "and two"},
         {"raw data piece one", "and two"},
         false},
        {"fewer than 12 leading bytes are raw",
         {header.substr(0, 5), header.substr(5) + "xyz"},
         {header.substr(0, 5), header.substr(5) + "xyz"},
         false},
        {"an empty payload is an event of size 0", {Framed("")}, {""}, false},
        {"the debugger's magic is raw data on a socket", {debugger}, {debugger}, false},
        {"a header size other than 12 is raw data", {wrongSize}, {wrongSize}, false},
        {"a payload over the limit ends the stream",
         {Header(kPacketMagic, 12, (1u << 20) + 1)},
         {},
         true},
        {"a payload of 0xFFFFFFF0 ends the stream",
         {Header(kPacketMagic, 12, 0xFFFFFFF0u)},
         {},
         true},
        {"a payload of 2^31 ends the stream", {Header(kPacketMagic, 12, 0x80000000u)}, {}, true},
        {"the stream's end drops a short packet", {header + "abc"}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        // Puts the capacity back to 4096, so that a case is not judged by growth from the one
        // before.
        socket.SetReceiveBufferSize(4096);
        source.waiting.clear();
        const StreamRead r = Feed(c.pieces);
        EXPECT_EQ(Payloads(), c.payloads);
        EXPECT_EQ(r == StreamRead::Ended, c.ends);
        // A refused header allocates nothing for its payload.
        if (c.ends) {
            EXPECT_EQ(socket.ReceiveCapacity(), 4096);
        }
        EXPECT_FALSE(source.askedTooMuch);
        EXPECT_TRUE(Errors().empty()) << Errors();
    }
    // The short packet of the last case is dropped when the stream ends.
    events.clear();
    // The packet announced 10 bytes and 3 have come; with the source ended, the rest can no longer
    // arrive.
    source.ended = true;
    EXPECT_EQ(socket.Receive(nullptr), StreamRead::Ended);
    EXPECT_TRUE(events.empty());
}

// Megabyte texts compared by their lengths and first difference: gtest's
// own message for two unequal strings of this size takes minutes to build.
testing::AssertionResult SameBytes(const std::string& got, const std::string& want) {
    if (got == want) return testing::AssertionSuccess();
    // When one text is the beginning of the other, this stops at the shorter length.
    size_t at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
    return testing::AssertionFailure() << got.size() << " bytes where " << want.size()
                                       << " were sent, first difference at byte " << at;
}

TEST_F(StreamReassembly, APacketOfTheLargestPayloadArrivesWhole) {
    std::string payload(Network.limits.maxPayload, 'p');
    // Marks every 4093rd byte with its running number, keeping the low 8 bits: bytes 0, 4093 and
    // 8186 become 0, 1 and 2. A block lost, repeated or shifted then shows, which it would not in
    // a text of equal letters.
    for (size_t i = 0; i < payload.size(); i += 4093) payload[i] = static_cast<char>(i / 4093);
    const std::string packet = Framed(payload);
    // The first piece holds the 12-byte header and 88 payload bytes, so the socket knows the full
    // length before the bulk arrives; the last piece starts at 100 + 500000.
    Feed({packet.substr(0, 100), packet.substr(100, 500000), packet.substr(500100)});
    ASSERT_EQ(OfType(3).size(), 1u);
    EXPECT_TRUE(SameBytes(OfType(3)[0].payload, payload));
    EXPECT_FALSE(source.askedTooMuch);
}

TEST_F(StreamReassembly, RawDataIsCutIntoPiecesOfTheRawLimit) {
    const std::string flood(200000, 'r');
    Feed({flood});
    int64_t total = 0;
    for (const std::string& p : Payloads()) {
        // How the flood is divided is left open: each piece has to stay within the limit and the
        // sizes must add up to 200000.
        EXPECT_LE(static_cast<int64_t>(p.size()), Network.limits.rawPiece);
        total += static_cast<int64_t>(p.size());
    }
    EXPECT_EQ(total, 200000);
    // The buffer may grow from 4096 for raw data, but stops at the raw limit however much is
    // waiting.
    EXPECT_EQ(socket.ReceiveCapacity(), Network.limits.rawPiece);
    EXPECT_FALSE(source.askedTooMuch);
}

TEST_F(StreamReassembly, AFrameReadsNoMoreThanItsBudgetFromOneSocket) {
    Network.limits.frameBytes = 10000;
    source.Add(std::string(35000, 'f'));
    // Sums all events so far, so the figures below are running totals.
    const auto delivered = [this] {
        int64_t n = 0;
        for (const std::string& p : Payloads()) n += static_cast<int64_t>(p.size());
        return n;
    };
    ++Network.frame;
    socket.Receive(nullptr);
    EXPECT_EQ(delivered(), 10000);
    // Later frames read the rest.
    for (int frame = 0; frame < 3; ++frame) {
        // Without a new frame the budget would stay used up. The remaining 25000 bytes take three
        // frames: 10000, 10000 and 5000.
        ++Network.frame;
        socket.Receive(nullptr);
    }
    EXPECT_EQ(delivered(), 35000);
}

TEST_F(StreamReassembly, DeliveryStripsAHeaderOnlyWhenItsLengthFits) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> payloads;
    };
    // Framed("data") is 12 + 4 = 16 bytes. Cut to 14 it holds 2 of the 4 announced bytes and gives
    // no event at all, not a shortened one.
    const Case cases[] = {
        {"whole", Framed("datagram"), {"datagram"}},
        {"bytes beyond the announced length are left out", Framed("data") + "tail", {"data"}},
        {"announcing more than it holds drops it", Framed("data").substr(0, 14), {}},
        {"no header: delivered whole", "plain bytes", {"plain bytes"}},
        {"empty payload", Framed(""), {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        socket.DeliverPacket(reinterpret_cast<const uint8_t*>(c.bytes.data()),
                             static_cast<int64_t>(c.bytes.size()));
        EXPECT_EQ(Payloads(), c.payloads);
    }
    // Each event's buffer is gone after it.
    EXPECT_EQ(GetBuffer(0), nullptr);
}

TEST_F(StreamReassembly, AHandlerMayDeleteTheEventBufferOrTheSocket) {
    // The handler frees the buffer while its event is still being delivered; the second packet
    // must arrive all the same. The recorded event has its own copy of the payload, so Payloads
    // can still read it.
    onEvent = [](const NetEvent& e) { FreeBufferSlot(std::stoi(e["buffer"])); };
    Feed({Framed("one") + Framed("two")});
    EXPECT_EQ(Payloads(), (std::vector<std::string>{"one", "two"}));
    // A socket marked closing by a handler reads nothing more in that receive.
    events.clear();
    // Both packets arrive in one piece, so "four" is already waiting when the flag is set, and it
    // must not be delivered.
    onEvent = [this](const NetEvent&) { socket.closing = true; };
    Feed({Framed("three") + Framed("four")});
    EXPECT_EQ(Payloads(), (std::vector<std::string>{"three"}));
}

TEST_F(StreamReassembly, TheNetworkDebugOptionDumpsAtMost256BytesOfAPacket) {
    CommandLine_Settings().networkDebug = true;
    // 2 + 998 = 1000 bytes, of which 256 are dumped and 744 only counted. The byte 0x01 is not
    // printable and appears as a dot.
    const std::string bytes = "Ab" + std::string(998, '\x01');
    socket.DeliverPacket(reinterpret_cast<const uint8_t*>(bytes.data()), 1000);
    EXPECT_EQ(CountLines("RCV : "), 1);
    EXPECT_EQ(CountLines("00000000 ::  41 62 01 01 01 01 01 01 01 01 01 01 01 01 01 01\t A b . . "
                         ". . . . . . . . . . . ."),
              1)
        << Log();
    // Offset 0xf0 is 240, so this row covers bytes 240 to 255 and is the last one; a row at 0x100
    // would be past the cap.
    EXPECT_EQ(CountLines("000000f0 ::  01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01\t . . . . "
                         ". . . . . . . . . . . ."),
              1);
    EXPECT_EQ(CountLines("... 744 more bytes"), 1);
    EXPECT_EQ(Log().find("00000100"), std::string::npos);
}

}  // namespace
