// The player's begin-step dispatch for two players in co-op (player 1 on
// keyboard and mouse, player 2 on pad 1, its left stick pushed and its
// trigger held) with four pad slots, plus the remap of the per-slot control
// tables, against the same work in plain C++: the same begin step over
// plain records (play time, down check, weapon and turret keys, the mouse
// player's aim, walk keys and button, the pad player's three axes through
// the slot's control table, walk, turn, trigger, turret and weapon buttons,
// the move with friction) reading a plain input state, and the same table
// remap. The same begin step whose control scripts are empty functions is
// timed as well. The packed game runs through the runner's own start-up on
// the virtual clock; the pads are scripted through the gamepad layer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/engine_modules.h"
#include "bench/packed_game.h"
#include "bench/ratio_reporter.h"
#include "bench/runner_game.h"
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
// Element 0 is player 1 and element 1 is player 2. main fills both and stops if either is null, so
// the benchmarks use them unchecked.
CInstance* g_players[2] = {};
constexpr int kSlots = 4;

// Reads a real directly and leaves every other kind to the engine's conversion.
double Number(const RValue& v) {
    return v.Kind() == VALUE_REAL ? v.val : ValueToReal(&v);
}

// Creates the object through the engine's builtin, which returns an id, and looks the instance up
// by it. The variables are set after creation, so they replace whatever the object's creation left
// in them. Returns null if the id is not found.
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

// One iteration is a begin step for both players plus one table remap, the same unit of work as in
// the other two benchmarks, so the times can be divided directly.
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
// Keeps the parts around the control scripts: telling player 1 by id, checking that player 2's pad
// is connected, and moving by the current speed. What separates its time from BM_ControlScripts is
// then mainly the work inside the scripts.
void EmptyBeginStep(CInstance* self) {
    RValue r;
    const bool player1 = Number(GetVar(self, bv::id)) == Number(GlobalVar(uv::player1));
    if (player1) {
        CallScript(EmptyScript, self, self, r);
    } else {
        // main sets this to 1, so the check below asks about pad 1, which is scripted there.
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
        // Stands in for the remap, so the call itself is still counted.
        EmptyScript(g_players[0], g_players[0], &r, 0, nullptr);
    }
}

// [the same work in plain C++] ----------------------------------------------------

constexpr double kPlainEpsilon = 1e-10, kPi = 3.14159265358979;
// These are row numbers in the control tables, not button or axis codes. A row is turned into a
// code through the table: kPadD is row 4, which holds 32782, and that leads to button entry 13.
constexpr int kControls = 18, kAxisLh = 14, kAxisLv = 15, kAxisRh = 16;
constexpr int kShoulderL = 8, kShoulderLb = 9, kShoulderR = 10, kShoulderRb = 11;
constexpr int kFace3 = 2, kFace4 = 3, kPadD = 4, kPadU = 5, kPadL = 6, kPadR = 7;
const double kStandardCodes[kControls] = {32769, 32770, 32771, 32772, 32782, 32781,
                                          32783, 32784, 32773, 32775, 32774, 32776,
                                          32778, 32777, 32785, 32786, 32787, 32788};

// axes is indexed by a code minus 32785, and down and pressed by a code minus 32769.
struct PlainPad {
    bool connected = false;
    double axes[8] = {};
    bool down[24] = {}, pressed[24] = {};
};

// The input the step reads: keys, pointer, window and pads.
struct PlainInput {
    // Indexed by key code. The benchmark sets none of them, so the key scans run through their
    // whole lists without a hit.
    bool keyDown[256] = {}, keyPressed[256] = {}, keyReleased[256] = {};
    double mouseX = 900, mouseY = 200, windowW = 1280, windowH = 720;
    bool mouseLeft = false;
    PlainPad pads[kSlots];
};

struct PlainGlobals {
    // Indexed by control first and pad slot second.
    double tables[kControls][kSlots] = {};
    // A negative pad number means the player has no pad. These values mirror the game globals set
    // in main: player 1 on keyboard and mouse, player 2 on pad 1.
    int inputMode = 3, latestGp = -1, gp1 = -2, gp2 = 1, gamepadDevices = kSlots - 1;
    bool coop = true, pause = false, invert = false, invertP2 = false;
    double turnSpeed = 3.5, turnSpeedP2 = 3.5, levelTime = 0, health2 = 100;
    int turretsUnlocked = 0, turrets = 0;
};

struct PlainPlayer {
    double x = 640, y = 360, hspeed = 0, vspeed = 0, speed = 5, friction = 0.2;
    double direction = 0, directionAim = 0, imageSpeed = 0, health = 100;
    // A parkedAlarm of -99 means that no alarm is parked.
    double gameplayTime = 0, alarm = -1, parkedAlarm = -99, webbed = 0;
    int player = 1, weapon = 1, shots = 0;
    bool canFire = true, down = false, gunFlash = false;
    // Indexed by weapon number from 1 to 9, with 1 for an owned weapon; only weapon 1 is owned at
    // the start.
    double pistol[10] = {0, 1};
};

PlainInput g_input;
PlainGlobals g_globals;
PlainPlayer g_plain[2];

// True only if a exceeds b by more than the tolerance, so values that differ by rounding alone
// count as equal.
bool PlainAbove(double a, double b) {
    return a - b > kPlainEpsilon;
}

// The angle in degrees, counted anticlockwise on a screen whose y grows downwards, hence y1 - y2.
// From (0, 0) to (0, -1) it is 90; to (0, 1) atan2 gives -90, which is wrapped to 270.
double PlainPointDirection(double x1, double y1, double x2, double y2) {
    const double d = std::atan2(y1 - y2, x2 - x1) * 180 / kPi;
    return d < 0 ? d + 360 : d;
}

// A held number key for an owned weapon wins and ends the search, the lowest number first.
// Otherwise one key press moves the choice by one, kept within 1 to 9, and the keys for the
// previous weapon are tested before those for the next.
void PlainWeaponKeys(PlainPlayer& p) {
    for (int weapon = 1; weapon <= 9; ++weapon)
        if (g_input.keyDown[48 + weapon] && p.pistol[weapon] == 1) {
            p.weapon = weapon;
            return;
        }
    for (int key : {81, 103, 66})
        if (g_input.keyPressed[key]) return void(p.weapon = std::max(1, p.weapon - 1));
    for (int key : {69, 105, 78})
        if (g_input.keyPressed[key]) return void(p.weapon = std::min(9, p.weapon + 1));
}

void PlainTurretKeys(PlainPlayer& p) {
    // Leaves early when no unlocked turret remains to be used. Both counts start at 0, so in this
    // benchmark it returns here.
    if (!PlainAbove(g_globals.turretsUnlocked - g_globals.turrets, 0)) return;
    if (g_input.keyReleased[67] || g_input.keyReleased[88]) ++g_globals.turrets;
    (void)p;
}

void PlainShoot(PlainPlayer& p) {
    // PlainMouseControls relies on this check, while PlainJoystick tests canFire before it looks
    // at the triggers.
    if (!p.canFire) return;
    ++p.shots;
    p.canFire = false;
    p.gunFlash = true;
}

void PlainMouseControls(PlainPlayer& p) {
    // In co-op the aim is taken from a quarter of the window's width. With 1280 by 720 the centre
    // is (320, 360), and a pointer at (900, 200) gives an aim of about 15.4 degrees.
    const double centreX = g_globals.coop ? g_input.windowW / 4 : g_input.windowW / 2;
    p.directionAim =
        PlainPointDirection(centreX, g_input.windowH / 2, g_input.mouseX, g_input.mouseY);
    const auto any = [](std::initializer_list<int> keys) {
        for (int key : keys)
            if (key && g_input.keyDown[key]) return true;
        return false;
    };
    // Up beats down and right beats left, so opposite keys held together do not cancel out and at
    // most one flag per axis is set.
    const bool up = any({87, 38, 104});
    const bool down = !up && any({83, 40, 101, 98});
    const bool right = any({68, 39, 102});
    const bool left = !right && any({65, 37, 100});
    // -1 stands for no key held. It cannot be 0, because 0 is the direction to the right, and so
    // the test below is for 0 or more.
    const double direction = up && right     ? 45
                             : up && left    ? 135
                             : down && right ? 315
                             : down && left  ? 225
                             : up            ? 90
                             : down          ? 270
                             : right         ? 0
                             : left          ? 180
                                             : -1;
    if (direction >= 0) {
        g_globals.inputMode = 1;
        p.direction = direction;
        // The sine is negated because y grows downwards: direction 90 at speed 5 gives a vertical
        // speed of -5.
        p.vspeed = -p.speed * std::sin(direction / 180 * kPi);
        p.hspeed = p.speed * std::cos(direction / 180 * kPi);
    }
    if (g_globals.inputMode != 0 && g_input.mouseLeft) {
        g_globals.inputMode = 1;
        PlainShoot(p);
    }
}

// slot indexes the pads and the tables directly, so it must lie between 0 and 3.
void PlainJoystick(PlainPlayer& p, int slot) {
    const PlainPad& pad = g_input.pads[slot];
    const auto axis = [&](int control) {
        // The slot's table decides which physical axis is read: code 32786 gives entry 1. A code
        // outside the eight axes reads as 0, as does a value that is not a number.
        const int code = static_cast<int>(g_globals.tables[control][slot]) - 32785;
        const double v = code >= 0 && code < 8 ? pad.axes[code] : 0;
        return std::isnan(v) ? 0 : std::clamp(v, -1.0, 1.0);
    };
    const auto button = [&](int control, const bool* state) {
        const int code = static_cast<int>(g_globals.tables[control][slot]) - 32769;
        return code >= 0 && code < 24 && state[code];
    };
    const double lh = axis(kAxisLh), rh = axis(kAxisRh);
    double lv = axis(kAxisLv);
    // Below half deflection on both axes the stick is ignored and the speed left by friction
    // carries on.
    if (PlainAbove(std::fabs(lh), 0.5) || PlainAbove(std::fabs(lv), 0.5)) {
        g_globals.inputMode = 2;
        g_globals.latestGp = slot;
        // The sideways part is the cosine of the stick's angle with a dead zone of 0.04. The
        // factor is 1 / 0.96, so a full push to the side still gives 1 after the 0.04 is taken
        // off.
        double c = std::cos(PlainPointDirection(0, 0, lh, lv) / 180 * kPi);
        if (PlainAbove(std::fabs(c), 0.04)) {
            c = (c - (c > 0 ? 1 : c < 0 ? -1 : 0) * 0.04) * 1.04166666666667;
        } else {
            // For a nearly straight push the sideways part becomes 0 and the horizontal axis is
            // added to the vertical one. With lh 0 and lv -1, lv stays -1.
            lv = std::min(lv + lh, 1.0);
            c = 0;
        }
        // Pushing the stick forward gives an angle of 90, so taking 90 off makes forward mean
        // along the aim. With c 0 and lv -1 the player walks in the aim's direction at a speed of
        // 4.5.
        p.direction = p.directionAim + PlainPointDirection(0, 0, c, lv) - 90;
        const double length = std::sqrt(c * c + lv * lv) * 4.5;
        p.vspeed = -length * std::sin(p.direction / 180 * kPi);
        p.hspeed = length * std::cos(p.direction / 180 * kPi);
    }
    if (PlainAbove(std::fabs(rh), 0.35)) {
        g_globals.latestGp = slot;
        const bool second = p.player == 2;
        const double k = second ? g_globals.turnSpeedP2 : g_globals.turnSpeed;
        // With rh 0.8, a turn speed of 3.5 and no inversion, the aim changes by -2.8 degrees per
        // step. The walk direction was worked out above, so it follows the new aim only from the
        // next step.
        p.directionAim += ((second ? g_globals.invertP2 : g_globals.invert) ? 1 : -1) * k * rh;
    }
    if (p.canFire && (button(kShoulderRb, pad.down) || button(kShoulderLb, pad.down))) {
        g_globals.inputMode = 2;
        PlainShoot(p);
    }
    if (PlainAbove(g_globals.turretsUnlocked - g_globals.turrets, 0) &&
        (button(kFace4, pad.pressed) || button(kFace3, pad.pressed)))
        ++g_globals.turrets;
    // If buttons for both directions are pressed in the same step the previous weapon wins, and
    // the choice moves by one at most.
    if (button(kPadL, pad.pressed) || button(kPadU, pad.pressed) || button(kShoulderL, pad.pressed))
        p.weapon = std::max(1, p.weapon - 1);
    else if (button(kPadR, pad.pressed) || button(kPadD, pad.pressed) ||
             button(kShoulderR, pad.pressed))
        p.weapon = std::min(9, p.weapon + 1);
}

void PlainMove(PlainPlayer& p, double hBefore, double vBefore) {
    // A speed that is infinite or not a number is replaced by the one from before the controls
    // ran, which keeps it out of the position.
    double h = std::isfinite(p.hspeed) ? p.hspeed : hBefore;
    double v = std::isfinite(p.vspeed) ? p.vspeed : vBefore;
    if (PlainAbove(p.webbed, 0)) h *= 0.27, v *= 0.27;
    // The position takes the full speed and friction acts afterwards, on what is left for the next
    // step: a speed of 4.5 moves the player by 4.5 and leaves 3.6. Remainders up to 0.06 become 0,
    // so the player comes to rest.
    p.x += h;
    p.y += v;
    h *= 1 - p.friction;
    v *= 1 - p.friction;
    if (std::fabs(h) <= 0.06 + kPlainEpsilon) h = 0;
    if (std::fabs(v) <= 0.06 + kPlainEpsilon) v = 0;
    p.hspeed = h;
    p.vspeed = v;
    p.imageSpeed = std::hypot(h, v) / 16;
}

// The order matters: play time counts even for a player who is down, the down check comes before
// any control, and the move comes last so that it uses the speed the controls have just set.
void PlainBeginStep(PlainPlayer& p) {
    if (g_globals.pause) return;
    if (p.parkedAlarm != -99) p.alarm = p.parkedAlarm, p.parkedAlarm = -99;
    const bool player1 = p.player == 1;
    if (player1) {
        p.gameplayTime += 1.0 / 60;
        g_globals.levelTime += 1.0 / 60;
    }
    if (g_globals.coop) {
        if (p.down) return;
        // Player 1's health is in the player's own record, player 2's in the globals. The player
        // goes down only below zero, not at zero, and then neither steers nor moves.
        if ((player1 && p.health < -kPlainEpsilon) ||
            (!player1 && g_globals.health2 < -kPlainEpsilon)) {
            p.down = true;
            return;
        }
    }
    p.gunFlash = false;
    if (PlainAbove(p.webbed, 0)) p.webbed -= 1;
    // Taken before the controls change the speeds, as the fallback PlainMove needs.
    const double hBefore = p.hspeed, vBefore = p.vspeed;
    if (player1) {
        PlainWeaponKeys(p);
        PlainTurretKeys(p);
        // Player 1 uses either the pad or the mouse and keys, not both. The test for a negative
        // pad number has to come first, because gp1 is -2 here and would index outside the pads.
        const bool padPlayer1 =
            g_globals.coop && g_globals.gp1 >= 0 && g_input.pads[g_globals.gp1].connected;
        if (!padPlayer1) PlainMouseControls(p);
        if (padPlayer1) PlainJoystick(p, g_globals.gp1);
    } else if (p.player == 2 && g_globals.gp2 >= 0 && g_globals.gp2 < kSlots &&
               g_input.pads[g_globals.gp2].connected) {
        PlainJoystick(p, g_globals.gp2);
    }
    PlainMove(p, hBefore, vBefore);
}

void PlainRemap() {
    // gamepadDevices is the highest slot number and is included: a value of 3 fills four slots of
    // 18 controls, 72 entries. It must stay below kSlots, the width of the tables.
    for (int slot = 0; slot <= g_globals.gamepadDevices; ++slot)
        for (int c = 0; c < kControls; ++c) g_globals.tables[c][slot] = kStandardCodes[c];
}

// The library calls this function again for each measurement, so the set-up only assigns fixed
// values and can be repeated. The players' other fields carry over from one call to the next.
void BM_PlainControls(benchmark::State& state) {
    for (int slot = 0; slot < kSlots; ++slot) g_input.pads[slot].connected = true;
    g_input.pads[1].axes[1] = -1;
    g_input.pads[1].axes[2] = 0.8;
    g_input.pads[1].down[kShoulderRb] = true;
    PlainRemap();
    g_plain[1].player = 2;
    g_plain[1].x = 600;
    for (auto _ : state) {
        for (PlainPlayer& p : g_plain) {
            PlainBeginStep(p);
            p.x = 640;  // stay in the room
            p.y = 360;
        }
        PlainRemap();
        // The results are not used anywhere else, so without these calls the compiler could remove
        // part of the work.
        benchmark::DoNotOptimize(g_plain);
        benchmark::DoNotOptimize(g_globals);
        benchmark::ClobberMemory();
    }
}

}  // namespace

// The names are the keys main uses to find the times.
BENCHMARK(BM_ControlScripts)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_EmptyControlScripts)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_PlainControls)->Unit(benchmark::kMicrosecond)->Repetitions(5);

int main(int argc, char** argv) {
    Console_SetSilent(true);
    if (!PackedGame_Start(g_config, "bench_game_input")) return 1;
    g_players[0] = CreatePlayer(640, 1);
    g_players[1] = CreatePlayer(600, 2);
    if (!g_players[0] || !g_players[1]) {
        std::fprintf(stderr, "no players\n");
        return 1;
    }
    // Holds the instance's id rather than the number 1; EmptyBeginStep compares ids against it to
    // tell player 1 apart.
    GlobalVar(uv::player1) = GetVar(g_players[0], bv::id);
    GlobalVar(uv::coop) = 1;
    GlobalVar(uv::gp_1) = -2;
    GlobalVar(uv::gp_2) = 1;
    GlobalVar(uv::input_mode) = 3;
    GlobalVar(uv::turn_speed_p2) = 3.5;
    GlobalVar(uv::gamepad_devices) = kSlots - 1;
    // Four scripted pads; pad 1 walks, turns and fires.
    for (int slot = 0; slot < kSlots; ++slot) InputScriptHooks.padAxis(slot, 0, 0);
    // The same values as in BM_PlainControls: axis 1 at -1 pushes the left stick forward, and axis
    // 2 at 0.8 turns.
    InputScriptHooks.padAxis(1, 1, -1);
    InputScriptHooks.padAxis(1, 2, 0.8f);
    InputScriptHooks.padAxis(1, 5, 1);  // right trigger
    // Comes after all the axes are scripted and before the first begin step is timed.
    GamepadUpdateM();
    RValue r;
    // BM_ControlScripts remaps only after both players have stepped, so the tables are filled once
    // here for its first step.
    vtl_Script_scr_remap_gamepads(g_players[0], g_players[0], &r, 0, nullptr);
    RatioReporter reporter;
    if (!RunBenchmarks(&argc, argv, &reporter)) return 1;
    Console_SetSilent(false);
    const auto& t = reporter.cpuTimes;
    // Prints nothing unless both benchmarks ran, as a filter on the command line can leave one
    // out. The aim is only text; the ratio is not checked against it.
    const auto Ratio = [&](const char* a, const char* b, const char* what, const char* aim) {
        if (t.count(a) && t.count(b))
            std::printf("%s, CPU time: %.3f us against %.3f us, ratio %.2f (aim: %s)\n", what,
                        t.at(a), t.at(b), t.at(a) / t.at(b), aim);
    };
    std::printf("\n");
    Ratio("BM_ControlScripts", "BM_PlainControls",
          "control scripts against the same work in plain C++", "at most 3, under 20 us");
    Ratio("BM_ControlScripts", "BM_EmptyControlScripts",
          "control scripts against empty control scripts", "reported");
    FrameLoop.running = false;
    ShutdownGame(g_config);
    Engine_SetClock(nullptr);
    Modules_Reset(g_config.modules);
    return 0;
}
