// The Math family's arithmetic: its registration beyond the golden list
// (flags, shared functions, the padded angle_difference), rounding ties and
// range ends, the single-precision trigonometry with its snap and errors,
// selection that keeps kinds, and clamp with crossed bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "engine/runtime/random.h"
#include "engine/script/compiled_calls.h"
#include "tests/common/math_builtins_fixture.h"

namespace {

constexpr double kArithNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kArithInf = std::numeric_limits<double>::infinity();

using MathArith = MathBuiltinsTest;

TEST_F(MathArith, OnlyClampAndLerpCarryTheFlagAndThreeNamesAreAliases) {
    std::set<std::string> flagged;
    std::set<BuiltinFunction> functions;
    for (int32_t i = 0; i < BuiltinFunctionCount(); ++i) {
        const BuiltinFunctionEntry* e = GetBuiltinFunctionEntry(i);
        if (e->flag) flagged.insert(e->name);
        functions.insert(e->function);
    }
    EXPECT_EQ(flagged, (std::set<std::string>{"clamp", "lerp"}));
    EXPECT_EQ(BuiltinFunctionCount(), 117);
    EXPECT_EQ(functions.size(), 114u);
}

// Called with one angle, as a call by index passes it, the second reads as
// the undefined padding and is reported: nothing past the arguments is read.
TEST_F(MathArith, AngleDifferenceWithOneArgumentReadsThePaddingNotMemory) {
    EXPECT_EQ(ResultText(CallBuiltinAs(nullptr, nullptr, "angle_difference", {N(30), N(10)})),
              "20");
    EXPECT_EQ(Errors(), "");
    const RValue r = CallBuiltinAs(nullptr, nullptr, "angle_difference", {N(30)});
    EXPECT_EQ(Errors(),
              "angle_difference argument 2 incorrect type (undefined) expecting a Number (ZKGF)");
    EXPECT_EQ(ResultText(r), "30");  // the undefined angle read as 0 after the report
}

TEST_F(MathArith, RoundingTiesGoToEvenAndEveryInputHasADefinedResult) {
    const double big = 1e19;  // beyond the 64-bit integers
    struct Case {
        const char* name;
        double x, expected;
    } cases[] = {
        {"round", 0.5, 0},
        {"round", 1.5, 2},
        {"round", 2.5, 2},
        {"round", 3.5, 4},
        {"round", -2.5, -2},
        {"round", -0.5, 0},  // through an integer: a positive zero
        {"round", -0.4, 0},
        {"round", 2.6, 3},
        {"round", 4503599627370495.5, 4503599627370496.0},
        {"round", big, big},
        {"round", -big, -big},
        {"round", kArithInf, kArithInf},
        {"round", -kArithInf, -kArithInf},
        {"round", kArithNaN, kArithNaN},
        {"floor", -1.5, -2},
        {"ceil", -1.5, -1},
        {"ceil", 1.25, 2},
        {"abs", -0.0, 0},
        {"abs", -3.25, 3.25},
        {"sign", -0.0, 0},
        {"sign", -7, -1},
        {"sign", 0.001, 1},
        {"frac", -3.75, -0.75},
        {"frac", 1.25, 0.25},
        {"sqr", -3, 9},
        {"sqrt", 2.25, 1.5},
        {"exp", 0, 1},
        {"ln", 1, 0},
        {"log10", 1000, 3},
        // The natural logarithm times log2(e), not a base-2 logarithm.
        {"log2", 8, 2.9999999999999996},
        {"degtorad", 180, 3.1415927410125732},  // single-precision pi
        {"radtodeg", 1, 57.29577791868205},
        {"radtodeg", 3.1415927410125732, 180},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(Same(Number(c.name, {N(c.x)}), c.expected))
            << c.name << "(" << c.x << ") = " << Number(c.name, {N(c.x)}) << ", not " << c.expected;
    EXPECT_EQ(Number("power", {N(2), N(10)}), 1024);
    EXPECT_EQ(Number("logn", {N(2), N(8)}), 3);  // log of the second to the first's base
    EXPECT_TRUE(std::isinf(Number("ln", {N(0)})));
    EXPECT_EQ(Errors(), "");
}

TEST_F(MathArith, SqrtOfANegativeNumberReportsAndYieldsZero) {
    for (double x : {-1.0, kArithNaN}) {
        EXPECT_EQ(Number("sqrt", {N(x)}), 0.0) << x;
        EXPECT_TRUE(Raised("Cannot apply sqrt to negative number.")) << x;
    }
    EXPECT_EQ(Number("sqrt", {N(-0.0)}), 0.0);
    EXPECT_FALSE(Raised("sqrt"));
    EXPECT_EQ(Errors(), "");  // not fatal: the game goes on
}

TEST_F(MathArith, TrigonometryIsSinglePrecisionAndSnapsNearZero) {
    struct Case {
        const char* name;
        std::vector<double> args;
        double expected;
    } cases[] = {
        {"dcos", {90}, 0},
        {"dsin", {180}, 0},
        {"dsin", {360}, 0},
        {"sin", {0.000001}, 0},
        {"sin", {kArithInf}, 0},  // not a number snaps to 0
        {"tan", {kArithNaN}, 0},
        {"sin", {1}, 0.84147095680236816},  // sinf, not sin (0.8414709848078965)
        {"cos", {1}, 0.54030227661132812},
        {"dsin", {30}, 0.5},
        {"dsin", {27}, 0.45399048924446106},  // 27 × 0.017453292 in single precision
        {"tan", {1}, 1.5574077367782593},
        {"arctan2", {0.000001, 1}, 0},  // snapped like the others
        {"dtan", {45}, 1},
        {"darcsin", {1}, 90},
        {"darctan2", {1, 1}, 45},
        {"darctan2", {-1, 0}, -90},  // atan2(y, x)
        {"arctan2", {0, -1}, 3.1415927410125732},
        {"arctan", {0}, 0},
        {"darccos", {1}, 0},
        {"darctan", {1}, 45},
    };
    for (const Case& c : cases) {
        std::vector<RValue> args;
        for (double a : c.args) args.push_back(N(a));
        EXPECT_TRUE(Same(Number(c.name, args), c.expected))
            << c.name << "(" << c.args[0] << ") = " << Number(c.name, args);
    }
    EXPECT_EQ(Errors(), "");
}

TEST_F(MathArith, InverseSineAndCosineRefuseArgumentsOutsideTheUnitRange) {
    struct Case {
        const char* name;
        double x;
        const char* message;
    } cases[] = {
        {"arcsin", 1.5, "Error in function arcsin()."},
        {"darcsin", -2, "Error in function arcsin()."},
        {"arccos", kArithNaN, "Error in function arccos()."},
        {"darccos", 1.0001, "Error in function arccos()."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Number(c.name, {N(c.x)}), 0.0) << c.name;
        EXPECT_TRUE(Raised(c.message)) << c.name;
    }
    EXPECT_EQ(Number("arcsin", {N(-1)}), static_cast<double>(std::asin(-1.0f)));
    EXPECT_FALSE(Raised("Error in function"));
    EXPECT_EQ(Errors(), "");
}

TEST_F(MathArith, SelectionCopiesTheChosenValueKindAndAll) {
    RValue r = CallBuiltin("min", {N(5), S("3"), N(4)});
    EXPECT_EQ(r.kind, static_cast<uint32_t>(VALUE_STRING));
    EXPECT_EQ(ResultText(r), "3");
    r = CallBuiltin("max", {RValue::Bool(true), N(1)});
    EXPECT_EQ(r.kind, static_cast<uint32_t>(VALUE_BOOL));  // the first of equal values
    r = CallBuiltin("max3", {N(1), RValue::Int64(9), N(2)});
    EXPECT_EQ(r.kind, static_cast<uint32_t>(VALUE_INT64));
    EXPECT_EQ(ResultText(CallBuiltin("min3", {N(3), N(-2), N(-2.5)})), "-2.5");
    EXPECT_EQ(Number("min"), 0);
    EXPECT_EQ(Number("median", {N(3), N(1), N(2), N(4)}), 3);  // the upper middle
    EXPECT_EQ(Number("median", {N(7), N(-1), N(3)}), 3);
    EXPECT_EQ(Number("median"), 0);
    EXPECT_EQ(Number("mean"), 0);
    EXPECT_EQ(Number("mean", {N(1), N(2), S("6")}), 3);
    // Not-a-numbers make no order; the sort still ends on one of the values.
    const double m = Number("median", {N(kArithNaN), N(1), N(kArithNaN), N(2), N(3), N(kArithNaN)});
    EXPECT_TRUE(std::isnan(m) || m == 1 || m == 2 || m == 3) << m;
    EXPECT_EQ(Errors(), "");
}

TEST_F(MathArith, ChooseCopiesTheArgumentAtTheDrawnPosition) {
    const uint32_t kinds[] = {VALUE_STRING, VALUE_REAL, VALUE_BOOL};
    for (int32_t seed : {1, 2, 3, 4, 5, 6}) {
        SeedRandom(seed);
        const uint32_t draw = NextRandom();
        SeedRandom(seed);
        const RValue r = CallBuiltin("choose", {S("a"), N(1), RValue::Bool(true)});
        EXPECT_EQ(r.Kind(), kinds[draw % 3]) << "seed " << seed;
    }
    EXPECT_EQ(Number("choose"), 0);
}

TEST_F(MathArith, ClampLetsTheUpperBoundWinWhenTheBoundsAreCrossed) {
    struct Case {
        double value, lower, upper, expected;
    } cases[] = {
        {5, 10, 0, 0},  // crossed: upper
        {-5, 10, 0, 0},         {5, 0, 10, 5},
        {-1, 0, 10, 0},         {11, 0, 10, 10},
        {kArithNaN, 0, 10, 10},  // a not-a-number value: upper
        {5, kArithNaN, 10, 5},  {5, 0, kArithNaN, kArithNaN},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(Same(Number("clamp", {N(c.value), N(c.lower), N(c.upper)}), c.expected))
            << "clamp(" << c.value << ", " << c.lower << ", " << c.upper << ")";
    EXPECT_EQ(Number("lerp", {N(0), N(10), N(0.25)}), 2.5);
    EXPECT_EQ(Number("lerp", {N(10), N(0), N(1.5)}), -5);
}

}  // namespace
