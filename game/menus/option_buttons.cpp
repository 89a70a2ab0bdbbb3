// The row of four option buttons under the map buttons: difficulties in the
// mission select (saved to player 1's file at once), weathers in the arena
// map select. The label follows game_mode, the action and the tick follow
// the room; the tick is read from the globals every frame.
#include "engine/script/stack_trace.h"
#include "game/game_names.h"
#include "game/menus/menu_support.h"

using namespace menus;

namespace {

// weather: the value written by a press in the arena select (-1: drawn at
// random); ticked: the weatherSelected that ticks the box.
struct OptionButton {
    // One number does two jobs: a press writes it to the difficulty global and the save, and the
    // tick compares that global with it. Each button therefore needs its own value.
    int32_t difficulty;
    const char* difficultyEnglish;
    const char* difficultySpanish;
    int32_t weather;
    int32_t ticked;
    const char* weatherEnglish;
    const char* weatherSpanish;
};

constexpr int32_t kRandom = -1;
// Ticks on 3, a value no drawn weather can take (draws give 0 to 2), so Random keeps its own tick.
constexpr OptionButton kRandomWeather{0, "Easy Street", "Calle facil", kRandom,
                                      3, "Random",      "Aleatorio"};
// Difficulty and weather numbers don't run in parallel: the row's difficulties go 0, 1, 2, 3 while
// its weathers go random, 0, 2, 1. Neither can stand in for the other.
constexpr OptionButton kDay{1, "Average Joe", "José promedio", 0, 0, "Midday", "Mediodía"};
constexpr OptionButton kNight{2, "Hard Life", "Vida dura", 2, 2, "Night", "Noche"};
constexpr OptionButton kFog{3, "The Grinder", "El molinillo", 1, 1, "Foggy", "Niebla"};

// The text is picked once, at creation, so a later change of game_mode or language doesn't relabel
// an existing button.
void CreateOption(CInstance* self, CInstance* other, const OptionButton& b) {
    vtl_Object_obj_par_button_Create_0(self, other);
    Var(self, uv::my_text) = Equal(Global(uv::game_mode), 0)
                                 ? Lang(b.difficultyEnglish, b.difficultySpanish)
                                 : Lang(b.weatherEnglish, b.weatherSpanish);
}

// Random: irandom(2) of 2, 1, 0 gives night, midday, fog.
double RandomWeather(CInstance* self, CInstance* other) {
    // irandom includes its upper bound, so 2 gives three equally likely results.
    const double r = Call(bf::irandom, self, other, 2);
    if (Equal(r, 2)) return 2;
    return Equal(r, 1) ? 0 : 1;
}

// Any room but the arena select takes the difficulty path, and the early return keeps a weather
// press from touching the difficulty or the save.
void PressOption(CInstance* self, CInstance* other, const OptionButton& b) {
    if (InRoom(self, res::rm_level_select)) {
        GlobalVar(uv::weather) = b.weather == kRandom ? RandomWeather(self, other) : b.weather;
        // Stores the choice, not the outcome: if Random draws night, weather is 2 but
        // weatherSelected is 3, so Random is ticked and Night is not.
        GlobalVar(uv::weatherSelected) = b.ticked;
        return;
    }
    GlobalVar(uv::difficulty) = b.difficulty;
    WriteOption(self, other, "Difficulty", b.difficulty);
}

// The parent draws first, so the label and the tick land on top of the button.
void DrawOption(CInstance* self, CInstance* other, const OptionButton& b) {
    vtl_Object_obj_par_button_Draw_0(self, other);
    SetAlign(self, other, 0, 1);
    DrawText(self, other, Get(self, bv::x) - 34, Get(self, bv::y), GetVar(self, uv::my_text),
             Get(self, uv::text_scale));
    // Left and bottom alignment again, the same state the menu screen's own draw ends with.
    SetAlign(self, other, 0, 2);
    // The room test keeps the two scales apart: 3 is Fog's difficulty but Random's
    // weatherSelected. In other rooms the box stays unticked.
    const bool ticked =
        (InRoom(self, res::rm_mission_select) && Equal(Global(uv::difficulty), b.difficulty)) ||
        (InRoom(self, res::rm_level_select) && Equal(Global(uv::weatherSelected), b.ticked));
    RValue result;
    CallScript(vtl_Script_scr_button_draw_check, self, other, result, Real(ticked ? 1 : 0));
}

}  // namespace

void vtl_Object_obj_btn_random_weather_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    CreateOption(self, other, kRandomWeather);
}
// User event 0 is the press; the random weather is drawn here, so each press in the arena select
// draws again.
void vtl_Object_obj_btn_random_weather_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    PressOption(self, other, kRandomWeather);
}
void vtl_Object_obj_btn_random_weather_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    DrawOption(self, other, kRandomWeather);
}
void vtl_Object_obj_btn_day_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    CreateOption(self, other, kDay);
}
void vtl_Object_obj_btn_day_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    PressOption(self, other, kDay);
}
void vtl_Object_obj_btn_day_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    DrawOption(self, other, kDay);
}
void vtl_Object_obj_btn_night_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    CreateOption(self, other, kNight);
}
void vtl_Object_obj_btn_night_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    PressOption(self, other, kNight);
}
void vtl_Object_obj_btn_night_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    DrawOption(self, other, kNight);
}
void vtl_Object_obj_btn_fog_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    CreateOption(self, other, kFog);
}
// With kFog a press writes weather 1 in the arena select and difficulty 3 elsewhere.
void vtl_Object_obj_btn_fog_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    PressOption(self, other, kFog);
}
void vtl_Object_obj_btn_fog_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    DrawOption(self, other, kFog);
}
