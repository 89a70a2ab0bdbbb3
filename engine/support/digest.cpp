/*
 * Computes MD5 and SHA-1 digests, either step by step through a context or in one call that
 * returns lower-case hexadecimal text. A context holds the running state, a 64-byte block being
 * filled and the number of bits taken so far; each full block is mixed into the state. The order
 * is initialise, feed any number of pieces, then finish, which pads the last block and appends the
 * bit count. The two algorithms share only the rotation and differ in byte order: MD5 is
 * little-endian, SHA-1 big-endian.
 */
#include "engine/support/digest.h"

#include <cstdio>
#include <cstring>

// [MD5] ---------------------------------------------------------------------

namespace {

// n must lie in 1 to 31, since a shift by 32 is undefined; the callers here pass 1, 5, 30 or a
// value from kMd5Shift.
constexpr uint32_t Rotl(uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

// Per-round shift amounts and the sine-derived constants of RFC 1321.
constexpr int kMd5Shift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                               5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                               4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                               6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
constexpr uint32_t kMd5K[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// One 64-byte block; words are little-endian.
void MD5_Transform(uint32_t state[4], const uint8_t block[64]) {
    // The words are put together byte by byte, so the result does not depend on the host's byte
    // order or on the block's alignment.
    uint32_t m[16];
    for (int i = 0; i < 16; ++i)
        m[i] = uint32_t(block[i * 4]) | uint32_t(block[i * 4 + 1]) << 8 |
               uint32_t(block[i * 4 + 2]) << 16 | uint32_t(block[i * 4 + 3]) << 24;
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    // Four rounds of 16 steps, each with its own mixing function and its own order g of the
    // message words. Each round uses every word once: step 16 takes word (5 * 16 + 1) % 16 = 1,
    // step 17 word 6.
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int g;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        // The order matters: the old d is saved for a, and c takes the old b before b changes. f
        // was already computed from the old values.
        const uint32_t next = d;
        d = c;
        c = b;
        b = b + Rotl(a + f + kMd5K[i] + m[g], kMd5Shift[i]);
        a = next;
    }
    // Added to the previous state rather than replacing it, which chains each block to those
    // before it.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

}  // namespace

void MD5_Init(MD5_CTX* c) {
    // The zeroed count matters as much as the state, because MD5_Update derives its place in the
    // buffer from it.
    std::memset(c, 0, sizeof *c);
    c->state[0] = 0x67452301;
    c->state[1] = 0xefcdab89;
    c->state[2] = 0x98badcfe;
    c->state[3] = 0x10325476;
}

void MD5_Update(MD5_CTX* c, const void* bytes, size_t length) {
    const auto* in = static_cast<const uint8_t*>(bytes);
    // The bit count divided by 8, modulo 64, is the number of bytes already waiting in the buffer.
    size_t index = (c->count[0] >> 3) & 63;
    // The two halves are joined so that a carry out of the low word reaches the high one.
    const uint64_t bits = (uint64_t(c->count[1]) << 32 | c->count[0]) + uint64_t(length) * 8;
    c->count[0] = static_cast<uint32_t>(bits);
    c->count[1] = static_cast<uint32_t>(bits >> 32);
    while (length > 0) {
        // With 60 bytes waiting and 10 more to add, the first pass takes 4 and mixes the block,
        // and the second leaves 6 waiting.
        const size_t take = length < 64 - index ? length : 64 - index;
        std::memcpy(c->buffer + index, in, take);
        index += take;
        in += take;
        length -= take;
        if (index == 64) {
            MD5_Transform(c->state, c->buffer);
            index = 0;
        }
    }
}

void MD5_Final(MD5_CTX* c) {
    // 0x80, zeros up to 56 mod 64, then the bit count little-endian.
    uint8_t length[8];
    // Saved before any padding is fed, because MD5_Update counts the padding bytes too.
    for (int i = 0; i < 8; ++i) length[i] = static_cast<uint8_t>(c->count[i / 4] >> (8 * (i % 4)));
    const size_t index = (c->count[0] >> 3) & 63;
    static const uint8_t kPadding[64] = {0x80};
    // A 3-byte message gets 53 bytes of padding. With 60 bytes waiting there is no room left for
    // the length, so 60 more carry it to 56 in the next block. The largest case, 56 waiting, needs
    // all 64 bytes of kPadding.
    MD5_Update(c, kPadding, index < 56 ? 56 - index : 120 - index);
    // These 8 bytes fill the block exactly, so the last transform has run before the digest is
    // read from the state.
    MD5_Update(c, length, 8);
    for (int i = 0; i < 16; ++i)
        c->digest[i] = static_cast<uint8_t>(c->state[i / 4] >> (8 * (i % 4)));
}

// [SHA-1] --------------------------------------------------------------------

namespace {

// One 64-byte block; words are big-endian.
void SHA1_ProcessBlock(SHA1Context* c) {
    uint32_t w[80];
    for (int t = 0; t < 16; ++t)
        w[t] = uint32_t(c->messageBlock[t * 4]) << 24 | uint32_t(c->messageBlock[t * 4 + 1]) << 16 |
               uint32_t(c->messageBlock[t * 4 + 2]) << 8 | uint32_t(c->messageBlock[t * 4 + 3]);
    // Stretches the 16 message words to 80, each built from four earlier ones.
    for (int t = 16; t < 80; ++t) w[t] = Rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
    uint32_t a = c->messageDigest[0], b = c->messageDigest[1], cc = c->messageDigest[2],
             d = c->messageDigest[3], e = c->messageDigest[4];
    for (int t = 0; t < 80; ++t) {
        uint32_t f, k;
        if (t < 20) {
            f = (b & cc) | (~b & d);
            k = 0x5A827999;
        } else if (t < 40) {
            f = b ^ cc ^ d;
            k = 0x6ED9EBA1;
        } else if (t < 60) {
            f = (b & cc) | (b & d) | (cc & d);
            k = 0x8F1BBCDC;
        } else {
            f = b ^ cc ^ d;
            k = 0xCA62C1D6;
        }
        // Computed before the shift below, which overwrites the values it needs.
        const uint32_t temp = Rotl(a, 5) + f + e + w[t] + k;
        e = d;
        d = cc;
        cc = Rotl(b, 30);
        b = a;
        a = temp;
    }
    c->messageDigest[0] += a;
    c->messageDigest[1] += b;
    c->messageDigest[2] += cc;
    c->messageDigest[3] += d;
    c->messageDigest[4] += e;
    c->messageBlockIndex = 0;
}

// Expects fewer than 64 bytes waiting, which SHA1_Input ensures by processing a block as soon as
// it is full; the marker byte therefore fits.
void SHA1_PadMessage(SHA1Context* c) {
    c->messageBlock[c->messageBlockIndex++] = 0x80;
    // With 55 message bytes the marker ends at 56 and the length still fits. With 56 it ends at
    // 57, so this block is zero-filled and processed, and the length goes into a second one.
    if (c->messageBlockIndex > 56) {
        while (c->messageBlockIndex < 64) c->messageBlock[c->messageBlockIndex++] = 0;
        SHA1_ProcessBlock(c);
    }
    while (c->messageBlockIndex < 56) c->messageBlock[c->messageBlockIndex++] = 0;
    // High word first, most significant byte first: a 3-byte message has 24 bits, so byte 63
    // becomes 24 and the other seven are 0.
    for (int i = 0; i < 4; ++i) {
        c->messageBlock[56 + i] = static_cast<uint8_t>(c->lengthHigh >> (24 - 8 * i));
        c->messageBlock[60 + i] = static_cast<uint8_t>(c->lengthLow >> (24 - 8 * i));
    }
    SHA1_ProcessBlock(c);
}

}  // namespace

void SHA1_Reset(SHA1Context* c) {
    std::memset(c, 0, sizeof *c);
    c->messageDigest[0] = 0x67452301;
    c->messageDigest[1] = 0xEFCDAB89;
    c->messageDigest[2] = 0x98BADCFE;
    c->messageDigest[3] = 0x10325476;
    c->messageDigest[4] = 0xC3D2E1F0;
}

void SHA1_Input(SHA1Context* c, const void* bytes, size_t length) {
    if (length == 0) return;
    // Padding has already gone into the state, so further input cannot continue the message. The
    // context stays unusable until SHA1_Reset; empty input has returned above and does no harm.
    if (c->computed) c->corrupted = true;
    if (c->corrupted) return;
    const auto* in = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < length && !c->corrupted; ++i) {
        c->messageBlock[c->messageBlockIndex++] = in[i];
        c->lengthLow += 8;
        // The low word reaching 0 means a carry into the high one. If that wraps as well, the
        // length no longer fits 64 bits, and the loop stops.
        if (c->lengthLow == 0 && ++c->lengthHigh == 0) c->corrupted = true;
        if (c->messageBlockIndex == 64) SHA1_ProcessBlock(c);
    }
}

bool SHA1_Result(SHA1Context* c) {
    if (c->corrupted) return false;
    // The flag keeps a repeated call from padding twice, so it returns true with the same digest.
    if (!c->computed) {
        SHA1_PadMessage(c);
        std::memset(c->messageBlock, 0, sizeof c->messageBlock);
        c->computed = true;
    }
    return true;
}

std::string MD5_Hex(const void* bytes, size_t length) {
    MD5_CTX c;
    MD5_Init(&c);
    MD5_Update(&c, bytes, length);
    MD5_Final(&c);
    // 32 digits and a terminator. Each snprintf ends its pair with a zero byte that the next pair
    // overwrites; the last one lands in text[32].
    char text[33];
    for (int i = 0; i < 16; ++i) std::snprintf(text + 2 * i, 3, "%02x", c.digest[i]);
    return std::string(text, 32);
}

std::string SHA1_Hex(const void* bytes, size_t length) {
    SHA1Context c;
    SHA1_Reset(&c);
    SHA1_Input(&c, bytes, length);
    SHA1_Result(&c);
    // Printing each word as an eight-digit number gives its most significant byte first, the order
    // SHA-1 calls for.
    char text[41];
    for (int i = 0; i < 5; ++i)
        std::snprintf(text + 8 * i, 9, "%08x", static_cast<unsigned>(c.messageDigest[i]));
    return std::string(text, 40);
}
