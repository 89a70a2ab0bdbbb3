// CRC-32 (reflected, polynomial 0xEDB88320) as a running value without the
// final inversion: the values are the standard CRC-32 with all bits inverted
// ("abc" gives 0xCADBBE3D). They hash names and keys and are compared only with
// values from these same functions.
#pragma once

#include <cstdint>
#include <cstring>

// Slicing tables: t[k] maps a byte to its CRC contribution k bytes further on.
struct Crc32Tables {
    uint32_t t[8][256];
};
extern const Crc32Tables kCrc32Tables;

// Runs the CRC over n bytes from seed; n <= 0 gives the seed.
uint32_t Crc32Data(const void* bytes, int64_t n, uint32_t seed);
// Crc32Data from 0xFFFFFFFF.
uint32_t Crc32Buffer(const void* bytes, int64_t n);
// Crc32Buffer of exactly eight bytes (a number key's double, a payload),
// without the length loop; inline, as map lookups hash every number key.
inline uint32_t Crc32Eight(const void* bytes) {
    const auto& t = kCrc32Tables.t;
    uint32_t lo, hi;
    std::memcpy(&lo, bytes, 4);
    std::memcpy(&hi, static_cast<const uint8_t*>(bytes) + 4, 4);
    lo ^= 0xFFFFFFFFu;
    return t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
           t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
}
// Over the bytes of a zero-terminated text from 0xFFFFFFFF; null gives 0xFFFFFFFF.
uint32_t Crc32String(const char* text);
// Over the bytes of a zero-terminated text from seed; null gives the seed.
uint32_t Crc32Update(const char* text, uint32_t seed);
// The tables are computed at compile time, so there is nothing left to build;
// kept for the start-up step that calls it.
void Crc32_BuildTable();
