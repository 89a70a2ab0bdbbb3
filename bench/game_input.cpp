// The player's begin-step dispatch for two players in co-op (player 1 on
// keyboard and mouse, player 2 on pad 1, its left stick pushed and its
// trigger held) with four pad slots, plus the remap of the per-slot control
// tables, against the same begin step whose control scripts are empty
// functions. The packed game runs through the runner's own start-up on the
// virtual clock; the pads are scripted through the gamepad layer.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

#include "app/engine_modules.h"
#include "bench/bench_game.h"
#include "bench/game_bench.h"
#include "bench/ratio_reporter.h"
#include "engine/runtime/console.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/runtime_error.h"
#include "engine/runtime/value_conversions.h"
#include "engine/script/compiled_calls.h"
#include "engine/script/compiled_variables.h"
#include "engine/script/global_object.h"
#include "engine/shell/gamepad.h"
#include "engine/shell/input_script.h"
#include "game/game_link.h"
#include "game/game_names.h"

namespace {

RunnerConfig g_config;
CInstance* g_players[2] = {};
constexpr int kSlots = 4;

double Number(const RValue& v) {
    return v.Kind() == VALUE_REAL ? v.val : ValueToReal(&v);
}

CInstance* CreatePlayer(double x, double player) {
    RValue id;
    CallBuiltin(bf::instance_create, nullptr, nullptr, id, RValue::Real(x), RValue::Real(360),
                RValue::Real(res::obj_player));
    CInstance* p = Instance_FindById(static_cast<int32_t>(Number(id)));
    if (!p) return nullptr;
    Var(p, uv::player) = player;
    Var(p, uv::_speed) = 5;
    Var(p, uv::can_fire) = 1;
    Var(p, uv::direction_aim) = 0;
    Var(p, uv::_hspeed) = 0;
    Var(p, uv::_vspeed) = 0;
    return p;
}

void BM_ControlScripts(benchmark::State& state) {
    RValue r;
    for (auto _ : state) {
        for (CInstance* p : g_players) {
            vtl_Object_obj_player_Step_1(p, p);
            Var(p, bv::x) = 640;  // stay in the room
            Var(p, bv::y) = 360;
        }
        vtl_Script_scr_remap_gamepads(g_players[0], g_players[0], &r, 0, nullptr);
    }
}

// The same begin step, each control script an empty function.
RValue* EmptyScript(CInstance*, CInstance*, RValue* result, int, RValue**) {
    *result = RValue::Real(0);
    return result;
}
void EmptyBeginStep(CInstance* self) {
    RValue r;
    const bool player1 = Number(GetVar(self, bv::id)) == Number(GlobalVar(uv::player1));
    if (player1) {
        CallScript(EmptyScript, self, self, r);
    } else {
        const RValue gp2 = GlobalVar(uv::gp_2);
        CallScript(vtl_Script_gamepad_is_connected_2, self, self, r, gp2);
        if (Number(r) > 0.5) CallScript(EmptyScript, self, self, r, gp2);
    }
    Var(self, bv::x) = Number(GetVar(self, bv::x)) + Number(GetVar(self, uv::_hspeed));
    Var(self, bv::y) = Number(GetVar(self, bv::y)) + Number(GetVar(self, uv::_vspeed));
}

void BM_EmptyControlScripts(benchmark::State& state) {
    RValue r;
    for (auto _ : state) {
        for (CInstance* p : g_players) {
            EmptyBeginStep(p);
            Var(p, bv::x) = 640;
            Var(p, bv::y) = 360;
        }
        EmptyScript(g_players[0], g_players[0], &r, 0, nullptr);
    }
}

}  // namespace

BENCHMARK(BM_ControlScripts)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_EmptyControlScripts)->Unit(benchmark::kMicrosecond)->Repetitions(5);

int main(int argc, char** argv) {
    Console_SetSilent(true);
    if (!GameBench_Start(g_config, "bench_game_input")) return 1;
    g_players[0] = CreatePlayer(640, 1);
    g_players[1] = CreatePlayer(600, 2);
    if (!g_players[0] || !g_players[1]) {
        std::fprintf(stderr, "no players\n");
        return 1;
    }
    GlobalVar(uv::player1) = GetVar(g_players[0], bv::id);
    GlobalVar(uv::coop) = 1;
    GlobalVar(uv::gp_1) = -2;
    GlobalVar(uv::gp_2) = 1;
    GlobalVar(uv::input_mode) = 3;
    GlobalVar(uv::turn_speed_p2) = 3.5;
    GlobalVar(uv::gamepad_devices) = kSlots - 1;
    // Four scripted pads; pad 1 walks, turns and fires.
    for (int slot = 0; slot < kSlots; ++slot) InputScriptHooks.padAxis(slot, 0, 0);
    InputScriptHooks.padAxis(1, 1, -1);
    InputScriptHooks.padAxis(1, 2, 0.8f);
    InputScriptHooks.padAxis(1, 5, 1);  // right trigger
    GamepadUpdateM();
    RValue r;
    vtl_Script_scr_remap_gamepads(g_players[0], g_players[0], &r, 0, nullptr);
    RatioReporter reporter;
    if (!RunBenchmarks(&argc, argv, &reporter)) return 1;
    Console_SetSilent(false);
    const auto game = reporter.times.find("BM_ControlScripts");
    const auto empty = reporter.times.find("BM_EmptyControlScripts");
    if (game != reporter.times.end() && empty != reporter.times.end())
        std::printf(
            "\ncontrol scripts %.2f us per step, empty scripts %.2f us, ratio %.2f (aim: at "
            "most 3, under 20 us)\n",
            game->second, empty->second, game->second / empty->second);
    FrameLoop.running = false;
    ShutdownGame(g_config);
    Runner_Reset();
    Engine_SetClock(nullptr);
    return 0;
}
