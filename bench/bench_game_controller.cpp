// The game controller's per-step work in a menu with four pad slots: its
// begin step (navigation), end step (hot-plug, margins, heart, full screen,
// sway) and GUI event, against one compiled event that reads the same keys
// and pad values through the built-ins directly. The packed game runs
// through the runner's own start-up on the virtual clock. Built-ins whose
// families are not registered yet answer through the game's seam in both.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "app/engine_modules.h"
#include "bench/packed_game.h"
#include "bench/ratio_reporter.h"
#include "bench/runner_game.h"
#include "engine/room/room.h"
#include "engine/room/run_rooms.h"
#include "engine/runtime/console.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/runtime_error.h"
#include "engine/script/compiled_calls.h"
#include "engine/script/compiled_variables.h"
#include "engine/script/global_object.h"
#include "engine/script/object.h"
#include "game/game_link.h"
#include "game/game_names.h"

namespace {

RunnerConfig g_config;
CInstance* g_controller = nullptr;
constexpr int kSlots = 4;

CInstance* FindController() {
    for (CInstance* i = RunRooms.current ? RunRooms.current->m_ActiveFirst : nullptr; i;
         i = i->i_roomnext)
        if (i->i_objindex == res::obj_score_control) return i;
    return nullptr;
}

void BM_ControllerStep(benchmark::State& state) {
    for (auto _ : state) {
        vtl_Object_obj_score_control_Step_1(g_controller, g_controller);
        vtl_Object_obj_score_control_Step_2(g_controller, g_controller);
        vtl_Object_obj_score_control_Draw_64(g_controller, g_controller);
    }
}

// The same input reads, made by one event: per slot two axes and the
// pressed, released and held buttons; the keyboard's fourteen keys pressed
// and four released and held.
void DirectReads(CInstance* self) {
    RValue r;
    for (int slot = kSlots - 1; slot >= 0; --slot) {
        const RValue s = RValue::Real(slot);
        CallBuiltin(bf::gamepad_axis_value, self, self, r, s, RValue::Real(32785));
        CallBuiltin(bf::gamepad_axis_value, self, self, r, s, RValue::Real(32786));
        for (int b = 32781; b <= 32784; ++b)
            CallBuiltin(bf::gamepad_button_check_pressed, self, self, r, s, RValue::Real(b));
        for (int b : {32769, 32778, 32770, 32777})
            CallBuiltin(bf::gamepad_button_check_released, self, self, r, s, RValue::Real(b));
        for (int b : {32769, 32778})
            CallBuiltin(bf::gamepad_button_check, self, self, r, s, RValue::Real(b));
    }
    for (int key : {40, 83, 98, 101, 38, 87, 104, 37, 65, 100, 39, 68, 102, 13})
        CallBuiltin(bf::keyboard_check_pressed, self, self, r, RValue::Real(key));
    for (int key : {13, 32, 90, 88}) {
        CallBuiltin(bf::keyboard_check_released, self, self, r, RValue::Real(key));
        CallBuiltin(bf::keyboard_check, self, self, r, RValue::Real(key));
    }
}

void BM_DirectReads(benchmark::State& state) {
    for (auto _ : state) DirectReads(g_controller);
}

}  // namespace

BENCHMARK(BM_ControllerStep)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_DirectReads)->Unit(benchmark::kMicrosecond)->Repetitions(5);

int main(int argc, char** argv) {
    Console_SetSilent(true);
    if (!PackedGame_Start(g_config, "bench_game_controller")) return 1;
    if (!(g_controller = FindController())) {
        std::fprintf(stderr, "the packed game has no controller\n");
        return 1;
    }
    // A menu with four polled pad slots, their control tables filled with
    // the runtime's codes as the remapping fills them.
    GlobalVar(uv::is_menu) = 1;
    GlobalVar(uv::gamepad_devices) = kSlots - 1;
    const struct {
        const CompiledVariableRef* table;
        double code;
    } codes[] = {{&uv::gp_axislh_2, 32785}, {&uv::gp_axislv_2, 32786}, {&uv::gp_padu_2, 32781},
                 {&uv::gp_padd_2, 32782},   {&uv::gp_padl_2, 32783},   {&uv::gp_padr_2, 32784},
                 {&uv::gp_face1_2, 32769},  {&uv::gp_face2_2, 32770},  {&uv::gp_select_2, 32777},
                 {&uv::gp_start_2, 32778}};
    for (const auto& c : codes)
        for (int slot = 0; slot < kSlots; ++slot)
            Var(g_pGlobal, *c.table, static_cast<uint32_t>(slot)) = c.code;
    RatioReporter reporter;
    if (!RunBenchmarks(&argc, argv, &reporter)) return 1;
    Console_SetSilent(false);
    const auto game = reporter.times.find("BM_ControllerStep");
    const auto direct = reporter.times.find("BM_DirectReads");
    if (game != reporter.times.end() && direct != reporter.times.end())
        std::printf(
            "\ncontroller %.2f us per step, direct reads %.2f us, ratio %.2f (aim: at "
            "most 2)\n",
            game->second, direct->second, game->second / direct->second);
    FrameLoop.running = false;
    ShutdownGame(g_config);
    Engine_SetClock(nullptr);
    Modules_Reset(g_config.modules);
    return 0;
}
