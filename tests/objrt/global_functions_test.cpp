// parseInt, parseFloat, isNaN and isFinite tables.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/objrt/js_global_functions.h"
#include "tests/objrt/objrt_fixture.h"

namespace {

// Calls the native parsing and number-test functions directly, with no script function object in
// between. Call hands a vector over as the argument list and returns the result slot. The table
// tests compare that slot, while the error tests ignore it and read the pending exception the
// native left in JSRuntime.
class GlobalFunctionsTest : public ObjrtTest {
protected:
    static RValue Call(ScriptRefNative fn, std::vector<RValue> args) {
        RValue r;
        // The vector's size becomes argc, so an empty one stands for a call without arguments and
        // its data pointer must not be read.
        fn(r, nullptr, nullptr, static_cast<int>(args.size()), args.data());
        return r;
    }
};

TEST_F(GlobalFunctionsTest, ParseInt) {
    const double nan = std::nan("");
    // Wrapping examples: 4294967297 is 2^32 + 1, so 1 remains. For -2147483649 the magnitude 2^31
    // + 1 wraps to -2147483647, and negating that gives 2147483647. Radix 1 and 37 lie just
    // outside the accepted 2 to 36.
    struct Case {
        const char* text;
        int radix;  // 0 for no radix argument
        double expected;
        const char* source;
    } const cases[] = {
        {"  -0x1F", 0, -31, "ES5 15.1.2.2_A1_T1 style"},
        {"08", 0, 8, "no octal"},
        {"z", 36, 35, "ES5 15.1.2.2_A8"},
        {"ff", 10, nan, ""},
        {"11", 1, nan, "ES5 15.1.2.2_A4.1_T1"},
        {"11", 37, nan, "ES5 15.1.2.2_A4.1_T2"},
        {"12abc", 0, 12, "ES5 15.1.2.2_A7.2_T1"},
        {"4294967297", 0, 1, "wraps in 32 bits"},
        {"2147483648", 0, -2147483648.0, "a signed 32-bit result"},
        {"-2147483649", 0, 2147483647.0, "the signed product wraps too"},
        {"\x0B" "12", 0, nan, "a vertical tab does not lead a number"},
        {"0x10", 16, 16, ""},
        {"-", 0, nan, ""},
        {"", 0, nan, "ES5 15.1.2.2_A1_T6"},
        {"+7", 8, 7, ""},
        {"\t\n 10", 2, 2, ""},
    };
    for (const Case& c : cases) {
        std::vector<RValue> args{Str(c.text)};
        // Radix 0 rows pass one argument, so an explicit radix of 0 is not covered by this table.
        if (c.radix) args.push_back(RValue::Real(c.radix));
        const RValue r = Call(JS_ParseInt, args);
        ASSERT_EQ(r.Kind(), VALUE_REAL) << c.text;
        // NaN compares unequal even to itself, so EXPECT_EQ cannot check these rows.
        if (std::isnan(c.expected)) {
            EXPECT_TRUE(std::isnan(r.val)) << "'" << c.text << "' radix " << c.radix << " " << c.source;
        } else {
            EXPECT_EQ(r.val, c.expected) << "'" << c.text << "' radix " << c.radix << " " << c.source;
        }
    }
    EXPECT_TRUE(std::isnan(Call(JS_ParseInt, {}).val));
    // 42.9 becomes "42.9", and reading stops at the point, leaving 42.
    EXPECT_EQ(Call(JS_ParseInt, {RValue::Real(42.9)}).val, 42);  // the number's text is read
}

TEST_F(GlobalFunctionsTest, ParseFloat) {
    const double nan = std::nan("");
    // An overflowing number and the word Infinity must stay distinct: NaN for the first, HUGE_VAL
    // for the second.
    struct Case {
        const char* text;
        double expected;
    } const cases[] = {
        {"3.5e2xyz", 350},  // ES5 15.1.2.3_A1_T2 style: trailing text ignored
        {"1e999", nan},     // overflow is NaN here
        {".5", 0.5},
        {"abc", nan},
        {"  -2.5", -2.5},
        {"Infinity", HUGE_VAL},  // ES5 15.1.2.3_A6
    };
    for (const Case& c : cases) {
        const RValue r = Call(JS_ParseFloat, {Str(c.text)});
        if (std::isnan(c.expected)) {
            EXPECT_TRUE(std::isnan(r.val)) << c.text;
        } else {
            EXPECT_EQ(r.val, c.expected) << c.text;
        }
    }
}

TEST_F(GlobalFunctionsTest, IsNaNAndIsFinite) {
    EXPECT_EQ(Call(JS_IsNaN, {Str("abc")}).val, 1.0);  // ES5 15.1.2.4_A1_T1 style
    // The result is tagged as a bool, yet its truth is still read from val as 1.0 or 0.0.
    EXPECT_EQ(Call(JS_IsNaN, {}).Kind(), VALUE_BOOL);
    EXPECT_EQ(Call(JS_IsNaN, {}).val, 1.0);  // isNaN() is true
    EXPECT_EQ(Call(JS_IsFinite, {Str("12")}).val, 1.0);
    EXPECT_EQ(Call(JS_IsFinite, {RValue::Real(HUGE_VAL)}).val, 0.0);  // ES5 15.1.2.5_A1_T1
}

void ConvertsToNoPrimitive(RValue& r, CInstance*, CInstance*, int, RValue*) {
    // Returning an object makes this conversion attempt yield no primitive.
    JS_SetObjectValue(&r, JS_NewObject());
}

TEST_F(GlobalFunctionsTest, AnArgumentWithNoStringFormIsATypeError) {
    ZKObjectBase* o = JS_NewObject();
    // Both methods are overridden, since a primitive from either one would give the parser text to
    // read.
    Method(o, "valueOf", ConvertsToNoPrimitive);
    Method(o, "toString", ConvertsToNoPrimitive);
    const struct {
        ScriptRefNative fn;
        const char* message;
    } cases[] = {
        {JS_ParseInt, "parseInt expects a string as the first argument"},
        {JS_ParseFloat, "parseFloat expects a string as the first argument"},
    };
    for (const auto& c : cases) {
        // Without this reset, the flag raised by the parseInt case would satisfy the parseFloat
        // check.
        JSRuntime.exceptionRaised = false;
        Call(c.fn, {Obj(o)});
        EXPECT_TRUE(JSRuntime.exceptionRaised) << c.message;
        EXPECT_EQ(PendingName(), "TypeError");
        EXPECT_EQ(PendingMessage(), c.message);
    }
}

TEST_F(GlobalFunctionsTest, UnimplementedFunctionsThrowAReferenceError) {
    Call(JS_Unimplemented, {Str("x")});
    EXPECT_EQ(PendingName(), "ReferenceError");
    EXPECT_EQ(PendingMessage(), "unimplemented function");
}

}  // namespace
