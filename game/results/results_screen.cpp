// The end-of-level screen's drawing: the level line, then the arena's score
// and best score, or the mission's goals each with its icon (own colours
// when met, black when missed) 10 pixels left of the centred text; and the
// retry button, which exists only after a failed mission.
#include "engine/script/stack_trace.h"
#include "game/game_names.h"
#include "game/game_values.h"
#include "game/menus/menu_support.h"

using namespace menus;

namespace {

// The two values go straight to draw_set_font: the first for the heading line, the second for all
// the rows beneath it.
constexpr int32_t kFontLevel = 1, kFontText = 2;
constexpr int32_t kFirstMissionRoom = 14;
// Frame numbers within the two mark sprites. Frames 0 to 3 are left out because the draw event
// passes the difficulty itself, 0 to 3, as the frame.
enum Icon { kTimeIcon = 4, kNotHitIcon = 5, kGoldIcon = 6 };

double Cell(const CompiledVariableRef& table, uint32_t at) {
    return Num(Var(g_pGlobal, table, static_cast<int32_t>(at)));
}

// Both sides are turned to text first, so a number joined to a label is appended to it and never
// added.
RValue Join(const RValue& a, const RValue& b) {
    const std::string text = TextOf(a) + TextOf(b);
    return RValue::Text(text.c_str());
}

RValue NumberText(CInstance* self, CInstance* other, const RValue& value) {
    RValue result;
    return CallBuiltin(bf::string, self, other, result, value);
}

// The icon of a goal row, one pixel above the text, its drawing point 10
// left of the half-scale text's left end.
void Icon(CInstance* self, CInstance* other, bool met, int32_t image, double width, double y) {
    // The width is the text's full-size width. Drawn centred at half scale, the text reaches a
    // quarter of that to each side. In a room 640 wide, a width of 200 puts the left end at 320 -
    // 50 = 270 and the icon at 260.
    const double x = Get(self, bv::room_width) / 2 - width / 4 - 10;
    // Blend 16777215 is white and leaves the sprite's colours alone; 0 turns every pixel black.
    // The sprite changes with the state as well, so both need the same frame layout.
    Call(bf::draw_sprite_ext, self, other, met ? res::spr_mark_done : res::spr_mark_open, image, x,
         y - 1, 0.5, 0.5, 0, met ? 16777215 : 0, 1);
}

// Centring relies on the caller having set the alignment to 1, 1. The 0.5 scale is the one the
// quarter width in Icon assumes, so the two must change together.
void Line(CInstance* self, CInstance* other, double y, const RValue& text) {
    DrawText(self, other, Get(self, bv::room_width) / 2, y, text, 0.5);
}

}  // namespace

// Draws the parent's screen first, then the level line, then one of two layouts by game mode.
// Mission rows sit at fixed offsets from the top: 40 difficulty, 65 gold, 90 not hit, 115 time
// challenge, 140 and 165 times. The code handles them in another order, so go by the offsets when
// moving a row.
void vtl_Object_obj_mnu_dead_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    vtl_Object_obj_par_title_Draw_0(self, other);
    // Alignment is drawing state that outlives this event, so both ways out set it back to 0, 0.
    SetAlign(self, other, 1, 1);
    Call(bf::draw_set_font, self, other, kFontLevel);
    // The top margin is the horizontal one, as the screen has always had it.
    const double top = Global(uv::overscan_h) + 80;
    Line(self, other, top, Join(GetVar(self, uv::str_map_), GetVar(self, uv::str_map)));
    Call(bf::draw_set_font, self, other, kFontText);
    // One flat index made from the coop flag and the map; it picks this mission's entry in every
    // per-mission table below.
    const uint32_t at = At(static_cast<int32_t>(Num(GlobalVar(uv::coop))),
                           static_cast<int32_t>(Num(GlobalVar(uv::map))));
    // Any mode other than 0 gets the score layout and returns before the mission rows, which use
    // the same offsets.
    if (!Equal(Global(uv::game_mode), 0)) {
        RValue score = Join(GetVar(self, uv::str_your_score),
                            NumberText(self, other, GetVar(self, bv::score)));
        if (IsSet(GetVar(self, uv::is_new_score)))
            score = Join(score, GetVar(self, uv::str_new_score));
        Line(self, other, top + 40, score);
        // The survival best is held once per coop value, so coop alone indexes it; the other
        // scores are held per map and use the combined index.
        const RValue best = IsSet(GlobalVar(uv::survival_mode))
                                ? RValue(Var(g_pGlobal, uv::survival_score,
                                             static_cast<int32_t>(Num(GlobalVar(uv::coop)))))
                                : RValue(Var(self, uv::my_scores, static_cast<int32_t>(at)));
        Line(self, other, top + 65,
             Join(GetVar(self, uv::str_your_best_score), NumberText(self, other, best)));
        SetAlign(self, other, 0, 0);
        return;
    }
    const bool complete = Whole(GlobalVar(uv::mission_complete)) > 0;
    // The first case that holds wins: unhit in this run, then unhit on an earlier occasion, then
    // hit. The second does not ask for a completed mission, so it also shows after a failure. A
    // failed mission with no earlier mark leaves the row empty.
    if (complete && Whole(GlobalVar(uv::not_hit)) > 0) {
        Icon(self, other, true, kNotHitIcon, Get(self, uv::sw_not_hit), top + 90);
        Line(self, other, top + 90, GetVar(self, uv::str_not_hit));
    } else if (IsSet(GetVar(self, uv::already_not_hit))) {
        Icon(self, other, true, kNotHitIcon, Get(self, uv::sw_already_not_hit), top + 90);
        Line(self, other, top + 90, GetVar(self, uv::str_already_not_hit));
    } else if (IsSet(GlobalVar(uv::mission_complete))) {
        Icon(self, other, false, kNotHitIcon, Get(self, uv::sw_hit), top + 90);
        Line(self, other, top + 90, GetVar(self, uv::str_hit));
    }
    if (IsSet(GlobalVar(uv::mission_complete))) {
        // With a new best the player's time is the record, so one line carries both and the row at
        // 165 stays empty.
        if (IsSet(GetVar(self, uv::is_new_best_time))) {
            Line(self, other, top + 140,
                 Join(GetVar(self, uv::str_your_time), GetVar(self, uv::str_new_score)));
        } else {
            Line(self, other, top + 140, GetVar(self, uv::str_your_time));
            Line(self, other, top + 165, GetVar(self, uv::str_your_best_time));
        }
        // The best time is cut to whole seconds before comparing: with a limit of 90, a best of
        // 90.8 counts as 90 and meets it, while 91.0 does not.
        const bool challenge =
            std::floor(Cell(uv::best_times, at)) - Cell(uv::time_challenges, at) <= kEpsilon;
        Icon(self, other, challenge, kTimeIcon, Get(self, uv::sw_challenge_time), top + 115);
        Line(self, other, top + 115, GetVar(self, uv::str_challenge_time));
    }
    const double difficulty = Global(uv::difficulty);
    // Each difficulty has its own completion table, and only the one for the current difficulty
    // counts. A mission done on 0 but played on 2 shows as open.
    const bool marked =
        (Equal(difficulty, 0) && IsSet(Var(g_pGlobal, uv::mcompleteE, static_cast<int32_t>(at)))) ||
        (Equal(difficulty, 1) && IsSet(Var(g_pGlobal, uv::mcompleteN, static_cast<int32_t>(at)))) ||
        (Equal(difficulty, 2) && IsSet(Var(g_pGlobal, uv::mcompleteH, static_cast<int32_t>(at)))) ||
        (Equal(difficulty, 3) && IsSet(Var(g_pGlobal, uv::mcompleteVH, static_cast<int32_t>(at))));
    Icon(self, other, marked, static_cast<int32_t>(difficulty), Get(self, uv::sw_difficulty),
         top + 40);
    Line(self, other, top + 40, GetVar(self, uv::str_difficulty));
    if (IsSet(Var(g_pGlobal, uv::gold, static_cast<int32_t>(at)))) {
        Icon(self, other, true, kGoldIcon, Get(self, uv::sw_gold_collected), top + 65);
        Line(self, other, top + 65, GetVar(self, uv::str_gold_collected));
    } else {
        Icon(self, other, false, kGoldIcon, Get(self, uv::sw_gold_not_collected), top + 65);
        Line(self, other, top + 65, GetVar(self, uv::str_gold_not_collected));
    }
    SetAlign(self, other, 0, 0);
}

// Only a failed or aborted mission offers a retry; otherwise another button
// of the room takes the default selection.
void vtl_Object_obj_btn_retry_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    // This test comes before the parent's create event, so a button that is not wanted is removed
    // without being set up or selected.
    if (!Equal(Global(uv::game_mode), 0) || IsSet(GlobalVar(uv::mission_complete))) {
        Call(bf::instance_destroy, self, other);
        return;
    }
    // The parent runs first so that the offset and label set below stand over anything it assigns.
    vtl_Object_obj_par_button_Create_0(self, other);
    Var(self, uv::yshift) = 40;
    Var(self, uv::my_text) = Lang("Retry", "Intentar otra vez");
    RValue result;
    CallScript(vtl_Script_scr_select_by_default, self, other, result);
}

void vtl_Object_obj_btn_retry_Step_2(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    PlaceInTitleColumn(self, other);
}

// The same mission again: room 14 + map; a map outside 1-16 goes nowhere.
void vtl_Object_obj_btn_retry_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Var(self, bv::score) = 0;
    const double map = Global(uv::map);
    // The map is compared with each whole number instead of being cast, so 2.5 matches none and
    // changes no room. Map 1 leads to room 15, map 16 to room 30.
    for (int32_t m = 1; m <= 16; ++m)
        if (Equal(map, m)) GotoRoom(self, other, kFirstMissionRoom + m);
}

void vtl_Object_obj_btn_retry_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    DrawButtonWithLabel(self, other, GetVar(self, uv::my_text));
}
