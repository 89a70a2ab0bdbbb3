// Writes the seed corpus of the network fuzzer into DIR: streams of framed,
// raw and hostile packets in pieces, logins, and reliable datagrams (the
// input layout is described in network.cpp).
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "fuzz/seed_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Stores each word low byte first whatever the host's byte order: 0xDEADC0DE becomes DE C0 AD DE.
Bytes Words(std::initializer_list<uint32_t> words) {
    Bytes b;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(w >> (8 * i)));
    return b;
}

Bytes Text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The header is three words, 12 bytes, and its last word counts the payload alone: 20 bytes of
// text give a packet of 32.
Bytes Framed(const Bytes& payload) {
    return Words({0xDEADC0DE, 12, static_cast<uint32_t>(payload.size())}) + payload;
}

// A selector, then each piece behind its length byte (pieces of at most 255).
Bytes Input(uint8_t selector, std::initializer_list<Bytes> pieces) {
    Bytes b{selector};
    for (const Bytes& p : pieces) {
        // The at == 0 test lets an empty piece still write its zero length byte. A packet of 612
        // bytes is split into 255, 255 and 102; a datagram must stay within 255, or it would
        // arrive as several.
        for (size_t at = 0; at < p.size() || at == 0; at += 255) {
            const size_t n = std::min<size_t>(255, p.size() - at);
            b.push_back(static_cast<uint8_t>(n));
            b.insert(b.end(), p.begin() + static_cast<ptrdiff_t>(at),
                     p.begin() + static_cast<ptrdiff_t>(at + n));
            if (n == 0) break;
        }
    }
    return b;
}

// A datagram of the reliable layer with its checksum (zlib's CRC-32, inverted).
Bytes Reliable(uint8_t type, uint32_t sequence, const Bytes& body) {
    // The first word only holds the checksum's place. The sum covers everything from byte 4 on, so
    // it is computed once type, sequence and body are in, then stored low byte first.
    Bytes d = Words({0, type, sequence}) + body;
    const uint32_t crc =
        ~static_cast<uint32_t>(crc32(0, d.data() + 4, static_cast<uInt>(d.size() - 4)));
    for (int i = 0; i < 4; ++i) d[i] = static_cast<uint8_t>(crc >> (8 * i));
    return d;
}


}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    const Bytes packet = Framed(Text("a packet of the game"));
    const Bytes login = Words({0x6B5A3C01, 0x0E17A55A, 16, 0});
    const Bytes flipped = [] {
        Bytes d = Reliable(1, 3, Text("payload"));
        // Byte 13 is the second byte of the body, after the 12-byte header. Changing it once the
        // checksum is stored makes the two disagree.
        d[13] ^= 1;
        return d;
    }();
    // "stream_pieces" cuts the packet two bytes past its header, so the payload is split across
    // frames. "stream_over_limit" announces a length far above the fuzzer's 65536 limit and sends
    // no payload. "reliable" repeats sequence 1, and "reliable_bad" adds a datagram shorter than a
    // header and a type 7 whose checksum is right.
    const struct {
        const char* name;
        Bytes bytes;
    } seeds[] = {
        {"stream_pieces", Input(0, {Bytes(packet.begin(), packet.begin() + 14),
                                    Bytes(packet.begin() + 14, packet.end())})},
        {"stream_two", Input(0, {packet + packet})},
        {"stream_raw", Input(0, {Text("raw bytes of a stream"), Text("more")})},
        {"stream_short_header", Input(0, {Bytes(packet.begin(), packet.begin() + 5), packet})},
        {"stream_empty_payload", Input(0, {Framed({}) + packet})},
        {"stream_large", Input(0, {Framed(Bytes(600, 'x'))})},
        {"stream_over_limit", Input(0, {Words({0xDEADC0DE, 12, 0xFFFFFFF0})})},
        {"stream_debugger", Input(0, {Words({0xBE11C0DE, 44, 5})})},
        {"login_then_data", Input(1, {login, packet, Text("raw")})},
        {"login_short", Input(1, {Bytes{1}})},
        {"login_wrong", Input(1, {Words({1, 2, 16, 0})})},
        {"reliable", Input(2, {Reliable(1, 1, Text("one")), Reliable(1, 1, Text("one")),
                               Reliable(2, 2, Words({1, 5})), Reliable(0, 0, Text("plain")),
                               Reliable(2, 3, {})})},
        {"reliable_bad", Input(2, {flipped, Bytes{1, 2, 3}, Reliable(7, 1, {})})},
    };
    for (const auto& s : seeds)
        if (!Seed_Write(dir, s.name, s.bytes)) {
            std::fprintf(stderr, "cannot write %s/%s\n", dir.c_str(), s.name);
            return 1;
        }
    return 0;
}
