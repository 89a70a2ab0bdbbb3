// Buffers against memcpy into a plain byte vector: 100,000 sequential typed
// writes and reads of u8, u32, f64 and short strings. And an INI document of
// about 1 MB opened (read and parsed) against reading the same file whole.
// Each figure is the median of the repetitions; the table at the end gives
// the buffer (or INI) time over the baseline's (above 1 = slower).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "engine/runtime/memory_manager.h"
#include "engine/support/buffer.h"
#include "engine/support/ini_file.h"
#include "engine/support/save_area.h"

namespace {

constexpr int kCount = 100000;
constexpr int kRepetitions = 5;
constexpr char kWord[] = "hello world";  // 12 bytes with its terminator

struct TypeCase {
    const char* name;
    int32_t type;
    int32_t width;  // bytes per value in the plain vector
};
const TypeCase kTypes[] = {
    {"u8", buffer_u8, 1},
    {"u32", buffer_u32, 4},
    {"f64", buffer_f64, 8},
    {"string", buffer_string, 12},
};

RValue ValueFor(int32_t type) {
    return type == buffer_string ? RValue::Text(kWord) : RValue::Real(200);
}

// [buffers] ---------------------------------------------------------------------

void BM_BufferWrite(benchmark::State& state, const TypeCase& t) {
    Buffer_Standard b(kCount * t.width, buffer_fixed, 1);
    const RValue v = ValueFor(t.type);
    for (auto _ : state) {
        b.Seek(buffer_seek_start, 0);
        for (int i = 0; i < kCount; ++i) b.Write(t.type, &v);
        benchmark::DoNotOptimize(b.m_pData);
    }
}

void BM_BufferRead(benchmark::State& state, const TypeCase& t) {
    Buffer_Standard b(kCount * t.width, buffer_fixed, 1);
    const RValue v = ValueFor(t.type);
    for (int i = 0; i < kCount; ++i) b.Write(t.type, &v);
    RValue out;
    for (auto _ : state) {
        b.Seek(buffer_seek_start, 0);
        for (int i = 0; i < kCount; ++i) b.Read(t.type, &out);
        benchmark::DoNotOptimize(out);
    }
}

// [the plain vector] ----------------------------------------------------------------

void BM_VectorWrite(benchmark::State& state, const TypeCase& t) {
    std::vector<uint8_t> bytes(static_cast<size_t>(kCount * t.width));
    uint8_t value[12] = {200};
    if (t.type == buffer_string) std::memcpy(value, kWord, sizeof kWord);
    if (t.type == buffer_f64) {
        const double d = 200;
        std::memcpy(value, &d, sizeof d);
    }
    for (auto _ : state) {
        size_t at = 0;
        for (int i = 0; i < kCount; ++i, at += static_cast<size_t>(t.width))
            std::memcpy(bytes.data() + at, value, static_cast<size_t>(t.width));
        benchmark::DoNotOptimize(bytes.data());
        benchmark::ClobberMemory();
    }
}

void BM_VectorRead(benchmark::State& state, const TypeCase& t) {
    std::vector<uint8_t> bytes(static_cast<size_t>(kCount * t.width), 7);
    uint8_t value[12];
    for (auto _ : state) {
        size_t at = 0;
        for (int i = 0; i < kCount; ++i, at += static_cast<size_t>(t.width)) {
            std::memcpy(value, bytes.data() + at, static_cast<size_t>(t.width));
            benchmark::DoNotOptimize(value);
        }
    }
}

// [INI] ---------------------------------------------------------------------------------

// About 1 MB: 160 sections of 250 keys, with comments.
std::string IniText() {
    std::string text;
    for (int s = 0; s < 160; ++s) {
        text += "[section" + std::to_string(s) + "]\r\n; settings of this part\r\n";
        for (int k = 0; k < 250; ++k)
            text += "key" + std::to_string(k) + " = \"value " + std::to_string(s * k) + "\"\r\n";
    }
    return text;
}

void BM_IniOpen(benchmark::State& state) {
    for (auto _ : state) {
        IniFile ini;
        ini.Open("bench.ini");
        benchmark::DoNotOptimize(ini.SectionCount());
    }
}

void BM_ReadWholeFile(benchmark::State& state) {
    for (auto _ : state) {
        int64_t length = 0;
        void* bytes = ReadSaveFile("bench.ini", &length);
        benchmark::DoNotOptimize(bytes);
        MemoryManager::Free(bytes);
    }
}

// [medians and the table] ---------------------------------------------------------------

// Keeps every repetition's time by benchmark name.
class RepetitionReporter : public RatioReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        RatioReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                samples[r.run_name.function_name].push_back(r.GetAdjustedRealTime());
    }
    double MedianOf(const std::string& name) const {
        const auto found = samples.find(name);
        if (found == samples.end() || found->second.empty()) return 0;
        std::vector<double> v = found->second;
        std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
        return v[v.size() / 2];
    }
    std::map<std::string, std::vector<double>> samples;
};

template <typename F>
void Add(const std::string& name, F fn) {
    benchmark::RegisterBenchmark(name.c_str(), fn)->Repetitions(kRepetitions)->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
    char dir[] = "/tmp/vt-bench-ini-XXXXXX";
    if (!mkdtemp(dir)) return 1;
    SaveArea_SetDirectory(dir);
    const std::string text = IniText();
    if (!WriteSaveFile("bench.ini", text.data(), text.size())) return 1;

    for (const TypeCase& t : kTypes) {
        Add(std::string("buffer/write/") + t.name, [&t](benchmark::State& s) { BM_BufferWrite(s, t); });
        Add(std::string("vector/write/") + t.name, [&t](benchmark::State& s) { BM_VectorWrite(s, t); });
        Add(std::string("buffer/read/") + t.name, [&t](benchmark::State& s) { BM_BufferRead(s, t); });
        Add(std::string("vector/read/") + t.name, [&t](benchmark::State& s) { BM_VectorRead(s, t); });
    }
    Add("ini/open", BM_IniOpen);
    Add("file/read", BM_ReadWholeFile);
    benchmark::Initialize(&argc, argv);
    RepetitionReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\n%-44s %12s %12s %8s\n", "median of 5", "measured", "baseline", "ratio");
    auto row = [&reporter](const std::string& label, const std::string& a, const std::string& b) {
        const double x = reporter.MedianOf(a), y = reporter.MedianOf(b);
        if (x > 0 && y > 0) std::printf("%-44s %9.3f ms %9.3f ms %8.2f\n", label.c_str(), x, y, x / y);
    };
    for (const TypeCase& t : kTypes)
        for (const char* op : {"write", "read"})
            row(std::string("100,000 buffer ") + op + "s of " + t.name + " / memcpy",
                std::string("buffer/") + op + "/" + t.name, std::string("vector/") + op + "/" + t.name);
    row("INI open of " + std::to_string(text.size() / 1024) + " KiB / reading the file", "ini/open",
        "file/read");
    benchmark::Shutdown();
    unlink((std::string(dir) + "/bench.ini").c_str());
    rmdir(dir);
    return 0;
}
