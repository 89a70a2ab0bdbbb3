#include "engine/runtime/platform_services.h"
#include "engine/runtime/timing.h"

#include <algorithm>

namespace {

// A single wait never exceeds this, whatever the caller computed.
constexpr int64_t kMaxSleepMicros = 3000000;
constexpr int32_t kDefaultSleepMarginMs = 10;
constexpr double kMaxFrameMicros = 3600.0 * 1000000.0;

struct TimingState {
    int64_t timeBase = 0;   // the clock's monotonic reading at Timing_Init
    int64_t startTime = 0;  // the clock's wall reading at Timing_Init
    int32_t sleepMarginMs = kDefaultSleepMarginMs;
};
TimingState g_timing;

}  // namespace

void Timing_Init() {
    Clock& clock = Engine_Clock();
    g_timing.timeBase = clock.MonotonicMicros();
    g_timing.startTime = clock.WallMicros();
}

void Timing_Reset() {
    g_timing = TimingState{};
    Timing_Init();
}

int64_t Timing_Time() {
    return Engine_Clock().MonotonicMicros() - g_timing.timeBase;
}

int64_t Timing_StartTime() {
    return g_timing.startTime;
}

void Timing_Sleep(int64_t us) {
    if (us <= 0) return;
    us = std::min(us, kMaxSleepMicros);
    Clock& clock = Engine_Clock();
    const int64_t start = clock.MonotonicMicros();
    // In 64 bits: the margin is unchecked and may be any int32.
    const int64_t margin = std::max<int64_t>(g_timing.sleepMarginMs, 0) * 1000;
    if (us > margin) clock.SleepMicros(us - margin);
    for (;;) {
        const int64_t now = clock.MonotonicMicros();
        // A clock that reads earlier than the start ends the wait.
        if (now < start || now - start >= us) break;
        clock.SpinPass(us - (now - start));
    }
}

void Timing_Wait(int64_t us) {
    Timing_Sleep(us);
}

int32_t Timing_GetSleepMargin() {
    return g_timing.sleepMarginMs;
}

void Timing_SetSleepMargin(int32_t ms) {
    g_timing.sleepMarginMs = ms;
}

void TimingSource::Reset() {
    m_accumulated = 0;
    m_delta = 0;
    m_paused = false;
    m_lastStamp = m_frameRate > 0.0 ? Timing_Time() : 0;
}

void TimingSource::SetFrameRate(double rate) {
    m_frameRate = rate;
    Reset();
}

void TimingSource::Update() {
    int64_t now;
    if (m_frameRate > 0.0) {
        // A rate so small that one frame overflows the stamp is held at an hour a frame.
        const double frame = std::min(1000000.0 / m_frameRate, kMaxFrameMicros);
        now = m_lastStamp + static_cast<int64_t>(frame);
    } else {
        now = Timing_Time();
    }
    m_delta = now - m_lastStamp;
    if (!m_paused) m_accumulated += m_delta;
    m_lastStamp = now;
}

double TimingSource::GetFPS() const {
    if (m_frameRate > 0.0) return m_frameRate;
    if (m_delta > 0) return 1000000.0 / static_cast<double>(m_delta);
    return 30.0;
}
