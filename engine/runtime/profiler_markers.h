// Profiler markers: the timed regions every layer opens and closes. The
// profiler itself (the call tree, frame totals and the dump) sits above the
// rooms; it fills in this record when it starts and raises `active` for each
// frame it profiles. Callers test `active` before anything else, so markers
// cost one flag test while profiling is off. Main thread only.
#pragma once

#include <cstdint>

// Marker categories, and the ids of category 6 (engine phases); the
// profiler's dump labels them in this order.
enum : int32_t {
    PROFILE_CATEGORY_BUILTIN = 0,
    PROFILE_CATEGORY_CODE = 1,
    PROFILE_CATEGORY_RUNNER = 6,
    PROFILE_HANDLE_COLLISION = 0,
    PROFILE_COLLISION_INSTANCE = 1,
    PROFILE_COMPUTE_BOUNDING_BOX = 2,
    PROFILE_PRECISE_COLLISION = 3,
    PROFILE_HANDLE_STEP = 4,
    PROFILE_HANDLE_MOVEMENT = 5,
    PROFILE_PHYSICS_WORLD_UPDATE = 6,
    PROFILE_UPDATE_ACTIVE_LISTS = 7,
    PROFILE_HANDLE_ALARM = 8,
    PROFILE_HANDLE_MOUSE = 9,
    PROFILE_HANDLE_OTHER = 10,
    PROFILE_PARTICLE_UPDATE_ALL = 11,
    PROFILE_DRAW_ROOM = 12,
    PROFILE_DRAW_THE_ROOM = 13,
    PROFILE_GRAPHICS_FLUSH = 14,
    PROFILE_SPRITE_DRAW = 15,
    PROFILE_SPRITE_DRAW_SIMPLE = 16,
    PROFILE_SOUND_TICK = 17,
    PROFILE_ROOM_SPEED_SYNC = 20,
    PROFILE_DO_A_STEP = 21,
    PROFILE_START_FRAME = 25,
    PROFILE_END_FRAME = 26,
};

// Filled in by the profiler when it starts.
struct CProfilerMarkers {
    // On while profiling runs in the current frame (the process-wide flag).
    bool active = false;
    void (*push)(int32_t category, int32_t id) = nullptr;
    void (*pop)() = nullptr;
};
extern CProfilerMarkers ProfilerMarkers;

inline bool Profiler_On() {
    return ProfilerMarkers.active;
}

// Pushes a marker while profiling and pops it when the scope ends, also when
// the scope is left early or an exception passes.
class ProfilerScope {
public:
    ProfilerScope(int32_t category, int32_t id)
        : m_pushed(ProfilerMarkers.active && ProfilerMarkers.push && ProfilerMarkers.pop) {
        if (m_pushed) ProfilerMarkers.push(category, id);
    }
    ~ProfilerScope() {
        if (m_pushed) ProfilerMarkers.pop();
    }
    ProfilerScope(const ProfilerScope&) = delete;
    ProfilerScope& operator=(const ProfilerScope&) = delete;

private:
    bool m_pushed;
};
