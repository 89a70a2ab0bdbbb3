// Kills and play time recorded straight into the save of every player
// taking part, without waiting for the level's end: each update opens the
// save, changes its keys and closes it at once (the save layer writes a
// temporary file and renames it over the old one). Totals read back are
// clamped before use: kills to 0 ... 999999, time to 0 ... 99999999; a value
// that is no number at all (a tampered save) counts as 0.
#include <cmath>

#include "engine/script/stack_trace.h"
#include "game/hud/hud_support.h"
#include "game/player/player_support.h"

using namespace hud;

namespace {

constexpr double kKillsMost = 999999, kTimeMost = 99999999;
constexpr int32_t kKillsAward = 2, kManyKillsAward = 3;
constexpr double kKillsForAward = 1999, kManyKillsForAward = 9999;

double ReadStat(CInstance* self, CInstance* other, const char* key) {
    RValue r;
    const double value = Num(CallBuiltin(bf::ini_read_real, self, other, r, RValue::Text("Stats"),
                                         RValue::Text(key), Real(0)));
    return std::isnan(value) ? 0 : value;
}

void Write(CInstance* self, CInstance* other, const char* section, const char* key, double value) {
    RValue r;
    CallScript(vtl_Script_ini_write_real2, self, other, r, RValue::Text(section), RValue::Text(key),
               Real(value));
}

double Clamp(double value, double most) {
    return value < 0 ? 0 : value > most ? most : value;
}

double Round(CInstance* self, CInstance* other, double value) {
    return Call(bf::round, self, other, value);
}

// Player 1's flags are the in-memory ones; player 2's live only in its save,
// so its save is written whenever the count qualifies.
void KillAward(CInstance* self, CInstance* other, const RValue& slot, double kills, double above,
               int32_t award) {
    const bool first = Equal(Num(slot), Num(GlobalVar(uv::user)));
    const bool second = Equal(Num(slot), Num(GlobalVar(uv::user_p2)));
    if (!Above(kills, above) || !(Equal(Num(Var(g_pGlobal, uv::award, award).Get()), 0) || second))
        return;
    if (first) Var(g_pGlobal, uv::award, award) = 1;
    Write(self, other, "Awards", award == kKillsAward ? "2" : "3", 1);
}

}  // namespace

// n kills: the bomb power-up passes the number of zombies it struck.
RValue* vtl_Script_scr_record_kill(CInstance* self, CInstance* other, RValue* result, int argc,
                                   RValue** args) {
    StackTraceScope frame(__func__);
    const double n = Num(Arg(argc, args, 0));
    const bool alone = !IsSet(GlobalVar(uv::coop));
    for (const RValue& slot : PlayingSaves()) {
        PlayerSave_Open(self, other, slot);
        const double kills =
            Clamp(Round(self, other, ReadStat(self, other, "Kills")) + n, kKillsMost);
        Write(self, other, "Stats", "Kills", kills);
        if (alone) {
            const double single =
                Clamp(Round(self, other, ReadStat(self, other, "KillsSP")) + n, kKillsMost);
            Write(self, other, "Stats", "KillsSP", single);
            // Award 3 is tested first: one update crossing both grants both.
            KillAward(self, other, slot, single, kManyKillsForAward, kManyKillsAward);
            KillAward(self, other, slot, single, kKillsForAward, kKillsAward);
        }
        PlayerSave_Close(self, other, true);
    }
    *result = Real(0);
    return result;
}

// The caller's gameplay_time (seconds, with its fraction) is added to every
// playing save's "Time" and then set to 0.
RValue* vtl_Script_scr_record_play_time(CInstance* self, CInstance* other, RValue* result, int,
                                        RValue**) {
    StackTraceScope frame(__func__);
    const double time = Num(GetVar(self, uv::gameplay_time));
    for (const RValue& slot : PlayingSaves()) {
        PlayerSave_Open(self, other, slot);
        Write(self, other, "Stats", "Time", Clamp(ReadStat(self, other, "Time") + time, kTimeMost));
        PlayerSave_Close(self, other, true);
    }
    SetVar(self, uv::gameplay_time, Real(0));
    *result = Real(0);
    return result;
}
