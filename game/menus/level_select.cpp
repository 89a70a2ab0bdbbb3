// The level select screen, one object for both map rooms: sixteen mission
// buttons (first missions left of x 320, second missions right of it) or
// eight arena buttons, the mode's texts and voice, and in co-op a watch on
// the players' pads. A map button writes map (and a mission's fixed
// weather) and enters the level's room; missions open in groups of four by
// the unbroken run of missions done from the first.
#include "engine/script/stack_trace.h"
#include "game/game_names.h"
#include "game/hud/hud_support.h"
#include "game/menus/menu_support.h"

using namespace menus;

namespace {

// Runs the map choice for missions and arenas from one table row per map. CreateMapButton turns a
// row into a label, a map number and a lock, and PressMapButton uses the same row to pick the room
// and, for missions, the weather. Each button hands its my_map to scr_draw_level_button, which
// also needs the levels_sprite global that the screen object sets in its Create event. The global
// game_mode steers all of this: 0 is missions, 1 onslaught, and the remaining case is treated as
// defence.
constexpr double kSplitX = 320;
// Second missions are numbered after the eight first ones, so map 3 becomes 11 on the right-hand
// side.
constexpr int32_t kSecondMissionOffset = 8;
// These values are written to the global weather, so their order is part of what other code reads.
enum Weather { kMidday = 0, kFoggy = 1, kNight = 2 };

// Everything that differs between two map buttons. The Create and press events of a button must be
// given the same row, or its label and its destination would part.
struct MapButton {
    // Runs from 1 to 8 and names the place, not the mission; the mission number is worked out in
    // CreateMapButton.
    int32_t map;
    const char* english;
    const char* spanish;
    int32_t firstRoom;
    int32_t firstWeather;
    int32_t secondRoom;
    int32_t secondWeather;
    // The two arena rooms have no weather beside them, because a press in those modes leaves the
    // global weather alone.
    int32_t onslaughtRoom;
    int32_t defenceRoom;
};

// clang-format off
constexpr MapButton kFacility{1, "Facility", "Complejo", res::rm_mission_facility, kNight, res::rm_mission_facility_2, kFoggy, res::rm_onslaught_facility, res::rm_defence_facility};
constexpr MapButton kSnow{2, "Snow", "Nieve", res::rm_mission_snow, kMidday, res::rm_mission_snow_2, kNight, res::rm_onslaught_snow, res::rm_defence_snow};
constexpr MapButton kJungle{3, "Jungle", "Jungla", res::rm_mission_jungle, kFoggy, res::rm_mission_jungle_2, kMidday, res::rm_onslaught_jungle, res::rm_defence_jungle};
constexpr MapButton kOffice{4, "Office", "Oficina", res::rm_mission_office, kNight, res::rm_mission_office_2, kMidday, res::rm_onslaught_office, res::rm_defence_office};
constexpr MapButton kDesert{5, "Desert", "Desierto", res::rm_mission_desert, kMidday, res::rm_mission_desert_2, kNight, res::rm_onslaught_desert, res::rm_defence_desert};
constexpr MapButton kFarm{6, "Farm", "Granja", res::rm_mission_farm, kFoggy, res::rm_mission_farm_2, kMidday, res::rm_onslaught_farm, res::rm_defence_farm};
constexpr MapButton kLabs{7, "Labs", "Labs", res::rm_mission_labs, kNight, res::rm_mission_labs_2, kMidday, res::rm_onslaught_labs, res::rm_defence_labs};
constexpr MapButton kBeach{8, "Beach", "Playa", res::rm_mission_beach, kMidday, res::rm_mission_beach_2, kNight, res::rm_onslaught_beach, res::rm_defence_beach};
// clang-format on

double UnbrokenRun(CInstance* self, CInstance* other) {
    RValue result;
    return Num(CallScript(vtl_Script_scr_count_missions_2, self, other, result));
}

bool MissionMode() {
    return Equal(Global(uv::game_mode), 0);
}

// Missions 1-4 are always open, 5-8 after 1-4, 9-12 after 1-8, 13-16 after
// 1-12; the lock is decided when the room is built.
void CreateMapButton(CInstance* self, CInstance* other, const MapButton& b) {
    vtl_Object_obj_par_button_Create_0(self, other);
    Var(self, uv::my_text) = Lang(b.english, b.spanish);
    // The number the press and Draw events work with; the branch below replaces it for a second
    // mission.
    Var(self, uv::my_map) = b.map;
    // Maps 5 to 8 sit one group of four later than maps 1 to 4, on either side of the screen.
    const bool laterMaps = b.map > 4;
    // The side counts only in the mission room; in the arena room a button right of 320 keeps its
    // plain number. An instance's x is already set when its Create event runs, so it can be tested
    // here.
    if (InRoom(self, res::rm_mission_select) && Get(self, bv::x) - kSplitX > kEpsilon) {
        Var(self, uv::my_map) = b.map + kSecondMissionOffset;
        // Added after the language was picked, so the same step gives "Snow 2" or "Nieve 2".
        const std::string second = TextOf(GetVar(self, uv::my_text)) + " 2";
        Var(self, uv::my_text) = RValue::Text(second.c_str());
        // The limit is the number of missions before the button's group. With a run of 9, Snow 2
        // (mission 10, limit 8) is open while Farm 2 (mission 14, limit 12) stays locked.
        if (MissionMode() && Below(UnbrokenRun(self, other), laterMaps ? 12 : 8))
            Var(self, uv::btn_disabled) = 1;
    } else if (laterMaps && MissionMode() && Below(UnbrokenRun(self, other), 4)) {
        // First missions of maps 1 to 4 reach neither branch and so keep the state the parent's
        // Create event gave them. Arena buttons are not locked here either, since both tests ask
        // for mission mode.
        Var(self, uv::btn_disabled) = 1;
    }
}

void PressMapButton(CInstance* self, CInstance* other, const MapButton& b) {
    // Stored before the room change, and taken from my_map rather than from the row, so that a
    // second mission passes on its raised number.
    GlobalVar(uv::map) = Get(self, uv::my_map);
    const double mode = Global(uv::game_mode);
    if (Equal(mode, 1)) {
        GotoRoom(self, other, b.onslaughtRoom);
    } else if (Equal(mode, 0)) {
        // The side is judged here by half the room width, while CreateMapButton uses kSplitX. The
        // two agree in a room 640 wide, so a change to either has to keep them together.
        const bool first = Below(Get(self, bv::x), Get(self, bv::room_width) / 2);
        // Weather and room must follow the same side: Snow gives kMidday with rm_mission_snow, and
        // kNight with rm_mission_snow_2.
        GlobalVar(uv::weather) = first ? b.firstWeather : b.secondWeather;
        GotoRoom(self, other, first ? b.firstRoom : b.secondRoom);
    } else {
        GotoRoom(self, other, b.defenceRoom);
    }
}

// Takes the variable and not its value, so the pad number is read afresh on every check.
bool PadConnected(CInstance* self, CInstance* other, const CompiledVariableRef& pad) {
    RValue result;
    return IsSet(
        CallScript(vtl_Script_gamepad_is_connected_2, self, other, result, RValue(GlobalVar(pad))));
}

}  // namespace

void vtl_Object_obj_mnu_level_select_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    vtl_Object_obj_par_title_Create_0(self, other);
    Call(bf::draw_set_font, self, other, res::fnt_text);
    Call(bf::draw_set_colour, self, other, 0);
    const double mode = Global(uv::game_mode);
    if (Equal(mode, 0))
        hud::PlayVoice(self, other, res::snd_es_missions, "snd_es_missions", res::snd_en_missions,
                       "snd_en_missions");
    else if (Equal(mode, 1))
        hud::PlayVoice(self, other, res::snd_es_onslaught, "snd_es_onslaught",
                       res::snd_en_onslaught, "snd_en_onslaught");
    else
        hud::PlayVoice(self, other, res::snd_es_defence, "snd_es_defence", res::snd_en_defence,
                       "snd_en_defence");
    RValue result;
    // Called for its effect, as the returned value is dropped.
    CallScript(vtl_Script_scr_get_objective_string, self, other, result);
    const bool missions = Equal(mode, 0);
    Var(self, uv::menu_title) = missions ? Lang("Mission Select", "Selección de misiónes")
                                         : Lang("Map Select", "Selección de mapas");
    // These texts are picked once, when the screen is created; Draw only reads them back.
    Var(self, uv::my_text) =
        missions ? Lang("Select a mission to begin.", "Selecciona una misión para empezar.")
                 : Lang("Select a map to begin.", "Selecciona un mapa para empezar.");
    Var(self, uv::my_text_2) =
        missions ? Lang("Difficulty", "Dificultad") : Lang("Weather Type", "Tipo de tiempo");
    // The built-in score belongs to the whole game and not to this instance, so a value from an
    // earlier game would otherwise live on.
    Var(self, bv::score) = 0;
    // Map buttons draw from this sheet, with the level number less one as the image. Create events
    // run before the room's first Draw, so the sheet is known in time.
    GlobalVar(uv::levels_sprite) = missions         ? res::spr_levels_missions
                                   : Equal(mode, 1) ? res::spr_levels_onslaught
                                                    : res::spr_levels_defence;
}

// In co-op a pad a player relies on that goes away sends both back to the
// setup; player 2's pad is watched whatever gp_2 holds.
void vtl_Object_obj_mnu_level_select_Step_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    if (Whole(GlobalVar(uv::coop)) < 1) return;
    // A negative gp_1 means there is no pad to watch for player 1. Pad number 0 is a real one and
    // is checked.
    if (!Below(Global(uv::gp_1), 0) && !PadConnected(self, other, uv::gp_1)) {
        GotoRoom(self, other, res::rm_mp_setup);
        // Leaves at once so that a second lost pad does not ask for the same room change again.
        return;
    }
    if (!PadConnected(self, other, uv::gp_2)) GotoRoom(self, other, res::rm_mp_setup);
}

void vtl_Object_obj_mnu_level_select_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    vtl_Object_obj_par_title_Draw_0(self, other);
    const double centre = Get(self, bv::room_width) / 2;
    Call(bf::draw_set_font, self, other, res::fnt_heading);
    // Centred across and aligned to the top, so each y below is the upper edge of its text.
    SetAlign(self, other, 1, 0);
    DrawText(self, other, centre, 120, GetVar(self, uv::my_text), 0.5);
    DrawText(self, other, centre, 340, GetVar(self, uv::my_text_2), 0.5);
    Call(bf::draw_set_valign, self, other, 1);
    Call(bf::draw_set_font, self, other, res::fnt_text);
    DrawText(self, other, centre, 90, GetVar(self, uv::str_objective), 0.5);
    // Only the vertical alignment is put back to top; text stays centred across after this event.
    Call(bf::draw_set_valign, self, other, 0);
}

// Every map has the same three events, which differ only in the row they pass on.
void vtl_Object_obj_btn_map_facility_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    CreateMapButton(self, other, kFacility);
}
void vtl_Object_obj_btn_map_facility_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    PressMapButton(self, other, kFacility);
}
void vtl_Object_obj_btn_map_facility_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    RValue result;
    // my_map and not the row's number is passed, so a second mission shows its own progress and
    // thumbnail.
    CallScript(vtl_Script_scr_draw_level_button, self, other, result,
               RValue(GetVar(self, uv::my_map)));
}
// On the right of the mission room this button becomes map 2 + 8 = 10 and waits for a run of 8.
void vtl_Object_obj_btn_map_snow_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    CreateMapButton(self, other, kSnow);
}
void vtl_Object_obj_btn_map_snow_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    PressMapButton(self, other, kSnow);
}
void vtl_Object_obj_btn_map_snow_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    RValue result;
    CallScript(vtl_Script_scr_draw_level_button, self, other, result,
               RValue(GetVar(self, uv::my_map)));
}
void vtl_Object_obj_btn_map_jungle_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    CreateMapButton(self, other, kJungle);
}
// In missions the left button sets kFoggy and enters rm_mission_jungle; the right one sets kMidday
// and enters rm_mission_jungle_2.
void vtl_Object_obj_btn_map_jungle_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    PressMapButton(self, other, kJungle);
}
void vtl_Object_obj_btn_map_jungle_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    RValue result;
    CallScript(vtl_Script_scr_draw_level_button, self, other, result,
               RValue(GetVar(self, uv::my_map)));
}
// Map 4 is the last whose first mission is open from the start.
void vtl_Object_obj_btn_map_office_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    CreateMapButton(self, other, kOffice);
}
void vtl_Object_obj_btn_map_office_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    PressMapButton(self, other, kOffice);
}
void vtl_Object_obj_btn_map_office_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    RValue result;
    CallScript(vtl_Script_scr_draw_level_button, self, other, result,
               RValue(GetVar(self, uv::my_map)));
}
// Map 5 is the first that counts as a later map: its first mission needs a run of 4 and its second
// a run of 12.
void vtl_Object_obj_btn_map_desert_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    CreateMapButton(self, other, kDesert);
}
void vtl_Object_obj_btn_map_desert_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    PressMapButton(self, other, kDesert);
}
void vtl_Object_obj_btn_map_desert_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    RValue result;
    CallScript(vtl_Script_scr_draw_level_button, self, other, result,
               RValue(GetVar(self, uv::my_map)));
}
void vtl_Object_obj_btn_map_farm_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    CreateMapButton(self, other, kFarm);
}
// With game_mode 1 this enters rm_onslaught_farm with map set to 6, wherever the button stands.
void vtl_Object_obj_btn_map_farm_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    PressMapButton(self, other, kFarm);
}
void vtl_Object_obj_btn_map_farm_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    RValue result;
    CallScript(vtl_Script_scr_draw_level_button, self, other, result,
               RValue(GetVar(self, uv::my_map)));
}
void vtl_Object_obj_btn_map_labs_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    CreateMapButton(self, other, kLabs);
}
// With game_mode 2 neither test in PressMapButton matches, so the last branch enters
// rm_defence_labs.
void vtl_Object_obj_btn_map_labs_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    PressMapButton(self, other, kLabs);
}
void vtl_Object_obj_btn_map_labs_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    RValue result;
    CallScript(vtl_Script_scr_draw_level_button, self, other, result,
               RValue(GetVar(self, uv::my_map)));
}
void vtl_Object_obj_btn_map_beach_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    CreateMapButton(self, other, kBeach);
}
void vtl_Object_obj_btn_map_beach_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    PressMapButton(self, other, kBeach);
}
// The second Beach mission has the highest number, 8 + 8 = 16, and so needs image 15 in the
// missions sheet.
void vtl_Object_obj_btn_map_beach_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    RValue result;
    CallScript(vtl_Script_scr_draw_level_button, self, other, result,
               RValue(GetVar(self, uv::my_map)));
}
