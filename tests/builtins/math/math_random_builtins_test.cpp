// The Math family's random numbers: seed 0 against the start state of the
// published WELL512a generator, repeatable sequences, the ranges of every draw, the
// integer draws at the ends of the 64-bit range, and randomize from the
// clock, or from the generator in a run given a fixed seed.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <set>

#include "engine/runtime/random.h"
#include "tests/common/engine_clock.h"
#include "tests/common/math_builtins_fixture.h"
#include "tests/common/reference_well512.h"

namespace {

class MathRandom : public MathBuiltinsTest {
protected:
    void TearDown() override {
        SetRandomRepeatable(false);
        SetOldRandomMode(false);
        UseSystemClock();
        MathBuiltinsTest::TearDown();
    }
    static double Draw(const char* name, std::vector<RValue> args = {}) {
        return CallBuiltin(name, std::move(args)).val;
    }
};

TEST_F(MathRandom, SeedZeroGivesTheStartStateWords) {
    ReferenceWell512 reference;  // the start state: 38, 162, 567, 1890, ...
    EXPECT_EQ(Number("random_set_seed", {N(0)}), 0);
    EXPECT_EQ(Number("random_get_seed"), 0);
    for (int i = 0; i < 40; ++i) ASSERT_EQ(NextRandom(), reference.Next()) << "draw " << i;
}

// Seeds whose first seeding step has its top bit set shift it in as a
// signed value; the low 31 bits are kept.
TEST_F(MathRandom, EverySeedFillsTheStateAsThePublishedSequenceDoes) {
    for (int32_t seed : {10100, 123456789, -7, 77}) {
        ReferenceWell512 reference(seed);
        CallBuiltin("random_set_seed", {N(static_cast<uint32_t>(seed))});
        for (int i = 0; i < 20; ++i) ASSERT_EQ(NextRandom(), reference.Next()) << seed << " " << i;
    }
}

// The 63-bit draw: the first output gives the low word, the second, its top
// bit cleared, the high one; random_range starts at the smaller bound.
TEST_F(MathRandom, DrawsAreBuiltFromTheRawOutputsInOrder) {
    ReferenceWell512 reference(321);
    const uint64_t low = reference.Next();
    const uint64_t high = reference.Next() & 0x7FFFFFFFu;
    const uint32_t unit = reference.Next();
    CallBuiltin("random_set_seed", {N(321)});
    const int64_t bound = int64_t{1} << 40;
    EXPECT_EQ(Draw("irandom_range", {RValue::Int64(0), RValue::Int64(bound)}),
              static_cast<double>(static_cast<int64_t>(high << 32 | low) % (bound + 1)));
    EXPECT_EQ(Draw("random_range", {N(5), N(2)}), 2 + unit * (1.0 / 4294967296.0) * 3);
}

TEST_F(MathRandom, TheSameSeedRepeatsEveryKindOfDraw) {
    auto sequence = [] {
        std::vector<double> drawn;
        CallBuiltin("random_set_seed", {N(4242)});
        for (int i = 0; i < 20; ++i) {
            drawn.push_back(Draw("random", {N(100)}));
            drawn.push_back(Draw("irandom", {N(50)}));
            drawn.push_back(Draw("choose", {N(1), N(2), N(3)}));
            drawn.push_back(Draw("random_range", {N(-3), N(3)}));
            drawn.push_back(Draw("irandom_range", {N(10), N(20)}));
        }
        return drawn;
    };
    EXPECT_EQ(sequence(), sequence());
    // The seed reads back as an unsigned number.
    CallBuiltin("random_set_seed", {N(-1)});
    EXPECT_EQ(Number("random_get_seed"), 4294967295.0);
}

TEST_F(MathRandom, EachDrawStaysInItsRange) {
    CallBuiltin("random_set_seed", {N(7)});
    std::set<double> ranged, single, negative;
    for (int i = 0; i < 2000; ++i) {
        const double down = Draw("random", {N(-10)});
        ASSERT_TRUE(down > -10 && down <= 0) << down;
        const double up = Draw("random_range", {N(5), N(2)});
        ASSERT_TRUE(up >= 2 && up < 5) << up;
        ranged.insert(Draw("irandom_range", {N(5), N(2)}));
        single.insert(Draw("irandom", {N(1)}));
        negative.insert(Draw("irandom", {N(-3)}));
        ASSERT_EQ(Draw("irandom_range", {N(7), N(7)}), 7);
        ASSERT_EQ(Draw("irandom", {N(0)}), 0);
    }
    EXPECT_EQ(Draw("random", {N(0)}), 0);
    EXPECT_EQ(Draw("random_range", {N(3), N(3)}), 3);
    EXPECT_EQ(ranged, (std::set<double>{2, 3, 4, 5}));
    EXPECT_EQ(single, (std::set<double>{0, 1}));
    EXPECT_EQ(negative, (std::set<double>{-3, -2, -1, 0}));
}

TEST_F(MathRandom, IntegerDrawsAreOneSixtyThreeBitDrawModuloTheSpan) {
    SeedRandom(99);
    const int64_t v = RandomInt63();
    const int64_t w = RandomInt63();
    SeedRandom(99);
    EXPECT_EQ(Draw("irandom", {N(1000)}), static_cast<double>(v % 1001));
    EXPECT_EQ(Draw("irandom_range", {N(-5), N(5)}), static_cast<double>(-5 + w % 11));
}

// |n| + 1 and |a - b| + 1 do not fit the 64-bit integers at the ends of their
// range: the draws stay defined there, never a division by zero.
TEST_F(MathRandom, TheEndsOfTheSixtyFourBitRangeAreOrdinaryBounds) {
    const int64_t most = std::numeric_limits<int64_t>::max();
    const int64_t least = std::numeric_limits<int64_t>::min();
    SeedRandom(5);
    const int64_t v = RandomInt63();
    SeedRandom(5);
    EXPECT_EQ(Draw("irandom", {RValue::Int64(most)}), static_cast<double>(v));
    for (int i = 0; i < 200; ++i) {
        ASSERT_LE(Draw("irandom", {RValue::Int64(least)}), 0);
        const double any = Draw("irandom_range", {RValue::Int64(least), RValue::Int64(most)});
        ASSERT_TRUE(any >= -9.3e18 && any < 0) << any;  // least plus a 63-bit draw
        const double top = Draw("irandom_range", {RValue::Int64(most - 2), RValue::Int64(most)});
        ASSERT_GE(top, static_cast<double>(most - 2));
    }
    // Not-a-numbers and infinities read as the most negative integer.
    for (double odd : {std::numeric_limits<double>::quiet_NaN(), 1e300})
        EXPECT_LE(Draw("irandom", {N(odd)}), 0) << odd;
    EXPECT_EQ(Errors(), "");
}

TEST_F(MathRandom, RandomizeSeedsFromTheClockAndYieldsTheSeed) {
    const int64_t micros = 1577836800LL * 1000000 + 21;
    UseClock(micros);
    const auto lo = static_cast<uint32_t>(micros);
    const auto hi = static_cast<uint32_t>(micros >> 32);
    const uint32_t seed = ((lo << 16) | (lo >> 16)) ^ (hi + lo);
    for (const char* name : {"randomize", "randomise"}) {
        EXPECT_EQ(Number(name), static_cast<double>(seed)) << name;
        EXPECT_EQ(Number("random_get_seed"), static_cast<double>(seed)) << name;
    }
}

// A run given a fixed seed stays repeatable through the game's own
// randomize: the seed comes from the generator, not the clock.
TEST_F(MathRandom, RandomizeInARepeatableRunSeedsFromTheGenerator) {
    SetRandomRepeatable(true);
    auto run = [](int64_t wallMicros) {
        UseClock(wallMicros);
        SeedRandom(31);
        const double seed = CallBuiltin("randomize").val;
        return std::make_pair(seed, CallBuiltin("random", {N(1000)}).val);
    };
    const auto first = run(1577836800LL * 1000000);
    EXPECT_EQ(run(1700000000LL * 1000000 + 12345), first);
    SeedRandom(31);
    EXPECT_EQ(first.first, static_cast<double>(NextRandom()));
}

TEST_F(MathRandom, TheOldVersionSwitchChangesNoDrawnValue) {
    auto draws = [] {
        SeedRandom(1234);
        std::vector<uint32_t> d;
        for (int i = 0; i < 200; ++i) d.push_back(NextRandom());
        return d;
    };
    const std::vector<uint32_t> current = draws();
    EXPECT_EQ(Number("random_use_old_version", {N(1)}), 0);
    EXPECT_TRUE(GetOldRandomMode());
    EXPECT_EQ(draws(), current);
    CallBuiltin("random_use_old_version", {N(0)});
    EXPECT_FALSE(GetOldRandomMode());
}

}  // namespace
