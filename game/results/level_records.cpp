// obj_mnu_dead's create: the result of the level that just ended, recorded
// into player 1's save and, in co-op with a second save, into player 2's
// own, and into the progress tables in memory (player 1's); then the texts
// the screen draws. Each save is opened, changed and stored separately for
// the score and for the completion marks, so a turn's changes are in its
// file before the next turn starts. A score only counts when it beats the
// stored best: an equal one writes nothing.
#include <algorithm>
#include <string>

#include "engine/script/stack_trace.h"
#include "game/game_names.h"
#include "game/game_values.h"
#include "game/menus/menu_support.h"

using namespace menus;

namespace {

constexpr double kMaxScore = 999999;

struct Level {
    int32_t row;
    int32_t map;
    uint32_t Cell() const { return At(row, map); }
};

double Table(const CompiledVariableRef& table, const Level& at) {
    return Num(Var(g_pGlobal, table, static_cast<int32_t>(at.Cell())));
}
void SetTable(const CompiledVariableRef& table, const Level& at, double value) {
    Var(g_pGlobal, table, static_cast<int32_t>(at.Cell())) = value;
}

std::string NumberText(CInstance* self, CInstance* other, const RValue& value) {
    RValue result;
    return TextOf(CallBuiltin(bf::string, self, other, result, value));
}

// A save kept open for one change: opened on construction, stored back
// (close 1) or dropped (close 0) on destruction.
class OpenSave {
public:
    OpenSave(CInstance* self, CInstance* other, const RValue& slot, bool store)
        : m_self(self), m_other(other), m_store(store) {
        const std::string file =
            TextOf(GlobalVar(uv::str_save_file_name)) + NumberText(self, other, slot);
        RValue result;
        CallScript(vtl_Script_open_savefile, self, other, result, RValue::Text(file.c_str()));
    }
    ~OpenSave() {
        RValue result;
        CallScript(vtl_Script_close_savefile, m_self, m_other, result, Real(m_store ? 1 : 0));
    }
    OpenSave(const OpenSave&) = delete;
    OpenSave& operator=(const OpenSave&) = delete;
    void Write(const std::string& section, const std::string& key, double value) const {
        RValue result;
        CallScript(vtl_Script_ini_write_real2, m_self, m_other, result,
                   RValue::Text(section.c_str()), RValue::Text(key.c_str()), Real(value));
    }
    double Read(const std::string& section, const std::string& key, double fallback) const {
        RValue result;
        return Num(CallBuiltin(bf::ini_read_real, m_self, m_other, result,
                               RValue::Text(section.c_str()), RValue::Text(key.c_str()),
                               Real(fallback)));
    }

private:
    CInstance* m_self;
    CInstance* m_other;
    bool m_store;
};

struct MissionTexts {
    const char* var;
    const char* english;
    const char* spanish;
};

const char* const kDifficultyEnglish[] = {"Easy Street", "Average Joe", "Hard Life", "The Grinder"};
const char* const kDifficultySpanish[] = {"Calle Facil", "José Promedio", "Vida Dura",
                                          "El Molinillo"};
const CompiledVariableRef* const kDifficultyMarks[] = {&uv::mcompleteE, &uv::mcompleteN,
                                                       &uv::mcompleteH, &uv::mcompleteVH};
const char* const kDifficultySections[] = {"MissionsCompleteEasy", "MissionsCompleteNormal",
                                           "MissionsCompleteHard", "MissionsCompleteVeryHard"};

// 0-3 as itself; any other value is the hardest mark (the texts append
// nothing for it).
int32_t DifficultyMark(double difficulty) {
    for (int32_t d = 0; d < 3; ++d)
        if (Equal(difficulty, d)) return d;
    return 3;
}

void SetText(CInstance* self, const CompiledVariableRef& ref, const char* english,
             const char* spanish) {
    Var(self, ref) = Lang(english, spanish);
}

void Append(CInstance* self, const CompiledVariableRef& ref, const std::string& tail) {
    const std::string text = TextOf(GetVar(self, ref)) + tail;
    Var(self, ref) = RValue::Text(text.c_str());
}

double Width(CInstance* self, CInstance* other, const CompiledVariableRef& ref) {
    RValue result;
    return Num(CallBuiltin(bf::string_width, self, other, result, RValue(GetVar(self, ref))));
}

std::string FormatTime(CInstance* self, CInstance* other, double seconds) {
    RValue result;
    return TextOf(CallScript(vtl_Script_format_time, self, other, result, Real(seconds), Real(0)));
}

void SetTexts(CInstance* self, CInstance* other, const Level& at) {
    const bool missions = Equal(Global(uv::game_mode), 0);
    const bool complete = IsSet(GlobalVar(uv::mission_complete));
    if (IsSet(GlobalVar(uv::player_died)))
        SetText(self, uv::menu_title, "You're Dead!", "¡Estás muerto!");
    else if (complete && missions)
        SetText(self, uv::menu_title, "Mission Complete!", "¡La misión está completa!");
    else if (complete)
        SetText(self, uv::menu_title, "Objective Complete!", "¡El objetivo está completo!");
    else if (IsSet(GlobalVar(uv::supplies_destroyed)))
        SetText(self, uv::menu_title, "Your Supplies are Destroyed!",
                "¡Tus suministros están destruidos!");
    else
        SetText(self, uv::menu_title, "Mission Aborted!", "¡La misión está abortada!");
    if (missions) {
        SetText(self, uv::str_map_, "Mission: ", "Misión: ");
        SetText(self, uv::str_difficulty, "Difficulty: ", "Dificultad: ");
        SetText(self, uv::str_gold_collected, "Golden Skull Collected",
                "Se recoge la calavera dorada.");
        SetText(self, uv::str_gold_not_collected, "Golden Skull not Collected",
                "La calavera dorada no se recoge.");
        SetText(self, uv::str_not_hit, "Zero Damage Award Recieved",
                "Se recibe premio de cero daños");
        SetText(self, uv::str_hit, "Zero Damage Award Not Recieved",
                "Premio de cero daño no recibido");
        SetText(self, uv::str_already_not_hit, "Zero Damage Award Already Recieved",
                "Premio de cero daño ya recibido");
        SetText(self, uv::str_your_time, "Mission Time: ", "Tiempo de misión: ");
        SetText(self, uv::str_challenge_time,
                "Mission Time Challenge: ", "Desafío de tiempo de misión: ");
        SetText(self, uv::str_your_best_time,
                "Your Best Mission Time: ", "Tu mejor tiempo de misión: ");
    } else {
        SetText(self, uv::str_map_, "Map: ", "Mapa: ");
        SetText(self, uv::str_your_score, "Your Score: ", "Tu puntuación: ");
        SetText(self, uv::str_your_best_score, "Your Best Score: ", "Tu mejor puntuación: ");
    }
    SetText(self, uv::str_new_score, " NEW BEST!", " ¡Nuevo!");
    RValue result;
    CallScript(vtl_Script_scr_get_map_string, self, other, result);
    if (!missions) return;
    const double difficulty = Global(uv::difficulty);
    for (int32_t d = 0; d < 4; ++d)
        if (Equal(difficulty, d))
            Append(self, uv::str_difficulty,
                   Spanish() ? kDifficultySpanish[d] : kDifficultyEnglish[d]);
    if (complete) {
        Append(self, uv::str_challenge_time,
               FormatTime(self, other, Table(uv::time_challenges, at)));
        Append(self, uv::str_your_time, FormatTime(self, other, Global(uv::level_time)));
        Append(self, uv::str_your_best_time, FormatTime(self, other, Table(uv::best_times, at)));
        Var(self, uv::sw_challenge_time) = Width(self, other, uv::str_challenge_time);
    }
    Var(self, uv::sw_difficulty) = Width(self, other, uv::str_difficulty);
    Var(self, uv::sw_gold_collected) = Width(self, other, uv::str_gold_collected);
    Var(self, uv::sw_gold_not_collected) = Width(self, other, uv::str_gold_not_collected);
    Var(self, uv::sw_not_hit) = Width(self, other, uv::str_not_hit);
    Var(self, uv::sw_hit) = Width(self, other, uv::str_hit);
    Var(self, uv::sw_already_not_hit) = Width(self, other, uv::str_already_not_hit);
}

}  // namespace

void vtl_Object_obj_mnu_dead_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Var(self, uv::is_new_score) = 0;
    Var(self, uv::is_new_best_time) = 0;
    vtl_Object_obj_par_title_Create_0(self, other);
    const double mode = Global(uv::game_mode);
    const bool missions = Equal(mode, 0);
    const bool survival = Equal(mode, 1) && IsSet(GlobalVar(uv::survival_mode));
    const bool defence = !missions && !Equal(mode, 1);
    // A level entered straight from the command line comes here without
    // the progress tables the main menu loads: the slot's are read first.
    RValue result;
    if (!GlobalVar(uv::oscore).Get().IsArray())
        CallScript(vtl_Script_scr_load_highscores, self, other, result);
    std::string modeName;
    if (!missions) {
        modeName = defence ? "Defense" : survival ? "Survival" : "Onslaught";
        Var(self, uv::my_scores) = RValue(GlobalVar(defence ? uv::dscore : uv::oscore));
    }
    CallScript(vtl_Script_scr_stop_music, self, other, result);
    CallScript(vtl_Script_scr_play_music, self, other, result);
    frame.SetLine(2);
    const Level at{static_cast<int32_t>(Num(GlobalVar(uv::coop))),
                   static_cast<int32_t>(Num(GlobalVar(uv::map)))};
    const RValue user = GlobalVar(uv::user), second = GlobalVar(uv::user_p2);
    double storedBest = 0;
    if (!missions)
        storedBest = survival ? Num(Var(g_pGlobal, uv::survival_score, at.row))
                              : Num(Var(self, uv::my_scores, static_cast<int32_t>(at.Cell())));
    const bool withSecond = Whole(GlobalVar(uv::coop)) > 0 && !Equal(Num(second), -1);
    Var(self, uv::already_not_hit) = Table(uv::not_hit_levels, at);
    const std::string levelKey =
        NumberText(self, other, Real(at.row + 1)) + NumberText(self, other, GlobalVar(uv::map));
    const double score = Get(self, bv::score);
    const double levelTime = Global(uv::level_time);
    const bool complete = IsSet(GlobalVar(uv::mission_complete));
    frame.SetLine(3);
    for (int turn = 0; turn < (withSecond ? 2 : 1); ++turn) {
        const bool first = turn == 0;
        const RValue& slot = first ? user : second;
        if (!missions && score - storedBest > kEpsilon) {
            if (first) {
                Var(self, uv::my_scores, static_cast<int32_t>(at.Cell())) = score;
                if (survival)
                    Var(g_pGlobal, uv::survival_score, at.row) = score;
                else
                    SetTable(defence ? uv::dscore : uv::oscore, at, score);
                Var(self, uv::is_new_score) = 1;
            }
            const OpenSave save(self, other, slot, true);
            save.Write(modeName + "Scores", levelKey, score);
        }
        if (complete) {
            const OpenSave save(self, other, slot, true);
            if (missions) {
                if (IsSet(GlobalVar(uv::not_hit))) {
                    save.Write("NotHit", levelKey, 1);
                    SetTable(uv::not_hit_levels, at, 1);
                }
                const double best = Table(uv::best_times, at);
                bool newBest = Equal(best, -1) || best - levelTime > kEpsilon;
                if (!newBest && Whole(GlobalVar(uv::coop)) > 0 && !first) {
                    const double own = save.Read("BestTime", levelKey, -1);
                    newBest = Equal(own, -1) || own - levelTime > kEpsilon;
                }
                if (newBest) {
                    save.Write("BestTime", levelKey, levelTime);
                    if (first) {
                        Var(self, uv::is_new_best_time) = 1;
                        SetTable(uv::best_times, at, levelTime);
                    }
                }
                const int32_t d = DifficultyMark(Global(uv::difficulty));
                SetTable(*kDifficultyMarks[d], at, 1);
                save.Write(kDifficultySections[d], levelKey, 1);
            } else if (defence) {
                SetTable(uv::dcomplete, at, 1);
                save.Write("DefenseComplete", levelKey, 1);
            } else if (!survival) {
                SetTable(uv::ocomplete, at, 1);
                save.Write("OnslaughtComplete", levelKey, 1);
            }
        }
        if (!missions && first && withSecond) {
            const OpenSave save(self, other, second, false);
            const double stored = save.Read(modeName + "Scores",
                                            "2" + NumberText(self, other, GlobalVar(uv::map)), 0);
            storedBest = std::clamp(Call(bf::round, self, other, stored), 0.0, kMaxScore);
        }
    }
    frame.SetLine(4);
    CallScript(vtl_Script_scr_count_not_hit_levels, self, other, result);
    CallScript(vtl_Script_scr_count_gold, self, other, result);
    CallScript(vtl_Script_scr_count_missions, self, other, result);
    frame.SetLine(5);
    SetTexts(self, other, at);
}

void vtl_Object_obj_mnu_dead_Other_5(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    RValue result;
    CallScript(vtl_Script_audio_stop_sound_2, self, other, result, Real(res::snd_heart_beat),
               RValue::Text("snd_heart_beat"));
}
