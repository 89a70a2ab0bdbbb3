// The Math family's conversions: string() as the engine's one text form of
// values, string_format's field with its 255-character limit at any width,
// chr and ansi_char encodings, ord, and the kind conversions real, bool,
// int64 and ptr, which never change the caller's array.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "engine/runtime/ref_array.h"
#include "tests/common/math_builtins_fixture.h"

namespace {

using MathConvert = MathBuiltinsTest;

TEST_F(MathConvert, StringIsTheEngineTextOfEveryKind) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        RValue value;
        const char* text;
    } cases[] = {
        {N(3), "3"},
        {N(3.5), "3.50"},
        {N(0.125), "0.12"},
        {N(-0.0), "0"},
        {N(1.0 / 3), "0.33"},
        {N(2.675), "2.67"},  // the stored double lies just below 2.675
        {N(100), "100"},
        {N(-0.001), "-0.00"},
        {N(1e18), "1000000000000000000"},
        {N(-9223372036854775808.0), "-9223372036854775808"},  // -2^63 is in the range
        {N(9223372036854775808.0), "9223372036854775808.00"},
        {N(inf), "inf"},
        {N(-inf), "-inf"},
        {ArrayValueOf({N(1), N(2)}), "{ { 1,2 },  }"},
        {RValue::Bool(true), "1"},
        {RValue::Bool(false), "0"},
        {RValue(), "undefined"},
        {RValue::Int32(-7), "-7"},
        {RValue::Int64(int64_t{1} << 40), "1099511627776"},
        {S("as it is"), "as it is"},
    };
    for (const Case& c : cases) EXPECT_EQ(Text("string", {c.value}), c.text) << c.text;
    // Text arguments read numbers through the same form.
    EXPECT_EQ(Number("string_length", {N(3.5)}), 4);
    EXPECT_EQ(Errors(), "");
    CallBuiltin("string", {RValue::Unset()});
    EXPECT_EQ(Errors(), "STRING argument is unset");
}

TEST_F(MathConvert, StringFormatPadsTheFieldAndCutsAt255Characters) {
    const int32_t most = std::numeric_limits<int32_t>::max();
    const std::string spaces(255, ' ');
    struct Case {
        RValue value;
        int32_t digits, decimals;
        std::string text;
    } cases[] = {
        {N(3.14159), 4, 2, "  3.14"},
        {N(5), 3, 0, "  5"},
        {N(1234.5), 2, 1, "1234.5"},  // wider than the field
        {N(2.5), 1, 0, "2"},          // the C library's tie to even
        {N(-3.5), 4, 1, " -3.5"},     // the sign and point take places
        {N(3.7), -4, -1, "4"},        // negative counts count as 0
        {S("abc"), 9, 9, "abc"},      // a string stays as it is
        {N(std::numeric_limits<double>::infinity()), 10, 2, "         inf"},
        {N(1), most, 0, spaces},
        {N(1), most, most, spaces},
        {N(1), 0, most, "1." + std::string(253, '0')},
        {N(1.5), 100, 2000, std::string(98, ' ') + "1.5" + std::string(154, '0')},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text("string_format", {c.value, N(c.digits), N(c.decimals)}), c.text)
            << c.digits << ", " << c.decimals;
    EXPECT_EQ(Errors(), "");
}

TEST_F(MathConvert, ChrEncodesTheCodeAndAnsiCharKeepsOneByte) {
    struct Case {
        const char* name;
        int32_t code;
        const char* bytes;
    } cases[] = {
        {"chr", 0, ""},
        {"chr", 65, "A"},
        {"chr", 233, "\xC3\xA9"},
        {"chr", -1, "\x7F"},  // the low 7 bits
        {"chr", -128, ""},
        {"chr", 0x20AC, "\xE2\x82\xAC"},
        {"chr", 0x7F, "\x7F"},
        {"chr", 0x80, "\xC2\x80"},
        {"chr", 0x7FF, "\xDF\xBF"},
        {"chr", 0x800, "\xE0\xA0\x80"},
        {"chr", 0x10041, "\xE0\x81\x81"},  // three bytes of the low 16 bits
        {"ansi_char", 0, ""},
        {"ansi_char", 65, "A"},
        {"ansi_char", 0x1E9, "\xE9"},
        {"ansi_char", 256, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Text(c.name, {N(c.code)}), c.bytes) << c.name << c.code;
    EXPECT_EQ(Number("ord", {S("")}), 0);
    EXPECT_EQ(Number("ord", {S("\xC3\xA9t\xC3\xA9")}), 233);
    EXPECT_EQ(Number("ord", {S("\xE2\x82\xAC")}), 0x20AC);
    EXPECT_EQ(Number("ord", {S("\xC3")}), 0xC3);  // cut short: the byte alone
}

TEST_F(MathConvert, KindConversionsFollowTheValueRules) {
    EXPECT_EQ(Number("real", {S("12.5abc")}), 12.5);
    EXPECT_EQ(Number("real", {S("none")}), 0);
    EXPECT_EQ(Number("real", {RValue::Int32(-4)}), -4);
    EXPECT_EQ(Number("real", {RValue::Bool(true)}), 1);
    EXPECT_EQ(Number("real", {RValue()}), 0);
    EXPECT_EQ(Number("real", {ArrayValueOf({N(7)})}), 7);

    RValue b = CallBuiltin("bool", {S("0.6")});
    EXPECT_EQ(b.kind, static_cast<uint32_t>(VALUE_BOOL));
    EXPECT_EQ(b.val, 1);
    EXPECT_EQ(CallBuiltin("bool", {N(0.5)}).val, 0);
    EXPECT_EQ(CallBuiltin("bool", {RValue::Int64(1)}).val, 1);

    struct Case {
        RValue value;
        int64_t expected;
    } integers[] = {
        {N(3.9), 3},
        {N(-3.9), -3},
        {S("-42"), -42},
        {RValue::Int32(-5), -5},
        {N(std::nan("")), std::numeric_limits<int64_t>::min()},
        {N(1e30), std::numeric_limits<int64_t>::min()},
    };
    for (const Case& c : integers) {
        const RValue r = CallBuiltin("int64", {c.value});
        EXPECT_EQ(r.kind, static_cast<uint32_t>(VALUE_INT64));
        EXPECT_EQ(r.v64, c.expected);
    }
    RValue p = CallBuiltin("ptr", {S("ff")});
    EXPECT_EQ(p.kind, static_cast<uint32_t>(VALUE_PTR));
    EXPECT_EQ(p.v64, 255);
    EXPECT_EQ(CallBuiltin("ptr", {N(12.7)}).v64, 12);
    EXPECT_EQ(Errors(), "");

    CallBuiltin("real", {RValue::Unset()});
    CallBuiltin("real", {p});
    EXPECT_EQ(Errors(), "REAL argument is unset|REAL argument incorrect type 3");
}

// Reading an array as a number makes its element 0 where it is absent: on
// a value of the built-in's own, never in the caller's array (which the
// argument only borrows).
TEST_F(MathConvert, ConversionsLeaveTheCallersArrayAsItWas) {
    RValue empty;
    empty.kind = VALUE_ARRAY;
    empty.pArray = CreateArray(&empty);
    RValue shared = empty;
    for (const char* name : {"real", "bool", "int64", "ptr"}) {
        CallBuiltinAs(nullptr, nullptr, name, {shared});
        EXPECT_EQ(empty.pArray->m_RowCount, 0) << name;
        EXPECT_EQ(empty.pArray->m_RefCount, 2) << name;
        EXPECT_EQ(shared.pArray, empty.pArray) << name;
    }
    EXPECT_EQ(Errors(), "");
}

}  // namespace
