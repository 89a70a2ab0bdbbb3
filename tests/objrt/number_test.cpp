// Number called as a function and Number.prototype's formatting members:
// radix text, fixed, exponential and precision forms and their refusals.
//
// Cases named S15.7.* / 15.7.* are transcribed from the ES5 conformance
// suite's cases of those ids. Where this runtime deliberately answers
// otherwise, the expectation here is the runtime's:
//   - toExponential without digits prints five fraction digits and the C
//     library's exponent form ("1.50000e+02", not "1.5e+2"); an infinite
//     value prints "inf";
//   - toPrecision pads with the C library's "%.*f" after "%.*g", so -5 with
//     precision 3 gives "-5.0" and exponents have two digits ("1e+02");
//   - toFixed, toExponential and toPrecision do not test this's class;
//   - radix fractions stop after a fixed number of digits.
#include <cmath>
#include <string>

#include "engine/objrt/js_lib_number.h"
#include "tests/objrt/library_fixture.h"

namespace {

class NumberTest : public LibraryTest {
protected:
    // The member called on a Number wrapper of x.
    RValue On(double x, const char* member, std::initializer_list<RValue> args = {}) {
        return CallMember(JSRuntime.numberPrototype, member, JS_NewNumberWrapper(x), args);
    }
    std::string TextOn(double x, const char* member, std::initializer_list<RValue> args = {}) {
        const RValue r = On(x, member, args);
        EXPECT_FALSE(Threw()) << member << " of " << x << " threw " << Thrown();
        return Text(r);
    }
};

TEST_F(NumberTest, RadixText) {
    const struct {
        double x;
        RValue radix;
        const char* text;
    } cases[] = {
        {0.5, Num(2), "0.1"},            // S15.7.4.2 edge table
        {-10, Num(2), "-1010"},
        {35, Num(36), "z"},
        {255, Num(16), "ff"},            // S15.7.4.2_A2_T16 style: radix 16
        {-0.0, Num(2), "0"},
        {-0.75, Num(2), "-0.11"},
        {1e21, Num(16), "3635c9adc5dea00000"},
        {12.5, Num(10.7), "12.5"},       // a fractional radix counts as its integer part
        {12.5, Undefined(), "12.5"},     // S15.7.4.2_A1_T02: undefined radix is 10
        {NAN, Num(2), "NaN"},            // S15.7.4.2_A2_T01 style
        {INFINITY, Num(2), "Infinity"},
        {-INFINITY, Num(36), "-Infinity"},
        {0, Num(2), "0"},                // S15.7.4.2_A2_T01: (0).toString(2)
    };
    for (const auto& c : cases) EXPECT_EQ(TextOn(c.x, "toString", {c.radix}), c.text) << c.x;
    // Two arguments: the radix is ignored.
    EXPECT_EQ(TextOn(255, "toString", {Num(16), Num(3)}), "255");
    EXPECT_EQ(TextOn(255, "toString"), "255");
}

TEST_F(NumberTest, FractionsThatNeverEndInTheRadixStop) {
    // 0.1 has no end in radix 3: the digits stop at the fixed limit.
    const std::string text = JS_NumberToRadixText(0.1, 3);
    ASSERT_EQ(text.substr(0, 2), "0.");
    EXPECT_EQ(static_cast<int>(text.size()), 2 + JS_MAX_RADIX_FRACTION_DIGITS);
    EXPECT_EQ(text.substr(2, 8), "00220022");
    // The smallest subnormal ends in radix 2 after 1074 digits: all of them.
    const std::string tiny = JS_NumberToRadixText(std::ldexp(1.0, -1074), 2);
    EXPECT_EQ(tiny.size(), 2u + 1074u);
    EXPECT_EQ(tiny.back(), '1');
    // The largest double in radix 2: 1024 integer digits, no fraction.
    EXPECT_EQ(JS_NumberToRadixText(1.7976931348623157e308, 2).size(), 1024u);
}

TEST_F(NumberTest, RadixRefusals) {
    // S15.7.4.2_A4_T01..T05: radix outside 2 … 36 throws RangeError.
    for (const RValue& radix : {Num(1), Num(37), Num(NAN), Num(0), Num(-2), Num(INFINITY), Str("x")}) {
        On(7, "toString", {radix});
        ASSERT_TRUE(Threw());
        EXPECT_EQ(Thrown(), "RangeError: Number.prototype.toString radix must be between 2 and 36 inclusive.");
    }
    // S15.7.4.2_A4_T01 (this not a Number): TypeError.
    CallMember(JSRuntime.numberPrototype, "toString", JS_NewBooleanWrapper(true), {Num(2)});
    EXPECT_EQ(Thrown(),
              "TypeError: Cannot use Number.prototype.toString on an object which is not of type Number.");
    for (const char* member : {"toLocaleString", "valueOf"}) {
        CallMember(JSRuntime.numberPrototype, member, JS_NewObject());
        EXPECT_EQ(Thrown(), "TypeError: NoMessage") << member;
    }
}

TEST_F(NumberTest, FixedForm) {
    const struct {
        double x;
        std::initializer_list<RValue> digits;
        const char* text;
    } cases[] = {
        {2.5, {Num(0)}, "2"},              // "%.0f" rounds ties to even
        {1.005, {Num(2)}, "1.00"},          // the double below 1.005
        {1e21, {Num(5)}, "1e+21"},          // S15.7.4.5_A1.4_T01: |x| >= 10^21 gives ToString(x)
        {1000000000000000128.0, {Num(0)}, "1000000000000000128"},  // 15.7.4.5-1 style: exact digits
        {12.345, {}, "12"},                 // S15.7.4.5_A1.1_T01: no digits is 0
        {12.345, {Undefined()}, "12"},      // undefined counts as 0
        {12.345, {Num(1.9)}, "12.3"},       // digits cut toward zero
        {-0.5, {Num(0)}, "-0"},
        {NAN, {Num(2)}, "NaN"},             // S15.7.4.5_A1.1_T02: NaN gives "NaN"
        {INFINITY, {Num(2)}, "Infinity"},
        {0.000001, {Num(20)}, "0.00000100000000000000"},
    };
    for (const auto& c : cases) EXPECT_EQ(TextOn(c.x, "toFixed", c.digits), c.text) << c.x;
    for (const RValue& bad : {Num(-1), Num(21), Num(INFINITY), Num(-INFINITY)}) {
        On(1, "toFixed", {bad});  // S15.7.4.5_A1.4_T01 style: digits outside 0 … 20
        EXPECT_EQ(Thrown(), "RangeError: Number.prototype.toFixed fraction digits should be >= 1 and <= 20");
    }
}

TEST_F(NumberTest, ExponentialForm) {
    const struct {
        double x;
        std::initializer_list<RValue> digits;
        const char* text;
    } cases[] = {
        {150, {}, "1.50000e+02"},            // five fraction digits by default
        {150, {Undefined()}, "1.50000e+02"},
        {150, {Num(1)}, "1.5e+02"},
        {123456, {Num(2)}, "1.23e+05"},      // 15.7.4.6 style
        {0, {Num(0)}, "0e+00"},
        {-0.00015, {Num(1)}, "-1.5e-04"},
        {NAN, {Num(2)}, "NaN"},              // S15.7.4.6_A1.1_T01 style
        {INFINITY, {Num(2)}, "inf"},         // the C library's form (listed above)
    };
    for (const auto& c : cases) EXPECT_EQ(TextOn(c.x, "toExponential", c.digits), c.text) << c.x;
    for (const RValue& bad : {Num(-1), Num(21)}) {
        On(1, "toExponential", {bad});
        EXPECT_EQ(Thrown(),
                  "RangeError: Number.prototype.toExponential fraction digits should be >= 1 and <= 20");
    }
}

TEST_F(NumberTest, PrecisionForm) {
    const struct {
        double x;
        std::initializer_list<RValue> precision;
        const char* text;
    } cases[] = {
        {5, {Num(3)}, "5.00"},
        {123, {Num(5)}, "123.00"},
        {-5, {Num(3)}, "-5.0"},
        {1e21, {Num(3)}, "1e+21"},
        {123, {Num(1)}, "1e+02"},
        {123.456, {Num(4)}, "123.5"},
        {0.000123, {Num(2)}, "0.00012"},
        {123, {}, "123"},                    // S15.7.4.7_A1.1 style: no precision is ToString
        {0.5, {Undefined()}, "0.5"},
        {NAN, {}, "NaN"},
        {NAN, {Num(3)}, "NaN"},
    };
    for (const auto& c : cases) EXPECT_EQ(TextOn(c.x, "toPrecision", c.precision), c.text) << c.x;
    // 15.7.4.7-1 style: precision outside 1 … 20 (and a NaN precision).
    for (const RValue& bad : {Num(0), Num(21), Num(NAN), Str("abc")}) {
        On(1, "toPrecision", {bad});
        EXPECT_EQ(Thrown(), "RangeError: Number.prototype.toPrecision fraction digits should be > 1 and <= 20");
    }
}

TEST_F(NumberTest, NumberCalledAndValues) {
    const RValue number = Own(JSRuntime.global, "Number");
    EXPECT_EQ(NumberIn(Call(number, nullptr)), 0);          // S15.7.1.1_A1: Number() is +0
    EXPECT_FALSE(std::signbit(NumberIn(Call(number, nullptr))));
    EXPECT_EQ(NumberIn(Call(number, nullptr, {Str("0x10")})), 16);
    EXPECT_TRUE(std::isnan(NumberIn(Call(number, nullptr, {Str("1z")}))));  // S15.7.1.1_A1 style
    // An object that cannot become a primitive.
    ZKObjectBase* bare = JS_NewObject();
    bare->m_Prototype = nullptr;
    Call(number, nullptr, {Obj(bare)});
    EXPECT_EQ(Thrown(), "TypeError: Could not convert to a number");

    const RValue v = On(-0.0, "valueOf");                    // S15.7.4.4_A1_T01 style
    EXPECT_EQ(v.Kind(), VALUE_REAL);
    EXPECT_TRUE(std::signbit(v.val));
    EXPECT_EQ(TextOn(1e21, "toLocaleString"), "1e+21");
}

}  // namespace
