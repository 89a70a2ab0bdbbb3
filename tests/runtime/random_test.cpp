/*
 * Compares the runtime's global random generator with fixed values and with ReferenceWell512, a
 * separate generator stepped alongside it. The generator's state is shared by the whole process,
 * so the tests reseed before drawing, except the start-state check, which runs in a child process.
 * Because both generators must stay in step, the comparisons also pin how many outputs a bounded
 * or 63-bit draw consumes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/runtime/random.h"
#include "tests/common/reference_well512.h"

namespace {

// Exits with 0 when the generator, untouched so far, gives the fixed sequence.
void CheckStartSequenceAndExit() {
    ReferenceWell512 ref;
    const uint32_t golden[4] = {0xCF0C5FEC, 0xE6E40FCE, 0x4D8D590E, 0xEE447205};
    bool ok = GetRandomSeed() == 0;
    // Once ok is false the && chain stops drawing, which does no harm because ok can't become true
    // again.
    for (uint32_t g : golden) ok = ok && NextRandom() == g && ref.Next() == g;
    for (int i = 0; i < 100; ++i) ok = ok && NextRandom() == ref.Next();
    std::exit(ok ? 0 : 1);
}

TEST(Random, StartStateGivesTheFixedSequence) {
    // Run in a fresh process so that no earlier draw has moved the generator.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The threadsafe style starts the test binary again for the child, and the exit code is the
    // only result that comes back.
    EXPECT_EXIT(CheckStartSequenceAndExit(), testing::ExitedWithCode(0), "");
}

TEST(Random, SeededSequenceMatchesThePublishedFormula) {
    EXPECT_EQ(SeedRandom(12345), 12345);
    EXPECT_EQ(GetRandomSeed(), 12345);
    for (uint32_t g : {0x8E600B78u, 0xD85CCA32u, 0x3B1712BCu, 0x59A531F6u})
        EXPECT_EQ(NextRandom(), g);
    SeedRandom(-1);
    for (uint32_t g : {0x012963B2u, 0xD56008E0u, 0xA3ED13C4u, 0xC68D1B96u})
        EXPECT_EQ(NextRandom(), g);

    for (int32_t seed : {0, 1, 12345, -1, INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(seed);
        SeedRandom(seed);
        ReferenceWell512 ref(seed);
        for (int i = 0; i < 200; ++i) ASSERT_EQ(NextRandom(), ref.Next()) << "draw " << i;
    }
}

TEST(Random, SameSeedGivesTheSameMixedSequence) {
    auto draw = [] {
        std::vector<double> out;
        for (int i = 0; i < 50; ++i) {
            // A double holds any 32-bit output exactly, so the sequences can be compared without a
            // tolerance.
            out.push_back(NextRandom());
            out.push_back(RandomInt(7 + i));
            out.push_back(RandomReal(2.5));
        }
        return out;
    };
    SeedRandom(424242);
    const std::vector<double> first = draw();
    SeedRandom(424242);
    EXPECT_EQ(draw(), first);
}

TEST(Random, OldModeGivesTheSameOutputs) {
    SeedRandom(99);
    std::vector<uint32_t> normal(64);
    for (uint32_t& u : normal) u = NextRandom();
    SetOldRandomMode(true);
    EXPECT_TRUE(GetOldRandomMode());
    // Reseeding after the switch restarts the sequence that was recorded in normal mode.
    SeedRandom(99);
    for (uint32_t u : normal) EXPECT_EQ(NextRandom(), u);
    SetOldRandomMode(false);
}

TEST(Random, RealAndIntRangesFollowTheOutput) {
    SeedRandom(2024);
    ReferenceWell512 ref(2024);
    for (int i = 0; i < 100; ++i) {
        const uint32_t u = ref.Next();
        const double r = RandomReal(10.0);
        // The output is scaled by 2^-32, so u = 0x80000000 gives 5.0 and the largest u still stays
        // below 10.
        EXPECT_EQ(r, double(u) * (1.0 / 4294967296.0) * 10.0);
        EXPECT_GE(r, 0.0);
        EXPECT_LT(r, 10.0);
    }
    // The magnitude of INT32_MIN is 2^31, which only fits unsigned. ref carries on from the loop
    // above, so this also needs RandomReal to have used one output per call.
    for (int i = 0; i < 100; ++i) EXPECT_EQ(RandomInt(INT32_MIN), ref.Next() % 0x80000000u);
}

TEST(Random, NegativeBoundBehavesAsPositive) {
    SeedRandom(7);
    std::vector<uint32_t> negative(100);
    for (uint32_t& v : negative) v = RandomInt(-6);
    SeedRandom(7);
    for (uint32_t v : negative) {
        EXPECT_EQ(RandomInt(6), v);
        EXPECT_LT(v, 6u);
    }
}

TEST(Random, ZeroBoundsGiveZeroAndStillAdvance) {
    SeedRandom(31337);
    ReferenceWell512 ref(31337);
    EXPECT_EQ(RandomInt(0), 0u);
    // The value is dropped; the step matches the output that RandomInt(0) used up.
    ref.Next();
    EXPECT_EQ(RandomReal(0.0), 0.0);
    ref.Next();
    EXPECT_EQ(NextRandom(), ref.Next());
}

TEST(Random, The63BitDrawTakesTheLowWordFirstAndClearsTheTopBit) {
    SeedRandom(555);
    ReferenceWell512 ref(555);
    for (int i = 0; i < 100; ++i) {
        const uint64_t low = ref.Next();
        // Without the mask, a high word of 0x80000001 would make the result negative; with it, and
        // a low word of 5, the result is 0x100000005.
        const uint64_t high = ref.Next() & 0x7FFFFFFFu;
        const int64_t v = RandomInt63();
        EXPECT_EQ(v, static_cast<int64_t>(high << 32 | low)) << i;
        EXPECT_GE(v, 0);
    }
    // Still in step after 100 calls, so each took exactly two outputs.
    EXPECT_EQ(NextRandom(), ref.Next());
}

}  // namespace
