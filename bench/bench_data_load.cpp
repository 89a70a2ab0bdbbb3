// Loading and preparing a data file of about 4 MB (many objects, scripts,
// strings, sprites and variable occurrences, made by the writer) against
// reading the same file into memory. Each is one run (one iteration),
// repeated five times; the ratio of the medians is printed after the table.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/engine_modules.h"
#include "engine/data/data_image.h"
#include "engine/data/runner_load.h"
#include "engine/run/load_and_start.h"
#include "engine/runtime/command_line.h"
#include "engine/runtime/console.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/runtime_error.h"
#include "engine/script/compiled_link.h"
#include "tools/writer/data_file.h"

namespace {

std::string g_path;
double g_seconds[2] = {0, 0};  // read, load
// The compiled game of the file: one function per code entry, doing nothing.
std::vector<std::string> g_codeNames;
std::vector<CompiledScriptEntry> g_compiled;

void Nothing(CInstance*, CInstance*) {}

void GetLink(CompiledGameLink* link) {
    link->compiledFunctionCount = static_cast<int32_t>(g_compiled.size());
    link->compiledFunctions = g_compiled.data();
}

std::vector<uint8_t> Bytecode(size_t words) {
    std::vector<uint8_t> b(words * 4);
    for (size_t i = 0; i < words; ++i) b[i * 4 + 3] = (i % 2 == 0) ? 0x45 : 0x40;
    return b;
}

void WriteGame(const std::string& path) {
    vtwriter::DataFile f;
    for (int s = 0; s < 300; ++s)
        f.AddSolidSprite("spr_" + std::to_string(s), 16, 16, static_cast<uint8_t>(s), 80, 160);
    for (int o = 0; o < 640; ++o) {
        const int obj = f.AddObject("obj_" + std::to_string(o), o > 0 ? o / 2 : -1, o % 300);
        f.AddEvent(obj, 0, 0);
        f.AddEvent(obj, 3, 0);
        f.AddEvent(obj, 8, 0);
    }
    for (int s = 0; s < 150; ++s) f.AddScript("scr_" + std::to_string(s));
    for (int r = 0; r < 40; ++r) {
        const int room = f.AddRoom("rm_" + std::to_string(r));
        for (int i = 0; i < 30; ++i) f.Place(room, (r * 30 + i) % 640, i * 16, r * 8, i % 3 == 0);
    }
    for (int i = 0; i < 4000; ++i)
        f.stringConstants.push_back("text constant number " + std::to_string(i));
    // About 3 MB of bytecode: every code entry gets 1.4 KB.
    for (vtwriter::CodeDesc& c : f.codes) c.bytecode = Bytecode(360);
    f.variables.globalCount = 300;
    f.variables.instanceCount = 300;
    for (int v = 0; v < 600; ++v) {
        vtwriter::VariableDesc d{"var_" + std::to_string(v), v < 300 ? -5 : -1, v % 300, {}};
        for (int k = 0; k < 20; ++k)
            d.occurrences.push_back({(v * 7 + k * 13) % static_cast<int>(f.codes.size()),
                                     static_cast<uint32_t>(8 * ((v + k) % 150))});
        f.variables.variables.push_back(std::move(d));
    }
    for (const vtwriter::CodeDesc& c : f.codes) g_codeNames.push_back(c.name);
    for (const std::string& name : g_codeNames) {
        CompiledScriptEntry e{name.c_str(), {}};
        e.event = Nothing;
        g_compiled.push_back(e);
    }
    std::string error;
    if (!f.WriteTo(path, &error))
        std::fprintf(stderr, "writing %s failed: %s\n", path.c_str(), error.c_str());
}

void ReadFile(benchmark::State& state) {
    for (auto _ : state) {
        FILE* file = std::fopen(g_path.c_str(), "rb");
        std::fseek(file, 0, SEEK_END);
        std::vector<uint8_t> bytes(static_cast<size_t>(std::ftell(file)));
        std::fseek(file, 0, SEEK_SET);
        const size_t n = std::fread(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        benchmark::DoNotOptimize(bytes.data());
        state.SetBytesProcessed(static_cast<int64_t>(n));
    }
}

void LoadAndPrepare(benchmark::State& state) {
    for (auto _ : state) {
        CommandLine_Settings().gameFile = g_path;
        bool ok = RunnerLoadGame(GetLink) == 0 &&
                  ScanGameHeader(DataImage_Start(), DataImage_Size()) && LoadGameData() &&
                  PrepareGame();
        if (!ok) {
            state.SkipWithError(LoadGame_Error().empty() ? "preparation failed"
                                                         : LoadGame_Error().c_str());
            break;
        }
        state.SetBytesProcessed(static_cast<int64_t>(DataImage_Size()));
        state.PauseTiming();
        Modules_Free(Engine_Modules());
        state.ResumeTiming();
    }
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Repeated runs: the median stands for the benchmark (the first
            // run of a process pays for fresh pages and is not typical).
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            const double seconds = run.GetAdjustedRealTime() * 1e-9;  // reported in ns
            if (run.run_name.function_name == "read") g_seconds[0] = seconds;
            if (run.run_name.function_name == "load_and_prepare") g_seconds[1] = seconds;
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    Engine_InstallHooks();
    MemoryManager::Init();
    RuntimeError_SetPolicy(RuntimeErrorPolicy::Record);
    // A folder of its own, so that runs side by side never share the file.
    char dir[] = "/tmp/vt-bench-data-load-XXXXXX";
    if (!mkdtemp(dir)) return 1;
    g_path = std::string(dir) + "/game.ios";
    WriteGame(g_path);
    // One untimed read first, so that neither run pays for the freshly
    // written file reaching the page cache.
    if (FILE* warm = std::fopen(g_path.c_str(), "rb")) {
        char buffer[65536];
        while (std::fread(buffer, 1, sizeof buffer, warm) > 0) {
        }
        std::fclose(warm);
    }
    Console_SetSilent(true);
    benchmark::RegisterBenchmark("read", ReadFile)->Iterations(1)->Repetitions(5);
    benchmark::RegisterBenchmark("load_and_prepare", LoadAndPrepare)->Iterations(1)->Repetitions(5);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    Console_SetSilent(false);
    FILE* f = std::fopen(g_path.c_str(), "rb");
    long size = 0;
    if (f) {
        std::fseek(f, 0, SEEK_END);
        size = std::ftell(f);
        std::fclose(f);
    }
    std::remove(g_path.c_str());
    rmdir(dir);
    if (g_seconds[0] > 0)
        std::printf("file %ld bytes: read %.3f ms, load and prepare %.3f ms: ratio %.2f\n", size,
                    g_seconds[0] * 1e3, g_seconds[1] * 1e3, g_seconds[1] / g_seconds[0]);
    return 0;
}
