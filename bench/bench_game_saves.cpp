// The save files' two hot paths on a realistic slot of about 300 keys:
//   - one kill's update (open and decode, read and write one key, encode,
//     write beside the slot and rename over it) against writing the same
//     bytes with fwrite, fsync and rename;
//   - scr_load_highscores (293 reads and their conversions) against the
//     engine parsing the slot's INI text once.
// The packed game runs through the runner's own start-up on the virtual
// clock, its save area a fresh temporary folder. Ratios are of CPU time.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/engine_modules.h"
#include "bench/packed_game.h"
#include "bench/ratio_reporter.h"
#include "bench/runner_game.h"
#include "engine/runtime/console.h"
#include "engine/runtime/runtime_error.h"
#include "engine/runtime/value_conversions.h"
#include "engine/script/compiled_calls.h"
#include "engine/script/compiled_variables.h"
#include "engine/script/global_object.h"
#include "engine/support/save_area.h"
#include "game/game_link.h"
#include "game/game_names.h"

namespace {

RunnerConfig g_config;
// Filled in main once the slot has been written and before any run starts: where the slot lies,
// its encoded bytes as read from disk, and the INI text decoded from them. The two baselines work
// from these copies, so they handle the slot as it stood before the first kill update.
std::string g_slotPath, g_slotBytes, g_slotIni;

constexpr auto& T = PackedGame_Text;

constexpr auto& Write = PackedGame_WriteReal;

// Options, awards, statistics and every level table filled.
void WriteRealisticSlot() {
    // Takes the results of the open and close calls, which nothing here reads.
    RValue r;
    CallScript(vtl_Script_open_savefile, nullptr, nullptr, r, T("Valmorth_Tessrift_Save_1"));
    for (const char* key :
         {"TouchJoys", "Invert", "Turn", "Effects", "Music", "Voice", "Fullscreen", "Difficulty"})
        Write("Options", key, 0.75);
    for (const char* key : {"coop_plays", "1", "2", "3", "5", "9"}) Write("Awards", key, 1);
    Write("Stats", "Kills", 12345);
    Write("Stats", "KillsSP", 9000);
    Write("Stats", "Time", 86400);
    // Keys join the two numbers as text, so c = 2 and m = 8 give "28"; four sections of 2 x 8 make
    // 64 keys.
    for (const char* section :
         {"OnslaughtScores", "OnslaughtComplete", "DefenseScores", "DefenseComplete"})
        for (int c = 1; c <= 2; ++c)
            for (int m = 1; m <= 8; ++m)
                Write(section, std::to_string(c) + std::to_string(m), 1234);
    // Seven sections of 2 x 16 make 224 keys, which with the 64 above, 8 options, 6 awards and 3
    // statistics come to 305. No two pairs share a key within a section: 1 and 11 give "111", 2
    // and 1 give "21".
    for (const char* section :
         {"MissionsCompleteEasy", "MissionsCompleteNormal", "MissionsCompleteHard",
          "MissionsCompleteVeryHard", "GoldSkull", "NotHit", "BestTime"})
        for (int c = 1; c <= 2; ++c)
            for (int m = 1; m <= 16; ++m)
                Write(section, std::to_string(c).append(std::to_string(m)), 95.5);
    CallScript(vtl_Script_close_savefile, nullptr, nullptr, r, RValue::Real(1));
}

// Each pass is a whole open, read, write and close, and the count carries over through the file:
// it starts at 12345, so the first pass stores 12346 and no pass writes back the value it read.
void BM_KillUpdate(benchmark::State& state) {
    RValue r, kills;
    for (auto _ : state) {
        CallScript(vtl_Script_open_savefile, nullptr, nullptr, r, T("Valmorth_Tessrift_Save_1"));
        // The last argument is the default for a missing key, so a slot without the count would
        // start from 0.
        CallBuiltin(bf::ini_read_real, nullptr, nullptr, kills, T("Stats"), T("Kills"),
                    RValue::Real(0));
        CallScript(vtl_Script_ini_write_real2, nullptr, nullptr, r, T("Stats"), T("Kills"),
                   RValue::Real(ValueToReal(&kills) + 1));
        CallScript(vtl_Script_close_savefile, nullptr, nullptr, r, RValue::Real(1));
    }
}

// The same bytes, as durable: written, synced, renamed over the slot.
void BM_FwriteRename(benchmark::State& state) {
    // The temporary name lies in the slot's own folder because rename can't move a file across
    // file systems.
    const std::string temp = g_slotPath + ".bench";
    for (auto _ : state) {
        FILE* f = std::fopen(temp.c_str(), "wb");
        std::fwrite(g_slotBytes.data(), 1, g_slotBytes.size(), f);
        // fsync sees only what the kernel holds, so stdio's buffer has to be flushed first, and
        // both must come before the rename for the new name to point at data already on disk.
        std::fflush(f);
        fsync(fileno(f));
        std::fclose(f);
        // Puts the starting bytes back over whatever the kill updates left, so in the default
        // order of registration the highscore runs read the slot as first written.
        std::rename(temp.c_str(), g_slotPath.c_str());
    }
}

void BM_LoadHighscores(benchmark::State& state) {
    RValue r;
    GlobalVar(uv::user) = 1;
    for (auto _ : state) CallScript(vtl_Script_scr_load_highscores, nullptr, nullptr, r);
}

void BM_IniParseOnce(benchmark::State& state) {
    RValue r;
    // Built once outside the loop, so that making the string isn't timed with the parse.
    const RValue text = T(g_slotIni.c_str());
    for (auto _ : state) {
        CallBuiltin(bf::ini_open_from_string, nullptr, nullptr, r, text);
        // Closing inside the loop lets each pass begin with no INI open; its cost counts towards
        // the baseline.
        CallBuiltin(bf::ini_close, nullptr, nullptr, r);
    }
}

}  // namespace

// The report lines in main print "us", so this unit and their text must change together.
BENCHMARK(BM_KillUpdate)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_FwriteRename)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_LoadHighscores)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_IniParseOnce)->Unit(benchmark::kMicrosecond)->Repetitions(5);

int main(int argc, char** argv) {
    Console_SetSilent(true);
    // A writable array, since mkdtemp replaces the six X characters in place.
    char home[] = "/tmp/bench_game_saves_XXXXXX";
    if (!mkdtemp(home)) return 1;
    // Set before the game starts, and with overwrite on, so that a value inherited from the user's
    // environment can't lead the runs to real saves.
    setenv("XDG_DATA_HOME", home, 1);
    if (!PackedGame_Start(g_config, "bench_game_saves")) return 1;
    WriteRealisticSlot();
    char path[4096];
    if (!MakeSaveAreaPath(path, sizeof path, "Valmorth_Tessrift_Save_1")) return 1;
    g_slotPath = path;
    {
        FILE* f = std::fopen(g_slotPath.c_str(), "rb");
        char buffer[65536];
        size_t n = 0;
        // A file that can't be opened leaves the bytes empty; otherwise the loop appends blocks
        // until fread returns 0.
        while (f && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            g_slotBytes.append(buffer, n);
        if (f) std::fclose(f);
    }
    RValue decoded;
    // Base64 text holds no zero byte, so passing it as a C string loses nothing.
    CallBuiltin(bf::base64_decode, nullptr, nullptr, decoded, T(g_slotBytes.c_str()));
    g_slotIni = decoded.pString ? decoded.pString->Text() : "";
    RatioReporter reporter;
    if (!RunBenchmarks(&argc, argv, &reporter)) return 1;
    Console_SetSilent(false);
    // Looks both names up first, so a run left out by a benchmark filter drops its line instead of
    // failing. The first time is divided by the second: 40 us against 10 us prints 4.00, within an
    // aim of 5.
    const auto Ratio = [&](const char* a, const char* b, const char* what, const char* aim) {
        const auto x = reporter.cpuTimes.find(a), y = reporter.cpuTimes.find(b);
        if (x != reporter.cpuTimes.end() && y != reporter.cpuTimes.end())
            std::printf("%s: %.2f us against %.2f us, ratio %.2f (aim: at most %s)\n", what,
                        x->second, y->second, x->second / y->second, aim);
    };
    std::printf("\nslot of %zu bytes\n", g_slotBytes.size());
    Ratio("BM_KillUpdate", "BM_FwriteRename", "kill update", "5");
    Ratio("BM_LoadHighscores", "BM_IniParseOnce", "scr_load_highscores", "3");
    FrameLoop.running = false;
    ShutdownGame(g_config);
    Engine_SetClock(nullptr);
    Modules_Reset(g_config.modules);
    std::remove(g_slotPath.c_str());
    return 0;
}
