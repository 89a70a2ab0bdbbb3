// Frame-rate benchmarks that draw off-screen and compare a frame against a
// baseline drawing the same work in the same run.
#pragma once

#include <cstdio>
#include <string>

#include "bench/ratio_reporter.h"
#include "engine/runtime/engine.h"
#include "platform/video/offscreen_video.h"

// Prints "<what> on <context>: <label> n frames/s, <baseline label> m
// frames/s, ratio m/n" when both runs, timed in milliseconds, reported, and
// the same ratio of the main thread's CPU time (Mesa's rendering threads are
// not in it: it is the share of a frame the engine itself spends).
inline void PrintFrameRates(const RatioReporter& reporter, const std::string& what, const char* run,
                            const char* label, const char* baselineRun, const char* baselineLabel) {
    const auto frame = reporter.times.find(run);
    const auto baseline = reporter.times.find(baselineRun);
    if (frame == reporter.times.end() || baseline == reporter.times.end()) return;
    const char* context =
        Video_OffscreenKind(*Engine.video) == OffscreenKind::Egl ? "surfaceless EGL" : "OSMesa";
    std::printf("\n%s on %s: %s %.1f frames/s, %s %.1f frames/s, ratio %.2f\n", what.c_str(),
                context, label, 1e3 / frame->second, baselineLabel, 1e3 / baseline->second,
                baseline->second / frame->second);
    const auto frameCpu = reporter.cpuTimes.find(run);
    const auto baselineCpu = reporter.cpuTimes.find(baselineRun);
    if (frameCpu != reporter.cpuTimes.end() && baselineCpu != reporter.cpuTimes.end())
        std::printf("CPU time of the main thread: %s %.3f ms, %s %.3f ms, ratio %.2f\n", label,
                    frameCpu->second, baselineLabel, baselineCpu->second,
                    baselineCpu->second / frameCpu->second);
    std::fflush(stdout);
}
