// MurmurHash3 (x86, 32-bit) for the text keys of CHashMap.
#include <cstring>

#include "engine/runtime/hash_map.h"

namespace {

// r must be 1 to 31: 0 would shift by 32, which is undefined.
inline uint32_t Rotl32(uint32_t x, int r) {
    return (x << r) | (x >> (32 - r));
}

// Assembled byte by byte, so the key needs no alignment and byte order does not matter: 01 02 03
// 04 gives 0x04030201.
inline uint32_t ReadBlock(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

uint32_t MurmurHash3_x86_32(const void* key, int length, uint32_t seed) {
    const auto* data = static_cast<const uint8_t*>(key);
    const int blocks = length / 4;
    const uint32_t c1 = 0xcc9e2d51u;
    const uint32_t c2 = 0x1b873593u;
    uint32_t h1 = seed;

    for (int i = 0; i < blocks; ++i) {
        uint32_t k1 = ReadBlock(data + i * 4);
        k1 *= c1;
        k1 = Rotl32(k1, 15);
        k1 *= c2;
        h1 ^= k1;
        h1 = Rotl32(h1, 13);
        h1 = h1 * 5 + 0xe6546b64u;
    }

    const uint8_t* tail = data + blocks * 4;
    uint32_t k1 = 0;
    // A 7-byte key has one block and 3 tail bytes, which fall through all three cases; a multiple
    // of 4 skips them.
    switch (length & 3) {
        case 3:
            k1 ^= static_cast<uint32_t>(tail[2]) << 16;
            [[fallthrough]];
        case 2:
            k1 ^= static_cast<uint32_t>(tail[1]) << 8;
            [[fallthrough]];
        case 1:
            k1 ^= tail[0];
            k1 *= c1;
            k1 = Rotl32(k1, 15);
            k1 *= c2;
            h1 ^= k1;
    }

    // Zero tail bytes leave h1 unchanged, so only the length tells one zero byte from two.
    h1 ^= static_cast<uint32_t>(length);
    h1 ^= h1 >> 16;
    h1 *= 0x85ebca6bu;
    h1 ^= h1 >> 13;
    h1 *= 0xc2b2ae35u;
    h1 ^= h1 >> 16;
    return h1;
}

uint32_t StringHash(const char* text) {
    // Null hashes to 0, as does an empty text with seed 0.
    if (!text) return 0;
    return MurmurHash3_x86_32(text, static_cast<int>(std::strlen(text)), 0);
}
