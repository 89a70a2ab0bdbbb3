// The profiler as the frame loop drives it (stand-in until the profiler is
// built in this folder): frame and step accounting, timing markers and the
// dump at shutdown. Profiling is never on here, so the markers are not pushed
// and the overhead subtracted from the frame wait is 0.
#pragma once

#include <cstdint>

// Marker ids of category 6 that the frame loop pushes.
enum : int32_t {
    PROFILE_CATEGORY_RUNNER = 6,
    PROFILE_HANDLE_STEP = 4,
    PROFILE_HANDLE_MOVEMENT = 5,
    PROFILE_UPDATE_ACTIVE_LISTS = 7,
    PROFILE_HANDLE_ALARM = 8,
    PROFILE_HANDLE_OTHER = 10,
    PROFILE_ROOM_SPEED_SYNC = 20,
};

// Whether profiling is on (the process-wide flag callers test before pushing).
bool Profiler_On();
// Start of every main tick; returns the profiler's own time of the last frame
// in microseconds (subtracted from the elapsed time while profiling).
int64_t Profiler_FrameStart();
void Profiler_FrameEnd();
void Profiler_StepBegin();
void Profiler_StepEnd();
void Profiler_Push(int32_t category, int32_t id);
void Profiler_Pop();
// Run_Start: (re)starts the profiler with the -profiledump file (empty: none)
// and its period in seconds.
void Profiler_Start(const char* file, int32_t period);
// Shutdown: the final dump when a dump file was named, then the storage freed.
void Profiler_FinalDump();
void Profiler_Free();

// Pushes a marker while profiling and pops it when the scope ends, also when
// the scope is left early.
class ProfilerScope {
public:
    ProfilerScope(int32_t category, int32_t id) : m_pushed(Profiler_On()) {
        if (m_pushed) Profiler_Push(category, id);
    }
    ~ProfilerScope() {
        if (m_pushed) Profiler_Pop();
    }
    ProfilerScope(const ProfilerScope&) = delete;
    ProfilerScope& operator=(const ProfilerScope&) = delete;

private:
    bool m_pushed;
};
