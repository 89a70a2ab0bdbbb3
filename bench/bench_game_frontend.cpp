// The front end's two hot paths on the packed game, started as the runner
// starts it with the off-screen video (the runner's --video=egl):
//   - a frame of rm_mission_select (the runner's whole tick) with its sixteen
//     level faces, each a button, its name, its thumbnail and seven marks
//     (a slot where every mission is done on every difficulty, in time,
//     untouched and with the golden skull, so every mark shows as earned),
//     against a frame of the same room drawing the same sixteen thumbnails
//     alone (the screen and its buttons deactivated, the thumbnails drawn as
//     plain sprites where the faces put them);
//   - entering rm_main_menu, whose screen reads the slot's scores, flags,
//     best times and statistics (293 reads of scr_load_highscores), against
//     the same load in plain C++ (the file read with stdio, its Base64
//     decoded, its INI text put into maps of strings, the same 293 values
//     found, converted, rounded and clamped into arrays, the same counts and
//     the play time formatted), and against the engine parsing the same
//     slot's INI text once; the reads alone are timed as well.
// The save area is a fresh temporary folder.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/engine_modules.h"
#include "bench/packed_game.h"
#include "bench/plain_ini.h"
#include "bench/ratio_reporter.h"
#include "bench/runner_game.h"
#include "engine/room/room.h"
#include "engine/room/run_rooms.h"
#include "engine/run/frame_loop.h"
#include "engine/run/instance_activation.h"
#include "engine/run/main_tick.h"
#include "engine/run/room_switch.h"
#include "engine/run/run_state.h"
#include "engine/runtime/console.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/platform_services.h"
#include "engine/runtime/runtime_error.h"
#include "engine/script/compiled_calls.h"
#include "engine/script/compiled_variables.h"
#include "engine/script/global_object.h"
#include "engine/support/save_area.h"
#include "game/game_link.h"
#include "game/game_names.h"
#include "game/game_values.h"
#include "platform/video/offscreen_video.h"

namespace {

constexpr int kMissions = 16, kSettleFrames = 30;
constexpr const char* kSlot = "Valmorth_Tessrift_Save_1";
// Where a level face puts its thumbnail: 48 left of the button's centre, at
// half scale (the face's own drawing, unpressed and unselected).
constexpr double kFaceLeft = 48, kThumbScale = 0.5;
RunnerConfig g_config;
std::string g_slotPath, g_slotIni;

constexpr auto& T = PackedGame_Text;

constexpr auto& Write = PackedGame_WriteReal;

// Slot 1 with every mission done alone on every difficulty in 30 s, not hit
// and with the golden skull; arenas and statistics filled as a long-played
// slot has them.
void WriteCompleteSlot() {
    RValue r;
    CallScript(vtl_Script_open_savefile, nullptr, nullptr, r, T(kSlot));
    for (const char* key : {"Turn", "Effects", "Music", "Voice", "Difficulty"})
        Write("Options", key, 0.5);
    CallBuiltin(bf::ini_write_string, nullptr, nullptr, r, T("Other"), T("Name"), T("PLAYER"));
    Write("Stats", "Kills", 12345);
    Write("Stats", "Time", 86400);
    for (const char* section :
         {"OnslaughtScores", "OnslaughtComplete", "DefenseScores", "DefenseComplete"})
        for (int c = 1; c <= 2; ++c)
            for (int m = 1; m <= 8; ++m) Write(section, std::to_string(c) + std::to_string(m), 1);
    for (const char* section :
         {"MissionsCompleteEasy", "MissionsCompleteNormal", "MissionsCompleteHard",
          "MissionsCompleteVeryHard", "GoldSkull", "NotHit"})
        for (int m = 1; m <= kMissions; ++m)
            Write(section, std::string("1").append(std::to_string(m)), 1);
    for (int m = 1; m <= kMissions; ++m)
        Write("BestTime", std::string("1").append(std::to_string(m)), 30);
    CallScript(vtl_Script_close_savefile, nullptr, nullptr, r, RValue::Real(1));
}

void BM_EnterMainMenu(benchmark::State& state) {
    for (auto _ : state) SwitchRoom(res::rm_main_menu);
}

// The main menu's screen, which the reads run for.
CInstance* MainMenuScreen() {
    SwitchRoom(res::rm_main_menu);
    for (CInstance* i = RunRooms.current->m_ActiveFirst; i; i = i->i_roomnext)
        if (Var(i, bv::object_index).Get().val == res::obj_mnu_main) return i;
    return nullptr;
}

void BM_LoadHighscores(benchmark::State& state) {
    CInstance* screen = MainMenuScreen();
    RValue r;
    for (auto _ : state) CallScript(vtl_Script_scr_load_highscores, screen, screen, r);
}

// What every load of the slot costs before its first read: the file found
// and read, its Base64 decoded and its INI text parsed, then dropped.
void BM_OpenSlotOnly(benchmark::State& state) {
    CInstance* screen = MainMenuScreen();
    RValue r;
    for (auto _ : state) {
        CallScript(vtl_Script_open_savefile, screen, screen, r, T(kSlot));
        CallScript(vtl_Script_close_savefile, screen, screen, r, RValue::Real(0));
    }
}

void BM_IniParseOnce(benchmark::State& state) {
    RValue r;
    const RValue text = T(g_slotIni.c_str());
    for (auto _ : state) {
        CallBuiltin(bf::ini_open_from_string, nullptr, nullptr, r, text);
        CallBuiltin(bf::ini_close, nullptr, nullptr, r);
    }
}

// [the slot load in plain C++] -------------------------------------------------

std::string PlainBase64Decode(const std::string& text) {
    static const auto table = [] {
        std::vector<int> t(256, -1);
        const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(alphabet[i])] = i;
        return t;
    }();
    std::string out;
    out.reserve(text.size() / 4 * 3);
    uint32_t group = 0;
    int bits = 0;
    for (const char c : text) {
        const int v = table[static_cast<unsigned char>(c)];
        if (v < 0) break;
        group = (group << 6) | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((group >> bits) & 0xFF));
        }
    }
    return out;
}

// What scr_load_highscores keeps: the tables by co-op row and level.
struct PlainProgress {
    double difficulty = 0, survival[2] = {}, kills = 0;
    double tables[11][2][17] = {};  // 4 map tables, 4 mission tables, gold, not hit, best times
    double missions = 0, gold = 0, notHit = 0;
    char time[32] = {};
};

double PlainRead(const PlainIni& ini, std::string_view section, std::string_view key,
                 double fallback) {
    const std::string* v = PlainIni_Find(ini, section, key);
    return v ? std::strtod(v->c_str(), nullptr) : fallback;
}

double PlainScore(double v) {
    return std::clamp(std::round(v), 0.0, 999999.0);
}

void PlainLoadSlot(const std::string& path, PlainProgress* p) {
    const PlainIni ini = PlainIni_Parse(PlainBase64Decode(PlainIni_ReadFile(path.c_str())));
    p->difficulty = std::clamp(std::round(PlainRead(ini, "Options", "Difficulty", 0)), 0.0, 3.0);
    p->survival[1] = PlainScore(PlainRead(ini, "SurvivalScores", "25", 0));
    p->survival[0] = PlainScore(PlainRead(ini, "SurvivalScores", "15", 0));
    struct Table {
        const char* section;
        int levels;
        int kind;  // 0 score, 1 flag, 2 best time
    };
    static const Table kTables[] = {{"OnslaughtScores", 8, 0},
                                    {"OnslaughtComplete", 8, 1},
                                    {"DefenseScores", 8, 0},
                                    {"DefenseComplete", 8, 1},
                                    {"MissionsCompleteEasy", 16, 1},
                                    {"MissionsCompleteNormal", 16, 1},
                                    {"MissionsCompleteHard", 16, 1},
                                    {"MissionsCompleteVeryHard", 16, 1},
                                    {"GoldSkull", 16, 1},
                                    {"NotHit", 16, 1},
                                    {"BestTime", 16, 2}};
    // The level keys made once per load, as the game makes them.
    std::string keys[2][17];
    for (int coop = 0; coop <= 1; ++coop)
        for (int level = 1; level <= 16; ++level)
            keys[coop][level] = std::to_string(coop + 1) + std::to_string(level);
    for (int t = 0; t < 11; ++t)
        for (int coop = 1; coop >= 0; --coop)
            for (int level = 1; level <= kTables[t].levels; ++level) {
                const std::string& key = keys[coop][level];
                const int kind = kTables[t].kind;
                const double v = PlainRead(ini, kTables[t].section, key, kind == 2 ? -1 : 0);
                p->tables[t][coop][level] = kind == 0   ? PlainScore(v)
                                            : kind == 1 ? std::clamp(v, 0.0, 1.0)
                                                        : std::clamp(v, -1.0, 999999.0);
            }
    p->missions = p->gold = p->notHit = 0;
    for (int coop = 0; coop <= 1; ++coop)
        for (int level = 1; level <= 16; ++level) {
            p->missions += p->tables[4][coop][level] > 0.5;
            p->gold += p->tables[8][coop][level] > 0.5;
            p->notHit += p->tables[9][coop][level] > 0.5;
        }
    p->kills = PlainScore(PlainRead(ini, "Stats", "Kills", 0));
    const double time = std::clamp(PlainRead(ini, "Stats", "Time", 0), 0.0, 99999999.0);
    std::snprintf(p->time, sizeof p->time, "%02d:%02d:%02d", static_cast<int>(time / 3600),
                  static_cast<int>(time / 60) % 60, static_cast<int>(time) % 60);
}

void BM_PlainSlotLoad(benchmark::State& state) {
    PlainProgress progress;
    for (auto _ : state) {
        PlainLoadSlot(g_slotPath, &progress);
        benchmark::DoNotOptimize(progress);
    }
}

bool g_inMissionSelect = false, g_thumbnailsAlone = false;

// The mission select entered from the main menu, which loads the slot; its
// opening (the title's fade, the voice) played out before timing.
void EnterMissionSelect() {
    if (g_inMissionSelect) return;
    g_inMissionSelect = true;
    SwitchRoom(res::rm_main_menu);
    GlobalVar(uv::game_mode) = 0;
    GlobalVar(uv::coop) = 0;
    SwitchRoom(res::rm_mission_select);
    for (int k = 0; k < kSettleFrames; ++k) Runner_Tick();
}

int32_t ObjectOf(CInstance* i) {
    return static_cast<int32_t>(Var(i, bv::object_index).Get().val);
}

bool IsMapButton(int32_t object) {
    for (const int32_t map :
         {res::obj_btn_map_facility, res::obj_btn_map_snow, res::obj_btn_map_jungle,
          res::obj_btn_map_office, res::obj_btn_map_desert, res::obj_btn_map_farm,
          res::obj_btn_map_labs, res::obj_btn_map_beach})
        if (object == map) return true;
    return false;
}

int g_faces = 0, g_marked = 0;

void BM_MissionSelectFrame(benchmark::State& state) {
    EnterMissionSelect();
    for (auto _ : state) Runner_Tick();
}

// The room's own instances deactivated (the persistent controller stays)
// and sixteen plain sprites standing for the thumbnails: instances of an
// object without events, which the engine draws as their sprite.
void ShowThumbnailsAlone() {
    if (g_thumbnailsAlone) return;
    g_thumbnailsAlone = true;
    EnterMissionSelect();
    struct Thumb {
        double x, y, image;
    };
    std::vector<Thumb> thumbs;
    std::vector<CInstance*> own;
    for (CInstance* i = RunRooms.current->m_ActiveFirst; i; i = i->i_roomnext) {
        if (i->i_persistent) continue;
        own.push_back(i);
        if (IsMapButton(ObjectOf(i)))
            thumbs.push_back({Var(i, bv::x).Get().val - kFaceLeft, Var(i, bv::y).Get().val,
                              Var(i, uv::my_map).Get().val - 1});
    }
    for (CInstance* i : own) Command_DeactivateObject(i, i, i->i_id);
    for (const Thumb& t : thumbs) {
        CInstance* s = PackedGame_Place(res::obj_par_harmful, t.x, t.y);
        if (!s) continue;
        Var(s, bv::sprite_index) = res::spr_levels_missions;
        Var(s, bv::image_index) = t.image;
        Var(s, bv::image_speed) = 0;
        Var(s, bv::image_xscale) = kThumbScale;
        Var(s, bv::image_yscale) = kThumbScale;
    }
    Runner_Tick();
}

void BM_ThumbnailsAloneFrame(benchmark::State& state) {
    ShowThumbnailsAlone();
    for (auto _ : state) Runner_Tick();
}

}  // namespace

BENCHMARK(BM_EnterMainMenu)->Unit(benchmark::kMicrosecond)->Repetitions(3);
BENCHMARK(BM_LoadHighscores)->Unit(benchmark::kMicrosecond)->Repetitions(3);
BENCHMARK(BM_OpenSlotOnly)->Unit(benchmark::kMicrosecond)->Repetitions(3);
BENCHMARK(BM_IniParseOnce)->Unit(benchmark::kMicrosecond)->Repetitions(3);
BENCHMARK(BM_PlainSlotLoad)->Unit(benchmark::kMicrosecond)->Repetitions(3);
BENCHMARK(BM_MissionSelectFrame)->Unit(benchmark::kMicrosecond)->Repetitions(3);
BENCHMARK(BM_ThumbnailsAloneFrame)->Unit(benchmark::kMicrosecond)->Repetitions(3);

int main(int argc, char** argv) {
    Console_SetSilent(true);
    char home[] = "/tmp/bench_game_frontend_XXXXXX";
    if (!mkdtemp(home)) return 1;
    setenv("XDG_DATA_HOME", home, 1);
    Engine_InstallHooks();
    RuntimeError_SetPolicy(RuntimeErrorPolicy::Record);
    // The runner's --video=egl: start-up opens it at the game's window size.
    Engine.video = Video_CreateOffscreen(OffscreenKind::Auto);
    if (!RunnerGame_Start(g_config, "bench_game_frontend", VT_GAME_DATA, CompiledGame_GetLink)) {
        std::fprintf(stderr, "the packed game did not start\n");
        return 1;
    }
    WriteCompleteSlot();
    GlobalVar(uv::user) = 1;
    char path[4096];
    if (!MakeSaveAreaPath(path, sizeof path, kSlot)) return 1;
    g_slotPath = path;
    {
        std::string bytes;
        FILE* f = std::fopen(g_slotPath.c_str(), "rb");
        char buffer[65536];
        size_t n = 0;
        while (f && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
        if (f) std::fclose(f);
        RValue decoded;
        CallBuiltin(bf::base64_decode, nullptr, nullptr, decoded, T(bytes.c_str()));
        g_slotIni = decoded.pString ? decoded.pString->Text() : "";
    }
    {
        // The plain load finds what the game wrote: every mission and skull.
        PlainProgress progress;
        PlainLoadSlot(g_slotPath, &progress);
        if (progress.missions != kMissions || progress.gold != kMissions) {
            std::fprintf(stderr, "the plain slot load read %g missions, %g skulls\n",
                         progress.missions, progress.gold);
            return 1;
        }
    }
    // The faces and their marks as the room builds them: sixteen unlocked
    // map buttons, every table the marks read set.
    EnterMissionSelect();
    for (CInstance* i = RunRooms.current->m_ActiveFirst; i; i = i->i_roomnext)
        if (IsMapButton(ObjectOf(i)) && Var(i, uv::btn_disabled).Get().val < 0.5) ++g_faces;
    for (int m = 1; m <= kMissions; ++m) {
        const int32_t at = static_cast<int32_t>(At(0, m));
        bool all = true;
        for (const CompiledVariableRef* table : {&uv::mcompleteE, &uv::mcompleteN, &uv::mcompleteH,
                                                 &uv::mcompleteVH, &uv::gold, &uv::not_hit_levels})
            all = all && Var(g_pGlobal, *table, at).Get().val > 0.5;
        const double best = Var(g_pGlobal, uv::best_times, at).Get().val;
        all = all && best >= 0 && best <= Var(g_pGlobal, uv::time_challenges, at).Get().val;
        if (all) ++g_marked;
    }
    g_inMissionSelect = false;
    RatioReporter reporter;
    if (!RunBenchmarks(&argc, argv, &reporter)) return 1;
    Console_SetSilent(false);
    const auto& t = reporter.cpuTimes;
    const auto Ratio = [&](const char* a, const char* b, const char* what, const char* aim) {
        if (t.count(a) && t.count(b))
            std::printf("%s, CPU time: %.2f us against %.2f us, ratio %.2f (aim: %s)\n", what,
                        t.at(a), t.at(b), t.at(a) / t.at(b), aim);
    };
    std::printf("\n%d unlocked level faces, %d with all seven marks earned\n", g_faces, g_marked);
    Ratio("BM_MissionSelectFrame", "BM_ThumbnailsAloneFrame",
          "a frame of rm_mission_select against its 16 thumbnails alone", "at most 3");
    Ratio("BM_EnterMainMenu", "BM_PlainSlotLoad",
          "entering rm_main_menu against the slot's load in plain C++", "reported");
    Ratio("BM_LoadHighscores", "BM_PlainSlotLoad",
          "scr_load_highscores alone against the slot's load in plain C++", "reported");
    Ratio("BM_EnterMainMenu", "BM_IniParseOnce",
          "entering rm_main_menu against one INI parse of the slot", "at most 3");
    Ratio("BM_LoadHighscores", "BM_IniParseOnce",
          "scr_load_highscores alone against one INI parse of the slot", "reported");
    Ratio("BM_OpenSlotOnly", "BM_IniParseOnce",
          "opening the slot without reading against one INI parse of it", "reported");
    FrameLoop.running = false;
    ShutdownGame(g_config);
    Engine_SetClock(nullptr);
    Modules_Reset(g_config.modules);
    std::remove(g_slotPath.c_str());
    return 0;
}
