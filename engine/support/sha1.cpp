// SHA-1: 80 rounds over 64-byte blocks of big-endian words; padding 0x80,
// zeros, then the 64-bit big-endian bit length.
#include "engine/support/sha1.h"

#include <cstdio>

namespace {

// n must stay between 1 and 31: with 0 the right shift would be by 32, which is undefined for a
// 32-bit word. The callers pass 1, 5 and 30.
uint32_t Rotl(uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

void ProcessBlock(SHA1Context* c) {
    static const uint32_t kK[4] = {0x5A827999, 0x6ED9EBA1, 0x8F1BBCDC, 0xCA62C1D6};
    uint32_t w[80];
    // Building the words by shifts gives the same result on hosts of either byte order.
    for (int t = 0; t < 16; ++t)
        w[t] = (static_cast<uint32_t>(c->block[4 * t]) << 24) |
               (static_cast<uint32_t>(c->block[4 * t + 1]) << 16) |
               (static_cast<uint32_t>(c->block[4 * t + 2]) << 8) | c->block[4 * t + 3];
    for (int t = 16; t < 80; ++t) w[t] = Rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
    uint32_t a = c->hash[0], b = c->hash[1], cc = c->hash[2], d = c->hash[3], e = c->hash[4];
    for (int t = 0; t < 80; ++t) {
        uint32_t f;
        if (t < 20)
            f = (b & cc) | (~b & d);
        else if (t < 40 || t >= 60)
            f = b ^ cc ^ d;
        else
            f = (b & cc) | (b & d) | (cc & d);
        const uint32_t temp = Rotl(a, 5) + f + e + w[t] + kK[t / 20];
        e = d;
        d = cc;
        cc = Rotl(b, 30);
        b = a;
        a = temp;
    }
    // Added to the old words, not stored over them, so the result depends on every earlier block
    // too.
    c->hash[0] += a;
    c->hash[1] += b;
    c->hash[2] += cc;
    c->hash[3] += d;
    c->hash[4] += e;
    c->blockIndex = 0;
}

void PadMessage(SHA1Context* c) {
    c->block[c->blockIndex++] = 0x80;
    // The length needs bytes 56 to 63. With 55 message bytes in the block the index is now 56 and
    // the length still fits; with 56 it is 57, so this block is zero-filled and hashed, and the
    // length goes into a further one.
    if (c->blockIndex > 56) {
        while (c->blockIndex < 64) c->block[c->blockIndex++] = 0;
        ProcessBlock(c);
    }
    while (c->blockIndex < 56) c->block[c->blockIndex++] = 0;
    for (int i = 0; i < 4; ++i) {
        c->block[56 + i] = static_cast<uint8_t>(c->lengthHigh >> (24 - 8 * i));
        c->block[60 + i] = static_cast<uint8_t>(c->lengthLow >> (24 - 8 * i));
    }
    ProcessBlock(c);
}

}  // namespace

void SHA1_Reset(SHA1Context* c) {
    c->hash[0] = 0x67452301;
    c->hash[1] = 0xEFCDAB89;
    c->hash[2] = 0x98BADCFE;
    c->hash[3] = 0x10325476;
    c->hash[4] = 0xC3D2E1F0;
    c->lengthLow = c->lengthHigh = 0;
    c->blockIndex = 0;
    c->computed = false;
    c->corrupted = false;
}

void SHA1_Input(SHA1Context* c, const void* bytes, size_t length) {
    if (c->computed) c->corrupted = true;
    if (c->corrupted) return;
    const auto* p = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < length && !c->corrupted; ++i) {
        c->block[c->blockIndex++] = p[i];
        c->lengthLow += 8;
        // The low word grows in steps of 8, so it wraps to exactly 0, once every 2^29 bytes, and
        // carries into the high word. The high word wrapping as well means the length no longer
        // fits in 64 bits.
        if (c->lengthLow == 0 && ++c->lengthHigh == 0) c->corrupted = true;
        if (c->blockIndex == 64) ProcessBlock(c);
    }
}

bool SHA1_Result(SHA1Context* c) {
    if (c->corrupted) return false;
    // Padding changes the hash words, so a second call must skip it and leave the same digest.
    if (!c->computed) {
        PadMessage(c);
        c->computed = true;
    }
    return true;
}

std::string SHA1_Hex(const void* bytes, size_t length) {
    SHA1Context c;
    SHA1_Reset(&c);
    SHA1_Input(&c, bytes, length);
    SHA1_Result(&c);
    char text[41];
    // Each call writes eight digits and a NUL that the next call overwrites; the last NUL lands in
    // text[40].
    for (int i = 0; i < 5; ++i) std::snprintf(text + 8 * i, 9, "%08x", c.hash[i]);
    return std::string(text, 40);
}
