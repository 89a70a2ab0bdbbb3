/*
 * Runs the timing functions and TimingSource on clocks the tests control, so slept, spun and
 * elapsed time can be checked to the microsecond without real waiting. The fixture makes a virtual
 * clock current before the test body runs, and its TearDown puts back the sleep margin and the
 * system clock, since both outlive a test. The tests outside the fixture choose their own clock.
 */
#include <gtest/gtest.h>

#include "engine/runtime/timing.h"
#include "platform/clock.h"
#include "tests/common/engine_clock.h"

namespace {

class VirtualTimeTest : public testing::Test {
protected:
    void TearDown() override {
        Timing_SetSleepMargin(10);
        UseSystemClock();
    }
    VirtualClock& clock = UseClock();
};

TEST_F(VirtualTimeTest, TimeCountsFromInitOnTheCurrentClock) {
    clock.Advance(5000);
    Timing_Init();
    EXPECT_EQ(Timing_Time(), 0);
    clock.Advance(1234);
    EXPECT_EQ(Timing_Time(), 1234);
    // The start is the wall time at Timing_Init, so the 5000 before it counts and the 1234 after
    // it does not.
    EXPECT_EQ(Timing_StartTime(), VirtualClock::kDefaultWallStartMicros + 5000);
}

struct SleepCase {
    int32_t marginMs;
    int64_t requestUs;
    int32_t sleeps;
    int64_t sleptUs, spunUs;
};

// The margin is in milliseconds, the request in microseconds: 16000 with margin 10 sleeps 16000 -
// 10000 = 6000 and spins 10000. The 5 s request is first cut to 3000000, which leaves 2990000 to
// sleep.
TEST_F(VirtualTimeTest, SleepSleepsAllButTheMarginAndSpinsTheRest) {
    const SleepCase cases[] = {
        {10, 0, 0, 0, 0},
        {10, -1, 0, 0, 0},
        {10, 16000, 1, 6000, 10000},
        {10, 10000, 0, 0, 10000},  // not above the margin: spin only
        {10, 10001, 1, 1, 10000},
        {10, 5000000, 1, 2990000, 10000},  // cut to 3 s
        {0, 16000, 1, 16000, 0},
        {-1, 16000, 1, 16000, 0},  // a negative margin waits as 0 does
        {2, 1000000, 1, 998000, 2000},
    };
    for (const SleepCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "margin " << c.marginMs << " request " << c.requestUs);
        Timing_SetSleepMargin(c.marginMs);
        clock.ClearRecord();
        const int64_t before = Timing_Time();
        Timing_Sleep(c.requestUs);
        const VirtualClock::Record r = clock.GetRecord();
        EXPECT_EQ(r.sleeps, c.sleeps);
        EXPECT_EQ(r.sleptUs, c.sleptUs);
        EXPECT_EQ(r.spunUs, c.spunUs);
        EXPECT_EQ(Timing_Time() - before, c.sleptUs + c.spunUs);
    }
    EXPECT_EQ(Timing_GetSleepMargin(), 2);
}

TEST_F(VirtualTimeTest, WaitIsTheSameAsSleep) {
    // Relies on a margin of 10 ms, the value TearDown restores.
    Timing_Wait(16000);
    EXPECT_EQ(clock.GetRecord().sleptUs, 6000);
    EXPECT_EQ(Timing_Time(), 16000);
}

// A clock that is set back while the wait spins.
class SetBackClock final : public Clock {
public:
    int64_t MonotonicMicros() override { return now; }
    int64_t WallMicros() override { return now; }
    void SleepMicros(int64_t us) override { now += us; }
    // Each pass moves the time one second further back, so a spin that only waited for its end
    // time would never finish.
    void SpinPass(int64_t) override {
        ++spins;
        now -= 1000000;
    }
    int64_t now = 5000000;
    int spins = 0;
};

TEST(Timing, ClockSetBackEndsTheSpin) {
    SetBackClock& clock = UseClock<SetBackClock>();
    Timing_Sleep(16000);
    EXPECT_EQ(clock.spins, 1);
    // There is no fixture here to restore the clock.
    UseSystemClock();
}

TEST_F(VirtualTimeTest, FpsIsTheFixedRateOrThirtyBeforeTheFirstUpdate) {
    TimingSource source;
    source.SetFrameRate(60);
    EXPECT_EQ(source.GetFPS(), 60.0);
    // Rate 0 makes the source follow the clock. The FPS then comes from the last delta alone:
    // 1000000 / 25000 = 40, later 1000000 / 50000 = 20.
    source.SetFrameRate(0);
    EXPECT_EQ(source.GetFPS(), 30.0);
    clock.Advance(25000);
    source.Update();
    EXPECT_EQ(source.GetDelta(), 25000);
    EXPECT_EQ(source.GetFPS(), 40.0);
    clock.Advance(50000);
    source.Update();
    EXPECT_EQ(source.GetFPS(), 20.0);
    EXPECT_EQ(source.GetAccumulated(), 75000);
}

TEST_F(VirtualTimeTest, FixedRateAddsOneFrameWhateverTheClockDid) {
    TimingSource source;
    clock.Advance(777);
    source.SetFrameRate(50);
    for (int64_t step : {0, 1, 20000, 999999, 3}) {
        clock.Advance(step);
        source.Update();
        EXPECT_EQ(source.GetDelta(), 20000);
    }
    EXPECT_EQ(source.GetAccumulated(), 5 * 20000);
    // Changing the rate starts the count again.
    source.SetFrameRate(60);
    source.Update();
    // 1000000 / 60 is cut to 16666, and the 100000 gathered at the old rate is gone.
    EXPECT_EQ(source.GetAccumulated(), 16666);
}

TEST(SystemClockTest, IsCurrentByDefaultAndCountsMicroseconds) {
    UseSystemClock();
    Clock& clock = Engine_Clock();
    EXPECT_NE(dynamic_cast<SystemClock*>(&clock), nullptr);
    const int64_t wallSeconds = clock.WallMicros() / 1000000;
    EXPECT_NEAR(double(wallSeconds), double(time(nullptr)), 5.0);
    const int64_t a = clock.MonotonicMicros();
    // Two reads may fall in the same microsecond, so equal values pass.
    EXPECT_LE(a, clock.MonotonicMicros());
}

}  // namespace
