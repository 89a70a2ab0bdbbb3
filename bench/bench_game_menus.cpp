// The front end's two hot paths:
//   - entering rm_save_files, whose ten slot buttons each open, decode and
//     read their save file, against reading the same ten files' bytes;
//   - one navigation key press on the naming keyboard (user event 2 of the
//     selected key with the down flag set), in its worst case of 50
//     collision_point probes (every other button disabled, so the search
//     runs to its limit), against one collision_point call.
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
#include "engine/run/room_switch.h"
#include "engine/runtime/console.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/runtime_error.h"
#include "engine/script/compiled_calls.h"
#include "engine/script/compiled_variables.h"
#include "engine/script/global_object.h"
#include "engine/script/with_iterator.h"
#include "engine/support/save_area.h"
#include "game/game_link.h"
#include "game/game_names.h"
#include "game/game_values.h"

namespace {

constexpr int kSlots = 10;
constexpr int kProbes = 50;
RunnerConfig g_config;
std::string g_paths[kSlots];

constexpr auto& T = PackedGame_Text;

// Ten named, valid saves with their options.
void WriteSlots() {
    RValue r;
    for (int n = 1; n <= kSlots; ++n) {
        const std::string name = "Valmorth_Tessrift_Save_" + std::to_string(n);
        CallScript(vtl_Script_open_savefile, nullptr, nullptr, r, T(name.c_str()));
        for (const char* key : {"Turn", "Effects", "Music", "Voice", "Difficulty"})
            CallScript(vtl_Script_ini_write_real2, nullptr, nullptr, r, T("Options"), T(key),
                       RValue::Real(0.5));
        CallBuiltin(bf::ini_write_string, nullptr, nullptr, r, T("Other"), T("Name"), T("PLAYER"));
        CallScript(vtl_Script_ini_write_real2, nullptr, nullptr, r, T("Other"),
                   RValue(GlobalVar(uv::str_valid_check)), RValue::Real(1));
        CallScript(vtl_Script_close_savefile, nullptr, nullptr, r, RValue::Real(1));
        char path[4096];
        if (MakeSaveAreaPath(path, sizeof path, name.c_str())) g_paths[n - 1] = path;
    }
}

void BM_EnterSaveFiles(benchmark::State& state) {
    for (auto _ : state) SwitchRoom(res::rm_save_files);
}

void BM_ReadTenFiles(benchmark::State& state) {
    char buffer[65536];
    for (auto _ : state) {
        size_t total = 0;
        for (const std::string& path : g_paths) {
            FILE* f = std::fopen(path.c_str(), "rb");
            size_t n = 0;
            while (f && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0) total += n;
            if (f) std::fclose(f);
        }
        benchmark::DoNotOptimize(total);
    }
}

CInstance* g_key = nullptr;

// The naming screen, entered afresh (entering the slot screen destroys its
// keys), with its first key selected and every other button disabled.
void PrepareKeyboard() {
    g_key = nullptr;
    SwitchRoom(res::rm_save_name);
    CInstance* self = nullptr;
    CInstance* other = nullptr;
    WithIterator it;
    if (WithIteratorBegin(&it, &self, &other, res::obj_par_button) > 0) {
        do {
            if (!g_key && Num(Var(self, bv::object_index).Get()) == res::obj_btn_letter)
                g_key = self;
            else
                Var(self, uv::btn_disabled) = 1;
        } while (WithIteratorNext(&it, &self));
    }
    WithIteratorEnd(&it, &self, &other);
    Var(g_key, bv::image_index) = 1;
    Var(g_key, uv::override_nav_down) = -1;
}

void BM_NavigatePress(benchmark::State& state) {
    PrepareKeyboard();
    for (auto _ : state) {
        GlobalVar(uv::gp_nav_down) = 1;
        vtl_Object_obj_par_button_Other_12(g_key, g_key);
    }
}

void BM_OneCollisionPoint(benchmark::State& state) {
    PrepareKeyboard();
    RValue r;
    for (auto _ : state)
        CallBuiltin(bf::collision_point, g_key, g_key, r, RValue::Real(36), RValue::Real(150),
                    RValue::Real(res::obj_par_button), RValue::Real(0), RValue::Real(1));
}

}  // namespace

BENCHMARK(BM_EnterSaveFiles)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_ReadTenFiles)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_NavigatePress)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_OneCollisionPoint)->Unit(benchmark::kMicrosecond)->Repetitions(5);

int main(int argc, char** argv) {
    Console_SetSilent(true);
    char home[] = "/tmp/bench_game_menus_XXXXXX";
    if (!mkdtemp(home)) return 1;
    setenv("XDG_DATA_HOME", home, 1);
    if (!PackedGame_Start(g_config, "bench_game_menus")) return 1;
    WriteSlots();
    RatioReporter reporter;
    if (!RunBenchmarks(&argc, argv, &reporter)) return 1;
    Console_SetSilent(false);
    const auto Ratio = [&](const char* a, const char* b, const char* what, const char* unit,
                           const char* aim) {
        const auto x = reporter.cpuTimes.find(a), y = reporter.cpuTimes.find(b);
        if (x != reporter.cpuTimes.end() && y != reporter.cpuTimes.end())
            std::printf("%s: %.3f %s against %.3f %s, ratio %.2f (aim: %s)\n", what, x->second,
                        unit, y->second, unit, x->second / y->second, aim);
    };
    std::printf("\n");
    Ratio("BM_EnterSaveFiles", "BM_ReadTenFiles", "entering rm_save_files (ten slots)", "ms",
          "at most 10");
    Ratio("BM_NavigatePress", "BM_OneCollisionPoint", "one naming-keyboard key press", "us",
          "reported");
    std::printf("probes per key press: %d\n", kProbes);
    FrameLoop.running = false;
    ShutdownGame(g_config);
    Engine_SetClock(nullptr);
    Modules_Reset(g_config.modules);
    for (const std::string& path : g_paths) std::remove(path.c_str());
    return 0;
}
