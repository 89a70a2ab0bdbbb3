// INI documents changed key by key, at 1,000 to 40,000 keys or sections:
//  - delete_oldest: n keys written into one section, then deleted oldest
//    first, each delete followed by a read of the next key (as a game that
//    drops its oldest records and reads on);
//  - delete_repeated: a parsed section that names one key n times (each
//    later line hides the earlier), deleted and read n times, each delete
//    uncovering the line before;
//  - new_sections: n sections written one key each, then each read back.
// The memory manager is set up as the runner sets it up. Each figure is the
// CPU time of a pass, over as many passes as fill half a second; the table at the end gives the time per operation, which
// stays flat from 1,000 to 40,000 when an operation costs the same in any
// document.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "engine/runtime/memory_manager.h"
#include "engine/support/ini_file.h"

namespace {

const std::vector<long> kSizes = {1000, 10000, 40000};

std::string Name(long i) {
    return "key" + std::to_string(i);
}

void BM_DeleteOldest(benchmark::State& state) {
    const long n = state.range(0);
    std::vector<std::string> names;
    for (long i = 0; i < n; ++i) names.push_back(Name(i));
    for (auto _ : state) {
        state.PauseTiming();
        IniFile ini;
        for (const std::string& name : names) ini.WriteString("Log", name.c_str(), "1");
        state.ResumeTiming();
        for (long i = 0; i < n; ++i) {
            ini.DeleteKey("Log", names[static_cast<size_t>(i)].c_str());
            if (i + 1 < n)
                benchmark::DoNotOptimize(ini.ReadString("Log", names[static_cast<size_t>(i + 1)].c_str()));
        }
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_DeleteRepeated(benchmark::State& state) {
    const long n = state.range(0);
    std::string text = "[Log]\r\n";
    for (long i = 0; i < n; ++i) text += "name=" + std::to_string(i) + "\r\n";
    for (auto _ : state) {
        state.PauseTiming();
        IniFile ini;
        ini.ParseText(text.data(), text.size());
        state.ResumeTiming();
        for (long i = 0; i < n; ++i) {
            ini.DeleteKey("Log", "name");
            benchmark::DoNotOptimize(ini.ReadString("Log", "name"));
        }
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_NewSections(benchmark::State& state) {
    const long n = state.range(0);
    std::vector<std::string> names;
    for (long i = 0; i < n; ++i) names.push_back("Section" + std::to_string(i));
    for (auto _ : state) {
        IniFile ini;
        for (const std::string& name : names) ini.WriteString(name.c_str(), "k", "1");
        for (const std::string& name : names) benchmark::DoNotOptimize(ini.ReadString(name.c_str(), "k"));
    }
    state.SetItemsProcessed(state.iterations() * n);
}

}  // namespace

int main(int argc, char** argv) {
    MemoryManager::Init();
    struct Row {
        const char* name;
        void (*fn)(benchmark::State&);
    };
    const Row rows[] = {{"ini/delete_oldest", BM_DeleteOldest},
                        {"ini/delete_repeated", BM_DeleteRepeated},
                        {"ini/new_sections", BM_NewSections}};
    for (const Row& r : rows)
        for (long n : kSizes)
            benchmark::RegisterBenchmark(r.name, r.fn)->Arg(n)->MinTime(0.5)->Unit(
                benchmark::kMillisecond);
    RatioReporter reporter;
    if (!RunBenchmarks(&argc, argv, &reporter)) return 1;

    std::printf("\n%-28s", "CPU time per operation (ns)");
    for (long n : kSizes) std::printf(" %10ld", n);
    std::printf(" %12s\n", "last/first");
    for (const Row& r : rows) {
        std::printf("%-28s", r.name);
        double first = 0, last = 0;
        for (long n : kSizes) {
            const auto t = reporter.cpuTimes.find(std::string(r.name) + "/" + std::to_string(n));
            const double perOp = t == reporter.cpuTimes.end() ? 0 : t->second * 1e6 / static_cast<double>(n);
            if (first == 0) first = perOp;
            last = perOp;
            std::printf(" %10.1f", perOp);
        }
        const double ratio = first > 0 ? last / first : 0;
        std::printf(" %12.2f%s\n", ratio, ratio > 2 ? "  not flat" : "");
    }
    return 0;
}
