/*
 * Checks that the engine's CRC-32 is the bitwise complement of zlib's crc32 and that its entry
 * points agree with one another. The result doubles as the running value, so a checksum can be
 * continued piece by piece. The eight-byte shortcuts are compared with the general buffer routine,
 * with carry-less multiplication switched off and on.
 */
#include "engine/runtime/crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

TEST(Crc32, KnownValues) {
    Crc32_BuildTable();
    EXPECT_EQ(Crc32String("abc"), 0xCADBBE3Du);
    // Empty and null text leave the starting value, all ones, untouched.
    EXPECT_EQ(Crc32String(""), 0xFFFFFFFFu);
    EXPECT_EQ(Crc32String(nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(Crc32Buffer("abc", 3), 0xCADBBE3Du);
    // A length of zero or less returns the running value passed in.
    EXPECT_EQ(Crc32Data("abc", 0, 1234), 1234u);
    EXPECT_EQ(Crc32Data("abc", -1, 1234), 1234u);
    EXPECT_EQ(Crc32Update("bc", Crc32String("a")), 0xCADBBE3Du);
    EXPECT_EQ(Crc32Update(nullptr, 77), 77u);
}

TEST(Crc32, InvertedStandardCrcForEveryLengthAndAlignment) {
    std::vector<uint8_t> bytes(300);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 37 + 11);
    for (size_t start = 0; start < 8; ++start) {
        // Steps by 1 up to length 40 to cover the short tails, then by 37 to reach longer blocks
        // cheaply.
        for (size_t n = 0; start + n <= bytes.size(); n += (n < 40 ? 1 : 37)) {
            const uint32_t standard =
                static_cast<uint32_t>(crc32(0, bytes.data() + start, static_cast<uInt>(n)));
            EXPECT_EQ(Crc32Buffer(bytes.data() + start, static_cast<int64_t>(n)), ~standard)
                << start << " " << n;
        }
    }
    for (size_t start = 0; start < 8; ++start)
        EXPECT_EQ(Crc32Eight(bytes.data() + start), Crc32Buffer(bytes.data() + start, 8)) << start;
    // A running value continues across pieces.
    const uint32_t whole = Crc32Buffer(bytes.data(), 300);
    // 101 and 199 bytes make up the 300, split at an odd offset.
    EXPECT_EQ(Crc32Data(bytes.data() + 101, 199, Crc32Buffer(bytes.data(), 101)), whole);
}

// The bits of number keys at the edges of the double format, and random
// words: every path of Crc32Eight gives the length loop's value for each.
namespace {
std::vector<uint64_t> EightByteKeys() {
    std::vector<uint64_t> keys = {
        0x0000000000000000ull,  // 0
        0x8000000000000000ull,  // -0
        0x7FF8000000000000ull,  // quiet NaN
        0xFFF8000000000000ull,  // negative quiet NaN
        0x7FF0000000000001ull,  // signalling NaN
        0x7FFFFFFFFFFFFFFFull,  // NaN, every payload bit
        0x0000000000000001ull,  // smallest denormal
        0x000FFFFFFFFFFFFFull,  // largest denormal
        0x3FF0000000000000ull,  // 1
        0xBFF0000000000000ull,  // -1
        0x7FF0000000000000ull,  // infinity
        0xFFFFFFFFFFFFFFFFull, 0x00000000FFFFFFFFull, 0xFFFFFFFF00000000ull,
    };
    // A fixed nonzero seed makes this xorshift sequence the same on each run, so a failure can be
    // repeated.
    uint64_t x = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 2000; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        keys.push_back(x);
    }
    return keys;
}
}  // namespace

TEST(Crc32, EightBytesGiveTheSameValueOnEveryPath) {
    const bool was = Crc32Carryless;
    for (const bool carryless : {false, true}) {
        // The call returns the mode actually in effect, so on a processor without support both
        // rounds run with it off.
        const bool taken = Crc32_SetCarryless(carryless);
        EXPECT_EQ(taken, carryless && Crc32CarrylessSupported());
        for (const uint64_t bits : EightByteKeys()) {
            const uint32_t loop = Crc32Buffer(&bits, 8);
            EXPECT_EQ(Crc32Eight(&bits), loop) << std::hex << bits << " carryless " << taken;
            EXPECT_EQ(Crc32EightByTable(bits), loop) << std::hex << bits;
#if defined(VT_CRC32_CARRYLESS)
            // Being compiled in is not enough: the processor must also have the instructions.
            if (Crc32CarrylessSupported()) {
                EXPECT_EQ(Crc32EightCarryless(bits), loop) << std::hex << bits;
            }
#endif
        }
    }
    Crc32_SetCarryless(was);
}
