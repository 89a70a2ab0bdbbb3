// Sections: [tree] [frames and steps] [dump]
#include "engine/run/profiler.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "engine/data/code_chunks.h"
#include "engine/runtime/command_line.h"
#include "engine/runtime/console.h"
#include "engine/runtime/header_flags.h"
#include "engine/runtime/timing.h"
#include "engine/script/builtin_functions.h"
#include "engine/support/save_area.h"

// Times nested regions of a frame and sums them in a call tree that lives across frames. A push
// finds or adds the node under the current one and opens a marker; the matching pop closes it,
// adds the time to the node and steps back to the parent. Each frame start drops leftover markers
// and zeroes the overhead, and the frame end adds up totals and may write the table. All times are
// in microseconds with the measured overhead taken off, so clock readings are comparable only
// within one frame.
CProfiler Profiler;

namespace {

constexpr size_t kMarkerGrowth = 10;
constexpr size_t kInitialNodes = 128;
constexpr size_t kInitialRecord = 32768;
constexpr int64_t kMicrosPerSecond = 1000000;

// Labels of the engine-phase ids of category 6.
constexpr const char* kRunnerLabels[] = {
    "HandleCollision", "Collision_Instance", "Compute_BoundingBox", "PreciseCollision",
    "HandleStep", "HandleInstanceMovement", "PhysicsWorldUpdate", "UpdateActiveLists",
    "HandleAlarm", "HandleMouse", "HandleOther", "ParticleSystem_UpdateAll",
    "DrawRoom", "DrawTheRoom", "GraphicsFlush", "SpriteDraw",
    "SpriteDrawSimple", "SoundTick", "ProcessMessages", "Mainloop_Process",
    "RoomSpeedSync", "DoAStep", "RoundTrip", "ProfileCode",
    "TickDebugger", "Start_Frame", "End_Frame",
};
// A label's index is the id pushed with it, so the order is fixed: id 21 is DoAStep. EntryName
// checks ids against this count.
constexpr int32_t kRunnerLabelCount = static_cast<int32_t>(std::size(kRunnerLabels));

// The platform names by OS type; this system reports 1.
constexpr const char* kPlatformNames[] = {
    "Win32", "MacOSX", "PSP", "iOS", "Android", "Symbian", "Linux", "WindowsPhone", "Tizen",
    "Windows8Native", "WiiU", "3DS", "PSVita", "BB10", "PS4", "XboxOne", "PS3", "Xbox360",
    "Windows UWP",
};
constexpr int32_t kOsType = 1;

// Category 6 with id 21 gives 0x60000015. Only the low four bits of the category and the low 28 of
// the id survive.
uint32_t MakeKey(int32_t category, int32_t id) {
    return (static_cast<uint32_t>(category) << 28) | (static_cast<uint32_t>(id) & 0x0FFFFFFFu);
}
int32_t KeyCategory(uint32_t key) {
    return static_cast<int32_t>(key >> 28);
}
int32_t KeyId(uint32_t key) {
    return static_cast<int32_t>(key & 0x0FFFFFFFu);
}

// Node 0 must exist before any push, because ChildNode indexes the parent without a check and
// currentNode falls back to 0.
void ResetTree() {
    Profiler.markers.clear();
    Profiler.markers.reserve(kMarkerGrowth);
    Profiler.nodes.clear();
    Profiler.nodes.reserve(kInitialNodes);
    Profiler.nodes.push_back(ProfileNode{});
    Profiler.currentNode = 0;
}

// [tree] ----------------------------------------------------------------------

int32_t ChildNode(int32_t parent, uint32_t key) {
    // A new node goes after the last sibling, so children stay in the order they were first seen.
    int32_t last = -1;
    for (int32_t n = Profiler.nodes[static_cast<size_t>(parent)].firstChild; n >= 0;
         n = Profiler.nodes[static_cast<size_t>(n)].nextSibling) {
        if (Profiler.nodes[static_cast<size_t>(n)].key == key) return n;
        last = n;
    }
    const int32_t made = static_cast<int32_t>(Profiler.nodes.size());
    ProfileNode node;
    node.key = key;
    // This can move the node storage, so the links are indices and the parent or sibling is looked
    // up again afterwards.
    Profiler.nodes.push_back(node);
    if (last < 0)
        Profiler.nodes[static_cast<size_t>(parent)].firstChild = made;
    else
        Profiler.nodes[static_cast<size_t>(last)].nextSibling = made;
    return made;
}

}  // namespace

void Profiler_Push(int32_t category, int32_t id) {
    const int64_t t0 = Timing_Time();
    // Covers a push before Profiler_Start or after Profiler_Free, when there is no root yet.
    if (Profiler.nodes.empty()) ResetTree();
    const int32_t node = ChildNode(Profiler.currentNode, MakeKey(category, id));
    Profiler.currentNode = node;
    if (Profiler.markers.size() == Profiler.markers.capacity())
        Profiler.markers.reserve(Profiler.markers.capacity() + kMarkerGrowth);
    Profiler.markers.push_back(ProfileMarker{category, id, node, 0});
    const int64_t t1 = Timing_Time();
    // The search and any allocation above count as overhead, not as time of the enclosing region.
    Profiler.overhead += t1 - t0;
    // The start is kept on a clock without overhead. With t1 at 105 and overhead 5 it is 100; if
    // nested pushes add 3 and the pop comes at 158, the region took 158 - 8 - 100 = 50.
    Profiler.markers.back().start = t1 - Profiler.overhead;
}

void Profiler_Pop() {
    // A frame start clears the markers, so a region opened before it finds nothing to close.
    if (Profiler.markers.empty()) return;
    const ProfileMarker marker = Profiler.markers.back();
    Profiler.markers.pop_back();
    const int64_t d = Timing_Time() - Profiler.overhead - marker.start;
    ProfileNode& node = Profiler.nodes[static_cast<size_t>(marker.node)];
    ++node.calls;
    ++node.frameCalls;
    // The time of nested regions is included, so the totals of parent and child overlap.
    node.total += d;
    Profiler.currentNode = Profiler.markers.empty() ? 0 : Profiler.markers.back().node;
}

// [frames and steps] -----------------------------------------------------------

void Profiler_Start(const char* file, int32_t period) {
    // Old totals, markers and settings all go. The flag below stays false until the next frame
    // start, so no region opens halfway through a frame.
    Profiler = CProfiler{};
    ProfilerMarkers = CProfilerMarkers{false, Profiler_Push, Profiler_Pop};
    Profiler.initialised = true;
    Profiler.dumping = file && *file;
    // Per-frame records are kept only for the older format, and not together with a dump file.
    Profiler.recording = !Header_IsSecondGeneration() && !Profiler.dumping;
    Profiler.period = std::max(period, 0);
    ResetTree();
    if (Profiler.recording) Profiler.record.reserve(kInitialRecord);
    if (!Profiler.dumping) return;
    Profiler.enabled = true;
    // A bare name goes into the save area; a name with a folder is kept.
    if (std::strchr(file, '/')) {
        Profiler.dumpFile = file;
    } else {
        char path[4096];
        Profiler.dumpFile = MakeSaveAreaPath(path, sizeof path, file) ? path : file;
    }
}

int64_t Profiler_FrameStart() {
    if (!Profiler.enabled || Profiler.paused) {
        if (!Profiler.enabled) ProfilerMarkers.active = false;
        // Zero marks a gap, so the time spent paused or disabled is not added to runningTotal when
        // frames resume.
        Profiler.frameStart = 0;
        return 0;
    }
    ProfilerMarkers.active = true;
    Profiler.inFrame = true;
    const int64_t overhead = Profiler.overhead;
    // Safe only together with clearing the markers, since their start times were taken against the
    // old overhead. The nodes stay and keep accumulating.
    Profiler.overhead = 0;
    Profiler.markers.clear();
    Profiler.currentNode = 0;
    const int64_t now = Timing_Time();
    if (Profiler.frameStart != 0) Profiler.runningTotal += now - Profiler.frameStart;
    Profiler.frameStart = now;
    return overhead;
}

void Profiler_StepBegin() {
    // Read before the push, so that push's cost lands in the overhead and drops out again in
    // Profiler_StepEnd.
    Profiler.stepBegin = Timing_Time() - Profiler.overhead;
    Profiler.lastStep = 0;
    Profiler_Push(PROFILE_CATEGORY_RUNNER, PROFILE_DO_A_STEP);
}

void Profiler_StepEnd() {
    Profiler_Pop();
    Profiler.lastStep = Timing_Time() - (Profiler.overhead + Profiler.stepBegin);
    Profiler.stepTotal += Profiler.lastStep;
}

void Profiler_FrameEnd() {
    Profiler.inFrame = false;
    // A frame during which profiling was paused or disabled is not counted.
    if (!ProfilerMarkers.active) return;
    ++Profiler.frames;
    const int64_t now = Timing_Time();
    // Overhead was zeroed at the frame start, so it holds this frame's share alone.
    Profiler.frameTotal += now - Profiler.frameStart - Profiler.overhead;
    if (Profiler.recording) {
        std::vector<int32_t>& r = Profiler.record;
        // Each frame's record is three numbers (frame time, step time, node count) followed by
        // three per node, root included.
        r.push_back(static_cast<int32_t>(now - Profiler.frameStart - Profiler.overhead));
        r.push_back(static_cast<int32_t>(Profiler.lastStep));
        r.push_back(static_cast<int32_t>(Profiler.nodes.size()));
        for (ProfileNode& node : Profiler.nodes) {
            // Category 6 with id 21 is stored as 600021.
            r.push_back(KeyId(node.key) + KeyCategory(node.key) * 100000);
            r.push_back(node.frameCalls);
            node.frameCalls = 0;
            // Next sibling in the high 16 bits, first child in the low 16.
            r.push_back(static_cast<int32_t>((static_cast<uint32_t>(node.nextSibling) << 16) |
                                             (static_cast<uint32_t>(node.firstChild) & 0xFFFFu)));
        }
    }
    if (Profiler.dumping && Profiler.period > 0) {
        // The first profiled frame only starts the clock; a period of 30 then needs 30000000
        // microseconds to pass before a dump.
        if (Profiler.lastDump == 0) {
            Profiler.lastDump = now;
        } else if (now - Profiler.lastDump >= Profiler.period * kMicrosPerSecond) {
            Profiler_Dump();
            Profiler.lastDump = now;
        }
    }
}

// Resuming does not raise the flag here; the next frame start does.
void Profiler_SetPaused(bool paused) {
    Profiler.paused = paused;
    if (paused) ProfilerMarkers.active = false;
}

void Profiler_SetActive(bool active) {
    Profiler.enabled = active;
    if (!active) ProfilerMarkers.active = false;
}

// [dump] -------------------------------------------------------------------------

namespace {

// Falls back to "<?>" when the category is not handled or no name is found.
std::string EntryName(uint32_t key) {
    const int32_t category = KeyCategory(key);
    const int32_t id = KeyId(key);
    const char* name = nullptr;
    if (category == PROFILE_CATEGORY_BUILTIN) {
        BuiltinFunction fn = nullptr;
        int32_t argc = 0;
        bool pure = false;
        if (!GetBuiltinFunctionInfo(id, &name, &fn, &argc, &pure)) name = nullptr;
    } else if (category == PROFILE_CATEGORY_CODE) {
        // Regions of code are keyed by code index: the data file's entry names it.
        name = Code_EntryName(id);
    } else if (category == PROFILE_CATEGORY_RUNNER && id < kRunnerLabelCount) {
        return std::string("[") + kRunnerLabels[id] + "]";
    }
    return name ? name : "<?>";
}

struct Merged {
    uint32_t key;
    int64_t calls = 0;
    int64_t total = 0;
};

}  // namespace

bool Profiler_Dump() {
    FILE* f = std::fopen(Profiler.dumpFile.c_str(), "w");
    if (!f) {
        ReleaseConsole.Output("...FAILED to open file\n");
        return false;
    }
    ReleaseConsole.Output("Dumping profile data to %s\n", Profiler.dumpFile.c_str());
    // The same region under different parents is one line.
    std::map<uint32_t, Merged> byKey;
    // Starts at 1 because the root is never timed.
    for (size_t n = 1; n < Profiler.nodes.size(); ++n) {
        const ProfileNode& node = Profiler.nodes[n];
        Merged& m = byKey.try_emplace(node.key, Merged{node.key}).first->second;
        m.calls += node.calls;
        m.total += node.total;
    }
    std::vector<Merged> entries;
    for (const auto& [key, m] : byKey) entries.push_back(m);
    // The map delivers entries in key order and the sort is stable, so equal totals keep that
    // order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Merged& a, const Merged& b) { return a.total > b.total; });

    const int32_t frames = Profiler.frames;
    // With no frames counted the averages print as 0 instead of dividing by zero.
    const double perFrame = frames > 0 ? 1.0 / frames : 0.0;
    const std::string& game = CommandLine_Settings().gameFile;
    std::fprintf(f, "%.1000s (%s)\n", game.c_str(),
                 kOsType < static_cast<int32_t>(std::size(kPlatformNames)) ? kPlatformNames[kOsType]
                                                                           : "?");
    std::fprintf(f, "%-30s %d\n", "Frame Count:", frames);
    std::fprintf(f, "%-30s %d\n", "Frame total ms:", static_cast<int32_t>(Profiler.frameTotal / 1000));
    std::fprintf(f, "%-30s %.2f\n", "Average frame time(ms):",
                 static_cast<double>(Profiler.frameTotal) / 1000.0 * perFrame);
    std::fprintf(f, "%-30s %.2f\n", "Average step time(ms):",
                 static_cast<double>(Profiler.stepTotal) / 1000.0 * perFrame);
    std::fprintf(f, "\n");
    std::fprintf(f, "%-50s %-12s %-12s %s\n", "CALL", "MS/FRAME", "MS/CALL", "CALLS/FRAME");
    for (const Merged& m : entries) {
        // Microseconds to milliseconds: 4 calls totalling 6000 over 2 frames print 3.000 per
        // frame, 1.500 per call and 2.000 calls per frame.
        const float ms = static_cast<float>(m.total) * 0.001f;
        const float msPerFrame = frames > 0 ? ms / static_cast<float>(frames) : 0.0f;
        const float msPerCall = m.calls > 0 ? ms / static_cast<float>(m.calls) : 0.0f;
        const float callsPerFrame =
            frames > 0 ? static_cast<float>(m.calls) / static_cast<float>(frames) : 0.0f;
        std::fprintf(f, "%-50.950s %-12.3f %-12.3f %.3f\n", EntryName(m.key).c_str(),
                     static_cast<double>(msPerFrame), static_cast<double>(msPerCall),
                     static_cast<double>(callsPerFrame));
    }
    std::fclose(f);
    return true;
}

// Must come before Profiler_Free, which clears the file name and flags tested here.
void Profiler_FinalDump() {
    if (Profiler.initialised && Profiler.dumping && !Profiler.dumpFile.empty()) Profiler_Dump();
}

void Profiler_Free() {
    Profiler = CProfiler{};
    ProfilerMarkers.active = false;
}
