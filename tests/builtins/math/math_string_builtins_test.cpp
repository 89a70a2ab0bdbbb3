// The Math family's text built-ins: positions by character from 1 with the
// clamping each one does, byte access, overlapping counts, replacements that
// are never searched again, "#" line breaks, case mapping by the
// environment's locale with the process locale left alone, refused huge
// repeats, and malformed UTF-8 read without passing the end of the text.
#include <gtest/gtest.h>

#include <locale.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/common/math_builtins_fixture.h"

namespace {

using MathStrings = MathBuiltinsTest;

struct StringCase {
    const char* name;
    std::vector<RValue> args;
    const char* text;
};

void ExpectTexts(const std::vector<StringCase>& cases) {
    for (const StringCase& c : cases) {
        const RValue r = CallBuiltin(c.name, c.args);
        std::string shown = c.name;
        for (const RValue& a : c.args) shown += std::string(" ").append(ResultText(a));
        EXPECT_EQ(ResultText(r), c.text) << shown;
        EXPECT_EQ(r.kind, static_cast<uint32_t>(VALUE_STRING)) << shown;
    }
}

TEST_F(MathStrings, PositionsCountCharactersAndAreClamped) {
    ExpectTexts({
        {"string_copy", {S("hello"), N(2), N(3)}, "ell"},
        {"string_copy", {S("hello"), N(0), N(2)}, "he"},
        {"string_copy", {S("hello"), N(9), N(2)}, ""},
        {"string_copy", {S("hello"), N(2), N(-1)}, ""},
        {"string_copy", {S("h\xC3\xA9llo"), N(2), N(2)}, "\xC3\xA9l"},
        {"string_copy", {S("a\xC0\x80\x62"), N(1), N(9)}, "a"},  // C0 80 decodes to 0: the end
        {"string_char_at", {S("h\xC3\xA9llo"), N(2)}, "\xC3\xA9"},
        {"string_char_at", {S("abc"), N(-4)}, "a"},
        {"string_char_at", {S("abc"), N(4)}, ""},
        {"string_delete", {S("hello"), N(2), N(100)}, "h"},
        {"string_delete", {S("hello"), N(6), N(1)}, "hello"},
        {"string_delete", {S("hello"), N(0), N(1)}, "hello"},
        {"string_delete", {S("hello"), N(2), N(0)}, "hello"},
        {"string_delete", {S("h\xC3\xA9llo"), N(2), N(1)}, "hllo"},
        {"string_delete", {S("ab\xC1\x81"), N(1), N(1)}, "bA"},  // what follows is encoded again
        {"string_insert", {S("XY"), S("abc"), N(2)}, "aXYbc"},
        {"string_insert", {S("XY"), S("abc"), N(99)}, "abcXY"},
        {"string_insert", {S("XY"), S("abc"), N(-3)}, "XYabc"},
        {"string_insert", {S("\xC3\xA9"), S("a\xC3\xA9"), N(2)}, "a\xC3\xA9\xC3\xA9"},
        // The text's characters are encoded again, the substring's bytes kept.
        {"string_insert", {S("\xC1\x81"), S("\xC1\x81\x62"), N(2)}, "A\xC1\x81\x62"},
    });
    struct NumberCase {
        const char* name;
        std::vector<RValue> args;
        double expected;
    } numbers[] = {
        {"string_pos", {S("b"), S("abcb")}, 2},
        {"string_pos", {S(""), S("abc")}, 0},
        {"string_pos", {S("abc"), S("ab")}, 0},
        {"string_pos", {S("llo"), S("h\xC3\xA9llo")}, 3},
        {"string_length", {S("h\xC3\xA9llo")}, 5},
        {"string_byte_length", {S("h\xC3\xA9llo")}, 6},
        {"string_ord_at", {S("abc"), N(0)}, 97},
        {"string_ord_at", {S("abc"), N(4)}, -1},
        {"string_ord_at", {S(""), N(1)}, -1},
        {"string_ord_at", {S("a\xE2\x82\xAC"), N(2)}, 0x20AC},
        {"string_byte_at", {S("abc"), N(10)}, 99},
        {"string_byte_at", {S("abc"), N(-5)}, 97},
        {"string_byte_at", {S(""), N(1)}, 0},
        {"string_byte_at", {S("\xC3\xA9"), N(1)}, 0xC3},
    };
    for (const NumberCase& c : numbers)
        EXPECT_EQ(Number(c.name, c.args), c.expected) << c.name << " " << ResultText(c.args[0]);
    EXPECT_EQ(Errors(), "");
}

TEST_F(MathStrings, SetByteAtReportsPositionsOutsideTheText) {
    ExpectTexts({
        {"string_set_byte_at", {S("abc"), N(2), N(88)}, "aXc"},
        {"string_set_byte_at", {S("abc"), N(3), N(0x141)}, "abA"},  // the low 8 bits
        {"string_set_byte_at", {S("abc"), N(2), N(0)}, "a"},        // a 0 ends the text
    });
    EXPECT_FALSE(Raised("string_set_byte_at"));
    for (double position : {0.0, 4.0}) {
        EXPECT_EQ(Text("string_set_byte_at", {S("abc"), N(position), N(65)}), "abc");
        EXPECT_TRUE(Raised("string_set_byte_at : index beyond end of string")) << position;
    }
    // The argument's own text is never written.
    const RValue shared = S("abc");
    EXPECT_EQ(
        ResultText(CallBuiltinAs(nullptr, nullptr, "string_set_byte_at", {shared, N(1), N(90)})),
        "Zbc");
    EXPECT_EQ(ResultText(shared), "abc");
    EXPECT_EQ(Errors(), "");  // not fatal
}

TEST_F(MathStrings, SearchesCountOverlapsAndNeverRescanReplacements) {
    ExpectTexts({
        {"string_replace_all", {S("aaa"), S("a"), S("aa")}, "aaaaaa"},
        {"string_replace_all", {S("ab"), S("a"), S("ba")}, "bab"},
        {"string_replace", {S("abab"), S("b"), S("")}, "aab"},
        {"string_replace_all", {S("abab"), S("b"), S("")}, "aa"},
        {"string_replace_all", {S(""), S("a"), S("b")}, ""},
        {"string_replace_all", {S("abc"), S(""), S("x")}, "abc"},
        {"string_replace_all", {S("h\xC3\xA9 h\xC3\xA9"), S("\xC3\xA9"), S("e")}, "he he"},
        {"string_replace", {S("xyz"), S("q"), S("r")}, "xyz"},
    });
    struct Case {
        const char* pattern;
        const char* text;
        double count;
    } counts[] = {
        {"aa", "aaaa", 3},
        {"", "abc", 3},
        {"", "h\xC3\xA9", 2},
        {"a", "", 0},
        {"\xC3\xA9", "\xC3\xA9\xC3\xA9\xC3\xA9", 3},
        {"\xC3\xA9\xC3\xA9", "\xC3\xA9\xC3\xA9\xC3\xA9", 2},
        {"abc", "ab", 0},
    };
    for (const Case& c : counts)
        EXPECT_EQ(Number("string_count", {S(c.pattern), S(c.text)}), c.count)
            << c.pattern << " in " << c.text;
}

// Texts that are not well-formed take the character-by-character road:
// matches are by code point at character boundaries, so a continuation
// byte inside a character is no match, and an overlong form matches the
// character it decodes to.
TEST_F(MathStrings, MalformedTextMatchesByCharacter) {
    struct Case {
        const char* pattern;
        const char* text;
        double count, position;
    } cases[] = {
        {"\x82", "\xE2\x82\xAC", 0, 0},      // inside the euro sign
        {"\xA9", "\xC3\xA9\xA9", 1, 2},      // a stray continuation byte is a character
        {"A", "x\xC1\x81\x41", 2, 2},        // C1 81 decodes to A
        {"A", "x\xE0\x81\x81", 1, 2},        // and so does E0 81 81
        {"\xDF\x98", "\xF0\x9F\x98", 1, 1},  // F0 9F 98 is read as U+07D8
        {"\x82", "ab\xE2\x82", 1, 4},        // cut short: two single bytes
        {"\xC3\x83", "ab\xC3", 1, 3},        // cut by the end: the byte as U+00C3
        {"ab", "ab\xC3\x61\x62\xE2", 2, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Number("string_count", {S(c.pattern), S(c.text)}), c.count) << c.text;
        EXPECT_EQ(Number("string_pos", {S(c.pattern), S(c.text)}), c.position) << c.text;
    }
    EXPECT_EQ(Text("string_replace_all", {S("x\xC1\x81\x41"), S("A"), S("-")}), "x--");
}

// The byte road and the character road give the same answers: one stray
// byte at the end of a text sends it down the character road, and changes
// nothing before it.
TEST_F(MathStrings, BothSearchRoadsAgree) {
    const std::string clean =
        "caf\xC3\xA9 au lait, caf\xC3\xA9\xC3\xA9 \xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC aaaa "
        "\xE0\xA4\x95\xE0\xA4\x95 end";
    const std::string stray = clean + "\x80";
    for (const char* pattern :
         {"\xC3\xA9", "caf", "aa", "\xE2\x82\xAC\xE2\x82\xAC", "a", "\xE0\xA4\x95", "end", "zz"}) {
        EXPECT_EQ(Number("string_count", {S(pattern), S(clean)}),
                  Number("string_count", {S(pattern), S(stray)}))
            << pattern;
        EXPECT_EQ(Number("string_pos", {S(pattern), S(clean)}),
                  Number("string_pos", {S(pattern), S(stray)}))
            << pattern;
        EXPECT_EQ(Text("string_replace_all", {S(clean), S(pattern), S("<>")}) + "\x80",
                  Text("string_replace_all", {S(stray), S(pattern), S("<>")}))
            << pattern;
        EXPECT_EQ(Text("string_replace", {S(clean), S(pattern), S("")}) + "\x80",
                  Text("string_replace", {S(stray), S(pattern), S("")}))
            << pattern;
    }
    EXPECT_EQ(Number("string_count", {S("aa"), S(clean)}), 3);
    EXPECT_EQ(Number("string_pos", {S("\xE2\x82\xAC"), S(clean)}), 21);
}

TEST_F(MathStrings, RepeatsFiltersAndLineBreaks) {
    ExpectTexts({
        {"string_repeat", {S("ab"), N(3)}, "ababab"},
        {"string_repeat", {S("ab"), N(0)}, ""},
        {"string_repeat", {S("ab"), N(-2)}, ""},
        {"string_repeat", {S(""), N(2e9)}, ""},
        {"string_letters", {S("a1-\xC3\xA9 B2")}, "aB"},
        {"string_digits", {S("a1-\xC3\xA9 B2")}, "12"},
        {"string_lettersdigits", {S("a1-\xC3\xA9 B2")}, "a1B2"},
        {"string_hash_to_newline", {S("a#b")}, "a\r\nb"},
        {"string_hash_to_newline", {S("a\\#b")}, "a\\#b"},
        {"string_hash_to_newline", {S("##")}, "\r\n\r\n"},
        {"string_hash_to_newline", {S("\\\\#")}, "\\\\#"},
        {"string_hash_to_newline", {S("")}, ""},
        {"string_hash_to_newline", {N(3.5)}, "3.50"},
        {"string_hash_to_newline", {RValue()}, "undefined"},
    });
    EXPECT_EQ(Errors(), "");
}

// The whole length of a repeat is known at once: one past the limit is
// refused before anything is made; a replacement that multiplies a text
// past it is refused as it grows.
TEST_F(MathStrings, ResultsPastTheLimitAreRefused) {
    EXPECT_EQ(Text("string_repeat", {S("abcd"), N((1 << 24) + 1)}), "");
    EXPECT_TRUE(Raised("string_repeat : result longer than 67108864 bytes"));
    EXPECT_EQ(Text("string_repeat", {S("ab"), N(2147483647)}), "");
    EXPECT_TRUE(Raised("string_repeat : result longer than"));
    const std::string text = Text("string_repeat", {S("a"), N(1 << 14)});
    const std::string replacement = Text("string_repeat", {S("b"), N(1 << 13)});
    EXPECT_EQ(Text("string_replace_all", {S(text), S("a"), S(replacement)}), "");
    EXPECT_TRUE(Raised("string_replace_all : result longer than"));
    EXPECT_EQ(Errors(), "");  // not fatal
}

// Every built-in reads a text that ends inside a sequence up to its
// terminator and no further (the sanitizer build sees any byte past it);
// the bytes of a cut sequence are characters of their own.
TEST_F(MathStrings, TextsCutInsideASequenceAreReadUpToTheirEnd) {
    for (const char* cut : {"ab\xC3", "ab\xE2\x82", "\xE2", "\x80\x80", "a\xF0\x9F\x98\x80"}) {
        const double length = Number("string_length", {S(cut)});
        for (int p = 0; p <= length + 1; ++p) {
            CallBuiltin("string_char_at", {S(cut), N(p)});
            CallBuiltin("string_ord_at", {S(cut), N(p)});
            CallBuiltin("string_copy", {S(cut), N(p), N(9)});
            CallBuiltin("string_delete", {S(cut), N(p), N(1)});
            CallBuiltin("string_insert", {S("#"), S(cut), N(p)});
        }
        for (const char* name :
             {"string_lower", "string_upper", "string_letters", "ord", "string_hash_to_newline"})
            CallBuiltin(name, {S(cut)});
        CallBuiltin("string_count", {S(cut), S(cut)});
        CallBuiltin("string_replace_all", {S(cut), S(cut), S("x")});
    }
    EXPECT_EQ(Number("string_length", {S("ab\xC3")}), 3);
    EXPECT_EQ(Number("string_length", {S("ab\xE2\x82")}), 4);
    EXPECT_EQ(Number("string_ord_at", {S("ab\xC3"), N(3)}), 0xC3);
    EXPECT_EQ(Text("string_char_at", {S("ab\xC3"), N(3)}), "\xC3\x83");
    EXPECT_EQ(Text("string_copy", {S("ab\xE2\x82"), N(3), N(9)}), "\xE2\x82");
    EXPECT_EQ(Errors(), "");
}

// Case mapping by the locale the environment names, made for the call: the
// process locale, which other threads format with, stays as it was.
class MathStringCase : public MathBuiltinsTest {
protected:
    void SetUp() override {
        MathBuiltinsTest::SetUp();
        const char* all = std::getenv("LC_ALL");
        m_hadAll = all != nullptr;
        if (all) m_all = all;
    }
    void TearDown() override {
        if (m_hadAll)
            setenv("LC_ALL", m_all.c_str(), 1);
        else
            unsetenv("LC_ALL");
        setlocale(LC_ALL, "C");
        MathBuiltinsTest::TearDown();
    }

private:
    bool m_hadAll = false;
    std::string m_all;
};

TEST_F(MathStringCase, AccentedLettersMapUnderAUtf8LocaleAndTheProcessLocaleStays) {
    ASSERT_NE(setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    setenv("LC_ALL", "C.UTF-8", 1);
    // Capital A grave and B; small a grave, b and e acute.
    EXPECT_EQ(Text("string_lower", {S("\xC3\x80\x42")}), "\xC3\xA0\x62");
    EXPECT_EQ(Text("string_upper", {S("\xC3\xA0\x62\xC3\xA9!")}), "\xC3\x80\x42\xC3\x89!");
    EXPECT_EQ(Text("string_lower", {S("\xE2\x82\xAC\x31")}), "\xE2\x82\xAC\x31");
    EXPECT_STREQ(setlocale(LC_CTYPE, nullptr), "C.UTF-8");

    setlocale(LC_CTYPE, "C");
    setenv("LC_ALL", "C", 1);
    EXPECT_EQ(Text("string_lower", {S("\xC3\x80\x42")}), "\xC3\x80\x62");  // ASCII only
    setenv("LC_ALL", "no_SUCH.locale", 1);
    EXPECT_EQ(Text("string_upper", {S("a\xC3\xA0")}), "A\xC3\xA0");
    EXPECT_STREQ(setlocale(LC_CTYPE, nullptr), "C");
}

}  // namespace
