// A console reporter that also keeps each run's adjusted real time by
// benchmark name (the median one for repeated benchmarks), so a program can
// print ratios between runs at the end.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            // With repetitions the median (reported after the repetitions)
            // stands for the benchmark.
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if ((r.run_type != Run::RT_Iteration && !median) || r.error_occurred) continue;
            // Keyed by function and arguments: a repeated run's median is
            // found under the name of a single run.
            const std::string& args = r.run_name.args;
            times[r.run_name.function_name + (args.empty() ? "" : "/" + args)] =
                r.GetAdjustedRealTime();
        }
    }
    std::map<std::string, double> times;
};
