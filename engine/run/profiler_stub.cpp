// The profiler (stand-in: never on).
#include "engine/run/profiler_stub.h"

// Keeps profiling permanently off: the flag reads false, frame start reports zero overhead, and
// the other functions do nothing.
bool Profiler_On() {
    return false;
}
int64_t Profiler_FrameStart() {
    return 0;
}
void Profiler_FrameEnd() {}
void Profiler_StepBegin() {}
void Profiler_StepEnd() {}
void Profiler_Push(int32_t, int32_t) {}
void Profiler_Pop() {}
void Profiler_Start(const char*, int32_t) {}
void Profiler_FinalDump() {}
void Profiler_Free() {}
