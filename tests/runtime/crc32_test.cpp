#include "engine/runtime/crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

TEST(Crc32, KnownValues) {
    Crc32_BuildTable();
    EXPECT_EQ(Crc32String("abc"), 0xCADBBE3Du);
    EXPECT_EQ(Crc32String(""), 0xFFFFFFFFu);
    EXPECT_EQ(Crc32String(nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(Crc32Buffer("abc", 3), 0xCADBBE3Du);
    EXPECT_EQ(Crc32Data("abc", 0, 1234), 1234u);
    EXPECT_EQ(Crc32Data("abc", -1, 1234), 1234u);
    EXPECT_EQ(Crc32Update("bc", Crc32String("a")), 0xCADBBE3Du);
    EXPECT_EQ(Crc32Update(nullptr, 77), 77u);
}

TEST(Crc32, InvertedStandardCrcForEveryLengthAndAlignment) {
    std::vector<uint8_t> bytes(300);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 37 + 11);
    for (size_t start = 0; start < 8; ++start) {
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
    EXPECT_EQ(Crc32Data(bytes.data() + 101, 199, Crc32Buffer(bytes.data(), 101)), whole);
}
