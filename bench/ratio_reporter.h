// A console reporter that also keeps, by run name (the benchmark's name with
// its arguments), each run's adjusted real time, its CPU time and its time
// per item, so a program can print ratios and per-item costs at the end. On
// a busy machine the CPU time is the steadier figure: a thread that waits
// for a core is not charged for the wait.
//
// With repetitions the median stands for the run: the single repetitions are
// reported first and the aggregates after them (in a call of their own), so a
// median replaces whatever a repetition left, and no repetition replaces a
// median. The other aggregates (mean, deviation) are not times of a run.
//
// Before the runs it prints the cores the process is allowed and its threads
// (bench/allowed_cores.h), since a frame drawn by Mesa takes them all.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "bench/allowed_cores.h"

class RatioReporter : public benchmark::ConsoleReporter {
public:
    bool ReportContext(const Context& context) override {
        const bool ok = ConsoleReporter::ReportContext(context);
        GetOutputStream() << "cores allowed: " << AllowedCoresText() << "\n";
        return ok;
    }

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (r.run_type == Run::RT_Aggregate && !median) continue;
            // Keyed without the "repeats:N" part, which only repeated runs
            // carry, nor the "process_time" of a run timing the whole process,
            // nor the "min_time:T" of a run registered with a time of its own.
            benchmark::BenchmarkName key = r.run_name;
            key.repetitions.clear();
            key.time_type.clear();
            key.min_time.clear();
            key.min_warmup_time.clear();
            const std::string name = key.str();
            if (!median && m_fromMedian.count(name) != 0) continue;
            if (median) m_fromMedian.insert(name);
            times[name] = r.GetAdjustedRealTime();
            cpuTimes[name] = r.GetAdjustedCPUTime();
            const auto main = r.counters.find("main_thread_ms");
            if (main != r.counters.end()) mainThreadMs[name] = main->second.value;
            for (const auto& [counter, value] : r.counters) counters[name][counter] = value.value;
            const auto items = r.counters.find("items_per_second");
            if (items != r.counters.end() && items->second.value > 0)
                nsPerItem[name] = 1e9 / items->second.value;
        }
    }

    // Prints "label: n items  x ns per item" for each run "name/n" found.
    void PrintPerItem(const std::string& name, const char* label,
                      const std::vector<long>& sizes) const {
        for (long n : sizes) {
            const auto it = nsPerItem.find(name + "/" + std::to_string(n));
            if (it == nsPerItem.end()) continue;
            std::printf("%-34s %6ld items  %10.1f ns per item\n", label, n, it->second);
        }
    }

    std::map<std::string, double> times;  // in each benchmark's own time unit
    // The same unit: CPU time of the timed thread, or of the whole process for
    // a run registered with MeasureProcessCPUTime.
    std::map<std::string, double> cpuTimes;
    std::map<std::string, double> nsPerItem;  // from items_per_second
    // Milliseconds of the main thread's CPU time a frame, where a frame
    // benchmark counts them (frame_rates.h).
    std::map<std::string, double> mainThreadMs;
    // Every counter of each run, by run name and counter name.
    std::map<std::string, std::map<std::string, double>> counters;

    // A counter of a run, or fallback when the run or the counter is missing.
    double Counter(const std::string& run, const std::string& counter, double fallback) const {
        const auto r = counters.find(run);
        if (r == counters.end()) return fallback;
        const auto c = r->second.find(counter);
        return c == r->second.end() ? fallback : c->second;
    }

private:
    std::set<std::string> m_fromMedian;
};

// Registers fn under name once per size (its argument), timed in microseconds.
inline void RegisterSizes(const char* name, void (*fn)(benchmark::State&),
                          const std::vector<long>& sizes) {
    for (long n : sizes)
        benchmark::RegisterBenchmark(name, fn)->Arg(n)->Unit(benchmark::kMicrosecond);
}

// Hands the program's arguments to the library, runs every registered
// benchmark with the reporter and shuts the library down. False for an
// argument the library does not know.
inline bool RunBenchmarks(int* argc, char** argv, RatioReporter* reporter) {
    benchmark::Initialize(argc, argv);
    if (benchmark::ReportUnrecognizedArguments(*argc, argv)) return false;
    benchmark::RunSpecifiedBenchmarks(reporter);
    benchmark::Shutdown();
    return true;
}
