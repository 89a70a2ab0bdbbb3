// The statistics screen: completion per mode alone and co-op, the survival
// scores once the game is complete, awards, kills and play time, then the
// unlock hints or, with every level and golden skull done, the concept art
// to the left of the figures (which move right by 130 for it). The figures
// are counted once, at creation, from the save just loaded.
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/script/stack_trace.h"
#include "game/game_names.h"
#include "game/game_values.h"
#include "game/menus/menu_support.h"

using namespace menus;

namespace {

// 16 missions x 7 marks (four difficulties, golden skull, no damage, time).
constexpr double kMissionMarks = 112, kArenas = 8;
// In room units. Rows are placed by fractional numbers, so row 3.5 lies 3.5 * 20 = 70 below the
// first text line's origin and the half steps leave gaps between groups.
constexpr double kArtShift = 130, kRow = 20;

// At folds row and level into the single index under which the global table is read. Row 0 is
// alone and row 1 co-op, while levels count from 1.
double Cell(const CompiledVariableRef& table, int32_t row, int32_t level) {
    return Num(Var(g_pGlobal, table, static_cast<int32_t>(At(row, level))));
}

double Number(const RValue& value) {
    return Num(value);
}

RValue Text(const std::string& text) {
    return RValue::Text(text.c_str());
}

// Goes through the engine's own string function; std::to_string would show 50 as 50.000000.
std::string NumberText(CInstance* self, CInstance* other, double value) {
    RValue result;
    return TextOf(CallBuiltin(bf::string, self, other, result, Real(value)));
}

// Any progress at all shows as at least 1 %; otherwise whole percents down.
double MissionPercent(double marks) {
    // The clamp keeps a sum above 112 from showing more than 100 %.
    const double p = std::clamp(marks / kMissionMarks * 100, 0.0, 100.0);
    // One mark gives 0.89, which floors to 0 and so is raised to 1; no marks at all stays 0. At
    // the other end 111 marks give 99.1 and show 99, so 100 needs every mark.
    if (std::floor(p) == 0 && p > kEpsilon) return std::ceil(p);
    return std::floor(p);
}

// Tests the global level totals, not the marks summed in Create, so it can be true while the
// mission percentage is still below 100.
bool GameComplete() {
    return !Below(Global(uv::total_missions_complete), 16) &&
           !Below(Global(uv::total_onslaught_levels_complete), 8) &&
           !Below(Global(uv::total_defense_levels_complete), 8);
}

}  // namespace

// The parent's Create comes first, so the title and texts assigned here replace any it has set.
void vtl_Object_obj_mnu_stats_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    vtl_Object_obj_par_title_Create_0(self, other);
    RValue result;
    // Must stay ahead of the sums: Draw never recounts, so figures loaded after them would not
    // show.
    CallScript(vtl_Script_scr_load_highscores, self, other, result);
    double awards = 0;
    // Adds the stored values themselves, so the sum is a count out of 9 only as long as each award
    // is held as 0 or 1.
    for (int32_t k = 1; k <= 9; ++k) awards += Number(Var(g_pGlobal, uv::award, k));
    Var(self, uv::total_awards) = awards;
    // The sums start again from zero for each row and are kept on the instance under the row
    // number, where Draw picks them up.
    for (int32_t row = 0; row <= 1; ++row) {
        double arenasO = 0, arenasD = 0, marks = 0;
        for (int32_t i = 1; i <= 8; ++i) {
            arenasO += Cell(uv::ocomplete, row, i);
            arenasD += Cell(uv::dcomplete, row, i);
        }
        // Six tables and the time test give up to 7 marks a level, 16 * 7 = 112. Another table
        // here needs a larger kMissionMarks, or the clamp in MissionPercent would hide the
        // surplus.
        for (int32_t i = 1; i <= 16; ++i) {
            for (const CompiledVariableRef* table :
                 {&uv::mcompleteE, &uv::mcompleteN, &uv::mcompleteH, &uv::mcompleteVH, &uv::gold,
                  &uv::not_hit_levels})
                marks += Cell(*table, row, i);
            // A best time of -1 earns nothing; without that test it would lie below any challenge
            // time of 0 or more. The fraction is dropped first, so 59.9 still meets a challenge of
            // 59 and 60 does not.
            const double best = Cell(uv::best_times, row, i);
            if (!Equal(best, -1) &&
                std::floor(best) - Cell(uv::time_challenges, row, i) <= kEpsilon)
                marks += 1;
        }
        Var(self, uv::ocompletion, row) = arenasO;
        Var(self, uv::dcompletion, row) = arenasD;
        Var(self, uv::mcompletion, row) = marks;
    }
    // The language is chosen once, here; Draw only reads the stored texts.
    Var(self, uv::menu_title) = Lang("Stats", "Estadísticas");
    Var(self, uv::str_completion_m) = Lang("Missions", "Misiones");
    Var(self, uv::str_completion_m_co_op) = Lang("Missions Co-op", "Misiones cooperativa");
    Var(self, uv::str_completion_o) = Lang("Onslaught", "Embate");
    Var(self, uv::str_completion_o_co_op) = Lang("Onslaught Co-op", "Embate cooperativo");
    Var(self, uv::str_completion_d) = Lang("Defense", "Defensa");
    Var(self, uv::str_completion_d_co_op) = Lang("Defense Co-op", "Defensa cooperativa");
    Var(self, uv::str_survival_score) = Lang("Survival", "Supervivencia");
    Var(self, uv::str_survival_score_co_op) = Lang("Survival Co-op", "Supervivencia co-op");
    Var(self, uv::str_awards) = Lang("Awards", "Galardónes");
    Var(self, uv::str_kills) = Lang("Zombies Killed", "Muertes de zombis");
    Var(self, uv::str_total_gameplay) = Lang("Total Gameplay Time", "Tiempo total de juego");
    // Each # is a line break when the text is drawn.
    Var(self, uv::str_jukebox_unlock) = Lang(
        "Completing all 16 missions in Mission mode#will unlock a Jukebox option in the "
        "pause menu.",
        "Completar las 16 misiones en el modo Misión#desbloqueará una opción de Rocola en el "
        "menú de pausa.");
    Var(self, uv::str_survival_unlock) =
        Lang("Completing all levels on all modes#will unlock a big bonus on the main menu!",
             "¡Completar todos los niveles en todos los modos#desbloqueará una gran bonificación "
             "en el menú principal!");
    Var(self, uv::str_art_unlock) = Lang(
        "Completing all levels on all modes and#collecting all golden skulls#will unlock a "
        "concept art drawing here.",
        "Completar todos los niveles en todos#los modos y recolectar todas las calaveras "
        "doradas#desbloqueará un dibujo de arte conceptual aquí.");
}

// Font and alignment are shared draw state, so the order of the blocks matters: labels first, then
// right-aligned figures, then centred hints.
void vtl_Object_obj_mnu_stats_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    vtl_Object_obj_par_title_Draw_0(self, other);
    const double centre = Get(self, bv::room_width) / 2;
    const bool complete = GameComplete();
    const bool art = complete && IsSet(Var(g_pGlobal, uv::award, 7));
    // The two survival rows take 8.5 and 9.5, so u moves awards, kills and time down three rows,
    // awards from 8.5 to 11.5.
    const double u = complete ? 3 : 0, shift = art ? kArtShift : 0;
    const double top = Global(uv::overscan_v) + 36;
    const auto rowY = [top](double n) { return top + kRow * n; };
    Call(bf::draw_set_valign, self, other, 0);
    Call(bf::draw_set_font, self, other, res::fnt_heading);
    // Labels start 120 left of the centre and figures end 120 right of it, a block 240 wide that
    // shift moves as a whole. The colon is added here, not stored in the texts.
    const auto label = [&](double n, const CompiledVariableRef& ref) {
        DrawText(self, other, centre - 120 + shift, rowY(n), Text(TextOf(GetVar(self, ref)) + ":"),
                 0.5);
    };
    label(1, uv::str_completion_m);
    label(2, uv::str_completion_m_co_op);
    label(3.5, uv::str_completion_o);
    label(4.5, uv::str_completion_o_co_op);
    label(6, uv::str_completion_d);
    label(7, uv::str_completion_d_co_op);
    if (complete) {
        label(8.5, uv::str_survival_score);
        label(9.5, uv::str_survival_score_co_op);
    }
    label(8.5 + u, uv::str_awards);
    label(9.5 + u, uv::str_kills);
    label(10.5 + u, uv::str_total_gameplay);
    // 2 is right alignment, so the figures line up on their last character.
    Call(bf::draw_set_halign, self, other, 2);
    const auto value = [&](double n, const std::string& text) {
        DrawText(self, other, centre + 120 + shift, rowY(n), Text(text), 0.5);
    };
    // Each co-op figure sits one row below its solo one, matching the label rows 1 and 2, 3.5 and
    // 4.5, 6 and 7.
    for (int32_t row = 0; row <= 1; ++row) {
        const double m = MissionPercent(Number(Var(self, uv::mcompletion, row)));
        value(1 + row, NumberText(self, other, m) + "%");
        // Plain rounding down is enough here: one arena of eight is 12.5 and shows 12, so no
        // progress is lost as 0.
        const double o = std::floor(Number(Var(self, uv::ocompletion, row)) / kArenas * 100);
        value(3.5 + row, NumberText(self, other, o) + "%");
        const double d = std::floor(Number(Var(self, uv::dcompletion, row)) / kArenas * 100);
        value(6 + row, NumberText(self, other, d) + "%");
        if (complete)
            value(8.5 + row,
                  NumberText(self, other, Number(Var(g_pGlobal, uv::survival_score, row))));
    }
    value(8.5 + u, NumberText(self, other, Get(self, uv::total_awards)) + "/9");
    value(9.5 + u, NumberText(self, other, Get(self, uv::total_kills)));
    // Drawn straight from the variable, without NumberText, at the place where value would put it.
    DrawText(self, other, centre + 120 + shift, rowY(10.5 + u), GetVar(self, uv::total_time), 0.5);
    Call(bf::draw_set_halign, self, other, 1);
    Call(bf::draw_set_font, self, other, res::fnt_text);
    const std::string jukebox = TextOf(GetVar(self, uv::str_jukebox_unlock));
    const std::string survival = TextOf(GetVar(self, uv::str_survival_unlock));
    const std::string artHint = TextOf(GetVar(self, uv::str_art_unlock));
    // The cases run from least to most specific progress; art implies complete, so it cannot be
    // hidden by this first test. Row 11.5 is just below the play time, which is at 10.5 while u is
    // 0.
    if (Below(Global(uv::total_missions_complete), 16)) {
        DrawText(self, other, centre, rowY(11.5), Text(jukebox + "##" + survival + "##" + artHint),
                 0.425);
    } else if (art) {
        // The picture spans centre - 250 to centre - 5, and the shifted labels start at centre +
        // 10, which leaves a gap of 15.
        Call(bf::draw_background_stretched, self, other, res::bg_concept_art, centre - 250, rowY(4),
             245, 166.666666666667);
    } else if (complete) {
        // Every level is done but award 7 is not, so only the art hint is left. Play time is at
        // row 13.5 here, hence 14.5.
        DrawText(self, other, centre, rowY(14.5), Text(artHint), 0.5);
    } else {
        // Missions are done but some arenas are not, so the jukebox hint is dropped.
        DrawText(self, other, centre, rowY(12.25), Text(survival + "##" + artHint), 0.5);
    }
    // Restores left and top alignment, which would otherwise stay centred for whatever draws next.
    SetAlign(self, other, 0, 0);
}
