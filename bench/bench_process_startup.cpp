// A whole runner process from exec to exit, against two readers of the same
// file: chunkcheck, which links only the chunk container, reads the whole
// file, checks it and walks every byte of its chunks (the least reading the
// game's data can cost, the yardstick), and the data-file dumper, which links
// the engine as the runner does and prints every record. The runner loads
// its shared libraries, reads its data, prepares the game and runs its
// first step headless (null video, null audio, virtual clock). What the
// runner costs beyond reading its data shows in the ratio, dynamic linking
// included, which a benchmark that forks a loaded process cannot see.
//
// Each run is a fresh process started with posix_spawn; its CPU time (user
// and system, from wait4) is the figure: the machine's other work does not
// lengthen it. The system part is kept as the counter "system_ms". The
// repetitions of the programs are interleaved, so a drift of the machine
// falls on all of them.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <utility>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"

extern char** environ;

namespace {

std::string g_bin;  // the folder of this program, where the runner sits too
std::string g_home;  // an empty save area for the runner's runs

// Runs the program with its arguments, output to /dev/null; its CPU seconds
// (*system: the kernel's part), or a negative figure when it could not be
// run or failed.
double ChildCpuSeconds(const std::vector<std::string>& args, double* system) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) return -1;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    *system = seconds(usage.ru_stime);
    return seconds(usage.ru_utime) + *system;
}

std::vector<std::string> Runner() {
    return {g_bin + "/tessrift", "--video=null", "--audio=null", "--clock=virtual",
            "--max-steps=1"};
}

std::vector<std::string> Dumper() {
    return {g_bin + "/gamedump", g_bin + "/assets/game.ios"};
}

std::vector<std::string> ChunkCheck() {
    return {g_bin + "/chunkcheck", g_bin + "/assets/game.ios"};
}

void TimeProcess(benchmark::State& state, std::vector<std::string> (*command)()) {
    const std::vector<std::string> args = command();
    double systemSeconds = 0;
    for (auto _ : state) {
        double system = 0;
        const double cpu = ChildCpuSeconds(args, &system);
        if (cpu < 0) {
            state.SkipWithError(("could not run " + args[0]).c_str());
            break;
        }
        state.SetIterationTime(cpu);
        systemSeconds += system;
    }
    state.counters["system_ms"] =
        benchmark::Counter(1e3 * systemSeconds, benchmark::Counter::kAvgIterations);
}

void BM_ChunkCheck(benchmark::State& state) {
    TimeProcess(state, ChunkCheck);
}

void BM_Dumper(benchmark::State& state) {
    TimeProcess(state, Dumper);
}
void BM_Runner(benchmark::State& state) {
    TimeProcess(state, Runner);
}

}  // namespace

int main(int argc, char** argv) {
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return 1;
    g_bin.assign(self, static_cast<size_t>(n));
    g_bin.erase(g_bin.rfind('/'));
    // The runner's save area and settings stay out of the user's home.
    char area[] = "/tmp/bench_process_startup_XXXXXX";
    if (!mkdtemp(area)) return 1;
    g_home = area;
    setenv("HOME", area, 1);
    setenv("XDG_DATA_HOME", area, 1);
    setenv("XDG_CONFIG_HOME", area, 1);
    // Single runs, repeated and interleaved: the median of each stands.
    const std::pair<const char*, void (*)(benchmark::State&)> programs[] = {
        {"chunkcheck", BM_ChunkCheck}, {"dumper", BM_Dumper}, {"runner", BM_Runner}};
    for (const auto& [name, fn] : programs)
        benchmark::RegisterBenchmark(name, fn)
            ->UseManualTime()
            ->Iterations(1)
            ->Repetitions(15)
            ->Unit(benchmark::kMillisecond);
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave.data());
    int count = static_cast<int>(args.size());
    RatioReporter reporter;
    const bool ran = RunBenchmarks(&count, args.data(), &reporter);
    std::error_code ignored;
    std::filesystem::remove_all(g_home, ignored);
    if (!ran) return 1;
    const auto runner = reporter.times.find("runner/iterations:1");
    if (runner == reporter.times.end()) return 1;
    std::printf("\n");
    const struct {
        const char* run;
        const char* label;
    } readers[] = {{"chunkcheck/iterations:1", "chunkcheck (the chunk container only)"},
                   {"dumper/iterations:1", "data-file dump"}};
    for (const auto& r : readers) {
        const auto reader = reporter.times.find(r.run);
        if (reader == reporter.times.end()) continue;
        std::printf("runner start-up and first step / %s, CPU: %.2f (%.1f ms / %.1f ms)\n", r.label,
                    runner->second / reader->second, runner->second, reader->second);
    }
    const auto system = [&](const char* run) { return reporter.Counter(run, "system_ms", -1); };
    std::printf("of which the kernel's: runner %.1f ms, chunkcheck %.1f ms, dump %.1f ms\n",
                system("runner/iterations:1"), system("chunkcheck/iterations:1"),
                system("dumper/iterations:1"));
    return 0;
}
