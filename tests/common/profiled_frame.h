// Runs the profiler over one frame for the life of the object (no dump is
// written) and answers which engine-phase regions were timed, and where.
#pragma once

#include <cstdint>

#include "engine/run/profiler.h"

class ProfiledFrame {
public:
    ProfiledFrame() {
        Profiler_Start("/dev/null", 0);
        Profiler_FrameStart();
    }
    ~ProfiledFrame() { Profiler_Free(); }
    ProfiledFrame(const ProfiledFrame&) = delete;
    ProfiledFrame& operator=(const ProfiledFrame&) = delete;

    // Closed calls of the engine-phase region, under any parent.
    static int64_t Calls(int32_t id) { return Calls(PROFILE_CATEGORY_RUNNER, id); }
    // True when the region was timed directly inside the parent region.
    static bool Inside(int32_t parent, int32_t id) {
        return Inside(PROFILE_CATEGORY_RUNNER, parent, PROFILE_CATEGORY_RUNNER, id);
    }
    // The same for regions of any category (code runs, built-in calls).
    static int64_t Calls(int32_t category, int32_t id) {
        int64_t calls = 0;
        for (const ProfileNode& node : Profiler.nodes)
            if (node.key == Key(category, id)) calls += node.calls;
        return calls;
    }
    static bool Inside(int32_t parentCategory, int32_t parent, int32_t category, int32_t id) {
        for (const ProfileNode& node : Profiler.nodes) {
            if (node.key != Key(parentCategory, parent)) continue;
            for (int32_t n = node.firstChild; n >= 0;
                 n = Profiler.nodes[static_cast<size_t>(n)].nextSibling)
                if (Profiler.nodes[static_cast<size_t>(n)].key == Key(category, id)) return true;
        }
        return false;
    }
    // Every region pushed was popped again.
    static bool Balanced() { return Profiler.markers.empty() && Profiler.currentNode == 0; }

private:
    static uint32_t Key(int32_t category, int32_t id) {
        return static_cast<uint32_t>(category) << 28 | (static_cast<uint32_t>(id) & 0x0FFFFFFFu);
    }
};
