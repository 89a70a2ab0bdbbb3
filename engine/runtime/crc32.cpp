// CRC-32 by slicing eight bytes at a time (then four, then one): table k
// maps a byte to its CRC contribution k bytes further on, so eight lookups
// advance the CRC by eight bytes. The result is the same as the byte-at-a-time rule
// value = (value >> 8) ^ table[(value ^ byte) & 0xFF].
#include "engine/runtime/crc32.h"

#include <bit>
#include <cstring>

namespace {

constexpr Crc32Tables MakeTables() {
    Crc32Tables x{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        x.t[0][i] = c;
    }
    for (int s = 1; s < 8; ++s)
        for (uint32_t i = 0; i < 256; ++i)
            x.t[s][i] = (x.t[s - 1][i] >> 8) ^ x.t[0][x.t[s - 1][i] & 0xFF];
    return x;
}

static_assert(std::endian::native == std::endian::little, "word loads assume little-endian");

}  // namespace

constexpr Crc32Tables kCrc32Tables = MakeTables();

uint32_t Crc32Data(const void* bytes, int64_t n, uint32_t seed) {
    if (!bytes || n <= 0) return seed;
    const auto* p = static_cast<const uint8_t*>(bytes);
    const auto& t = kCrc32Tables.t;
    uint32_t crc = seed;
    for (; n >= 8; n -= 8, p += 8) {
        uint32_t lo, hi;
        std::memcpy(&lo, p, 4);
        std::memcpy(&hi, p + 4, 4);
        lo ^= crc;
        crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
              t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
    }
    // Four of the last seven bytes in one step, the tables four bytes from
    // the end: a short text's tail is one lookup deep, not four.
    if (n >= 4) {
        uint32_t word;
        std::memcpy(&word, p, 4);
        word ^= crc;
        crc = t[3][word & 0xFF] ^ t[2][(word >> 8) & 0xFF] ^ t[1][(word >> 16) & 0xFF] ^
              t[0][word >> 24];
        n -= 4;
        p += 4;
    }
    for (; n > 0; --n, ++p) crc = (crc >> 8) ^ t[0][(crc ^ *p) & 0xFF];
    return crc;
}

uint32_t Crc32Buffer(const void* bytes, int64_t n) {
    return Crc32Data(bytes, n, 0xFFFFFFFFu);
}

uint32_t Crc32String(const char* text) {
    return Crc32Update(text, 0xFFFFFFFFu);
}

uint32_t Crc32Update(const char* text, uint32_t seed) {
    if (!text) return seed;
    return Crc32Data(text, static_cast<int64_t>(std::strlen(text)), seed);
}

void Crc32_BuildTable() {}

bool Crc32CarrylessSupported() {
#if defined(VT_CRC32_CARRYLESS)
    // Static initialisers may run before the library's own feature probe.
    __builtin_cpu_init();
    return __builtin_cpu_supports("pclmul");
#else
    return false;
#endif
}

bool Crc32Carryless = Crc32CarrylessSupported();

bool Crc32_SetCarryless(bool on) {
    Crc32Carryless = on && Crc32CarrylessSupported();
    return Crc32Carryless;
}
