// The clock: every reader of time in the engine goes through the current
// Clock. Two kinds exist:
// - SystemClock: CLOCK_MONOTONIC for frame timing and waits (immune to the
//   wall clock being set), CLOCK_REALTIME only for dates and the start-up
//   wall time that seeds the random generator.
// - VirtualClock: time moves only when told. Sleeping advances it by the
//   requested amount at once, and the main tick advances it one frame per
//   tick, so headless runs are fast and every run sees the same times.
// The engine keeps the clock it runs on in its record (engine/runtime/platform_services.h);
// the runner program chooses it at start-up and tests hand it a virtual one.
#pragma once

#include <atomic>
#include <cstdint>

class Clock {
public:
    virtual ~Clock() = default;
    // Microseconds on a clock that never goes back; its origin is arbitrary.
    virtual int64_t MonotonicMicros() = 0;
    // Microseconds since 1970-01-01 00:00:00 UTC.
    virtual int64_t WallMicros() = 0;
    // Blocks the calling thread for about us microseconds (us > 0).
    virtual void SleepMicros(int64_t us) = 0;
    // One pass of a busy wait that still has remainingUs to go. The system
    // clock only eases the processor; a virtual clock moves its time on.
    virtual void SpinPass(int64_t remainingUs) = 0;
};

class SystemClock final : public Clock {
public:
    int64_t MonotonicMicros() override;
    int64_t WallMicros() override;
    void SleepMicros(int64_t us) override;
    void SpinPass(int64_t remainingUs) override;
};

class VirtualClock final : public Clock {
public:
    // 2020-01-01 00:00:00 UTC: a fixed date so that dates repeat from run to run.
    static constexpr int64_t kDefaultWallStartMicros = 1577836800LL * 1000000;

    explicit VirtualClock(int64_t wallStartMicros = kDefaultWallStartMicros)
        : m_wallStart(wallStartMicros) {}

    // Monotonic time starts at 0; wall time moves with it.
    int64_t MonotonicMicros() override { return m_now.load(std::memory_order_relaxed); }
    int64_t WallMicros() override { return m_wallStart + MonotonicMicros(); }
    void SleepMicros(int64_t us) override;
    void SpinPass(int64_t remainingUs) override;

    // Moves time on by us (>= 0) without counting it as a sleep or a spin.
    void Advance(int64_t us);

    // What waits did to this clock since construction or ClearRecord.
    struct Record {
        int32_t sleeps = 0;   // SleepMicros calls
        int64_t sleptUs = 0;  // time they added
        int32_t spins = 0;    // SpinPass calls
        int64_t spunUs = 0;   // time they added
    };
    Record GetRecord() const;
    void ClearRecord();

private:
    std::atomic<int64_t> m_now{0};
    const int64_t m_wallStart;
    std::atomic<int32_t> m_sleeps{0};
    std::atomic<int64_t> m_sleptUs{0};
    std::atomic<int32_t> m_spins{0};
    std::atomic<int64_t> m_spunUs{0};
};
