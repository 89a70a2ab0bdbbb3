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
// Crc32Eight by the tables: eight loads, one per byte.
inline uint32_t Crc32EightByTable(uint64_t bits) {
    const auto& t = kCrc32Tables.t;
    const auto lo = static_cast<uint32_t>(bits) ^ 0xFFFFFFFFu;
    const auto hi = static_cast<uint32_t>(bits >> 32);
    return t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
           t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VT_CRC32_CARRYLESS 1
// Crc32Eight by two carry-less multiplies (Barrett reduction), for
// processors that have them (Crc32CarrylessSupported). In the bit-reversed
// order of these CRCs a word's bit k is x^(63-k), and a product's bit k is
// x^(126-k). With mu = x^96 div P = x^64 + m, the quotient's low 32
// coefficients are the key's own (its high half) plus those of key * m
// from x^64 on: bits 32..63 of key ^ (key clmul rev(m) << 1), the shift
// making up the product's missing top bit. That quotient times P (33 bits,
// reversed) leaves the remainder in bits 64..95; the garbage below bit 32
// reaches no higher than bit 63. The CRC is affine in the key, so the seed
// is one constant xored last: the CRC of eight zero bytes.
// The multiplies are written as instructions, not intrinsics, so that the
// lookups that inline this need no target attribute; a caller reaches it
// only where the processor has them.
inline uint32_t Crc32EightCarryless(uint64_t bits) {
    using Word2 = long long __attribute__((vector_size(16)));
    // Low word rev(m) << 1, high word P reversed over 33 bits.
    const Word2 k = {static_cast<long long>(0xB4E5B025F7011640ull), 0x1DB710641ll};
    const Word2 x = {static_cast<long long>(bits), 0};
    Word2 y = x;
    asm("pclmulqdq $0x00, %1, %0" : "+x"(y) : "x"(k));
    y ^= x;
    asm("pclmulqdq $0x10, %1, %0" : "+x"(y) : "x"(k));
    return static_cast<uint32_t>(y[1]) ^ 0x9ADD2096u;
}
#endif

// Set once at start-up from the processor's features: Crc32Eight then takes
// the carry-less multiplies, which cost a third of the table's work in a
// lookup. Before that (other start-up code's static initialisers) it is
// false and the tables answer: both give the same values.
extern bool Crc32Carryless;
// Whether this processor can run Crc32EightCarryless.
bool Crc32CarrylessSupported();
// Tests force either path; the carry-less one only where it is supported.
// Gives whether the carry-less path is now taken.
bool Crc32_SetCarryless(bool on);

// Crc32Buffer of exactly eight bytes (a number key's double, a payload),
// without the length loop; inline, as map lookups hash every number key.
inline uint32_t Crc32Eight(const void* bytes) {
    uint64_t bits;
    std::memcpy(&bits, bytes, sizeof bits);
#if defined(VT_CRC32_CARRYLESS)
    if (Crc32Carryless) return Crc32EightCarryless(bits);
#endif
    return Crc32EightByTable(bits);
}
// Over the bytes of a zero-terminated text from 0xFFFFFFFF; null gives 0xFFFFFFFF.
uint32_t Crc32String(const char* text);
// Over the bytes of a zero-terminated text from seed; null gives the seed.
uint32_t Crc32Update(const char* text, uint32_t seed);
// The tables are computed at compile time, so there is nothing left to build;
// kept for the start-up step that calls it.
void Crc32_BuildTable();
