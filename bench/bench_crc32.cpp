// CRC-32 throughput of the engine's functions against zlib's crc32 on the same
// buffers; the ratio (engine time / zlib time) is printed per size at the end.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/runtime/crc32.h"
#include "engine/runtime/memory_manager.h"

namespace {

const std::vector<uint8_t>& Buffer() {
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> b(1 << 20);
        uint32_t x = 1;
        for (auto& c : b) c = static_cast<uint8_t>((x = x * 1664525u + 1013904223u) >> 24);
        return b;
    }();
    return bytes;
}

void BM_EngineCrc32(benchmark::State& state) {
    const auto& b = Buffer();
    const int64_t n = state.range(0);
    for (auto _ : state) benchmark::DoNotOptimize(Crc32Buffer(b.data(), n));
    state.SetBytesProcessed(state.iterations() * n);
}

void BM_ZlibCrc32(benchmark::State& state) {
    const auto& b = Buffer();
    const int64_t n = state.range(0);
    for (auto _ : state) benchmark::DoNotOptimize(crc32(0, b.data(), static_cast<uInt>(n)));
    state.SetBytesProcessed(state.iterations() * n);
}

// Names are what the engine hashes most: a typical variable name.
void BM_EngineCrc32String(benchmark::State& state) {
    const char* name = "global_player_health_max";
    for (auto _ : state) {
        benchmark::DoNotOptimize(name);
        benchmark::DoNotOptimize(Crc32String(name));
    }
}

BENCHMARK(BM_EngineCrc32)->Arg(16)->Arg(64 << 10)->Arg(1 << 20);
BENCHMARK(BM_ZlibCrc32)->Arg(16)->Arg(64 << 10)->Arg(1 << 20);
BENCHMARK(BM_EngineCrc32String);

// Console output plus the engine/zlib time ratio for each buffer size.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            const std::string name = r.benchmark_name();
            const size_t slash = name.find('/');
            if (slash == std::string::npos) continue;
            m_times[std::stol(name.substr(slash + 1))][name.substr(0, slash)] =
                r.GetAdjustedRealTime();
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto& [size, times] : m_times) {
            const auto engine = times.find("BM_EngineCrc32");
            const auto zlib = times.find("BM_ZlibCrc32");
            if (engine == times.end() || zlib == times.end()) continue;
            std::printf("ratio engine/zlib at %ld bytes: %.2f\n", size,
                        engine->second / zlib->second);
        }
    }

private:
    std::map<long, std::map<std::string, double>> m_times;
};

}  // namespace

int main(int argc, char** argv) {
    // The pools on, as the runner sets the memory manager up.
    MemoryManager::Init();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
