// obj_pause's drawing. The draw event only resets the world transform, so
// the controller is never seen in the room's views. The GUI event draws,
// while `pause` is set: the dim over the whole screen, then either the
// level-end curtain with its message, or the pause page -- the title plate
// (the level's thumbnail, mode and map on the start-up screen), the lost-pad
// warning, the mission's record or the open controls or help page, and the
// buttons (their user event 3). All geometry comes from view 0 each frame.
// Texts are drawn at half scale; icons sit 10 pixels left of the left end
// of their centred half-scale text, whose width was measured unscaled.
#include <cmath>

#include "engine/script/stack_trace.h"
#include "game/pause/pause_support.h"

using namespace pausing;

namespace {

constexpr double kBlack = 0, kWhite = 16777215, kRed = 255, kDarkRed = 223, kGreen = 32768;
constexpr int32_t kFontTitle = 0, kFontHeading = 1, kFontText = 2;
constexpr double kNarrowest = 1.333, kWidest = 1.9;
enum Align { kLeft = 0, kCentre = 1, kTop = 0, kMiddle = 1 };
enum Icon { kTimeIcon = 4, kNotHitIcon = 5, kGoldIcon = 6 };

struct Screen {
    double w, h;
};

void Colour(CInstance* self, CInstance* other, double colour) {
    Call(bf::draw_set_colour, self, other, colour);
}
void Font(CInstance* self, CInstance* other, int32_t font) {
    Call(bf::draw_set_font, self, other, font);
}
void HAlign(CInstance* self, CInstance* other, double align) {
    Call(bf::draw_set_halign, self, other, align);
}

// The game's shadowed text at half scale.
void Shadowed(CInstance* self, CInstance* other, double x, double y, const RValue& text) {
    RValue result;
    CallScript(vtl_Script_draw_text_transformed_2, self, other, result, Real(x), Real(y), text,
               Real(0.5), Real(0.5), Real(0));
}

void Sprite(CInstance* self, CInstance* other, double sprite, double image, double x, double y,
            double colour) {
    Call(bf::draw_sprite_ext, self, other, sprite, image, x, y, 0.5, 0.5, 0, colour, 1);
}

// A window wider or narrower than the GUI keeps its proportions: the
// drawing is squeezed along the longer side and centred.
void AspectCorrection(CInstance* self, CInstance* other, const Screen& s) {
    const double bw = Get(self, bv::browser_width), bh = Get(self, bv::browser_height);
    if (!(bw > 0) || !(bh > 0) || !(s.w > 0) || !(s.h > 0)) return;
    const double r = bw / bh, a = s.w / s.h;
    if (Below(r, kNarrowest)) {
        Call(bf::d3d_transform_add_translation, self, other, 0, s.h * a / r / 2 - s.h / 2, 0);
        Call(bf::d3d_transform_add_scaling, self, other, 1, r / a, 1);
    } else if (Above(r, kWidest)) {
        Call(bf::d3d_transform_add_translation, self, other, s.w * r / a / 2 - s.w / 2, 0, 0);
        Call(bf::d3d_transform_add_scaling, self, other, a / r, 1, 1);
    }
}

// The curtain over a won or lost level, or false when the level goes on.
bool LevelEndOverlay(CInstance* self, CInstance* other, const Screen& s) {
    double colour;
    RValue message;
    if (IsSet(GlobalVar(uv::mission_complete))) {
        colour = kGreen;
        message = GetVar(self, uv::str_mission_complete);
    } else if (IsSet(GlobalVar(uv::player_died))) {
        colour = kDarkRed;
        message = GetVar(self, uv::str_dead);
    } else if (IsSet(GlobalVar(uv::supplies_destroyed))) {
        colour = kDarkRed;
        message = GetVar(self, uv::str_supplies_destroyed);
    } else {
        return false;
    }
    Colour(self, other, kBlack);
    Call(bf::draw_set_alpha, self, other, Get(self, uv::my_fade));
    Call(bf::draw_rectangle, self, other, -2, -2, s.w + 2, s.h + 2, 0);
    Call(bf::draw_set_alpha, self, other, 1);
    Colour(self, other, colour);
    Font(self, other, kFontTitle);
    Shadowed(self, other, s.w / 2, s.h / 2, message);
    Font(self, other, kFontText);
    return true;
}

// A mission's start-up screen before its first completion shows neither
// the record nor moves the title.
bool ShowsRecord(CInstance* self) {
    return Equal(Global(uv::game_mode), 0) &&
           !(IsSet(GetVar(self, uv::startup_screen)) &&
             Whole(GetVar(self, uv::level_already_complete)) < 1);
}

double TitleLine(CInstance* self, const Screen& s) {
    double y = s.h / 4;
    if (!ShowsRecord(self)) return y;
    const bool notHit = Whole(GetVar(self, uv::already_not_hit)) >= 1;
    const bool jukebox = Whole(GetVar(self, uv::jukebox_unlocked)) >= 1;
    if (!notHit && !jukebox) return y;
    y -= notHit && jukebox ? 40 : 20;
    if (!TextOf(GetVar(self, uv::str_input_disconnect)).empty()) y -= 20;
    return y;
}

void TitlePlate(CInstance* self, CInstance* other, const Screen& s, double y) {
    Sprite(self, other, res::spr_4, 0, s.w / 2, y, kWhite);
    Colour(self, other, kBlack);
    if (IsSet(GetVar(self, uv::startup_screen))) {
        Font(self, other, kFontHeading);
        HAlign(self, other, kLeft);
        const double left = s.w / 2 - Get(self, uv::title_width) / 4;
        Sprite(self, other, Global(uv::levels_sprite), Global(uv::map) - 1, left - 8, y, kWhite);
        DrawText(self, other, left + 8, y - 9, GetVar(self, uv::str_mode), 0.5);
        DrawText(self, other, left + 8, y + 9, GetVar(self, uv::str_map), 0.6);
        HAlign(self, other, kCentre);
    } else {
        Font(self, other, kFontTitle);
        DrawText(self, other, s.w / 2, y, GetVar(self, uv::my_text), 0.5);
    }
}

void RecordRow(CInstance* self, CInstance* other, const Screen& s, bool achieved, double image,
               double iconColour, const CompiledVariableRef& width, double y, const RValue& text) {
    Sprite(self, other, achieved ? res::spr_mark_done : res::spr_mark_open, image,
           s.w / 2 - Get(self, width) / 4 - 10, y - 1, iconColour);
    Shadowed(self, other, s.w / 2, y, text);
}

bool CompleteAtDifficulty() {
    const CompiledVariableRef* const kTables[] = {&uv::mcompleteE, &uv::mcompleteN, &uv::mcompleteH,
                                                  &uv::mcompleteVH};
    const double difficulty = Global(uv::difficulty);
    for (int32_t d = 0; d < 4; ++d)
        if (Equal(difficulty, d)) return LevelTable(*kTables[d]) > 0.5;
    return false;
}

// Laid out upwards from the bottom margin; the zero-damage row lifts the
// three time rows by 25.
void MissionRecord(CInstance* self, CInstance* other, const Screen& s) {
    Colour(self, other, kRed);
    const double b = s.h - Global(uv::overscan_v);
    const double lift = 25 * Get(self, uv::already_not_hit);
    if (IsSet(GetVar(self, uv::already_not_hit)))
        RecordRow(self, other, s, true, kNotHitIcon, kWhite, uv::sw_already_not_hit, b - 55,
                  GetVar(self, uv::str_already_not_hit));
    RecordRow(self, other, s, CompleteAtDifficulty(), Global(uv::difficulty), kWhite,
              uv::sw_difficulty, b - 30, GetVar(self, uv::str_difficulty));
    if (LevelTable(uv::gold) > 0.5)
        RecordRow(self, other, s, true, kGoldIcon, kWhite, uv::sw_gold_collected, b - 5,
                  GetVar(self, uv::str_gold_collected));
    else
        RecordRow(self, other, s, false, kGoldIcon, kWhite, uv::sw_gold_not_collected, b - 5,
                  GetVar(self, uv::str_gold_not_collected));
    Shadowed(self, other, s.w / 2, b - 105 - lift, GetVar(self, uv::str_your_time_player));
    Shadowed(self, other, s.w / 2, b - 80 - lift, GetVar(self, uv::str_your_best_time));
    // No best time yet (-1) is not above the challenge: drawn as achieved.
    const bool missed =
        Above(std::floor(LevelTable(uv::best_times, -1)), LevelTable(uv::time_challenges));
    RecordRow(self, other, s, !missed, kTimeIcon, missed ? kBlack : kWhite, uv::sw_challenge_time,
              b - 55 - lift, GetVar(self, uv::str_challenge_time));
}

// One heading and its two columns (actions, inputs) at horizontal offset x.
void ControlsColumn(CInstance* self, CInstance* other, const Screen& s, double x, double yc,
                    const CompiledVariableRef& heading, const CompiledVariableRef& actions,
                    const CompiledVariableRef& inputs) {
    Font(self, other, kFontHeading);
    HAlign(self, other, kCentre);
    Shadowed(self, other, s.w / 2 + x, yc, GetVar(self, heading));
    HAlign(self, other, kLeft);
    Font(self, other, kFontText);
    Shadowed(self, other, s.w / 2 - 142 + x, yc + 20, GetVar(self, actions));
    Shadowed(self, other, s.w / 2 + 22 + x, yc + 20, GetVar(self, inputs));
}

// One player sees the layout of the current input; two players see the
// keyboard column left and the pad column right, or the pad column alone
// when player 1 plays on a pad in pad mode.
void ControlsPage(CInstance* self, CInstance* other, const Screen& s) {
    Colour(self, other, kRed);
    Font(self, other, kFontHeading);
    Call(bf::draw_set_valign, self, other, kTop);
    const double yc = s.h / 4 + 120;
    const bool coop = IsSet(GlobalVar(uv::coop));
    const double mode = Global(uv::input_mode);
    if (Equal(mode, gamesupport::kInputTouch) && !coop) {
        ControlsColumn(self, other, s, 0, yc, uv::str_touchscreen, uv::str_touch_controls_1,
                       uv::str_touch_controls_2);
    } else {
        const bool pad = Equal(mode, gamesupport::kInputGamepad);
        double x = 0;
        if (!(pad && (!coop || Global(uv::gp_1) >= 0))) {
            if (coop) x = -160;
            ControlsColumn(self, other, s, x, yc, uv::str_keyboard_mouse, uv::str_mouse_controls_1,
                           uv::str_mouse_controls_2);
            x = 160;
        }
        if (pad || coop)
            ControlsColumn(self, other, s, x, yc, uv::str_gamepad, uv::str_gamepad_controls_1,
                           uv::str_gamepad_controls_2);
    }
    Call(bf::draw_set_valign, self, other, kMiddle);
}

void HelpPage(CInstance* self, CInstance* other, const Screen& s) {
    Colour(self, other, kRed);
    Call(bf::draw_set_valign, self, other, kTop);
    HAlign(self, other, kLeft);
    Font(self, other, kFontHeading);
    const double left = s.w / 2 - Get(self, uv::sw_help) / 4;
    Shadowed(self, other, left, s.h / 4 + 100, GetVar(self, uv::str_objective_title));
    Shadowed(self, other, left, s.h / 4 + 160, GetVar(self, uv::str_help_title));
    Font(self, other, kFontText);
    Shadowed(self, other, left, s.h / 4 + 120, GetVar(self, uv::str_objective));
    Shadowed(self, other, left, s.h / 4 + 180, GetVar(self, uv::str_help));
    Call(bf::draw_set_valign, self, other, kMiddle);
}

void PausePage(CInstance* self, CInstance* other, const Screen& s) {
    const double y = TitleLine(self, s);
    TitlePlate(self, other, s, y);
    Font(self, other, kFontText);
    Colour(self, other, kWhite);
    const RValue warning = GetVar(self, uv::str_input_disconnect);
    if (!TextOf(warning).empty()) {
        Colour(self, other, kRed);
        Shadowed(self, other, s.w / 2, y + 45, warning);
    }
    const bool controls = IsSet(GetVar(self, uv::view_controls));
    const bool help = IsSet(GetVar(self, uv::view_help));
    if (ShowsRecord(self) && !controls && !help)
        MissionRecord(self, other, s);
    else if (controls)
        ControlsPage(self, other, s);
    else if (help)
        HelpPage(self, other, s);
    CInstance* it_self = self;
    CInstance* it_other = other;
    for (WithStatement with(it_self, it_other, res::obj_par_button); with.More(); with.Next())
        UserEvent(it_self, it_other, 3);
}

}  // namespace

void vtl_Object_obj_pause_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Call(bf::d3d_transform_set_identity, self, other);
}

void vtl_Object_obj_pause_Draw_64(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    if (!IsSet(GlobalVar(uv::pause))) return;
    Call(bf::d3d_transform_set_identity, self, other);
    SetAlign(self, other, kCentre, kMiddle);
    const Screen s{Num(Var(self, bv::view_wview, 0).Get()) * (1 + Global(uv::coop)),
                   Num(Var(self, bv::view_hview, 0).Get())};
    Call(bf::d3d_set_projection_ortho, self, other, 0, 0, s.w, s.h, 0);
    Colour(self, other, kBlack);
    Call(bf::draw_set_alpha, self, other, 0.6);
    Call(bf::draw_rectangle, self, other, -1, -1, s.w + 1, s.h + 1, 0);
    Colour(self, other, kWhite);
    Call(bf::draw_set_alpha, self, other, 1);
    AspectCorrection(self, other, s);
    Call(bf::texture_set_interpolation, self, other, 1);
    Call(bf::draw_set_alpha_test_ref_value, self, other, 1);
    SetAll(self, other, res::obj_hud, bv::visible, Real(0));
    Call(bf::d3d_set_lighting, self, other, 0);
    if (!LevelEndOverlay(self, other, s)) PausePage(self, other, s);
    Call(bf::d3d_set_lighting, self, other, 1);
    Call(bf::draw_set_alpha_test_ref_value, self, other, 128);
    Call(bf::texture_set_interpolation, self, other, 0);
    Colour(self, other, kWhite);
}
