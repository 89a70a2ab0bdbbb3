// Reading INI keys against the size of their section: a document of one
// section of n keys (10 to 10,000), parsed from text or written key by key
// as a script fills a new document, then every key read once in an order of
// its own (ReadString, as ini_read_string does). Each figure is the median
// of the repetitions in CPU time; the table at the end gives the time per
// read, which stays flat when a read costs the same in any section.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "engine/runtime/memory_manager.h"
#include "engine/support/ini_file.h"

namespace {

constexpr int kRepetitions = 3;
const std::vector<long> kSizes = {10, 100, 1000, 10000};

std::string KeyName(long i) {
    return "key" + std::to_string(i);
}

// The names of a section of n keys, shuffled: the order they are read in.
std::vector<std::string> ReadOrder(long n) {
    std::vector<std::string> names;
    for (long i = 0; i < n; ++i) names.push_back(KeyName(i));
    std::shuffle(names.begin(), names.end(), std::mt19937(5));
    return names;
}

void ReadAll(benchmark::State& state, const IniFile& ini) {
    const std::vector<std::string> names = ReadOrder(state.range(0));
    for (auto _ : state)
        for (const std::string& name : names)
            benchmark::DoNotOptimize(ini.ReadString("Stats", name.c_str()));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ReadParsed(benchmark::State& state) {
    std::string text = "[Other]\r\nName=\"Ana\"\r\n[Stats]\r\n";
    for (long i = 0; i < state.range(0); ++i)
        text += KeyName(i) + "=\"" + std::to_string(i * 7) + "\"\r\n";
    IniFile ini;
    ini.ParseText(text.data(), text.size());
    ReadAll(state, ini);
}

void BM_ReadWritten(benchmark::State& state) {
    IniFile ini;
    ini.WriteString("Other", "Name", "Ana");
    for (long i = 0; i < state.range(0); ++i)
        ini.WriteString("Stats", KeyName(i).c_str(), std::to_string(i * 7).c_str());
    ReadAll(state, ini);
}

}  // namespace

int main(int argc, char** argv) {
    MemoryManager::Init();
    for (long n : kSizes) {
        benchmark::RegisterBenchmark("ini/read_parsed", BM_ReadParsed)
            ->Arg(n)
            ->Repetitions(kRepetitions)
            ->ReportAggregatesOnly(true)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("ini/read_written", BM_ReadWritten)
            ->Arg(n)
            ->Repetitions(kRepetitions)
            ->ReportAggregatesOnly(true)
            ->Unit(benchmark::kMicrosecond);
    }
    RatioReporter reporter;
    if (!RunBenchmarks(&argc, argv, &reporter)) return 1;

    std::printf("\n%-34s %14s %14s\n", "CPU time, median of 3", "all keys (us)", "a read (ns)");
    for (const char* kind : {"read_parsed", "read_written"})
        for (long n : kSizes) {
            const std::string name = std::string("ini/") + kind + "/" + std::to_string(n);
            const auto t = reporter.cpuTimes.find(name);
            if (t == reporter.cpuTimes.end()) continue;
            std::printf("%-34s %14.3f %14.2f\n",
                        (std::string(kind) + ", section of " + std::to_string(n)).c_str(),
                        t->second, t->second * 1000.0 / static_cast<double>(n));
        }
    return 0;
}
