// Loading a slot: scr_load_savefile brings its options and awards into the
// globals (and the volumes onto the sounds), scr_load_highscores its scores,
// completion flags, best times and statistics. Every value read is made
// safe here: a per-key default, then the key's range, so a tampered or
// damaged slot cannot carry a value the rest of the game does not expect.
#include <cmath>
#include <string>

#include "engine/script/compiled_calls.h"
#include "engine/script/compiled_variables.h"
#include "engine/script/global_object.h"
#include "engine/script/stack_trace.h"
#include "game/game_names.h"
#include "game/game_values.h"

namespace {

// Margin for comparing doubles: a fullscreen value this close to the current one counts as
// unchanged, and a play count must pass an award's threshold by more than this.
constexpr double kEpsilon = 1e-10;
// Upper limit for scores, and also for the co-op play count, the kills and the best times; only
// the total play time has its own, larger limit below.
constexpr double kMaxScore = 999999;
constexpr double kMaxTime = 99999999;
// Levels in one row of a table. LevelKeys is sized by kMissions, the larger of the two, so its
// keys serve the map tables as well.
constexpr int32_t kMaps = 8, kMissions = 16;

// Carries the self and other pair that each builtin and script call needs. The reads name no file:
// they work on the ini that is open at the time, so Read belongs between open_savefile and
// close_savefile.
struct Reader {
    CInstance* self;
    CInstance* other;

    // The fallback is returned when the section or the key is absent. This form takes ready-made
    // texts, so that a loop can reuse its section name; the two below convert plain literals and
    // end here.
    double Read(const RValue& section, const RValue& key, double fallback) const {
        RValue r;
        return Num(
            CallBuiltin(bf::ini_read_real, self, other, r, section, key, RValue::Real(fallback)));
    }
    double Read(const char* section, const RValue& key, double fallback) const {
        return Read(RValue::Text(section), key, fallback);
    }
    double Read(const char* section, const char* key, double fallback) const {
        return Read(section, RValue::Text(key), fallback);
    }
    double Clamp(double value, double low, double high) const {
        RValue r;
        return Num(CallBuiltin(bf::clamp, self, other, r, RValue::Real(value), RValue::Real(low),
                               RValue::Real(high)));
    }
    double Round(double value) const {
        RValue r;
        return Num(CallBuiltin(bf::round, self, other, r, RValue::Real(value)));
    }
    void Script(CompiledScriptFn script) const {
        RValue r;
        CallScript(script, self, other, r);
    }
    void Script(CompiledScriptFn script, double argument) const {
        RValue r;
        CallScript(script, self, other, r, RValue::Real(argument));
    }
};

// The slot's file name: the fixed prefix and the slot number, nothing typed.
RValue SlotFile(const Reader& in, const RValue& slot) {
    // A local value, so that appending the digits below leaves the global prefix as it was for the
    // next slot.
    RValue name = GlobalVar(uv::str_save_file_name);
    RValue digits;
    name += CallBuiltin(bf::string, in.self, in.other, digits, slot);
    return name;
}

// A level key: the co-op flag plus 1, then the level, as decimal text.
RValue LevelKey(int32_t coop, int32_t level) {
    // Co-op level 8 gives "28" and solo level 16 gives "116". The first digit is 1 or 2 and the
    // rest is the level, so no two levels share a key.
    return RValue::Text((std::to_string(coop + 1) + std::to_string(level)).c_str());
}

// The level keys of both rows, made once for a load's 290 table reads
// instead of a new text for each.
struct LevelKeys {
    // Column 0 of each row stays unused, so that a level number from 1 to 16 is the index itself.
    RValue key[2][kMissions + 1];
    LevelKeys() {
        for (int32_t coop = 0; coop <= 1; ++coop)
            for (int32_t level = 1; level <= kMissions; ++level)
                key[coop][level] = LevelKey(coop, level);
    }
    const RValue& operator()(int32_t coop, int32_t level) const { return key[coop][level]; }
};

enum class Conversion { Score, Flag, BestTime };

// Brings a raw value into the range of its kind. A score is rounded to a whole number first:
// 1200.4 becomes 1200 and -5 becomes 0. A flag is only clamped, so 0.4 stays 0.4 and readers must
// compare with 0.5. A best time may go down to -1, which has to survive as the mark for no time.
double Convert(const Reader& in, Conversion how, double value) {
    switch (how) {
        case Conversion::Score:
            return in.Clamp(in.Round(value), 0, kMaxScore);
        case Conversion::Flag:
            return in.Clamp(value, 0, 1);
        case Conversion::BestTime:
            return in.Clamp(value, -1, kMaxScore);
    }
    return value;
}

// One table, co-op row first; in each row the last level, then 1 up to the
// one before it (the order the keys are read in).
void ReadTable(const Reader& in, const LevelKeys& keys, const char* section,
               const CompiledVariableRef& table, int32_t levels, Conversion how) {
    const RValue name = RValue::Text(section);
    for (int32_t coop = 1; coop >= 0; --coop)
        for (int32_t i = 0; i < levels; ++i) {
            // With 8 levels, i runs from 0 to 7 and gives 8, 1, 2 and so on to 7, so each level is
            // read exactly once.
            const int32_t level = i == 0 ? levels : i;
            // An absent key reads as 0, which means no score or not complete.
            const double value = in.Read(name, keys(coop, level), 0);
            // At turns row and level into the single index of the stored array. CountMaps finds
            // its entries through the same call, so the two must keep using it alike.
            Var(g_pGlobal, table, static_cast<int32_t>(At(coop, level))) = Convert(in, how, value);
        }
}

// Maps 1-8 complete alone or in co-op, each counted once.
double CountMaps(const CompiledVariableRef& table) {
    // Flags are clamped but not rounded on load, hence the test against 0.5. A map finished both
    // alone and in co-op adds 1, not 2, so the total stays between 0 and 8.
    double total = 0;
    for (int32_t map = 1; map <= kMaps; ++map)
        if (Num(Var(g_pGlobal, table, static_cast<int32_t>(At(0, map)))) > 0.5 ||
            Num(Var(g_pGlobal, table, static_cast<int32_t>(At(1, map)))) > 0.5)
            total += 1;
    return total;
}

}  // namespace

// Takes the slot number as its first argument and leaves 0 as its result. The slot's file stays
// open from step 1 to step 7, and every read has to fall between the two. Scores are not touched
// here; they come from scr_load_highscores.
RValue* vtl_Script_scr_load_savefile(CInstance* self, CInstance* other, RValue* result, int argc,
                                     RValue** args) {
    StackTraceScope frame(__func__);
    const Reader in{self, other};
    *result = RValue::Real(0);
    RValue r;
    frame.SetLine(1);
    CallScript(vtl_Script_open_savefile, self, other, r, SlotFile(in, Arg(argc, args, 0)));
    frame.SetLine(2);
    // A slot without these keys gets the fixed defaults, not the values of the slot used before.
    // The clamp comes after the default, so a stored turn speed of 0 becomes 1 and an absent one
    // 3.5.
    GlobalVar(uv::option_floating_joys) = in.Clamp(in.Read("Options", "TouchJoys", 0), 0, 1);
    GlobalVar(uv::option_invert) = in.Clamp(in.Read("Options", "Invert", 0), 0, 1);
    GlobalVar(uv::turn_speed) = in.Clamp(in.Read("Options", "Turn", 3.5), 1, 10);
    GlobalVar(uv::op_effects_volume) = in.Clamp(in.Read("Options", "Effects", 0.7), 0, 1);
    GlobalVar(uv::op_music_volume) = in.Clamp(in.Read("Options", "Music", 0.9), 0, 1);
    GlobalVar(uv::op_voice_volume) = in.Clamp(in.Read("Options", "Voice", 0.8), 0, 1);
    frame.SetLine(3);
    // The gains are taken back from the globals, so the sounds get the clamped volumes and not
    // what the file said.
    in.Script(vtl_Script_scr_set_effects_gain, Num(GlobalVar(uv::op_effects_volume)));
    in.Script(vtl_Script_scr_set_music_gain, Num(GlobalVar(uv::op_music_volume)));
    in.Script(vtl_Script_scr_set_voice_gain, Num(GlobalVar(uv::op_voice_volume)));
    frame.SetLine(4);
    // Here the running game's count is the fallback, so a slot without the key leaves it
    // unchanged. The separate read for the awards below falls back to 0 instead.
    GlobalVar(uv::coop_plays) =
        in.Clamp(in.Read("Awards", "coop_plays", Num(GlobalVar(uv::coop_plays))), 0, kMaxScore);
    frame.SetLine(5);
    if (Num(CallScript(vtl_Script_scr_is_windowed_os, self, other, r)) > 0.5) {
        const double current = Num(GlobalVar(uv::window_fullscreen));
        const double full = in.Clamp(in.Read("Options", "Fullscreen", current), 0, 1);
        // The window call is made only on a real change; loading a slot with the same setting
        // leaves the window alone.
        if (std::fabs(full - current) > kEpsilon) {
            GlobalVar(uv::window_fullscreen) = full;
            CallBuiltin(bf::window_set_fullscreen, self, other, r, RValue::Real(full));
        }
    }
    frame.SetLine(6);
    // Awards 4 and 6 come from the two-player count alone, without default:
    // more than 49 and more than 99 games.
    const double plays = in.Read("Awards", "coop_plays", 0);
    // Entry 0 is a filler, so that the index is the award's number. 49 games leave award 4 at 0
    // and 50 set it; award 6 is set from 100. Keys "4" and "6" are not read, so a file cannot
    // grant those two by itself.
    const double awards[10] = {0,
                               in.Read("Awards", "1", 0),
                               in.Read("Awards", "2", 0),
                               in.Read("Awards", "3", 0),
                               plays - 49 > kEpsilon ? 1.0 : 0.0,
                               in.Read("Awards", "5", 0),
                               plays - 99 > kEpsilon ? 1.0 : 0.0,
                               in.Read("Awards", "7", 0),
                               in.Read("Awards", "8", 0),
                               in.Read("Awards", "9", 0)};
    // Rounding before the clamp makes each award exactly 0 or 1: a stored 0.7 counts as won, 0.3
    // does not.
    for (int32_t k = 9; k >= 1; --k)
        Var(g_pGlobal, uv::award, k) = in.Clamp(in.Round(awards[k]), 0, 1);
    frame.SetLine(7);
    CallScript(vtl_Script_close_savefile, self, other, r, RValue::Real(0));
    return result;
}

// Works on the slot in the global `user`, not on an argument, so that must be set before the call.
// Kills and total time go to the calling instance, everything else to globals.
RValue* vtl_Script_scr_load_highscores(CInstance* self, CInstance* other, RValue* result, int,
                                       RValue**) {
    StackTraceScope frame(__func__);
    const Reader in{self, other};
    const LevelKeys keys;
    *result = RValue::Real(0);
    RValue r;
    frame.SetLine(1);
    CallScript(vtl_Script_open_savefile, self, other, r, SlotFile(in, GlobalVar(uv::user)));
    frame.SetLine(2);
    // Rounded, then held to 0-3: 2.6 becomes 3 and 7 becomes 3. Without the key the current
    // difficulty stays.
    GlobalVar(uv::difficulty) =
        in.Clamp(in.Round(in.Read("Options", "Difficulty", Num(GlobalVar(uv::difficulty)))), 0, 3);
    frame.SetLine(3);
    // The keys have the form of a level key: "25" goes to the co-op entry 1 and "15" to the solo
    // entry 0.
    Var(g_pGlobal, uv::survival_score, 1) =
        Convert(in, Conversion::Score, in.Read("SurvivalScores", "25", 0));
    Var(g_pGlobal, uv::survival_score, 0) =
        Convert(in, Conversion::Score, in.Read("SurvivalScores", "15", 0));
    frame.SetLine(4);
    ReadTable(in, keys, "OnslaughtScores", uv::oscore, kMaps, Conversion::Score);
    ReadTable(in, keys, "OnslaughtComplete", uv::ocomplete, kMaps, Conversion::Flag);
    ReadTable(in, keys, "DefenseScores", uv::dscore, kMaps, Conversion::Score);
    ReadTable(in, keys, "DefenseComplete", uv::dcomplete, kMaps, Conversion::Flag);
    frame.SetLine(5);
    ReadTable(in, keys, "MissionsCompleteEasy", uv::mcompleteE, kMissions, Conversion::Flag);
    ReadTable(in, keys, "MissionsCompleteNormal", uv::mcompleteN, kMissions, Conversion::Flag);
    ReadTable(in, keys, "MissionsCompleteHard", uv::mcompleteH, kMissions, Conversion::Flag);
    ReadTable(in, keys, "MissionsCompleteVeryHard", uv::mcompleteVH, kMissions, Conversion::Flag);
    frame.SetLine(6);
    // Called once all four difficulty tables are in the globals, so that what it finds there
    // belongs to this slot and not to the one before.
    in.Script(vtl_Script_scr_count_missions);
    frame.SetLine(7);
    ReadTable(in, keys, "GoldSkull", uv::gold, kMissions, Conversion::Flag);
    in.Script(vtl_Script_scr_count_gold);
    frame.SetLine(8);
    ReadTable(in, keys, "NotHit", uv::not_hit_levels, kMissions, Conversion::Flag);
    frame.SetLine(9);
    // Best times: each row from mission 16 down to 1; -1 means no time.
    const RValue bestTime = RValue::Text("BestTime");
    // Not done by ReadTable, because an absent key must give -1 here: 0 would pass for a recorded
    // time.
    for (int32_t coop = 1; coop >= 0; --coop)
        for (int32_t mission = kMissions; mission >= 1; --mission)
            Var(g_pGlobal, uv::best_times, static_cast<int32_t>(At(coop, mission))) =
                Convert(in, Conversion::BestTime, in.Read(bestTime, keys(coop, mission), -1));
    in.Script(vtl_Script_scr_count_not_hit_levels);
    frame.SetLine(10);
    Var(self, uv::total_kills) = Convert(in, Conversion::Score, in.Read("Stats", "Kills", 0));
    frame.SetLine(11);
    // Clamped before it is formatted; total_time then holds what format_time returns, not this
    // number.
    const double time = in.Clamp(in.Read("Stats", "Time", 0), 0, kMaxTime);
    Var(self, uv::total_time) =
        CallScript(vtl_Script_format_time, self, other, r, RValue::Real(time), RValue::Real(1));
    frame.SetLine(12);
    CallScript(vtl_Script_close_savefile, self, other, r, RValue::Real(0));
    frame.SetLine(13);
    // The two totals come from the globals filled above, so they need no open file and must follow
    // the tables.
    GlobalVar(uv::total_defense_levels_complete) = CountMaps(uv::dcomplete);
    frame.SetLine(14);
    GlobalVar(uv::total_onslaught_levels_complete) = CountMaps(uv::ocomplete);
    return result;
}
