// Entering the packed game's room with the most instance creation codes, as
// the runner starts the game:
//   - the room's entry (built fresh from its template: creates, creation
//     codes, the room code, room start with the ground and wall batching)
//     against the same entry with the room's codes taken off its template,
//     so the ratio is what the codes add (aim: at most 1.3);
//   - the entry in milliseconds against one step of that room (aim: entry
//     under 100 ms).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/engine_modules.h"
#include "bench/packed_game.h"
#include "bench/ratio_reporter.h"
#include "bench/runner_game.h"
#include "engine/room/room.h"
#include "engine/room/room_table.h"
#include "engine/run/main_tick.h"
#include "engine/run/room_switch.h"
#include "engine/runtime/console.h"
#include "engine/runtime/runtime_error.h"
#include "engine/script/code.h"
#include "engine/script/compiled_variables.h"
#include "engine/script/global_object.h"
#include "game/game_link.h"
#include "game/game_names.h"

namespace {

RunnerConfig g_config;
int32_t g_room = -1;

// The room whose template carries the most instance creation codes.
int32_t LargestCodedRoom(int* codes) {
    int32_t best = -1;
    *codes = -1;
    for (int32_t room = 0; room < Room_Count(); ++room) {
        const CRoom* r = Room_Data(room);
        if (!r || !r->m_pInstanceEntries) continue;
        int count = 0;
        for (const RoomInstanceEntry& e : *r->m_pInstanceEntries)
            count += GetCode(e.creationCode) != nullptr;
        if (count > *codes) best = room, *codes = count;
    }
    return best;
}

// Every entry fresh, with the same layout number each time.
void Enter() {
    GlobalVar(uv::room_randomizer) = 3;
    SwitchRoom(g_room);
}

void BM_EnterWithCodes(benchmark::State& state) {
    for (auto _ : state) Enter();
}

// The codes are taken off the template for the run and put back after it.
void BM_EnterWithoutCodes(benchmark::State& state) {
    CRoom* r = Room_Data(g_room);
    std::vector<int32_t> codes;
    for (RoomInstanceEntry& e : *r->m_pInstanceEntries) {
        codes.push_back(e.creationCode);
        e.creationCode = -1;
    }
    CCode* roomCode = r->m_pCreationCode;
    r->m_pCreationCode = nullptr;
    for (auto _ : state) Enter();
    r->m_pCreationCode = roomCode;
    for (size_t k = 0; k < codes.size(); ++k) (*r->m_pInstanceEntries)[k].creationCode = codes[k];
}

void BM_OneStep(benchmark::State& state) {
    Enter();
    PackedGame_PauseEvent(0);
    for (auto _ : state) DoAStep();
}

}  // namespace

BENCHMARK(BM_EnterWithCodes)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_EnterWithoutCodes)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_OneStep)->Unit(benchmark::kMillisecond)->Repetitions(3);

int main(int argc, char** argv) {
    Console_SetSilent(true);
    if (!PackedGame_Start(g_config, "bench_game_rooms")) return 1;
    int codes = 0;
    g_room = LargestCodedRoom(&codes);
    if (g_room < 0) {
        std::fprintf(stderr, "no room has creation codes\n");
        return 1;
    }
    GlobalVar(uv::game_mode) = 0;
    RatioReporter reporter;
    if (!RunBenchmarks(&argc, argv, &reporter)) return 1;
    Console_SetSilent(false);
    const auto& t = reporter.cpuTimes;
    if (t.count("BM_EnterWithCodes") && t.count("BM_EnterWithoutCodes"))
        std::printf(
            "\nentering %s (%d instance codes): with codes %.3f ms, without %.3f ms, ratio "
            "%.2f (aim: at most 1.3; CPU time)\n",
            Room_GetName(g_room), codes, t.at("BM_EnterWithCodes"), t.at("BM_EnterWithoutCodes"),
            t.at("BM_EnterWithCodes") / t.at("BM_EnterWithoutCodes"));
    if (t.count("BM_EnterWithCodes") && t.count("BM_OneStep"))
        std::printf("entry %.3f ms (aim: under 100 ms), one step %.3f ms\n",
                    t.at("BM_EnterWithCodes"), t.at("BM_OneStep"));
    FrameLoop.running = false;
    ShutdownGame(g_config);
    Engine_SetClock(nullptr);
    Modules_Reset(g_config.modules);
    return 0;
}
