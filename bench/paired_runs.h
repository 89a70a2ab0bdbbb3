// Paired rows: two sides doing the same work timed alternately in one
// process. Rows that time each side in a run of its own, seconds apart, let
// a slow phase of the host land on one side only, and their ratio then moves
// between processes by more than the change it is meant to judge.
// Alternating pass by pass (who goes first swaps every pair) puts each phase
// on both sides alike.
//
// A phase does not slow both sides by the same factor, though: on a host
// whose physical core is shared with a busy neighbour, code that retires
// many instructions a cycle (calls, returns and loads of a few hot values)
// loses more than code held up by its own dependencies, and a slow phase can
// last the whole process. The ratio of all pairs ("ratio") and the median
// pair's ("ratio_med") then follow how much of the run was slowed. For
// passes bound by the core alone (no cache or memory misses) each side's
// fastest pass is its cost on a core of its own, which the alternation lets
// both sides reach within the same moments, so the ratio of the two fastest
// passes ("ratio_min") is the figure that holds from one process to the
// next. Passes that miss the caches have fastest passes of luck, not of a
// quiet core: there the ratio of all pairs is the figure.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "bench/thread_seconds.h"

// Runs side() and base(), each returning the seconds its pass took, in
// alternation until the benchmark (registered with UseManualTime) has enough
// manual time, which is the side's. Counters: "ratio", "ratio_med" and
// "ratio_min", each the side's time over the base's; "base_us", the base's
// mean pass; "side_min_us" and "base_min_us", the two fastest passes, which
// show whether the run met a quiet moment at all (a process spent wholly in
// a slow phase has fastest passes near its mean ones). Each iteration counts
// itemsPerPass items.
template <typename SidePass, typename BasePass>
void RunPaired(benchmark::State& state, SidePass side, BasePass base, int64_t itemsPerPass) {
    double sideSum = 0, baseSum = 0;
    double sideMin = std::numeric_limits<double>::infinity(), baseMin = sideMin;
    std::vector<double> ratios;
    bool sideFirst = true;
    for (auto _ : state) {
        double s, b;
        if (sideFirst) {
            s = side();
            b = base();
        } else {
            b = base();
            s = side();
        }
        sideFirst = !sideFirst;
        sideSum += s;
        baseSum += b;
        sideMin = std::min(sideMin, s);
        baseMin = std::min(baseMin, b);
        ratios.push_back(s / b);
        state.SetIterationTime(s);
    }
    std::sort(ratios.begin(), ratios.end());
    state.counters["ratio"] = baseSum > 0 ? sideSum / baseSum : 0;
    state.counters["ratio_med"] = ratios.empty() ? 0 : ratios[ratios.size() / 2];
    state.counters["ratio_min"] = baseMin > 0 && !ratios.empty() ? sideMin / baseMin : 0;
    state.counters["side_min_us"] = ratios.empty() ? 0 : 1e6 * sideMin;
    state.counters["base_min_us"] = ratios.empty() ? 0 : 1e6 * baseMin;
    state.counters["base_us"] =
        state.iterations() ? 1e6 * baseSum / static_cast<double>(state.iterations()) : 0;
    state.SetItemsProcessed(state.iterations() * itemsPerPass);
}
