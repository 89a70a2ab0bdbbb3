// The Math family's typed forms against the maths built-ins' rules: abs,
// sign, cos with its snap, degtorad, min and max (also over an array of
// values), point_direction and lengthdir in single precision, and random
// and irandom on the shared generator.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <vector>

#include "engine/builtins/math/math_forms.h"
#include "engine/builtins/common/typed_forms.h"
#include "engine/runtime/random.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_functions.h"
#include "tests/common/error_recording.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A float the compiler cannot fold into a constant.
float Runtime(float f) {
    volatile float v = f;
    return v;
}

bool SameDouble(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b));
}

TEST(MathForms, AbsSignCosAndDegtorad) {
    struct Case {
        double (*form)(double);
        const char* name;
        double x, expected;
    } cases[] = {
        {abs_direct, "abs", -3.5, 3.5},
        {abs_direct, "abs", -0.0, 0.0},  // the sign bit cleared
        {abs_direct, "abs", kNaN, kNaN},
        {sign_direct, "sign", -2, -1},
        {sign_direct, "sign", -0.0, 0},
        {sign_direct, "sign", 0, 0},
        {sign_direct, "sign", 1e-300, 1},
        {sign_direct, "sign", kNaN, 1},
        {cos_direct, "cos", 0, 1},
        {cos_direct, "cos", 1, std::cos(1.0)},      // double precision
        {cos_direct, "cos", M_PI / 2, 0},           // 6e-17 snaps to 0
        {cos_direct, "cos", M_PI / 2 - 9.9e-6, 0},  // below the snap
        {cos_direct, "cos", M_PI / 2 - 1e-5, std::cos(M_PI / 2 - 1e-5)},
        {cos_direct, "cos", kNaN, kNaN},
        {degtorad_direct, "degtorad", 180, 3.1415927410125732},  // single-precision pi
        {degtorad_direct, "degtorad", -90, -1.5707963705062866},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(SameDouble(c.form(c.x), c.expected))
            << c.name << "(" << c.x << ") = " << c.form(c.x) << ", not " << c.expected;
}

TEST(MathForms, PointDirectionIsCounterClockwiseOnScreenInSinglePrecision) {
    struct Case {
        float x1, y1, x2, y2, degrees;
    } cases[] = {
        {0, 0, 0, 10, 270},
        {0, 0, 0, -10, 90},
        {0, 0, -1, 0, 180},
        {5, 5, 5, 5, 0},
        {0, 0, 1, -1, 45},
        {0, 0, 1, 1, 315},
        {0, 0, -3, -4, static_cast<float>(180 - std::atan2(4.0, 3.0) * 180 / M_PI)},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(point_direction_direct(c.x1, c.y1, c.x2, c.y2), c.degrees)
            << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2;
    // Straight along +x is a negative zero.
    const float right = point_direction_direct(0, 0, 10, 0);
    EXPECT_EQ(right, 0.0f);
    EXPECT_TRUE(std::signbit(right));
    // The computation stays in single precision: the float atan2 times the
    // float factor (168.690079 and 216.869888 here), not the double-precision
    // angle rounded (168.690063 and 216.869904 here).
    // (The library's float functions at run time, not a constant the
    // compiler may round otherwise.)
    const float up = std::atan2(Runtime(-1), Runtime(-5)) * 57.29578f;
    EXPECT_EQ(point_direction_direct(0, 0, -5, -1), -up);
    const float down = std::atan2(Runtime(3), Runtime(-4)) * 57.29578f;
    EXPECT_EQ(point_direction_direct(0, 0, -4, 3), 360.0f - down);
}

TEST(MathForms, LengthdirSnapsOnlyFractionsNearZero) {
    struct Case {
        float (*form)(float, float);
        const char* name;
        float length, direction, expected;
    } cases[] = {
        {lengthdir_y_direct, "y", 10, 90, -10},
        {lengthdir_y_direct, "y", 10, 30, -5},
        {lengthdir_x_direct, "x", 10, 0, 10},
        {lengthdir_x_direct, "x", 10, 180, -10},
        // 0.49999997 x 10: the fraction is near 1, so it stays.
        {lengthdir_x_direct, "x", 10, 60, 4.9999995f},
        {lengthdir_y_direct, "y", 100, 45, std::sin(Runtime(45) * -0.017453292f) * 100.0f},
        // Single precision: 88.294754, where the double-precision cosine
        // rounded would be 88.2947617.
        {lengthdir_x_direct, "x", 100, 28, std::cos(Runtime(28) * 0.017453292f) * 100.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.form(c.length, c.direction), c.expected)
            << "lengthdir_" << c.name << "(" << c.length << ", " << c.direction << ")";
    // cos(90 degrees) is -4.4e-8 in single precision: snapped to its integer
    // part, a negative zero.
    const float x = lengthdir_x_direct(10, 90);
    EXPECT_EQ(x, 0.0f);
    EXPECT_TRUE(std::signbit(x));
}

class MathFormsSelection : public RecordErrorsTest {
protected:
    void SetUp() override {
        RecordErrorsTest::SetUp();
        FreeBuiltinFunctions();
        AddBuiltinFunction("caller", Nothing, -1, false);
        BuiltinFunctions.current = GetBuiltinFunctionEntry(0);
    }
    void TearDown() override {
        FreeBuiltinFunctions();
        RecordErrorsTest::TearDown();
    }
    static void Nothing(RValue&, CInstance*, CInstance*, int, RValue*) {}

    // The selection by both forms: the typed form over pointers and the
    // array form; both must agree.
    static RValue Select(bool largest, std::vector<RValue> values) {
        std::vector<RValue*> pointers;
        for (RValue& v : values) pointers.push_back(&v);
        RValue typed = RValue::Text("before");
        RValue* returned =
            largest ? max_direct(&typed, static_cast<int>(values.size()), pointers.data())
                    : min_direct(&typed, static_cast<int>(values.size()), pointers.data());
        EXPECT_EQ(returned, &typed);
        RValue array;
        if (largest)
            Math_Max(array, static_cast<int>(values.size()), values.data());
        else
            Math_Min(array, static_cast<int>(values.size()), values.data());
        EXPECT_EQ(typed.kind, array.kind);
        EXPECT_TRUE(typed.v64 == array.v64 || typed.Kind() == VALUE_STRING);
        return typed;
    }
};

TEST_F(MathFormsSelection, TheFirstExtremeIsCopiedKindAndAll) {
    RValue r = Select(false, {RValue::Real(5), RValue::Text("3"), RValue::Real(4)});
    ASSERT_EQ(r.Kind(), static_cast<uint32_t>(VALUE_STRING));
    EXPECT_STREQ(r.pString->Text(), "3");
    // Equal values keep the earlier one: the boolean.
    r = Select(true, {RValue::Bool(true), RValue::Real(1)});
    EXPECT_EQ(r.Kind(), static_cast<uint32_t>(VALUE_BOOL));
    r = Select(false, {RValue::Int32(2), RValue::Real(2), RValue::Int64(2)});
    EXPECT_EQ(r.Kind(), static_cast<uint32_t>(VALUE_INT32));
    r = Select(true, {RValue::Real(-1), RValue::Int64(7), RValue::Real(6.5)});
    EXPECT_EQ(r.Kind(), static_cast<uint32_t>(VALUE_INT64));
    EXPECT_EQ(r.v64, 7);
    // No values: the real 0.
    r = Select(true, {});
    EXPECT_EQ(r.Kind(), static_cast<uint32_t>(VALUE_REAL));
    EXPECT_EQ(r.val, 0.0);
    EXPECT_EQ(Errors(), "");
}

TEST_F(MathFormsSelection, ANotANumberIsTakenByMinAndNeverByMax) {
    struct Case {
        bool largest;
        std::vector<double> values;
        double expected;
    } cases[] = {
        {false, {1, kNaN}, kNaN}, {false, {1, kNaN, 5}, 5}, {false, {kNaN, 3}, 3},
        {true, {1, kNaN, 5}, 5},  {true, {kNaN, 1}, kNaN},  {true, {3, kNaN}, 3},
    };
    for (const Case& c : cases) {
        std::vector<RValue> values;
        for (double v : c.values) values.push_back(RValue::Real(v));
        const RValue r = Select(c.largest, values);
        EXPECT_TRUE(SameDouble(r.val, c.expected))
            << (c.largest ? "max" : "min") << " gave " << r.val;
    }
}

TEST_F(MathFormsSelection, AValueThatIsNoNumberIsReportedByItsPosition) {
    RValue r = Select(false, {RValue::Real(2), RValue(), RValue::Real(1)});
    // The undefined value reads as 0 after the report: the smallest.
    EXPECT_EQ(r.Kind(), static_cast<uint32_t>(VALUE_UNDEFINED));
    EXPECT_EQ(Errors(),
              "caller argument 2 incorrect type (undefined) expecting a Number (ZKGR)|"
              "caller argument 2 incorrect type (undefined) expecting a Number (ZKGR)");
}

TEST_F(MathFormsSelection, TheResultMayBeOneOfTheValues) {
    RValue a = RValue::Text("b");
    RValue b = RValue::Real(-3);
    RValue* values[] = {&a, &b};
    min_direct(&b, 2, values);
    EXPECT_EQ(b.val, -3.0);
    max_direct(&b, 2, values);  // "b" reads as no number: 0 > -3
    ASSERT_EQ(b.Kind(), static_cast<uint32_t>(VALUE_STRING));
    EXPECT_EQ(a.pString, b.pString);
    EXPECT_EQ(a.pString->m_RefCount, 2);
    RuntimeError_ClearRecorded();
}

TEST(MathFormsRandom, RandomScalesOneDrawByItsBound) {
    for (double bound : {10.0, -10.0, 0.0, 1.0}) {
        SeedRandom(77);
        const uint32_t u = NextRandom();
        SeedRandom(77);
        EXPECT_EQ(random_direct(bound), double(u) / 4294967296.0 * bound) << bound;
        EXPECT_EQ(NextRandom() != u, true);  // one draw consumed
    }
    SeedRandom(3);
    for (int i = 0; i < 1000; ++i) {
        const double r = random_direct(-10);
        ASSERT_TRUE(r > -10 && r <= 0) << r;
        const double p = random_direct(10);
        ASSERT_TRUE(p >= 0 && p < 10) << p;
    }
}

TEST(MathFormsRandom, IrandomIncludesBothEndsAndCarriesTheSign) {
    struct Case {
        int32_t n;
        int64_t low, high;
    } cases[] = {{0, 0, 0}, {1, 0, 1}, {5, 0, 5}, {-3, -3, 0}};
    SeedRandom(11);
    for (const Case& c : cases) {
        std::set<int64_t> seen;
        for (int i = 0; i < 400; ++i) {
            const int32_t v = irandom_direct(c.n);
            ASSERT_GE(v, c.low) << c.n;
            ASSERT_LE(v, c.high) << c.n;
            seen.insert(v);
        }
        EXPECT_EQ(seen.size(), static_cast<size_t>(c.high - c.low + 1)) << c.n;
    }
    // Two outputs per call, the 63-bit draw modulo |n| + 1.
    SeedRandom(12);
    const int64_t v = RandomInt63();
    const int64_t w = RandomInt63();
    SeedRandom(12);
    EXPECT_EQ(irandom_direct(1000), v % 1001);
    EXPECT_EQ(irandom_direct(-1000), -(w % 1001));
    // The widest bounds stay in range (computed in 64 bits).
    for (int i = 0; i < 100; ++i) {
        ASSERT_GE(irandom_direct(INT32_MAX), 0);
        ASSERT_LE(irandom_direct(INT32_MIN), 0);
    }
}

}  // namespace
