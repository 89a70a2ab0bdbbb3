/*
 * Checks the text that FormatDouble and IntToText write into caller buffers. The double tests go
 * through Format, which turns a null result into "<null>" so that refusals and texts compare the
 * same way. They cover shortest output (digits 0), rounding to a given number of digits, and the
 * buffer sizes at which the call gives up. The integer test calls IntToText directly.
 */
#include "engine/runtime/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

// size is only what FormatDouble is told; it must not exceed the 256 bytes really there.
std::string Format(double v, int digits = 0, int size = 256) {
    char buffer[256];
    char* end = FormatDouble(buffer, &v, digits, size);
    if (!end) return "<null>";
    EXPECT_EQ(*end, '\0');
    EXPECT_EQ(end - buffer, static_cast<std::ptrdiff_t>(std::strlen(buffer)));
    return buffer;
}

double NaNWithPayload(uint64_t payload, bool negative) {
    // The payload must be nonzero and below 2^52: with zero the bits would spell infinity, and
    // larger values would run into the exponent.
    uint64_t bits = 0x7FF0000000000000ull | payload | (negative ? 1ull << 63 : 0);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

}  // namespace

TEST(FormatDouble, ShortestRoundTripLayout) {
    struct Case {
        double value;
        const char* text;
    };
    // Large values are padded with at most 20 zeros before the exponent form takes over: 1e20 and
    // 1.5e21 need 20 and stay plain, 1e21 and 1.5e22 need 21. On the small side, 0.000001 is the
    // last power of ten written plainly.
    const Case cases[] = {
        {1, "1"},
        {0.1, "0.1"},
        {123.456, "123.456"},
        {-2.5, "-2.5"},
        {0.000001, "0.000001"},
        {0.0000001, "1e-7"},
        {1.5e-7, "1.5e-7"},
        {-0.0000123, "-0.0000123"},
        {1e20, "100000000000000000000"},
        {1e21, "1e+21"},
        {1.5e21, "1500000000000000000000"},
        {1.5e22, "1.5e+22"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {std::numeric_limits<double>::denorm_min(), "5e-324"},
        {0.1 + 0.2, "0.30000000000000004"},
        {100, "100"},
        {0.0, "0"},
        {-0.0, "-0"},
        {std::numeric_limits<double>::infinity(), "Infinity"},
        {-std::numeric_limits<double>::infinity(), "-Infinity"},
        {std::nan(""), "NaN"},
        {NaNWithPayload(0x12345, true), "NaN"},
        {NaNWithPayload(0x8000000000001ull, false), "NaN"},
    };
    for (const Case& c : cases) EXPECT_EQ(Format(c.value), c.text) << c.text;
}

TEST(FormatDouble, SignificantDigitsAreCorrectlyRounded) {
    EXPECT_EQ(Format(123.456, 4), "123.5");
    EXPECT_EQ(Format(2.0 / 3.0, 3), "0.667");
    EXPECT_EQ(Format(1.0, 5), "1");       // no trailing zeros
    EXPECT_EQ(Format(0.125, 2), "0.12");  // ties to even on the exact value
    EXPECT_EQ(Format(123456789.0, 2), "120000000");
    EXPECT_EQ(Format(1.23456e-9, 3), "1.23e-9");
}

TEST(FormatDouble, TextThatDoesNotFitGivesNull) {
    // Even "Infinity" with its terminator would fit in 9 bytes, so these are refused by the
    // minimum size, not by the length of the text.
    for (double v : {0.0, 1.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()})
        EXPECT_EQ(Format(v, 0, 9), "<null>") << v;
    EXPECT_EQ(Format(1.0, 5, 14), "<null>");  // below digits + 10
    // 0.30000000000000004 has 17 digits: 17 + 6 bytes are needed up front, and
    // the text itself needs 20.
    EXPECT_EQ(Format(0.1 + 0.2, 0, 22), "<null>");
    EXPECT_EQ(Format(0.1 + 0.2, 0, 23), "0.30000000000000004");
    EXPECT_EQ(Format(-0.1 - 0.2, 0, 20), "<null>");
    EXPECT_EQ(Format(1e20, 0, 21), "<null>");
    EXPECT_EQ(Format(1e20, 0, 22), "100000000000000000000");
    // The text has 24 characters, so 24 bytes pass the 17 + 6 check but leave no room for the
    // terminator.
    EXPECT_EQ(Format(-1.7976931348623157e308, 0, 24), "<null>");
    EXPECT_EQ(Format(-1.7976931348623157e308, 0, 25), "-1.7976931348623157e+308");
}

TEST(IntToText, BasesAndSigns) {
    struct Case {
        int32_t value;
        int base;
        const char* text;
    };
    // INT32_MIN is included because its magnitude, 2^31, does not fit in an int32_t. Bases 0, 1
    // and 37 give an empty text.
    const Case cases[] = {
        {255, 16, "ff"},
        {-10, 2, "-1010"},
        {0, 10, "0"},
        {0, 2, "0"},
        {INT32_MIN, 10, "-2147483648"},
        {INT32_MIN, 2, "-10000000000000000000000000000000"},
        {INT32_MAX, 36, "zik0zj"},
        {-35, 36, "-z"},
        {12345, 1, ""},
        {12345, 37, ""},
        {-7, 0, ""},
    };
    for (const Case& c : cases) {
        // The longest case, INT32_MIN in base 2, takes a sign, 32 digits and the terminator:
        // exactly 34 bytes.
        char buffer[34];
        // The filler makes a missing terminator or an untouched buffer show up in the comparison.
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(IntToText(c.value, buffer, c.base), buffer);
        EXPECT_STREQ(buffer, c.text) << c.value << " base " << c.base;
    }
}
