// SHA-1 (FIPS 180-4) with incremental input: Reset, any number of Input
// calls of any length, then Result, which pads once and leaves the five hash
// words in the context. Input after Result, or past 2^64 - 1 bits, marks the
// context corrupted and Result then fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct SHA1Context {
    uint32_t hash[5];
    uint32_t lengthLow;   // message length in bits, low word
    uint32_t lengthHigh;  // and high word
    int32_t blockIndex;
    uint8_t block[64];
    bool computed;
    bool corrupted;
};

void SHA1_Reset(SHA1Context* context);
void SHA1_Input(SHA1Context* context, const void* bytes, size_t length);
bool SHA1_Result(SHA1Context* context);

// The digest of a block as 40 lower-case hexadecimal digits.
std::string SHA1_Hex(const void* bytes, size_t length);
