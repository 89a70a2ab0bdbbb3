// Buffers against memcpy into a plain byte vector: 100,000 sequential typed
// writes and reads of u8, u32, f64 and short strings. And an INI document of
// about 1 MB opened (read and parsed) against reading the same file whole.
// The memory manager is set up as the runner sets it up. Each figure is the
// median of the repetitions in CPU time; the table at the end gives the
// buffer (or INI) time over the baseline's (above 1 = slower).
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

// Times the engine's buffers and INI reader next to plain code that moves the same bytes, then
// prints one time over the other. main writes a generated INI file into a temporary save directory
// first, because both file benchmarks open it by name. It registers the runs under names such as
// "buffer/write/u8" and "vector/write/u8", and the closing table looks the results up by those
// names, so the two places have to agree.
constexpr int kCount = 100000;
constexpr int kRepetitions = 5;
constexpr char kWord[] = "hello world";  // 12 bytes with its terminator

// The width has to match what one write of the type puts into the buffer, since buffer and vector
// are both sized as kCount * width: 400,000 bytes for u32, 1,200,000 for the string. It may not
// exceed 12, the size of the value arrays in the vector benchmarks.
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

// 200 fits the narrowest type, u8, so no case depends on how an out-of-range number is converted.
RValue ValueFor(int32_t type) {
    return type == buffer_string ? RValue::Text(kWord) : RValue::Real(200);
}

// [buffers] ---------------------------------------------------------------------

void BM_BufferWrite(benchmark::State& state, const TypeCase& t) {
    Buffer_Standard b(kCount * t.width, buffer_fixed, 1);
    const RValue v = ValueFor(t.type);
    for (auto _ : state) {
        // One pass of kCount writes takes up the whole buffer, so each pass has to start again at
        // the first byte.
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
    // The first byte is 200 and the rest are zero, which serves u8 and, on a little-endian
    // machine, u32; text and f64 overwrite it below.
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
        // Makes the compiler assume the vector's bytes are read, so the copies are not dropped as
        // dead stores.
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
            // Each copy overwrites the one before it; without this inside the inner loop the
            // compiler could drop all but the last.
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
        // Key names repeat from section to section and the value is the product of both indices:
        // section 2 holds key3 = "value 6".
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
        // The caller owns the block; freeing it in each pass keeps memory from piling up and
        // counts in the baseline's time.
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
    // mkdtemp replaces the X's in place, so this must be a writable array.
    char dir[] = "/tmp/vt-bench-ini-XXXXXX";
    if (!mkdtemp(dir)) return 1;
    SaveArea_SetDirectory(dir);
    const std::string text = IniText();
    if (!WriteSaveFile("bench.ini", text.data(), text.size())) return 1;

    // The lambdas run after this loop has ended; the references they hold stay valid because
    // kTypes has static storage.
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
    Add("file/read", BM_ReadWholeFile);
    RatioReporter reporter;
    const bool ran = RunBenchmarks(&argc, argv, &reporter);

    std::printf("\n%-44s %12s %12s %8s\n", "CPU time, median of 5", "measured", "baseline",
                "ratio");
    // Prints nothing when either run has no result, for example when a filter left it out. 3 ms
    // against 1.5 ms gives 2.00.
    auto row = [&reporter](const std::string& label, const std::string& a, const std::string& b) {
        const auto x = reporter.cpuTimes.find(a), y = reporter.cpuTimes.find(b);
        if (x == reporter.cpuTimes.end() || y == reporter.cpuTimes.end()) return;
        std::printf("%-44s %9.3f ms %9.3f ms %8.2f\n", label.c_str(), x->second, y->second,
                    x->second / y->second);
    };
    for (const TypeCase& t : kTypes)
        for (const char* op : {"write", "read"})
            row(std::string("100,000 buffer ") + op + "s of " + t.name + " / memcpy",
                std::string("buffer/") + op + "/" + t.name,
                std::string("vector/") + op + "/" + t.name);
    row("INI open of " + std::to_string(text.size() / 1024) + " KiB / reading the file", "ini/open",
        "file/read");
    // rmdir removes only an empty directory, so the file goes first.
    unlink((std::string(dir) + "/bench.ini").c_str());
    rmdir(dir);
    return ran ? 0 : 1;
}
