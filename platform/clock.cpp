/*
 * Gives time from the POSIX clocks or from a counter that moves only through waits and Advance.
 * The virtual clock tallies sleeps and spins apart, so that a caller can see how a wait was spent.
 */
#include "platform/clock.h"

#include <cerrno>
#include <ctime>

namespace {

// Drops what is below a microsecond: 2 s and 345678901 ns give 2345678.
int64_t ReadMicros(clockid_t id) {
    timespec ts{};
    clock_gettime(id, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

}  // namespace

int64_t SystemClock::MonotonicMicros() {
    return ReadMicros(CLOCK_MONOTONIC);
}

int64_t SystemClock::WallMicros() {
    return ReadMicros(CLOCK_REALTIME);
}

void SystemClock::SleepMicros(int64_t us) {
    if (us <= 0) return;
    // Split because nanosleep refuses a nanosecond part of a full second or more: 2500000 us
    // become 2 s and 500000000 ns.
    timespec want{static_cast<time_t>(us / 1000000), static_cast<long>(us % 1000000) * 1000};
    timespec left{};
    // A signal cuts nanosleep short; sleep on for what is left.
    while (nanosleep(&want, &left) != 0 && errno == EINTR) want = left;
}

void SystemClock::SpinPass(int64_t) {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// A negative wait still counts as a call but adds 0, so time never goes back.
void VirtualClock::SleepMicros(int64_t us) {
    if (us < 0) us = 0;
    m_sleeps.fetch_add(1, std::memory_order_relaxed);
    m_sleptUs.fetch_add(us, std::memory_order_relaxed);
    m_now.fetch_add(us, std::memory_order_relaxed);
}

void VirtualClock::SpinPass(int64_t remainingUs) {
    // Spinning on a virtual clock would never end: jump to the end of the wait.
    if (remainingUs < 0) remainingUs = 0;
    m_spins.fetch_add(1, std::memory_order_relaxed);
    m_spunUs.fetch_add(remainingUs, std::memory_order_relaxed);
    m_now.fetch_add(remainingUs, std::memory_order_relaxed);
}

void VirtualClock::Advance(int64_t us) {
    if (us > 0) m_now.fetch_add(us, std::memory_order_relaxed);
}

// Four separate loads: a wait running on another thread may show in one field and not yet in the
// next.
VirtualClock::Record VirtualClock::GetRecord() const {
    Record r;
    r.sleeps = m_sleeps.load(std::memory_order_relaxed);
    r.sleptUs = m_sleptUs.load(std::memory_order_relaxed);
    r.spins = m_spins.load(std::memory_order_relaxed);
    r.spunUs = m_spunUs.load(std::memory_order_relaxed);
    return r;
}

// Clears only the tallies; m_now keeps its value, so time does not restart.
void VirtualClock::ClearRecord() {
    m_sleeps = 0;
    m_sleptUs = 0;
    m_spins = 0;
    m_spunUs = 0;
}
