// Buffers against plain byte vectors: 100,000 sequential typed writes and
// reads of u8, u32, f64 and short strings, each baseline doing the same work
// in plain C++ (a memcpy of the value's bytes; for a string read, a scan for
// its terminator and a std::string built from the bytes). And an INI
// document of about 1 MB opened (read and parsed) against a plain INI
// reader that reads the same file and puts its sections, keys and values
// into maps of strings. The memory manager is set up as the runner sets it
// up. Each figure is the median of the repetitions in CPU time; the table at
// the end gives the buffer (or INI) time over the baseline's (above 1 =
// slower).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/plain_ini.h"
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
    if (t.type == buffer_string) {
        // Terminated strings one after another: each read finds the end of
        // its string and makes a string of it, as a buffer's string read does.
        for (size_t at = 0; at < bytes.size(); at += sizeof kWord)
            std::memcpy(bytes.data() + at, kWord, sizeof kWord);
        for (auto _ : state) {
            const char* at = reinterpret_cast<const char*>(bytes.data());
            const char* end = at + bytes.size();
            for (int i = 0; i < kCount; ++i) {
                const void* zero = std::memchr(at, 0, static_cast<size_t>(end - at));
                const char* stop = zero ? static_cast<const char*>(zero) : end;
                std::string text(at, static_cast<size_t>(stop - at));
                benchmark::DoNotOptimize(text.data());
                at = stop + (stop < end ? 1 : 0);
            }
        }
        return;
    }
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

// The plain reader: the same file read with stdio and parsed into maps.
std::string g_iniPath;

void BM_PlainIniOpen(benchmark::State& state) {
    for (auto _ : state) {
        const PlainIni ini = PlainIni_Parse(PlainIni_ReadFile(g_iniPath.c_str()));
        benchmark::DoNotOptimize(ini.size());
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

// [the table] -------------------------------------------------------------------------

template <typename F>
void Add(const std::string& name, F fn) {
    benchmark::RegisterBenchmark(name.c_str(), fn)
        ->Repetitions(kRepetitions)
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
    MemoryManager::Init();
    char dir[] = "/tmp/vt-bench-ini-XXXXXX";
    if (!mkdtemp(dir)) return 1;
    SaveArea_SetDirectory(dir);
    const std::string text = IniText();
    if (!WriteSaveFile("bench.ini", text.data(), text.size())) return 1;
    g_iniPath = std::string(dir) + "/bench.ini";
    if (PlainIni_Parse(PlainIni_ReadFile(g_iniPath.c_str())).size() != 160) return 1;

    for (const TypeCase& t : kTypes) {
        Add(std::string("buffer/write/") + t.name,
            [&t](benchmark::State& s) { BM_BufferWrite(s, t); });
        Add(std::string("vector/write/") + t.name,
            [&t](benchmark::State& s) { BM_VectorWrite(s, t); });
        Add(std::string("buffer/read/") + t.name,
            [&t](benchmark::State& s) { BM_BufferRead(s, t); });
        Add(std::string("vector/read/") + t.name,
            [&t](benchmark::State& s) { BM_VectorRead(s, t); });
    }
    Add("ini/open", BM_IniOpen);
    Add("ini/plain", BM_PlainIniOpen);
    Add("file/read", BM_ReadWholeFile);
    RatioReporter reporter;
    const bool ran = RunBenchmarks(&argc, argv, &reporter);

    std::printf("\n%-44s %12s %12s %8s\n", "CPU time, median of 5", "measured", "baseline",
                "ratio");
    auto row = [&reporter](const std::string& label, const std::string& a, const std::string& b) {
        const auto x = reporter.cpuTimes.find(a), y = reporter.cpuTimes.find(b);
        if (x == reporter.cpuTimes.end() || y == reporter.cpuTimes.end()) return;
        std::printf("%-44s %9.3f ms %9.3f ms %8.2f\n", label.c_str(), x->second, y->second,
                    x->second / y->second);
    };
    for (const TypeCase& t : kTypes)
        for (const char* op : {"write", "read"})
            row(std::string("100,000 buffer ") + op + "s of " + t.name +
                    (t.type == buffer_string && op[0] == 'r' ? " / scan and std::string"
                                                             : " / memcpy"),
                std::string("buffer/") + op + "/" + t.name,
                std::string("vector/") + op + "/" + t.name);
    const std::string kib = std::to_string(text.size() / 1024);
    row("INI open of " + kib + " KiB / plain INI reader", "ini/open", "ini/plain");
    row("INI open of " + kib + " KiB / reading the file", "ini/open", "file/read");
    unlink((std::string(dir) + "/bench.ini").c_str());
    rmdir(dir);
    return ran ? 0 : 1;
}
