// The Math object's functions: pow's decision table, round, max and min
// with NaN and signed zeros, the missing-argument rules and conversion
// failures.
//
// Cases named S15.8.* are transcribed from the ES5 conformance suite's cases
// of those ids. Deliberate differences from that suite, kept here:
//   - round rounds ties to even through a 64-bit integer: 2.5 gives 2,
//     -0.5 and -0 give +0, and NaN, the infinities and magnitudes of 2^63
//     or more give -2^63;
//   - max and min do not tell +0 from -0 (the first of equal values stays);
//   - pow of a negative base and an exponent beyond 32 bits is NaN;
//   - every one-argument function without an argument gives NaN.
#include <cmath>

#include "engine/objrt/js_lib_math.h"
#include "tests/objrt/library_fixture.h"

namespace {

class MathTest : public LibraryTest {
protected:
    RValue M(const char* name, std::initializer_list<RValue> args = {}) {
        return CallMember(GlobalObject("Math"), name, GlobalObject("Math"), args);
    }
    double D(const char* name, std::initializer_list<RValue> args = {}) { return NumberIn(M(name, args)); }
};

// Same double, telling the zeros apart and NaN equal to NaN.
::testing::AssertionResult SameDouble(double want, double got) {
    if (std::isnan(want) && std::isnan(got)) return ::testing::AssertionSuccess();
    if (want == got && std::signbit(want) == std::signbit(got)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "want " << want << " got " << got;
}

TEST_F(MathTest, PowDecisionTable) {
    const double inf = INFINITY;
    const struct {
        double b, e, want;
        const char* source;
    } cases[] = {
        {2, NAN, NAN, "S15.8.2.13_A1"},
        {NAN, 0.0, 1, "S15.8.2.13_A2"},
        {NAN, -0.0, 1, "S15.8.2.13_A3"},
        {NAN, 1, NAN, "S15.8.2.13_A4"},
        {1.5, inf, inf, "S15.8.2.13_A5"},
        {-1.5, -inf, 0, "S15.8.2.13_A6"},
        {1, inf, NAN, "S15.8.2.13_A7 (edge table: 1 and Infinity)"},
        {-1, -inf, NAN, "S15.8.2.13_A7"},
        {0.5, inf, 0, "S15.8.2.13_A8"},
        {-0.5, -inf, inf, "S15.8.2.13_A9"},
        {inf, 0.1, inf, "S15.8.2.13_A10"},
        {inf, -3, 0, "S15.8.2.13_A11"},
        {-inf, 3, -inf, "S15.8.2.13_A12"},
        {-inf, 2, inf, "S15.8.2.13_A13"},
        {-inf, -3, -0.0, "S15.8.2.13_A14"},
        {-inf, -2, 0, "S15.8.2.13_A15"},
        {0.0, 3, 0, "S15.8.2.13_A16"},
        {0.0, -1, inf, "S15.8.2.13_A17"},
        {-0.0, 3, -0.0, "S15.8.2.13_A18"},
        {-0.0, 2, 0, "S15.8.2.13_A19"},
        {-0.0, -1, -inf, "S15.8.2.13_A20 (edge table: -0 and -1)"},
        {-0.0, -2, inf, "S15.8.2.13_A21"},
        {-8, 1.0 / 3, NAN, "S15.8.2.13_A22 (edge table: -8 and 1/3)"},
        {-2, 3, -8, "edge table"},
        {-2, 4294967296.0, NAN, "exponent beyond 32 bits (listed above)"},
        {2, 10, 1024, "C library"},
    };
    for (const auto& c : cases) EXPECT_TRUE(SameDouble(c.want, D("pow", {Num(c.b), Num(c.e)}))) << c.source;
    EXPECT_TRUE(std::isnan(D("pow", {Num(2)})));  // fewer than two arguments
}

TEST_F(MathTest, RoundTiesToEvenThroughA64BitInteger) {
    const double minInt64 = -9223372036854775808.0;
    const struct {
        double x, want;
    } cases[] = {
        {0.5, 0},    {1.5, 2},    {2.5, 2},         {3.5, 4},     {-2.5, -2},
        {-0.5, 0},   {-0.0, 0},   {-1.7, -2},       {1e15 + 0.5, 1e15},
        {NAN, minInt64},          {INFINITY, minInt64}, {-INFINITY, minInt64},
        {9223372036854775808.0, minInt64},          {4503599627370497.0, 4503599627370497.0},
    };
    for (const auto& c : cases) EXPECT_TRUE(SameDouble(c.want, D("round", {Num(c.x)}))) << c.x;
}

TEST_F(MathTest, MaxAndMinWithNaNAndZeros) {
    EXPECT_TRUE(SameDouble(-INFINITY, D("max")));                           // S15.8.2.11_A1
    EXPECT_TRUE(SameDouble(INFINITY, D("min")));                            // S15.8.2.12_A1
    EXPECT_TRUE(std::isnan(D("max", {Num(1), Num(NAN), Num(3)})));    // S15.8.2.11_A2
    EXPECT_TRUE(std::isnan(D("min", {Num(NAN), Num(1)})));            // S15.8.2.12_A2
    EXPECT_TRUE(std::isnan(D("min", {Num(1), Num(NAN), Num(-5)})));
    EXPECT_TRUE(SameDouble(3, D("max", {Num(1), Str("3"), Num(2)})));
    EXPECT_TRUE(SameDouble(-4, D("min", {Num(1), Num(-4), Num(2)})));
    // The zeros are not told apart: the first stays (listed above).
    EXPECT_TRUE(SameDouble(-0.0, D("max", {Num(-0.0), Num(0.0)})));
    EXPECT_TRUE(SameDouble(0.0, D("min", {Num(0.0), Num(-0.0)})));
}

TEST_F(MathTest, OneArgumentFunctions) {
    for (const char* name : {"abs", "acos", "asin", "atan", "ceil", "cos", "exp", "floor", "log", "round", "sin",
                             "sqrt", "tan"}) {
        const RValue r = M(name);
        EXPECT_EQ(r.Kind(), VALUE_REAL) << name;
        EXPECT_EQ(static_cast<uint64_t>(r.v64), 0x7FFFFFFFFFFFFFFFull) << name;
    }
    const struct {
        const char* f;
        double x, want;
        const char* source;
    } cases[] = {
        {"abs", -0.0, 0.0, "S15.8.2.1_A2"},
        {"abs", -INFINITY, INFINITY, "S15.8.2.1_A3"},
        {"abs", NAN, NAN, "S15.8.2.1_A1"},
        {"sqrt", -1, NAN, "S15.8.2.17_A2"},
        {"sqrt", -0.0, -0.0, "S15.8.2.17_A4"},
        {"ceil", -0.5, -0.0, "S15.8.2.6_A5"},
        {"floor", 0.5, 0.0, "S15.8.2.9_A5 style"},
        {"floor", -0.0, -0.0, "S15.8.2.9_A3"},
        {"log", 0.0, -INFINITY, "S15.8.2.10_A3"},
        {"log", -1, NAN, "S15.8.2.10_A2"},
        {"exp", -INFINITY, 0.0, "S15.8.2.8_A5"},
        {"atan", -0.0, -0.0, "S15.8.2.4_A3"},
    };
    for (const auto& c : cases) EXPECT_TRUE(SameDouble(c.want, D(c.f, {Num(c.x)}))) << c.source;
    EXPECT_TRUE(SameDouble(4, D("abs", {Str(" -4 ")})));
    EXPECT_TRUE(std::isnan(D("atan2", {Num(1)})));  // one argument
    EXPECT_TRUE(SameDouble(std::atan2(1, -1), D("atan2", {Num(1), Num(-1)})));
}

TEST_F(MathTest, RandomStaysInTheUnitInterval) {
    for (int i = 0; i < 200; ++i) {
        const double r = D("random", {Num(50)});  // arguments are ignored
        ASSERT_GE(r, 0.0);
        ASSERT_LT(r, 1.0);
    }
}

TEST_F(MathTest, AnUnconvertibleArgumentThrows) {
    ZKObjectBase* bare = JS_NewObject();
    bare->m_Prototype = nullptr;  // no valueOf, no toString
    for (const char* name : {"abs", "max", "min", "pow", "atan2"}) {
        M(name, {Obj(bare), Obj(bare)});
        EXPECT_TRUE(Threw()) << name;
        EXPECT_EQ(Thrown(), "TypeError: NoMessage") << name;
    }
    // max stops at the failure: nothing after it is converted.
    M("max", {Num(1), Obj(bare)});
    EXPECT_TRUE(Threw());
}

}  // namespace
