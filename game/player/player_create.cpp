// The player's create event: every variable's first value, the roles of
// player 1 (the only player when it is created) and player 2 (created by
// player 1 in co-op, its create event running inside that call), the co-op
// count written into the playing saves, player 2's gamepad options and the
// damage multiplier of the level.
#include <algorithm>
#include <cmath>

#include "engine/script/stack_trace.h"
#include "game/game_support.h"
#include "game/player/player_support.h"

using namespace gamesupport;

namespace {

// Alarm delays count steps, so 5400 would be three minutes at 30 steps per second.
constexpr double kOnslaughtMotherDelay = 5400;
constexpr double kMusicDelay = 3;
constexpr double kMaxCoopPlays = 999999;
constexpr double kPlayer2Dx = -4, kPlayer2Dy = 32;

// Reads from whichever save is open, so the call must stand between PlayerSave_Open and
// PlayerSave_Close. The fallback is returned when the key is absent.
double IniReal(CInstance* self, CInstance* other, const char* section, const char* key,
               double fallback) {
    RValue r;
    return Num(CallBuiltin(bf::ini_read_real, self, other, r, RValue::Text(section),
                           RValue::Text(key), Real(fallback)));
}

// Player 1's save receives the running count; player 2's (when it has a
// slot) its own stored count plus one.
void RecordCoopGame(CInstance* self, CInstance* other) {
    GlobalVar(uv::coop_plays) = Num(GlobalVar(uv::coop_plays)) + 1;
    // A user_p2 of -1 means that player 2 has no save slot.
    const bool slot2 = !Equal(Num(GlobalVar(uv::user_p2)), -1);
    RValue slot = GlobalVar(uv::user);
    double count = Num(GlobalVar(uv::coop_plays));
    // With coop at 1 and a slot for player 2 this gives 1 + 1 * 1 = 2 passes; without the slot it
    // gives 1.
    const int passes = 1 + static_cast<int>(Num(GlobalVar(uv::coop))) * (slot2 ? 1 : 0);
    for (int k = 0; k < passes; ++k) {
        PlayerSave_Open(self, other, slot);
        RValue result;
        CallScript(vtl_Script_ini_write_real2, self, other, result, RValue::Text("Awards"),
                   RValue::Text("coop_plays"), Real(count));
        PlayerSave_Close(self, other, true);
        // Between the passes player 2's own count is fetched, so the second pass writes that and
        // not player 1's. The first save is already closed by then, which keeps one save open at a
        // time.
        if (slot2 && Equal(Num(slot), Num(GlobalVar(uv::user)))) {
            PlayerSave_Open(self, other, GlobalVar(uv::user_p2));
            const double stored = std::round(IniReal(self, other, "Awards", "coop_plays", 0));
            // Clamping before adding keeps a damaged entry in range: a stored 41 becomes 42, while
            // -7 becomes 1.
            count = std::clamp(stored, 0.0, kMaxCoopPlays) + 1;
            PlayerSave_Close(self, other, false);
        }
        slot = GlobalVar(uv::user_p2);
    }
    const double plays = Num(GlobalVar(uv::coop_plays));
    // Counts are whole, so the awards come with the 50th and the 100th co-op game, judged by
    // player 1's running count.
    if (Above(plays, 49)) Var(g_pGlobal, uv::award, 4) = 1;
    if (Above(plays, 49) && Above(plays, 99)) Var(g_pGlobal, uv::award, 6) = 1;
}

void Player2Options(CInstance* self, CInstance* other) {
    // Without a slot of its own player 2 plays with player 1's settings.
    if (Equal(Num(GlobalVar(uv::user_p2)), -1)) {
        GlobalVar(uv::option_invert_p2) = GlobalVar(uv::option_invert).Get();
        GlobalVar(uv::turn_speed_p2) = GlobalVar(uv::turn_speed).Get();
        return;
    }
    PlayerSave_Open(self, other, GlobalVar(uv::user_p2));
    // The clamps keep a damaged save from giving out-of-range controls: a stored Turn of 50
    // becomes 10, and a missing one becomes 3.5.
    GlobalVar(uv::option_invert_p2) =
        std::clamp(IniReal(self, other, "Options", "Invert", 0), 0.0, 1.0);
    GlobalVar(uv::turn_speed_p2) =
        std::clamp(IniReal(self, other, "Options", "Turn", 3.5), 1.0, 10.0);
    PlayerSave_Close(self, other, false);
}

}  // namespace

void vtl_Object_obj_player_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    // Index 5 is written first, so the array has its full length before the loop fills 0 to 4.
    Var(self, uv::pistol, 5) = 0;
    for (int32_t k = 0; k < 5; ++k) Var(self, uv::pistol, k) = 0;
    Var(self, bv::view_xport, 0) = 0;
    Var(self, bv::view_yport, 0) = 0;
    Var(self, bv::view_yport, 1) = 0;
    Var(self, uv::can_fire) = 1;
    for (const CompiledVariableRef* v : {&uv::control_start, &uv::mx, &uv::my, &uv::sx, &uv::sy,
                                         &uv::sd, &uv::ss, &uv::_ms, &uv::_md})
        Var(self, *v) = 0;
    Var(self, uv::draw_touch_joy, 1) = 0;
    Var(self, uv::draw_touch_joy, 0) = 0;
    Var(self, uv::fire) = 0;
    Var(self, bv::friction) = 0.4;
    Var(self, uv::can_play_zombie_attack_sound) = 1;
    Var(self, uv::direction_aim) = GetVar(self, bv::direction);
    Var(self, uv::shoot) = 1;
    // Each player sets this alarm, but Alarm_2 starts the music for player 1 only.
    Var(self, bv::alarm, 2) = kMusicDelay;
    Var(self, uv::_alarm, 0) = -99;
    RValue count;
    // The count includes the instance being created, so 1 means that this is player 1.
    CallBuiltin(bf::instance_number, self, other, count, Real(res::obj_player));
    if (Equal(Num(count), 1)) {
        if (Equal(Num(GlobalVar(uv::game_mode)), 1))
            Var(self, bv::alarm, 0) = kOnslaughtMotherDelay;
        // Stored before player 2 is created, because that create event runs inside the
        // PlayerCreate call below and the id must already be known. The id of player 2 itself
        // reaches its global only after that nested event has finished.
        GlobalVar(uv::player1) = GetVar(self, bv::id);
        Var(self, uv::gameplay_time) = 0;
        if (Equal(Num(GlobalVar(uv::coop)), 1)) {
            RecordCoopGame(self, other);
            GlobalVar(uv::player2) =
                PlayerCreate(self, other, Num(GetVar(self, bv::x)) + kPlayer2Dx,
                             Num(GetVar(self, bv::y)) + kPlayer2Dy, res::obj_player);
        }
    } else {
        Player2Options(self, other);
    }
    Var(self, uv::got_saw) = 0;
    // In co-op both create events write this. Player 2's runs first, nested in player 1's, and the
    // value is the same.
    GlobalVar(uv::health2) = 100;
    Var(self, bv::health) = 100;
    Var(self, uv::_hspeed) = 0;
    Var(self, uv::_vspeed) = 0;
    Var(self, uv::_speed) = 5;
    Var(self, uv::gun_flash) = 0;
    Var(self, bv::image_speed) = 0;
    Var(self, uv::down) = 0;
    Var(self, uv::gameplay_time_for_level) = 0;
    const double difficulty = Num(GlobalVar(uv::difficulty));
    // In game mode 0 the multiplier grows by a third per difficulty level: 1.517 at 0, about 1.85
    // at 1 and 2.18 at 2. Other modes use a flat 1.75.
    GlobalVar(uv::damage_multiplier) =
        Equal(Num(GlobalVar(uv::game_mode)), 0) ? 1.517 + difficulty / 3 : 1.75;
    Var(self, uv::webbed) = 0;
}
