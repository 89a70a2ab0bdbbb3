// The engine's time: microseconds since Timing_Init on the current clock
// (platform/clock.h), the frame wait with its sleep margin, and the frame
// timing source that tells the game the rate it runs at.
#pragma once

#include <cstdint>

// Takes the time base (monotonic) and the start-up wall time. Runner
// initialisation calls it once; call it again after installing another clock.
void Timing_Init();
// The sleep margin back to its default, then Timing_Init.
void Timing_Reset();
// Microseconds since the time base.
int64_t Timing_Time();
// Wall-clock microseconds since 1970 taken by Timing_Init; the randomize
// built-in seeds the generator from it.
int64_t Timing_StartTime();

// Waits us microseconds (at most 3 s): sleeps all but the sleep margin, then
// spins on the clock for the rest, which makes the wake-up punctual at the
// cost of processor time. Returns early if the clock goes back.
void Timing_Sleep(int64_t us);
// The main tick's wait for the next frame; the same as Timing_Sleep.
void Timing_Wait(int64_t us);

// Sleep margin in milliseconds (10 at start). Set from "-sleepmargin", the
// "@@SleepMargin" option and display_set_sleep_margin, unchecked; a negative
// margin waits as 0 does.
int32_t Timing_GetSleepMargin();
void Timing_SetSleepMargin(int32_t ms);

// A frame rate or game speed (frames a second) as a whole number of frames:
// truncated, 0 for none or NaN, at most the largest int32 (a script may set
// any speed, and the conversion of a larger one is undefined).
inline int32_t Timing_WholeRate(double rate) {
    if (!(rate > 0.0)) return 0;
    return rate >= 2147483647.0 ? 2147483647 : static_cast<int32_t>(rate);
}

// Frame timing. With a frame rate above 0 each Update adds exactly one frame
// (1,000,000 / rate µs) whatever the clock did; otherwise it measures the
// clock. The main tick updates the game's source once per frame.
class TimingSource {
public:
    // Accumulated 0, delta 0, not paused; last stamp = now with a fixed rate, else 0.
    void Reset();
    // Rate in frames per second; 0 or less follows the clock. Resets.
    void SetFrameRate(double rate);
    void Update();
    // The fixed rate; else the measured rate of the last frame; else 30.
    double GetFPS() const;

    double GetFrameRate() const { return m_frameRate; }
    int64_t GetAccumulated() const { return m_accumulated; }
    int64_t GetDelta() const { return m_delta; }

private:
    int64_t m_accumulated = 0;
    int64_t m_lastStamp = 0;
    bool m_paused = false;  // never set: time always accumulates
    double m_frameRate = 0.0;
    int64_t m_delta = 0;
};
