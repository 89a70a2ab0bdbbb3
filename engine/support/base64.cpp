/*
 * Turns bytes into Base64 text and back. Encoding packs three bytes into 24 bits and writes them
 * as four 6-bit characters. Decoding first measures the leading run of alphabet characters and
 * then handles nothing beyond it, so padding, blanks and foreign characters all end the data
 * alike. Base64DecodedLength uses the same run, which keeps its answer in step with what the
 * decoder produces.
 */
#include "engine/support/base64.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Value of each byte as an alphabet character, -1 for any other byte: one
// table look-up per character on the decoding road.
struct SextetTable {
    int8_t value[256];
    constexpr SextetTable() : value() {
        // Every entry starts at -1 because 0 is a real value, that of 'A'.
        for (int c = 0; c < 256; ++c) value[c] = -1;
        for (int i = 0; i < 64; ++i)
            value[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
    }
};
constexpr SextetTable kSextets;

// Takes an unsigned char because a plain char above 127 could be negative and index before the
// table.
int Sextet(unsigned char c) {
    return kSextets.value[c];
}

// Length of the run of alphabet characters at the start of the text.
size_t DataRun(const char* text, size_t textLength) {
    size_t n = 0;
    while (n < textLength && Sextet(static_cast<unsigned char>(text[n])) >= 0) ++n;
    return n;
}

// A run of 4 gives 3 bytes, 6 gives 4 and 7 gives 5. A run of 5 gives 3, as one spare character
// holds just 6 bits.
size_t BytesOfRun(size_t run) {
    const size_t rest = run % 4;
    return run / 4 * 3 + (rest >= 2 ? rest - 1 : 0);
}

}  // namespace

// Adding 2 rounds up to whole groups: 3 bytes need 4 characters, 4 bytes need 8.
size_t Base64EncodedLength(size_t length) {
    return (length + 2) / 3 * 4;
}

void Base64Encode(const uint8_t* bytes, size_t length, char* text) {
    if (text == nullptr) return;
    if (bytes == nullptr) length = 0;
    char* out = text;
    size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        // The bytes of "Man" form 0x4D616E, which is written as "TWFu".
        const uint32_t v =
            (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        *out++ = kAlphabet[v >> 18];
        *out++ = kAlphabet[(v >> 12) & 63];
        *out++ = kAlphabet[(v >> 6) & 63];
        *out++ = kAlphabet[v & 63];
    }
    // One or two bytes are left over, with the missing ones taken as zero bits: "M" becomes "TQ=="
    // and "Ma" becomes "TWE=".
    const size_t rest = length - i;
    if (rest > 0) {
        const uint32_t v =
            (uint32_t{bytes[i]} << 16) | (rest == 2 ? uint32_t{bytes[i + 1]} << 8 : 0);
        *out++ = kAlphabet[v >> 18];
        *out++ = kAlphabet[(v >> 12) & 63];
        *out++ = rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        *out++ = '=';
    }
    *out = 0;
}

size_t Base64DecodeN(const char* text, size_t textLength, size_t capacity, uint8_t* bytes,
                     bool terminate) {
    if (text == nullptr || bytes == nullptr || capacity == 0) return 0;
    // Capacity 0 has returned above, so this cannot wrap round.
    const size_t limit = capacity - 1;
    const size_t run = DataRun(text, textLength);
    size_t written = 0;
    // Bytes past the limit are dropped while decoding runs on, so the result counts bytes stored,
    // not bytes in the text.
    auto put = [&](uint8_t b) {
        if (written < limit) bytes[written++] = b;
    };
    uint32_t group = 0;
    size_t inGroup = 0;
    for (size_t i = 0; i < run; ++i) {
        // Every character lies inside the run, so Sextet cannot answer -1 here.
        group = (group << 6) | static_cast<uint32_t>(Sextet(static_cast<unsigned char>(text[i])));
        if (++inGroup == 4) {
            put(static_cast<uint8_t>(group >> 16));
            put(static_cast<uint8_t>(group >> 8));
            put(static_cast<uint8_t>(group));
            group = 0;
            inGroup = 0;
        }
    }
    if (inGroup == 2) {
        // Two characters hold 12 bits, of which the low 4 are filler: "TQ" gives 1232, and 1232 >>
        // 4 is 77, 'M'.
        put(static_cast<uint8_t>(group >> 4));
    } else if (inGroup == 3) {
        // Three characters hold 18 bits with 2 of filler, so the shifts are 10 and 2: "TWE" gives
        // 77 and 97, "Ma".
        put(static_cast<uint8_t>(group >> 10));
        put(static_cast<uint8_t>(group >> 2));
    }
    // Three data bytes in a capacity of 4 get no zero; a capacity of 5 has room for it.
    if (terminate && written < limit) bytes[written] = 0;
    return written;
}

size_t Base64Decode(const char* text, size_t capacity, uint8_t* bytes, bool terminate) {
    if (text == nullptr) return 0;
    return Base64DecodeN(text, std::strlen(text), capacity, bytes, terminate);
}

size_t Base64DecodedLength(const char* text) {
    if (text == nullptr) return 0;
    return BytesOfRun(DataRun(text, std::strlen(text)));
}
