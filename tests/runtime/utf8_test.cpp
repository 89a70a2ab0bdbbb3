/*
 * Checks reading, writing, counting, comparing and searching UTF-8 text. Decoding moves the
 * caller's pointer on and yields 16-bit characters; a byte that starts no complete sequence comes
 * out as its own value, one byte at a time. Counting treats a cut sequence in the same way, and
 * comparisons work on characters rather than bytes, while searches return pointers into the text
 * that was passed in.
 */
#include "engine/runtime/utf8.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

TEST(Utf8, GetCharDecodesByLeadByteAndNeverPassesTheTerminator) {
    struct Case {
        const char* bytes;
        std::vector<uint16_t> chars;  // up to and including the terminator
        std::vector<int> steps;       // bytes each character took
    };
    // In the four-byte case F0 9F 98 is read as a three-byte sequence: 0 << 12 | 0x1F << 6 | 0x18
    // = 0x07D8. The 0x80 left over then stands alone.
    const Case cases[] = {
        {"A\xC3\xA9", {'A', 0xE9, 0}, {1, 2, 1}},
        {"\xE2\x82\xAC", {0x20AC, 0}, {3, 1}},
        {"\xF0\x9F\x98\x80", {0x07D8, 0x80, 0}, {3, 1, 1}},  // four bytes read as three + one
        {"a\xC3", {'a', 0xC3, 0}, {1, 1, 1}},                // lead right before the end
        {"\xE2\x82", {0xE2, 0x82, 0}, {1, 1, 1}},
        {"\xE2", {0xE2, 0}, {1, 1}},
        {"\xC3x", {0xC3, 'x', 0}, {1, 1, 1}},  // no continuation byte
        {"\xA9z", {0xA9, 'z', 0}, {1, 1, 1}},  // stray continuation byte
    };
    for (const Case& c : cases) {
        const char* p = c.bytes;
        for (size_t i = 0; i < c.chars.size(); ++i) {
            const char* before = p;
            EXPECT_EQ(UTF8_GetChar(&p), c.chars[i]) << i;
            EXPECT_EQ(p - before, c.steps[i]) << i;
        }
        // Reading the terminator also moves the pointer, so a caller must stop at the 0 and not
        // read again.
        EXPECT_EQ(p, c.bytes + std::strlen(c.bytes) + 1) << "stopped right after the terminator";
    }
}

TEST(Utf8, PutCharRoundTrips) {
    // The values sit on both sides of each change in encoded length: 0x7F and 0x80, 0x7FF and
    // 0x800. 0xFFFF is the largest that a 16-bit result can hold.
    for (uint32_t cp : {0x41u, 0x7Fu, 0x80u, 0xE9u, 0x7FFu, 0x800u, 0x20ACu, 0xFFFFu}) {
        char buffer[4] = {};
        char* p = buffer;
        UTF8_PutChar(&p, cp);
        const char* q = buffer;
        EXPECT_EQ(UTF8_GetChar(&q), cp);
        EXPECT_EQ(q, p);
    }
    char euro[4] = {};
    char* p = euro;
    UTF8_PutChar(&p, 0x20AC);
    EXPECT_STREQ(euro, "\xE2\x82\xAC");
}

TEST(Utf8, Length) {
    EXPECT_EQ(UTF8_Length("\xC3\xA9\xC3\xA8\xC3\xAA"), 3);
    EXPECT_EQ(UTF8_Length("a\xE2\x82\xAC"), 2);
    EXPECT_EQ(UTF8_Length(""), 0);
    EXPECT_EQ(UTF8_Length(nullptr), 0);
    EXPECT_EQ(UTF8_Length("ab\xE2"), 3);  // a cut sequence is one character
    // The bytes after the terminator are never reached.
    const char buffer[] = {'a', '\xE2', '\0', '\x82', '\xAC', 'b', '\0'};
    EXPECT_EQ(UTF8_Length(buffer), 2);
}

TEST(Utf8, CompareN) {
    struct Case {
        const char* a;
        const char* b;
        int n;
        int sign;
    };
    const Case cases[] = {
        {"abc", "abd", 2, 0},    {"abc", "abd", 3, -1},
        {"abd", "abc", 3, 1},    {"ab", "ab", 5, 0},
        {"ab", "abc", 5, -1},    {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA8", 2, 0},
        {"\xC3\xA9", "z", 1, 1},  // by code point (0xE9 > 'z')
        {"xa", "xb", -1, 0},      // a negative count compares the first characters
        {"ya", "xb", -3, 1},     {"a", "b", 0, 0},
    };
    for (const Case& c : cases) {
        const int r = UTF8_CompareN(c.a, c.b, c.n);
        // The size of the result is a character difference, so the table compares only its sign.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " " << c.b << " " << c.n;
    }
    // After the equal "ab" the terminator meets 'c', which gives 0 - 'c'.
    EXPECT_EQ(UTF8_CompareN("ab", "abc", 5), -'c');
}

TEST(Utf8, CompareNoCase) {
    EXPECT_EQ(UTF8_CompareNoCase("Hello", "hELLO"), 0);
    EXPECT_EQ(UTF8_CompareNoCase("\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89"), 0);  // Été / éTÉ
    EXPECT_EQ(UTF8_CompareNoCase("\xD0\x96", "\xD0\xB6"), 0);                    // Cyrillic Ж / ж
    // The difference is taken from the characters as they stand.
    EXPECT_EQ(UTF8_CompareNoCase("Ab", "aC"), 'b' - 'C');
    EXPECT_EQ(UTF8_CompareNoCase("abc", "ab"), 'c');
    EXPECT_EQ(UTF8_CompareNoCase("", ""), 0);
}

TEST(Utf8, FindSubstringAndLastOfEither) {
    const char* text = "d\xC3\xA9j\xC3\xA0 vu d\xC3\xA9j\xC3\xA0";
    // Offsets are in bytes: é takes two, so j is at 3 and v at 7.
    EXPECT_EQ(UTF8_FindSubstring(text, "j\xC3\xA0"), text + 3);
    EXPECT_EQ(UTF8_FindSubstring(text, "vu d"), text + 7);
    EXPECT_EQ(UTF8_FindSubstring(text, "jj"), nullptr);
    EXPECT_EQ(UTF8_FindSubstring(text, "\xC3\xA0 vu d\xC3\xA9j\xC3\xA0!"), nullptr);
    EXPECT_EQ(UTF8_FindSubstring(text, ""), text);
    // An empty text gives null even for an empty search text, unlike the line above.
    EXPECT_EQ(UTF8_FindSubstring("", ""), nullptr);
    EXPECT_EQ(UTF8_FindSubstring("", "a"), nullptr);

    const char* path = "saves\\slot1/profile.\xC3\xA9t\xC3\xA9.ini";
    EXPECT_EQ(UTF8_FindLastOfEither(path, '\\', '/'), path + 11);
    EXPECT_EQ(UTF8_FindLastOfEither(path, '.', '.'), path + 25);
    // The characters sought are code points, so 0xE9 matches the two-byte é and the result points
    // to its first byte. Passing one character twice searches for it alone.
    EXPECT_EQ(UTF8_FindLastOfEither(path, 0xE9, 0xE9), path + 23);
    EXPECT_EQ(UTF8_FindLastOfEither("abc", '/', '\\'), nullptr);
}
