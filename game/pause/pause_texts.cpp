// The texts obj_pause's create event prepares, in English and Spanish, with
// the unscaled widths the pause screen places its icons and help block by.
// The mission record lines exist in missions only.
#include <string>

#include "engine/script/stack_trace.h"
#include "game/pause/pause_support.h"

namespace pausing {

namespace {

// string_width measures in the font last selected, so the right one of these must be selected
// before a width is taken: the text font for the help block and the record lines, the heading font
// for the title.
constexpr int32_t kFontHeading = 1, kFontText = 2;

// One row of a text table: the instance variable to fill and its wording in either language.
struct Text {
    const CompiledVariableRef* variable;
    const char* english;
    const char* spanish;
};

// Each # is a line break in legacy GameMaker text, so the width measured for this block is that of
// its longest line.
const char* const kHelpEnglish =
    "1.) Filling the turret bars for all five weapons will unlock an additional turret.#"
    "2.) In the Onslaught and Defence modes collect power up skulls for a big advantage!#"
    "3.) The annihilation skull will also completely fill a turret bar.#"
    "4.) In singleplayer use your radar to find powerup skulls.";
const char* const kHelpSpanish =
    "1.) Llenar las barras de la torreta para las cinco armas desbloqueará una torreta "
    "adicional.#"
    "2.) En los modos Embate y Defensa, ¡reúne calaveras para obtener una gran ventaja!#"
    "3.) La calavera de aniquilamiento también llenará completamente una barra de torreta.#"
    "4.) En un solo jugador, usa tu radar para encontrar calaveras potenciadoras.";

// The rows that end in a colon and a space are prefixes. PauseTexts_Level completes the
// difficulty, challenge time and best time in place; the mission time stays a bare prefix because
// PauseTexts_PlayTime reads it on each call.
const Text kMissionTexts[] = {
    {&uv::str_difficulty, "Difficulty: ", "Dificultad: "},
    {&uv::str_gold_collected, "Golden Skull Collected", "Se recoge la calavera dorada."},
    {&uv::str_gold_not_collected, "Golden Skull not Collected", "La calavera dorada no se recoge."},
    {&uv::str_already_not_hit, "Zero Damage Award Already Recieved",
     "Premio de Cero Daño Ya Recibido"},
    {&uv::str_your_time, "Mission Time: ", "Tiempo de Misión: "},
    {&uv::str_challenge_time, "Mission Time Challenge: ", "Desafío de Tiempo de Misión: "},
    {&uv::str_your_best_time, "Your Best Mission Time: ", "Tu Mejor Tiempo de Misión: "},
};

struct Names {
    const char* english;
    const char* spanish;
};
// The row number is the value of global.difficulty, 0 to 3, so the order matters.
const Names kDifficulties[] = {{"Easy Street", "Calle Facil"},
                               {"Average Joe", "José Promedio"},
                               {"Hard Life", "Vida Dura"},
                               {"The Grinder", "El Molinillo"}};

void SetText(CInstance* self, const CompiledVariableRef& ref, const char* english,
             const char* spanish) {
    Var(self, ref) = Lang(english, spanish);
}

// Reads the variable's present text and writes it back lengthened. The prefix has to be set afresh
// beforehand: a second call on its own would add the tail twice.
void Append(CInstance* self, const CompiledVariableRef& ref, const std::string& tail) {
    const std::string text = TextOf(GetVar(self, ref)) + tail;
    Var(self, ref) = RValue::Text(text.c_str());
}

double Width(CInstance* self, CInstance* other, const RValue& text) {
    RValue result;
    // A text never set (a map outside 1-16 leaves str_map so) measures as "".
    const std::string bytes = TextOf(text);
    return Num(CallBuiltin(bf::string_width, self, other, result, RValue::Text(bytes.c_str())));
}

std::string Time(CInstance* self, CInstance* other, double seconds) {
    RValue result;
    CallScript(vtl_Script_format_time, self, other, result, Real(seconds), Real(0));
    return TextOf(result);
}

}  // namespace

void PauseTexts_Level(CInstance* self, CInstance* other) {
    const bool missions = Equal(Global(uv::game_mode), 0);
    SetText(self, uv::my_text, "Paused", "Pausa");
    if (missions)
        SetText(self, uv::str_mission_complete, "Mission Complete!", "¡La Misión está Completa!");
    else
        SetText(self, uv::str_mission_complete, "Objective Complete!",
                "¡El Objetivo está Completo!");
    SetText(self, uv::str_dead, "You're Dead!", "¡Estás Muerto!");
    SetText(self, uv::str_supplies_destroyed, "Your Supplies are Destroyed!",
            "¡Tus Suministros están Destruidos!");
    SetText(self, uv::str_help, kHelpEnglish, kHelpSpanish);
    // Has to come before the first Width call; the mission widths further down rely on this
    // selection too.
    Call(bf::draw_set_font, self, other, kFontText);
    Var(self, uv::sw_help) = Width(self, other, GetVar(self, uv::str_help));
    SetText(self, uv::str_help_title, "Tips", "Consejos");
    SetText(self, uv::str_objective_title, "Objective", "Objetivo");
    if (!missions) return;

    // Writes the prefixes anew before anything is appended, so running the function again does not
    // pile values onto old lines.
    for (const Text& t : kMissionTexts) SetText(self, *t.variable, t.english, t.spanish);
    const double difficulty = Global(uv::difficulty);
    // Difficulty 2 in English gives "Difficulty: Hard Life". A value that matches none of 0 to 3
    // leaves the bare prefix.
    for (int32_t d = 0; d < 4; ++d)
        if (Equal(difficulty, d))
            Append(self, uv::str_difficulty,
                   Spanish() ? kDifficulties[d].spanish : kDifficulties[d].english);
    // Measured after the difficulty name is appended, so sw_difficulty covers the whole line. The
    // challenge time is not in this list: its value is appended below, and its width has to wait
    // for that.
    for (const auto& [width, text] :
         {std::pair{&uv::sw_difficulty, &uv::str_difficulty},
          std::pair{&uv::sw_gold_collected, &uv::str_gold_collected},
          std::pair{&uv::sw_gold_not_collected, &uv::str_gold_not_collected},
          std::pair{&uv::sw_already_not_hit, &uv::str_already_not_hit}})
        Var(self, *width) = Width(self, other, GetVar(self, *text));
    Append(self, uv::str_challenge_time, Time(self, other, LevelTable(uv::time_challenges)));
    // When the level has no entry, the formatting script is handed -1 here, but 0 for the
    // challenge time above.
    Append(self, uv::str_your_best_time, Time(self, other, LevelTable(uv::best_times, -1)));
    Var(self, uv::sw_challenge_time) = Width(self, other, GetVar(self, uv::str_challenge_time));
    // Depends on str_your_time, which the loop over kMissionTexts has set.
    PauseTexts_PlayTime(self, other);
}

// Joins prefix and time into a separate variable and leaves str_your_time untouched, so a repeated
// call rebuilds the line from the current level_time instead of lengthening it.
void PauseTexts_PlayTime(CInstance* self, CInstance* other) {
    const std::string text =
        TextOf(GetVar(self, uv::str_your_time)) + Time(self, other, Global(uv::level_time));
    Var(self, uv::str_your_time_player) = RValue::Text(text.c_str());
}

// The sprite choice goes into a global, the mode text and the width into the instance. str_map is
// only read here, so it must be set beforehand to count towards the width.
void PauseTexts_Title(CInstance* self, CInstance* other) {
    const double mode = Global(uv::game_mode);
    if (Equal(mode, 0)) {
        GlobalVar(uv::levels_sprite) = res::spr_levels_missions;
        SetText(self, uv::str_mode, "Mission", "Mision");
    } else if (Equal(mode, 1) && IsSet(GlobalVar(uv::survival_mode))) {
        GlobalVar(uv::levels_sprite) = res::spr_levels_survival;
        SetText(self, uv::str_mode, "Survival", "Supervivencia");
    } else if (Equal(mode, 1)) {
        // Reached for mode 1 without survival_mode; the survival test has to stand first because
        // both share mode 1.
        GlobalVar(uv::levels_sprite) = res::spr_levels_onslaught;
        SetText(self, uv::str_mode, "Onslaught", "Embate");
    } else {
        // Takes every mode other than 0 and 1.
        GlobalVar(uv::levels_sprite) = res::spr_levels_defence;
        SetText(self, uv::str_mode, "Defense", "Defensa");
    }
    // Both widths below need the heading font. It replaces the font PauseTexts_Level selects, so
    // whichever of the two runs last decides the font that stays selected.
    Call(bf::draw_set_font, self, other, kFontHeading);
    const double mode_width = Width(self, other, GetVar(self, uv::str_mode));
    const double map_width = Width(self, other, GetVar(self, uv::str_map));
    // The wider of the two lines counts: widths of 120 and 90 give 120.
    Var(self, uv::title_width) = mode_width > map_width ? mode_width : map_width;
}

}  // namespace pausing
