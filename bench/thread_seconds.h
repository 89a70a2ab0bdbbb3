// CPU time of the calling thread, in seconds: a pass preempted on a busy
// machine is not charged for the wait, as it would be in wall time.
#pragma once

#include <time.h>

inline double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}
