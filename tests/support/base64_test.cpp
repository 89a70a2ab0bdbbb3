/*
 * Checks Base64 encoding and decoding against known pairs, malformed text, tight capacities and
 * text with no terminator. Encode and Decode wrap the calls and carry checks of their own, so a
 * misplaced terminator or a write outside the destination fails in whichever test caused it. The
 * decoder leaves the last byte of its capacity unwritten, so a full result needs a capacity one
 * above its length.
 */
#include "engine/support/base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Encode(const std::string& bytes) {
    // The filler is not zero, so the check on the last element proves the encoder put its
    // terminator exactly at the computed length: index 8 for 4 bytes.
    std::vector<char> text(Base64EncodedLength(bytes.size()) + 1, '#');
    Base64Encode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), text.data());
    EXPECT_EQ(text.back(), 0);
    return text.data();
}

// Decodes into a buffer with guard bytes on both sides, which must stay intact.
std::string Decode(const char* text, size_t capacity, bool terminate, size_t* written = nullptr) {
    constexpr uint8_t kGuard = 0xA5;
    std::vector<uint8_t> buffer(capacity + 16, kGuard);
    const size_t n = Base64Decode(text, capacity, buffer.data() + 8, terminate);
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(buffer[i], kGuard) << "before, byte " << i;
    for (size_t i = 8 + capacity; i < buffer.size(); ++i)
        EXPECT_EQ(buffer[i], kGuard) << "after, byte " << i;
    if (capacity > 0) {
        EXPECT_EQ(buffer[8 + capacity - 1], kGuard) << "the last byte is never written";
    }
    if (written) *written = n;
    return std::string(reinterpret_cast<const char*>(buffer.data() + 8), n);
}

TEST(Base64, EncodeTable) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"a", "YQ=="},
        {"ab", "YWI="},
        {"abc", "YWJj"},
        {"abcd", "YWJjZA=="},
        {std::string("\x00\xff\xfe", 3), "AP/+"},
        {"Valmorth Tessrift", "VmFsbW9ydGggVGVzc3JpZnQ="},
    };
    for (const auto& [bytes, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Encode(bytes), text);
        EXPECT_EQ(Decode(text.c_str(), bytes.size() + 1, false), bytes);
        EXPECT_EQ(Base64DecodedLength(text.c_str()), bytes.size());
    }
}

TEST(Base64, DecodeStopsAtPaddingAndStrangers) {
    // Each digit before the stop carries 6 bits and only whole bytes come out: "YWI" holds 18 bits
    // and gives 2 bytes, "Y" gives none. Blanks and newlines end the text too; they are not
    // skipped.
    const std::pair<const char*, std::string> cases[] = {
        {"YWI=", "ab"}, {"YWI", "ab"},        {"YW Jj", "a"}, {"YWJj\nYWJj", "abc"},
        {"Y", ""},      {"YQ", "a"},          {"=YWJj", ""},  {"YWJj=YWJj", "abc"},
        {"YW*Jj", "a"}, {"\xc3\xa9YWJj", ""}, {"", ""},       {"YWJjZ", "abc"},
    };
    for (const auto& [text, bytes] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Decode(text, 64, false), bytes);
        EXPECT_EQ(Base64DecodedLength(text), bytes.size());
    }
}

TEST(Base64, CapacityKeepsItsLastByte) {
    size_t n = 0;
    EXPECT_EQ(Decode("YWJj", 3, true, &n), "ab");  // no room for the terminator either
    EXPECT_EQ(n, 2u);
    // The only byte is the reserved one, so neither data nor terminator is written.
    EXPECT_EQ(Decode("YWJj", 1, true, &n), "");
    EXPECT_EQ(Decode("YWJj", 0, true, &n), "");
    EXPECT_EQ(n, 0u);

    std::vector<uint8_t> buffer(8, 0xEE);
    EXPECT_EQ(Base64Decode("YWI=", buffer.size(), buffer.data(), true), 2u);
    EXPECT_EQ(buffer[2], 0);     // terminated
    EXPECT_EQ(buffer[3], 0xEE);  // and nothing more
    buffer.assign(8, 0xEE);
    Base64Decode("YWI=", buffer.size(), buffer.data(), false);
    EXPECT_EQ(buffer[2], 0xEE);

    EXPECT_EQ(Base64Decode(nullptr, 8, buffer.data(), true), 0u);
    EXPECT_EQ(Base64Decode("YWJj", 8, nullptr, true), 0u);
}

TEST(Base64, LengthBoundedTextNeedsNoTerminator) {
    const char text[4] = {'Y', 'W', 'J', 'j'};  // no zero after it
    uint8_t out[8] = {};
    EXPECT_EQ(Base64DecodeN(text, 2, sizeof out, out, false), 1u);
    EXPECT_EQ(out[0], 'a');
    EXPECT_EQ(Base64DecodeN(text, sizeof text, sizeof out, out, false), 3u);
}

TEST(Base64, EveryByteValueRoundTrips) {
    std::string all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
    // 37 is one more than a multiple of 3, so the lengths 0, 37, 74 leave 0, 1 and 2 bytes over
    // and take each form of padding in turn.
    for (size_t len = 0; len <= all.size(); len += 37) {
        const std::string bytes = all.substr(0, len);
        const std::string text = Encode(bytes);
        // The data just fits here, so the requested terminator must be dropped.
        EXPECT_EQ(Decode(text.c_str(), Base64DecodedLength(text.c_str()) + 1, true), bytes);
    }
}

}  // namespace
