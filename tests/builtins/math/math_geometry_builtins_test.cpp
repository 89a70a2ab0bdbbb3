// The Math family's geometry: directions, lengthdir snaps and angle
// differences in the screen convention, single-precision distances, dot
// products, the equality epsilon's setter, and the registered forms against
// the typed forms compiled code calls.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/builtins/common/typed_forms.h"
#include "tests/common/math_builtins_fixture.h"

namespace {

using MathGeometry = MathBuiltinsTest;

// Wraps each number as a real argument and returns only the result's number field. The result's
// kind goes unchecked, so a test that cares about it has to use CallBuiltin directly, as the
// epsilon test does.
double GeometryCall(const char* name, std::vector<double> numbers) {
    std::vector<RValue> args;
    for (double d : numbers) args.push_back(N(d));
    return CallBuiltin(name, args).val;
}

// Angles are in degrees with y growing downward: from (0,0) to (0,10) points down the screen and
// gives 270, while (1,-1) points up and right and gives 45. Coincident points give 0.
TEST_F(MathGeometry, DirectionsGrowCounterClockwiseWithYDown) {
    struct Case {
        double x1, y1, x2, y2, degrees;
    } cases[] = {
        {0, 0, 0, 10, 270}, {0, 0, 0, -10, 90}, {0, 0, -1, 0, 180},
        {5, 5, 5, 5, 0},    {0, 0, 1, -1, 45},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GeometryCall("point_direction", {c.x1, c.y1, c.x2, c.y2}), c.degrees)
            << c.x2 - c.x1 << "," << c.y2 - c.y1;
    // Equality treats both zeros alike, so the table above could not tell them apart; only the
    // sign bit shows which one came back.
    EXPECT_TRUE(std::signbit(GeometryCall("point_direction", {0, 0, 10, 0})));  // a negative zero
}

TEST_F(MathGeometry, LengthdirSnapsFractionsNearZeroOnly) {
    EXPECT_EQ(GeometryCall("lengthdir_y", {10, 90}), -10);
    EXPECT_EQ(GeometryCall("lengthdir_y", {10, 30}), -5);
    const double x = GeometryCall("lengthdir_x", {10, 90});
    EXPECT_TRUE(x == 0 && std::signbit(x));
    // The float product 4.9999995: its fraction is near 1, not 0.
    EXPECT_EQ(GeometryCall("lengthdir_x", {10, 60}), static_cast<double>(4.9999995f));
    // A fraction of 0.0005 is beyond the snap.
    EXPECT_EQ(GeometryCall("lengthdir_x", {2.0005, 0}), static_cast<double>(2.0005f));
}

// The turn is wrapped into -180 up to but not including 180: 10 - 350 = -340 becomes 20, 730 loses
// two full turns to leave 10, and a half turn gives -180 whichever angle comes first.
TEST_F(MathGeometry, AngleDifferenceIsTheSignedTurnFromTheSecondToTheFirst) {
    struct Case {
        double a, b, turn;
    } cases[] = {
        {10, 350, 20}, {350, 10, -20}, {180, 0, -180}, {0, 180, -180},
        {730, 0, 10},  {-370, 0, -10}, {90, 90, 0},    {0, 90, -90},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GeometryCall("angle_difference", {c.a, c.b}), c.turn) << c.a << " from " << c.b;
}

TEST_F(MathGeometry, DistancesAndNormalisedProductsAreSinglePrecision) {
    EXPECT_EQ(GeometryCall("point_distance", {0, 0, 3, 4}), 5);
    EXPECT_EQ(GeometryCall("point_distance", {1, 1, 1, 1}), 0);
    // 0.1 has no exact binary form, so the expected value is the float nearest to it, widened; a
    // distance kept in double would differ.
    EXPECT_EQ(GeometryCall("point_distance", {0, 0, 0.1, 0}), static_cast<double>(0.1f));
    EXPECT_EQ(GeometryCall("point_distance", {0, 0, 1, 1}), static_cast<double>(std::sqrt(2.0f)));
    EXPECT_EQ(GeometryCall("point_distance_3d", {0, 0, 0, 2, 3, 6}), 7);
    EXPECT_EQ(GeometryCall("point_distance_3d", {1, 2, 3, 1, 2, 3}), 0);
    EXPECT_EQ(GeometryCall("dot_product", {1, 2, 3, 4}), 11);
    EXPECT_EQ(GeometryCall("dot_product", {0.1, 0, 0.1, 0}), 0.1 * 0.1);  // doubles
    EXPECT_EQ(GeometryCall("dot_product_3d", {1, 2, 3, 4, 5, 6}), 32);
    for (const char* name : {"dot_product_normalised", "dot_product_normalized"}) {
        EXPECT_EQ(GeometryCall(name, {1, 0, 0, 5}), 0) << name;
        EXPECT_EQ(GeometryCall(name, {2, 0, 7, 0}), 1) << name;
        EXPECT_NEAR(GeometryCall(name, {3, 4, 3, 4}), 1, 1e-6) << name;
        // A zero vector has length 0, so the division is 0 / 0. NaN is unequal even to itself,
        // hence isnan instead of EXPECT_EQ.
        EXPECT_TRUE(std::isnan(GeometryCall(name, {0, 0, 1, 1}))) << name;
    }
    for (const char* name : {"dot_product_3d_normalised", "dot_product_3d_normalized"}) {
        EXPECT_EQ(GeometryCall(name, {0, 0, 2, 0, 3, 0}), 0) << name;
        // Opposite directions: -18 over the lengths 2 * 9 gives -1.
        EXPECT_EQ(GeometryCall(name, {0, 0, -2, 0, 0, 9}), -1) << name;
        EXPECT_TRUE(std::isnan(GeometryCall(name, {0, 0, 0, 1, 1, 1}))) << name;
    }
}

TEST_F(MathGeometry, EpsilonTakesOnlyValuesFromZeroBelowOne) {
    // The epsilon is shared state, put back on the last line. The checks in between are EXPECT,
    // not ASSERT, because a failing ASSERT would return early and leave the changed value behind.
    const double start = ValueSettings.epsilon;
    EXPECT_EQ(CallBuiltin("math_set_epsilon", {N(0)}).kind,
              static_cast<uint32_t>(VALUE_UNDEFINED));  // no result
    // Zero is accepted but reads back as 1e-11, which is also the value the refused settings below
    // must leave in place.
    EXPECT_EQ(Number("math_get_epsilon"), 1e-11);
    for (double refused : {1.0, -0.5, std::numeric_limits<double>::quiet_NaN()}) {
        CallBuiltin("math_set_epsilon", {N(refused)});
        EXPECT_EQ(Number("math_get_epsilon"), 1e-11) << refused;
    }
    CallBuiltin("math_set_epsilon", {N(0.25)});
    EXPECT_EQ(ValueSettings.epsilon, 0.25);
    ValueSettings.epsilon = start;
}

// One computation per name: the registered built-ins give what the typed
// forms give.
TEST_F(MathGeometry, RegisteredFormsAgreeWithTheTypedForms) {
    // 7.5 and its multiples here are exact in a float, so the loop lands on 720 itself and
    // widening d to double loses nothing.
    for (float d = -720; d <= 720; d += 7.5f) {
        ASSERT_EQ(GeometryCall("lengthdir_x", {13.3, d}), lengthdir_x_direct(13.3f, d)) << d;
        ASSERT_EQ(GeometryCall("lengthdir_y", {13.3, d}), lengthdir_y_direct(13.3f, d)) << d;
        // The degree count is used as radians merely to scatter points around a circle of radius
        // 9; both forms receive the same floats.
        const float x = std::cos(d) * 9, y = std::sin(d) * 9;
        ASSERT_EQ(GeometryCall("point_direction", {1, 2, x, y}), point_direction_direct(1, 2, x, y))
            << d;
        ASSERT_EQ(GeometryCall("abs", {d}), abs_direct(d));
        ASSERT_EQ(GeometryCall("sign", {d}), sign_direct(d));
        ASSERT_EQ(GeometryCall("degtorad", {d}), degtorad_direct(d));
    }
}

}  // namespace
