/*
 * Checks the arithmetic operators of RValue, mostly by turning each result into a "kind:payload"
 * text, so that a wrong result kind fails just as a wrong number does. The fixture records runtime
 * errors, and Errors() gives them joined by "|". Tests of valid operations expect that text to be
 * empty, while the error test expects each message in the order of the statements and operands
 * that kept their values.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/runtime/rvalue.h"
#include "tests/common/error_recording.h"

namespace {

using OperatorTest = RecordErrorsTest;

// Kind and payload of a result, shown as "kind:payload".
std::string Show(const RValue& v) {
    switch (v.kind) {
        case VALUE_REAL:
            return "real:" + std::to_string(v.val);
        // A bool keeps its payload in the double, so arithmetic can leave it at 2.000000.
        case VALUE_BOOL:
            return "bool:" + std::to_string(v.val);
        case VALUE_INT32:
            return "i32:" + std::to_string(v.v32);
        case VALUE_INT64:
            return "i64:" + std::to_string(v.v64);
        case VALUE_STRING:
            return "str:" + std::string(v.pString->Text());
        default:
            return "kind" + std::to_string(v.kind);
    }
}

// With an int32 on the left, subtracting a real keeps int32, but multiplying or dividing by one
// gives a real: 5 * 0.5 = 2.5. Integer division cuts toward zero, so -7 / 2 is -3. Integer
// overflow wraps: 0x10000 * 0x10000 is 2^32, whose low 32 bits are 0. The smallest integer divided
// by -1 gives itself, because its positive counterpart does not fit; a plain C++ division would be
// undefined there. A plain number on the left gives a real even with an integer on the right.
TEST_F(OperatorTest, ValueOperatorValue) {
    const RValue i5 = RValue::Int32(5), i7 = RValue::Int32(7), i2 = RValue::Int32(2);
    const RValue r2 = RValue::Real(2), r09 = RValue::Real(0.9), r05 = RValue::Real(0.5);
    const struct {
        RValue result;
        const char* expected;
    } cases[] = {
        {i5 - r09, "i32:5"},  // the right is truncated to int32 0
        {i5 - 0.9, "i32:5"},  // a plain double on the right becomes a number first
        {i5 * r05, "real:2.500000"},
        {i7 / i2, "i32:3"},
        {RValue::Int32(-7) / i2, "i32:-3"},
        {i7 / r2, "real:3.500000"},
        {RValue::Int32(-3) * RValue::Int64(2), "i64:-6"},
        {RValue::Int64(-12) / RValue::Int32(5), "i64:-2"},
        {RValue::Int64(3) * r05, "real:1.500000"},
        {RValue::Real(5) + RValue::Text("3"), "real:8.000000"},
        {RValue::Text("ab") + RValue::Text("cd"), "str:abcd"},
        {RValue::Text("ab") + RValue::Text(nullptr), "str:ab"},  // no text counts as empty
        {RValue::Text(nullptr) + RValue::Text("cd"), "str:cd"},
        {RValue::Bool(true) + 1, "bool:2.000000"},
        {RValue::Int32(INT32_MAX) + 1, "i32:-2147483648"},
        {RValue::Int32(INT32_MAX) + RValue::Int32(1), "i32:-2147483648"},
        {RValue::Int32(INT32_MIN) / RValue::Int32(-1), "i32:-2147483648"},
        {RValue::Int64(INT64_MIN) / RValue::Int64(-1), "i64:-9223372036854775808"},
        {RValue::Int32(0x10000) * RValue::Int32(0x10000), "i32:0"},
        {RValue::Int64(4) + 1, "i64:5"},
        {1 + RValue::Int64(4), "real:5.000000"},
        {RValue::Int32(5) + 1.9, "i32:6"},
        {RValue::Int32(-5) + 0.5, "i32:-5"},  // the double is truncated before it is added
        {RValue::Int64(-5) + 0.5, "i64:-5"},
        {10.0 - RValue::Int32(4), "real:6.000000"},
        {2 * RValue::Int32(4), "real:8.000000"},
        {1.0 / RValue::Real(0), "real:inf"},
    };
    for (const auto& c : cases) EXPECT_EQ(Show(c.result), c.expected);
    // Dividing a real by zero gives infinity and records no error, unlike integer division by
    // zero.
    EXPECT_EQ(Errors(), "");
}

TEST_F(OperatorTest, IncrementsAndPostfix) {
    RValue n = RValue::Real(1);
    const RValue before = n++;
    EXPECT_EQ(Show(before), "real:1.000000");
    EXPECT_EQ(Show(n), "real:2.000000");
    RValue i = RValue::Int32(INT32_MIN);
    // Decrementing the smallest int32 wraps to the largest.
    --i;
    EXPECT_EQ(Show(i), "i32:2147483647");
    RValue l = RValue::Int64(9);
    ++l;
    EXPECT_EQ(Show(l), "i64:10");
    RValue b = RValue::Bool(true);
    ++b;  // a bool stays a bool
    EXPECT_EQ(Show(b), "bool:2.000000");
}

TEST_F(OperatorTest, ErrorsLeaveTheLeftOperandUnchanged) {
    RValue s = RValue::Text("ab");
    // A number never joins a text by +=, whether it comes as an RValue, an int or a double; each
    // attempt records its own error.
    s += RValue::Real(1);
    s += 1;
    s += 1.5;
    EXPECT_EQ(Show(s), "str:ab");

    RValue n = RValue::Real(1);
    n += "x";
    EXPECT_EQ(Show(n), "real:1.000000");

    RValue u;
    u += "x";  // undefined: no change, no error
    EXPECT_EQ(u.kind, VALUE_UNDEFINED);

    RValue str = RValue::Text("hi");
    // The increment has no right operand, so its message shows the value itself on both sides.
    ++str;
    str -= RValue::Real(1);
    EXPECT_EQ(Show(str), "str:hi");

    RValue i = RValue::Int32(7);
    i /= RValue::Int32(0);
    RValue l = RValue::Int64(7);
    l /= RValue::Int32(0);
    RValue w = RValue::Int32(7);
    // The int64 divisor does not widen the left operand when the division fails: it stays int32.
    w /= RValue::Int64(0);
    EXPECT_EQ(Show(i), "i32:7");
    EXPECT_EQ(Show(l), "i64:7");
    EXPECT_EQ(Show(w), "i32:7");

    // Nine messages are expected, as adding to the undefined value records none.
    EXPECT_EQ(Errors(),
              "unable to add a number to string|unable to add a number to string|"
              "unable to add a number to string|unable to add a string to a number|"
              "invalid type for ++ lhs=hi (type=1), rhs=hi (type=1)|"
              "invalid type for -= lhs=hi (type=1), rhs=1 (type=0)|"
              "division by zero|division by zero|division by zero");
}

TEST_F(OperatorTest, TextConcatenationWithItselfAndTexts) {
    RValue s = RValue::Text("ab");
    // Both operands are the same value here, so its old text must still be readable while the
    // joined text is made.
    s += s;
    EXPECT_EQ(Show(s), "str:abab");
    s += "!";
    EXPECT_EQ(Show(s), "str:abab!");
    EXPECT_EQ(Errors(), "");
}

}  // namespace
