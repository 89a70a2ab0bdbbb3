// NearestToInt32 gives what nearbyint in the default rounding mode, then the
// truncating conversion, gives: halves to even, either sign, near the limits
// of 32 bits and of exact doubles, and for values no int32 holds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "engine/runtime/value_conversions.h"

namespace {

// Results for NaN, infinities and values out of range come from DoubleToInt32 too, so the test
// demands agreement with that conversion, not fixed numbers.
int32_t Reference(double d) {
    return DoubleToInt32(std::nearbyint(d));
}

TEST(NearestToInt32, AgreesWithNearbyint) {
    // 2^52: from here on doubles are whole numbers, and just below it they step by 0.5.
    const double kTwo52 = 4503599627370496.0;
    // 0.49999999999999994 is the largest double below 0.5; adding 0.5 and truncating would wrongly
    // give 1. At the limits, 2147483647.5 rounds out of range, while -2147483648.5 ties to the
    // even -2147483648, which fits.
    const double cases[] = {0.0,
                            -0.0,
                            0.5,
                            1.5,
                            2.5,
                            -0.5,
                            -1.5,
                            -2.5,
                            0.49999999999999994,
                            -0.49999999999999994,
                            1e-300,
                            3.7,
                            -3.7,
                            2147483647.0,
                            2147483647.4,
                            2147483647.5,
                            -2147483648.0,
                            -2147483648.5,
                            -2147483648.6,
                            kTwo52 - 0.5,
                            -kTwo52 + 0.5,
                            kTwo52,
                            -kTwo52,
                            kTwo52 + 1,
                            1e300,
                            -1e300,
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN()};
    for (const double d : cases) EXPECT_EQ(NearestToInt32(d), Reference(d)) << d;
    // Written-out results check ties without relying on Reference.
    EXPECT_EQ(NearestToInt32(2.5), 2);
    EXPECT_EQ(NearestToInt32(-3.5), -4);
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> spread(-3e9, 3e9);
    for (int i = 0; i < 100000; ++i) {
        // The divisor runs from 1 to 524288, so values range from beyond the int32 limits down to
        // within about 5,722 of zero.
        const double d = spread(random) / (1 << (i % 20));
        ASSERT_EQ(NearestToInt32(d), Reference(d)) << d;
    }
}

}  // namespace
