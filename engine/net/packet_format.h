// The bytes on the wire shared by sockets and servers: the 12-byte packet
// header, the connection handshake, and the limits every receive path holds
// a peer to.
//
// Packet header, three little-endian unsigned 32-bit words:
//   0  magic 0xDEADC0DE
//   4  header size, always 12
//   8  payload length in bytes
// A stream or datagram is framed only when both the magic and the header size
// match; anything else is raw data, delivered as it arrived.
//
// Handshake (stream connections to a server that is not raw):
//   greeting  server -> client, 18 bytes: "VT:Kadmor-Connect" and its zero
//   login     client -> server, 16 bytes: word A, word B, u32 16, 4 zero bytes
//   answer    server -> client, 12 bytes: word A, word B, u32 12
//   refusal   server -> client,  6 bytes: "VT:BYE" (no terminator)
// The four words only say that both ends speak this protocol. Anyone can
// send them: they are no password, and nothing is trusted because of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

constexpr uint32_t kPacketMagic = 0xDEADC0DE;
constexpr uint32_t kPacketHeaderSize = 12;
// The remote debugger's requests start with this magic and 44; no debugger
// server exists, so ordinary sockets treat such bytes as raw data.
constexpr uint32_t kDebuggerMagic = 0xBE11C0DE;

constexpr char kGreeting[] = "VT:Kadmor-Connect";
constexpr int32_t kGreetingSize = sizeof kGreeting;  // with the terminating zero: 18
constexpr char kRefusal[] = "VT:BYE";
constexpr int32_t kRefusalSize = sizeof kRefusal - 1;  // without the terminator: 6
constexpr uint32_t kLoginWordA = 0x6B5A3C01;
constexpr uint32_t kLoginWordB = 0x0E17A55A;
constexpr uint32_t kAnswerWordA = 0x5EC0A7E1;
constexpr uint32_t kAnswerWordB = 0x0D15EA5E;
constexpr int32_t kLoginSize = 16;
constexpr int32_t kAnswerSize = 12;

inline uint32_t ReadWordLE(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
inline void WriteWordLE(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The payload length of a packet header at p (12 bytes readable), or -1 when
// the bytes are not a packet header. 64 bits: a length near 2^32 plus the
// header must not wrap.
inline int64_t PacketPayloadLength(const uint8_t* p) {
    if (ReadWordLE(p) != kPacketMagic || ReadWordLE(p + 4) != kPacketHeaderSize) return -1;
    return static_cast<int64_t>(ReadWordLE(p + 8));
}

// The three-word message (login or answer) with its size word.
inline void WriteHandshake(uint8_t* p, uint32_t a, uint32_t b, int32_t size) {
    std::memset(p, 0, static_cast<size_t>(size));
    WriteWordLE(p, a);
    WriteWordLE(p + 4, b);
    WriteWordLE(p + 8, static_cast<uint32_t>(size));
}
inline bool IsHandshake(const uint8_t* p, int64_t length, uint32_t a, uint32_t b, int32_t size) {
    return length == size && ReadWordLE(p) == a && ReadWordLE(p + 4) == b &&
           ReadWordLE(p + 8) == static_cast<uint32_t>(size);
}

// What a peer may make this side do, per socket. Each limit keeps one hostile
// peer from taking the game's memory or its frame.
struct CNetworkLimits {
    // A framed packet announcing more payload is refused: the connection is
    // closed before anything is allocated for it.
    int64_t maxPayload = 1 << 20;
    // Raw data is delivered in pieces of at most this many bytes.
    int64_t rawPiece = 65536;
    // Bytes read from one socket in one frame; the rest waits in the system
    // for the next frame.
    int64_t frameBytes = 4 << 20;
    // Datagrams read from one socket in one frame.
    int32_t frameDatagrams = 256;
    // Connections a server accepts in one poll.
    int32_t acceptsPerPoll = 16;
    // Connections of a server still waiting for their login, from one remote
    // address and in all; a newcomer past either bound has the oldest such
    // connection closed first.
    int32_t loginsPerAddress = 4;
    int32_t loginsWaiting = 16;
};
