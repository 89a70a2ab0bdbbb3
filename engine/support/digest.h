// The two message digests: MD5 (RFC 1321) and SHA-1 (RFC 3174 / FIPS 180-4),
// fed incrementally: the result depends only on the concatenated bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct MD5_CTX {
    uint32_t count[2];  // bits fed, low word first
    uint32_t state[4];
    uint8_t buffer[64];
    uint8_t digest[16];
};
void MD5_Init(MD5_CTX* context);
void MD5_Update(MD5_CTX* context, const void* bytes, size_t length);
// The 16-byte digest goes to context->digest.
void MD5_Final(MD5_CTX* context);

struct SHA1Context {
    uint32_t messageDigest[5];
    uint32_t lengthLow, lengthHigh;  // message length in bits
    int32_t messageBlockIndex;
    uint8_t messageBlock[64];
    bool computed;
    bool corrupted;  // input after the result, or a message past 2^64 - 1 bits
};
void SHA1_Reset(SHA1Context* context);
void SHA1_Input(SHA1Context* context, const void* bytes, size_t length);
// Pads (once) and leaves the five words in messageDigest; false for a
// corrupted context.
bool SHA1_Result(SHA1Context* context);

// Lower-case hexadecimal digests of a whole byte string: 32 and 40 digits.
std::string MD5_Hex(const void* bytes, size_t length);
std::string SHA1_Hex(const void* bytes, size_t length);
