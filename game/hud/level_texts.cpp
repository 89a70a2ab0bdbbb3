// The level's texts in English and Spanish (Spanish when is_spanish is set):
// the HUD's labels, the objective of the mode and the name of the map. "#"
// is a line break of the text drawing and is kept in the strings.
#include <string>

#include "engine/script/stack_trace.h"
#include "game/hud/hud_level.h"
#include "game/hud/hud_support.h"

using namespace hud;

namespace {

// One row of kLabels: the HUD variable to fill and its text in either language. HudLevel_SetLabels
// walks the whole table, so a new label needs only a new row.
struct Label {
    const CompiledVariableRef* variable;
    const char* english;
    const char* spanish;
};

// Assigned in this order; str_health_packs and str_kills are prefixes that
// user event 0 completes with the numbers.
const Label kLabels[] = {
    {&uv::str_one_shot_kills, "One Shot Kills!", "¡Muertes de uno disparo!"},
    {&uv::str_health_packs, "Health Packs Left: ", "Paquetes de salud pestantes: "},
    {&uv::str_kills, "Kills: ", "Muertes de zombis: "},
    {&uv::str_all_turrets, "All Turrets Unlocked:", "Todas torretas desbloqueadas:"},
    {&uv::str_turret_bars, "Unlock Turret Bars:", "Barras desbloquear torretas:"},
    {&uv::str_extreme_penetration, "Extreme Penetration!", "¡Penetracion extrema!"},
    {&uv::str_health, "Health:", "Salud:"},
    {&uv::str_intermission, "Intermission Remaining: ", "Intermedio restante: "},
    {&uv::str_supplies_under_attack, "Supplies Under Attack!", "¡Suministros bajo ataque!"},
    {&uv::str_revive, "Revive", "Reanima"},
    {&uv::str_find_health, "Find a Health Pack", "Encuentra un paquete de salud"},
    {&uv::str_find_weapon, "Find a Weapon", "Encuentra un arma"},
};

// One text in both languages, from which InLanguage picks.
struct Names {
    const char* english;
    const char* spanish;
};

// Maps 1-8; maps 9-16 are their second missions and add " 2".
const Names kMaps[] = {{"Facility", "Complejo"}, {"Snow", "Nieve"},      {"Jungle", "Jungla"},
                       {"Office", "Oficina"},    {"Desert", "Desierto"}, {"Farm", "Granja"},
                       {"Labs", "Laboratorios"}, {"Beach", "Playa"}};
// Must equal the number of entries in kMaps, since it bounds the index into that table as well as
// marking where the second missions begin.
constexpr int32_t kMapsPerSet = 8;

// Read afresh at each call, but the texts are stored once chosen: after a change of language they
// stay as they are until their setters run again.
bool Spanish() {
    return IsSet(GlobalVar(uv::is_spanish));
}

const char* InLanguage(const Names& names) {
    return Spanish() ? names.spanish : names.english;
}

}  // namespace

// The create event calls this before it measures str_health, because the width depends on the
// language chosen here.
void HudLevel_SetLabels(CInstance* self) {
    const bool spanish = Spanish();
    for (const Label& label : kLabels)
        SetVar(self, *label.variable, RValue::Text(spanish ? label.spanish : label.english));
}

RValue* vtl_Script_scr_get_objective_string(CInstance* self, CInstance*, RValue* result, int,
                                            RValue**) {
    StackTraceScope frame(__func__);
    static const Names kMissions = {
        "Kill all the zombies and zombie cocoons to finish the mission.",
        "Mata a todos los zombis y capullos de zombis para completar la misión."};
    static const Names kSurvival = {"Zombies spawn from portals with no end.#",
                                    "Los zombis se generan desde los portales sin fin.#"};
    // The 400 here and in the defence text repeats kWinKills of level_rules.cpp in words, in both
    // languages, so a new win count has to be changed in each place.
    static const Names kOnslaught = {
        "Zombies spawn from portals.#To finish kill 400 zombies and clear out any that remain.",
        "Los zombis se generan desde los portales.#Para acabar mata a 400 zombis y acaba con "
        "los que queden."};
    static const Names kDefence = {
        "Protect your supply crate from zombies.#To finish kill 400 zombies and clear out any "
        "that remain.",
        "Protege tu caja de suministros de los zombis.#Para acabar mata a 400 zombis y acaba "
        "con los que queden."};
    const double mode = Num(GlobalVar(uv::game_mode));
    // Defence is the starting choice, so a mode other than 0 and 1 gets its text. The survival
    // flag matters to the text in mode 1 only.
    const Names* text = &kDefence;
    if (Equal(mode, 0))
        text = &kMissions;
    else if (Equal(mode, 1))
        text = IsSet(GlobalVar(uv::survival_mode)) ? &kSurvival : &kOnslaught;
    // The text reaches the caller through self's str_objective; the script's own result is 0 in
    // every mode.
    SetVar(self, uv::str_objective, RValue::Text(InLanguage(*text)));
    *result = Real(0);
    return result;
}

// A map outside 1-16 leaves str_map as it was.
RValue* vtl_Script_scr_get_map_string(CInstance* self, CInstance*, RValue* result, int, RValue**) {
    StackTraceScope frame(__func__);
    const double map = Num(GlobalVar(uv::map));
    // The map is compared with each whole number rather than truncated, so 3.5 matches none and
    // leaves str_map alone.
    for (int32_t m = 1; m <= 2 * kMapsPerSet; ++m) {
        if (!Equal(map, m)) continue;
        // Both sets share the eight names: map 3 gives index 2, "Jungle", and map 11 gives (11 -
        // 1) % 8 = 2 as well, then gains the suffix as "Jungle 2". Map 8 gives index 7 and stays
        // plain "Beach".
        std::string name = InLanguage(kMaps[(m - 1) % kMapsPerSet]);
        if (m > kMapsPerSet) name += " 2";
        SetVar(self, uv::str_map, RValue::Text(name.c_str()));
        break;
    }
    *result = Real(0);
    return result;
}
