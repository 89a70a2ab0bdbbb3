// Frame-rate benchmarks that draw off-screen and compare a frame against a
// baseline drawing the same work in the same run. Each prints the cores it
// was allowed.
#pragma once

#include <benchmark/benchmark.h>

#include <sched.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "bench/allowed_cores.h"
#include "bench/ratio_reporter.h"
#include "engine/runtime/platform_services.h"
#include "platform/video/offscreen_video.h"

// A frame benchmark is registered with ->MeasureProcessCPUTime(): Mesa's
// llvmpipe rasterises on threads of its own, so the timing thread's CPU time
// alone would leave the drawing out. The main thread's share (what the
// engine itself spends on a frame) is kept as the counter "main_thread_ms":
// construct one of these just before the timed loop.
class MainThreadTime {
public:
    explicit MainThreadTime(benchmark::State& state) : m_state(state), m_start(Now()) {}
    ~MainThreadTime() {
        m_state.counters["main_thread_ms"] =
            benchmark::Counter(Now() - m_start, benchmark::Counter::kAvgIterations);
    }
    MainThreadTime(const MainThreadTime&) = delete;
    MainThreadTime& operator=(const MainThreadTime&) = delete;

private:
    static double Now() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
    }
    benchmark::State& m_state;
    double m_start;
};

// The CPU time of the whole process (Mesa's rendering threads in it) a
// frame, as the counter "process_ms", for a frame benchmark whose own CPU
// time is the timing thread's: construct one just before the timed loop.
class ProcessTime {
public:
    explicit ProcessTime(benchmark::State& state) : m_state(state), m_start(Now()) {}
    ~ProcessTime() {
        m_state.counters["process_ms"] =
            benchmark::Counter(Now() - m_start, benchmark::Counter::kAvgIterations);
    }
    ProcessTime(const ProcessTime&) = delete;
    ProcessTime& operator=(const ProcessTime&) = delete;

private:
    static double Now() {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
    }
    benchmark::State& m_state;
    double m_start;
};

// Prints, once a process, the cores the process may run on: Mesa's
// llvmpipe starts a rasterising thread per core it finds, and a frame's time
// depends on how many of them there are.
inline void PrintAllowedCores() {
    static bool printed = false;
    if (printed) return;
    printed = true;
    std::printf("cores allowed: %s\n", AllowedCoresText().c_str());
    std::fflush(stdout);
}

// Prints "<what> on <context>, <k> cores: <label> n frames/s, <baseline
// label> m frames/s, ratio m/n" when both runs, timed in milliseconds, reported, then
// the CPU time of the whole process for each (Mesa's rendering threads in
// it) and of the main thread alone, each with the run's multiple of its
// baseline.
inline void PrintFrameRates(const RatioReporter& reporter, const std::string& what, const char* run,
                            const char* label, const char* baselineRun, const char* baselineLabel) {
    const auto frame = reporter.times.find(run);
    const auto baseline = reporter.times.find(baselineRun);
    if (frame == reporter.times.end() || baseline == reporter.times.end()) return;
    PrintAllowedCores();
    const char* context =
        Video_OffscreenKind(*Engine.video) == OffscreenKind::Egl ? "surfaceless EGL" : "OSMesa";
    std::printf("\n%s on %s, %d cores: %s %.1f frames/s, %s %.1f frames/s, ratio %.2f\n",
                what.c_str(), context, AllowedCoreCount(), label, 1e3 / frame->second,
                baselineLabel, 1e3 / baseline->second, baseline->second / frame->second);
    const auto print = [&](const std::map<std::string, double>& times, const char* whose) {
        const auto frameCpu = times.find(run);
        const auto baselineCpu = times.find(baselineRun);
        if (frameCpu != times.end() && baselineCpu != times.end() && baselineCpu->second > 0)
            std::printf("CPU time of %s: %s %.3f ms, %s %.3f ms, %.2f x the baseline\n", whose,
                        label, frameCpu->second, baselineLabel, baselineCpu->second,
                        frameCpu->second / baselineCpu->second);
    };
    print(reporter.cpuTimes, "the whole process");
    print(reporter.mainThreadMs, "the main thread");
    std::fflush(stdout);
}
