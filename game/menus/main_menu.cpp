// The main menu: eight mode buttons (four modes, each alone and co-op), the
// survival pair shown only once every mission and arena is done, and the
// statistics, awards and settings buttons pinned above the bottom line.
//
// The room builds the screen before the buttons and the survival button
// last, so the totals are fresh when it decides, and the seven other mode
// buttons exist when it moves them up or removes its co-op partner.
#include "engine/script/stack_trace.h"
#include "game/game_names.h"
#include "game/hud/hud_support.h"
#include "game/menus/menu_support.h"

using namespace menus;

namespace {

// Records what the player wants to play in globals (game_mode, coop, survival_mode, and for
// survival the map and weather) and then changes room. The screen's Create event clears the co-op
// and survival flags, and the buttons only ever raise them, so each visit starts from a clean
// choice. Ordinary mode buttons and corner buttons are built from constant rows by shared helpers,
// while the survival pair has its own events. The single-player survival button also arranges the
// column, because its Create event decides whether the pair stays.
constexpr double kSurvivalShift = 40;
// The map number has to match Desert's row in the level select table. The weather value is one
// past the three fixed weathers, 0 to 2.
constexpr int32_t kDesertMap = 5, kRandomWeather = 3;
// Eight maps with two missions each make 16; the 8 applies to onslaught and defence separately.
constexpr int32_t kAllMissions = 16, kAllArenas = 8;

// A mode button's identity: where it leads and which mode it stands for.
struct ModeButton {
    const char* english;
    const char* spanish;
    // For co-op rows this is the two-player setup and not the map choice.
    int32_t room;
    // 0 is missions, 1 onslaught and 2 defence, the numbers that level select and the map buttons
    // test for.
    int32_t mode;
    bool coop;
};

// The room and mode are also kept on the instance, but a press reads them from the row, so both
// events of a button must name the same one.
void CreateModeButton(CInstance* self, CInstance* other, const ModeButton& b) {
    vtl_Object_obj_par_button_Create_0(self, other);
    Var(self, uv::my_room) = b.room;
    Var(self, uv::my_game_mode) = b.mode;
    Var(self, uv::my_text) = Lang(b.english, b.spanish);
}

// A press: one player goes on to the map choice of the mode; co-op always
// goes through the two-player setup, which reads the mode from game_mode.
void PressModeButton(CInstance* self, CInstance* other, const ModeButton& b) {
    if (b.coop) {
        // Nothing in the button events sets this back to 0; the menu's own Create event does.
        GlobalVar(uv::coop) = 1;
        GlobalVar(uv::game_mode) = b.mode;
        GlobalVar(uv::prev_room) = Get(self, bv::room);
    } else {
        // coop needs no write here, because it has been 0 since the menu was created.
        GlobalVar(uv::game_mode) = b.mode;
    }
    GotoRoom(self, other, b.room);
}

constexpr ModeButton kPlayMissions{"Missions", "Misiones", res::rm_mission_select, 0, false};
constexpr ModeButton kCoopMissions{"Missions Co-op", "Misiones co-op", res::rm_mp_setup, 0, true};
// Onslaught and defence share rm_level_select, so game_mode is all that tells that room which of
// them was chosen.
constexpr ModeButton kPlayOnslaught{"Onslaught", "Embate", res::rm_level_select, 1, false};
constexpr ModeButton kCoopOnslaught{"Onslaught Co-op", "Embate co-op", res::rm_mp_setup, 1, true};
constexpr ModeButton kPlayDefence{"Defense", "Defensa", res::rm_level_select, 2, false};
constexpr ModeButton kCoopDefence{"Defense Co-op", "Defensa co-op", res::rm_mp_setup, 2, true};

bool AtLeast(const CompiledVariableRef& total, double limit) {
    // Reaching the limit is enough: 16 of 16 passes, 15 does not.
    return !Below(Global(total), limit);
}

// The statistics, awards and settings buttons: pinned every step offset
// above the bottom of the safe area, 40 apart.
struct CornerButton {
    const char* english;
    const char* spanish;
    int32_t room;
    // A larger offset means higher on the screen, so Stats at 120 stands above Awards at 80 and
    // Settings at 40.
    double offset;
};
constexpr CornerButton kStats{"Stats", "Estadísticas", res::rm_stats, 120};
constexpr CornerButton kAwards{"Awards", "Galardónes", res::rm_awards, 80};
constexpr CornerButton kSettings{"Settings", "Ajustes", res::rm_settings, 40};

// Sets no position, since PinCornerButton works it out on every step.
void CreateCornerButton(CInstance* self, CInstance* other, const CornerButton& b) {
    vtl_Object_obj_par_button_Create_0(self, other);
    Var(self, uv::my_room) = b.room;
    Var(self, uv::my_text) = Lang(b.english, b.spanish);
}

void PinCornerButton(CInstance* self, CInstance* other, const CornerButton& b) {
    // The parent's step runs first so that the y written below is the one that holds for this
    // step.
    vtl_Object_obj_par_button_Step_2(self, other);
    // Worked out afresh each time, so a changed overscan_v moves the buttons at once. In a room
    // 480 high with an overscan of 10, Settings stands at 480 - 10 - 16 - 40 = 414.
    Var(self, bv::y) = Get(self, bv::room_height) - Global(uv::overscan_v) - 16 - b.offset;
}

}  // namespace

void vtl_Object_obj_mnu_main_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    vtl_Object_obj_par_title_Create_0(self, other);
    RValue result;
    CallScript(vtl_Script_scr_load_highscores, self, other, result);
    Call(bf::draw_set_font, self, other, res::fnt_text);
    Call(bf::draw_set_colour, self, other, 0);
    // Coming back from a co-op or survival game would otherwise leave these flags raised for the
    // next choice. game_mode is not cleared, as every mode button writes it when pressed.
    GlobalVar(uv::coop) = 0;
    GlobalVar(uv::survival_mode) = 0;
    Var(self, uv::menu_title) = Lang("Main Menu", "Menú principal");
    Var(self, bv::score) = 0;
}

void vtl_Object_obj_mnu_main_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    // Draws only what the parent draws; each button paints itself in its own Draw event.
    vtl_Object_obj_par_title_Draw_0(self, other);
}

void vtl_Object_obj_btn_play_missions_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    CreateModeButton(self, other, kPlayMissions);
}
// Writes game_mode 0 and goes straight to rm_mission_select.
void vtl_Object_obj_btn_play_missions_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    PressModeButton(self, other, kPlayMissions);
}
void vtl_Object_obj_btn_play_missions_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    DrawButtonWithLabel(self, other, GetVar(self, uv::my_text));
}
void vtl_Object_obj_btn_coop_missions_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    CreateModeButton(self, other, kCoopMissions);
}
// Also game_mode 0, but with coop raised and this room kept in prev_room before the setup opens.
void vtl_Object_obj_btn_coop_missions_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    PressModeButton(self, other, kCoopMissions);
}
void vtl_Object_obj_btn_coop_missions_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    DrawButtonWithLabel(self, other, GetVar(self, uv::my_text));
}
void vtl_Object_obj_btn_play_onslaught_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    CreateModeButton(self, other, kPlayOnslaught);
}
// Writes game_mode 1, which makes the shared map screen show its onslaught texts and thumbnails.
void vtl_Object_obj_btn_play_onslaught_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    PressModeButton(self, other, kPlayOnslaught);
}
void vtl_Object_obj_btn_play_onslaught_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    DrawButtonWithLabel(self, other, GetVar(self, uv::my_text));
}
void vtl_Object_obj_btn_coop_onslaught_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    CreateModeButton(self, other, kCoopOnslaught);
}
// Differs from the single-player press in coop, prev_room and the stop at the setup; the mode is 1
// in both.
void vtl_Object_obj_btn_coop_onslaught_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    PressModeButton(self, other, kCoopOnslaught);
}
void vtl_Object_obj_btn_coop_onslaught_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    DrawButtonWithLabel(self, other, GetVar(self, uv::my_text));
}
void vtl_Object_obj_btn_play_defence_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    CreateModeButton(self, other, kPlayDefence);
}
// Writes game_mode 2, the case that level select handles after ruling out 0 and 1.
void vtl_Object_obj_btn_play_defence_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    PressModeButton(self, other, kPlayDefence);
}
void vtl_Object_obj_btn_play_defence_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    DrawButtonWithLabel(self, other, GetVar(self, uv::my_text));
}
void vtl_Object_obj_btn_coop_defence_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    CreateModeButton(self, other, kCoopDefence);
}
void vtl_Object_obj_btn_coop_defence_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    PressModeButton(self, other, kCoopDefence);
}
void vtl_Object_obj_btn_coop_defence_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    DrawButtonWithLabel(self, other, GetVar(self, uv::my_text));
}

// Survival opens with every mission and every arena of both kinds done;
// the whole column then moves up 40 to make room below it.
void vtl_Object_obj_btn_play_survival_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    vtl_Object_obj_par_button_Create_0(self, other);
    // All three totals have to reach their limits; 16 missions and 8 onslaught arenas with 7
    // defence arenas still keep survival shut.
    const bool unlocked = AtLeast(uv::total_missions_complete, kAllMissions) &&
                          AtLeast(uv::total_onslaught_levels_complete, kAllArenas) &&
                          AtLeast(uv::total_defense_levels_complete, kAllArenas);
    if (!unlocked) {
        // The partner has no unlock test of its own, so it is removed from here.
        ForEach(self, other, res::obj_btn_coop_survival, [other](CInstance* button) {
            Call(bf::instance_destroy, button, other);
            return true;
        });
        Call(bf::instance_destroy, self, other);
        // Destroying an instance does not end its running event, so without this return the column
        // would still be moved up.
        return;
    }
    Var(self, uv::my_room) = res::rm_survival_desert;
    Var(self, uv::my_game_mode) = 1;
    Var(self, uv::my_text) = Lang("Survival", "Supervivencia");
    // Both ystart and y are moved, so the start position agrees with the new place: a button set
    // at 400 has 360 in both.
    Var(self, bv::ystart) = Get(self, bv::ystart) - kSurvivalShift;
    Var(self, bv::y) = Get(self, bv::ystart);
    // This button is left out of the list because it has just moved itself; listing it would shift
    // it twice.
    for (const int32_t object :
         {res::obj_btn_coop_survival, res::obj_btn_play_missions, res::obj_btn_coop_missions,
          res::obj_btn_play_onslaught, res::obj_btn_coop_onslaught, res::obj_btn_play_defence,
          res::obj_btn_coop_defence}) {
        ForEach(self, other, object, [](CInstance* button) {
            // The others are moved by y alone, from wherever they stand: 200 becomes 160.
            Var(button, bv::y) = Get(button, bv::y) - kSurvivalShift;
            return true;
        });
    }
}

void vtl_Object_obj_btn_play_survival_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    // No map choice lies between this button and the game, so the map, mode and weather that such
    // a screen would supply are all written here.
    GlobalVar(uv::map) = kDesertMap;
    // Survival runs as onslaught, mode 1; survival_mode is what sets it apart.
    GlobalVar(uv::game_mode) = 1;
    GlobalVar(uv::weatherSelected) = kRandomWeather;
    GlobalVar(uv::survival_mode) = 1;
    if (Spanish())
        hud::PlaySound(self, other, res::snd_es_survival, false, "snd_es_survival");
    else
        hud::PlaySound(self, other, res::snd_en_survival, false, "snd_en_survival");
    GotoRoom(self, other, res::rm_survival_desert);
}

void vtl_Object_obj_btn_play_survival_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    DrawButtonWithLabel(self, other, GetVar(self, uv::my_text));
}

void vtl_Object_obj_btn_coop_survival_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    vtl_Object_obj_par_button_Create_0(self, other);
    Var(self, uv::my_room) = res::rm_mp_setup;
    Var(self, uv::my_game_mode) = 1;
    Var(self, uv::my_text) = Lang("Survival Co-op", "Supervivencia co-op");
}

// Makes the same choices as the single-player button, then adds coop and prev_room and goes to the
// setup instead of the arena. Unlike that button it plays no voice.
void vtl_Object_obj_btn_coop_survival_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    GlobalVar(uv::map) = kDesertMap;
    GlobalVar(uv::coop) = 1;
    GlobalVar(uv::game_mode) = 1;
    GlobalVar(uv::survival_mode) = 1;
    GlobalVar(uv::prev_room) = Get(self, bv::room);
    GlobalVar(uv::weatherSelected) = kRandomWeather;
    GotoRoom(self, other, res::rm_mp_setup);
}

// The longer Spanish label is drawn 0.05 smaller.
void vtl_Object_obj_btn_coop_survival_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    // Drawn step by step instead of through DrawButtonWithLabel, because the label needs a scale
    // of its own.
    vtl_Object_obj_par_button_Draw_0(self, other);
    SetAlign(self, other, 1, 1);
    // is_spanish is 0 or 1, so it switches the reduction on or off: 0.5 stays 0.5 in English and
    // becomes 0.45 in Spanish.
    const double scale = Get(self, uv::text_scale) - Global(uv::is_spanish) * 0.05;
    DrawText(self, other, Get(self, bv::x), Get(self, bv::y), GetVar(self, uv::my_text), scale);
    // Puts the alignment back to left and bottom, since it would carry over to whatever draws
    // next.
    SetAlign(self, other, 0, 2);
}

void vtl_Object_obj_btn_stats_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    CreateCornerButton(self, other, kStats);
}
// The same row serves the label, the position and the destination, so all three events must name
// kStats.
void vtl_Object_obj_btn_stats_Step_2(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    PinCornerButton(self, other, kStats);
}
// Only changes room; unlike the mode buttons it writes no globals of its own.
void vtl_Object_obj_btn_stats_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    GotoRoom(self, other, kStats.room);
}
void vtl_Object_obj_btn_stats_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    DrawButtonWithLabel(self, other, GetVar(self, uv::my_text));
}
void vtl_Object_obj_btn_awards_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    CreateCornerButton(self, other, kAwards);
}
// With the same 480 and 10 as above, Awards stands at 480 - 10 - 16 - 80 = 374, which is 40 above
// Settings.
void vtl_Object_obj_btn_awards_Step_2(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    PinCornerButton(self, other, kAwards);
}
void vtl_Object_obj_btn_awards_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    GotoRoom(self, other, kAwards.room);
}
void vtl_Object_obj_btn_awards_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    DrawButtonWithLabel(self, other, GetVar(self, uv::my_text));
}
void vtl_Object_obj_btn_settings_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    CreateCornerButton(self, other, kSettings);
}
// Settings has the smallest offset, so it is the lowest of the three; a new button below it would
// need the offsets raised.
void vtl_Object_obj_btn_settings_Step_2(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    PinCornerButton(self, other, kSettings);
}
void vtl_Object_obj_btn_settings_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    GotoRoom(self, other, kSettings.room);
}
void vtl_Object_obj_btn_settings_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    DrawButtonWithLabel(self, other, GetVar(self, uv::my_text));
}
