// The two-player setup screen (rm_mp_setup): each player claims a device,
// player 1 a pad by its face button 3 or the keyboard by Q, player 2 a pad
// by its face button 4; the same input again gives it up. gp_1 and gp_2
// hold the claims (-1 none, -2 keyboard, else the pad's slot) and outlive
// the room, so players who come back from the map choice are still ready.
//
// Claims are read in the step, pad by pad in slot order, and a pad counts
// for player 1 before player 2: a pad releasing both face buttons in one
// step acts for player 1 only, and two pads releasing face 3 together make
// player 1 join and leave again. A pad that went away is found by the draw,
// which drops its player, so the start button follows one step later.
#include <string>

#include "engine/script/stack_trace.h"
#include "game/game_names.h"
#include "game/hud/hud_support.h"
#include "game/menus/menu_support.h"

using namespace menus;

namespace {

constexpr double kNoDevice = -1, kKeyboard = -2;
constexpr int32_t kJoinKey = 81, kAndroidJoinKey = 45;  // Q; Insert on Android
constexpr int32_t kAndroid = 4;
// Sub-images of the glyph sprites: face buttons 3 and 4 of a pad, and the
// keyboard's join key.
constexpr int32_t kFace3Glyph = 2, kFace4Glyph = 3, kJoinKeyGlyph = 4;
constexpr double kGlyphSide = 18;
constexpr double kBlack = 0;

RValue Text(const std::string& text) {
    return RValue::Text(text.c_str());
}

// The text with its first "%%" replaced.
std::string Fill(const RValue& pattern, const std::string& value) {
    std::string text = TextOf(pattern);
    const size_t at = text.find("%%");
    if (at != std::string::npos) text.replace(at, 2, value);
    return text;
}

template <typename... Args>
bool ScriptIsSet(CompiledScriptFn script, CInstance* self, CInstance* other, const Args&... args) {
    RValue result;
    return IsSet(CallScript(script, self, other, result, args...));
}

bool Released(CInstance* self, CInstance* other, int32_t slot, const CompiledVariableRef& table) {
    RValue result;
    return IsSet(CallScript(vtl_Script_gamepad_button_check_released_2, self, other, result,
                            Real(slot), RValue(Var(g_pGlobal, table, slot))));
}

// The player's pad is still there (a keyboard or no claim is not a pad).
bool PadPresent(CInstance* self, CInstance* other, const CompiledVariableRef& player) {
    const RValue pad = GlobalVar(player);
    return ScriptIsSet(vtl_Script_gamepad_is_supported_2, self, other) &&
           ScriptIsSet(vtl_Script_gamepad_is_connected_2, self, other, pad);
}

// A claim given up when asked again, taken when free.
void Toggle(const CompiledVariableRef& player, double device) {
    GlobalVar(player) = Equal(Global(player), kNoDevice) ? device : kNoDevice;
}

std::string PadName(CInstance* self, CInstance* other, const CompiledVariableRef& player) {
    RValue name;
    CallScript(vtl_Script_scr_clean_controller_name, self, other, name, RValue(GlobalVar(player)));
    return TextOf(name);
}

void Heading(CInstance* self, CInstance* other, double dy, const std::string& text) {
    RValue result;
    CallBuiltin(bf::draw_text_ext_transformed_colour, self, other, result, GetVar(self, bv::x),
                Real(Get(self, bv::y) + dy), Text(text), Real(18), Real(10000), Real(0.5),
                Real(0.5), Real(0), Real(kBlack), Real(kBlack), Real(kBlack), Real(kBlack),
                Real(1));
}

void Glyph(CInstance* self, CInstance* other, double sprite, int32_t image, double dy) {
    Call(bf::draw_sprite_stretched, self, other, sprite, image,
         Get(self, bv::x) + Get(self, uv::button_glyph_x), Get(self, bv::y) + dy, kGlyphSide,
         kGlyphSide);
}

void TextBlock(CInstance* self, CInstance* other, double x, double y, const RValue& text) {
    RValue result;
    CallBuiltin(bf::draw_text_ext_transformed, self, other, result, Real(x), Real(y), text,
                Real(34), Real(10000), Real(0.5), Real(0.5), Real(0));
}

struct SetupTexts {
    const CompiledVariableRef* variable;
    const char* english;
    const char* spanish;
};

const SetupTexts kTexts[] = {
    {&uv::menu_title, "Multiplayer Controller Setup",
     "Configuración de controlador#para multijugador"},
    {&uv::str_player_ready, "Player %%: Ready", "Jugador %%: Listo"},
    {&uv::str_player_not_ready, "Player %%: Not Ready", "Jugador %%: No listo"},
    {&uv::str_play_with_gp, "Press      to play with gamepad",
     "Pulsa      para jugar con un controlador"},
    {&uv::str_play_with_kb, "Press      to play with keyboard+mouse",
     "Pulsa      para jugar con teclado"},
    {&uv::str_play_cancel, "Press      to cancel", "Pulsa      para cancelar"},
    {&uv::str_player_isnt_ready, "Player %% isn't ready", "Jugador %% no está listo"},
    {&uv::str_players_arent_ready, "Players aren't ready", "Jugadores no están listos"},
    {&uv::str_playing_with, "Playing with %%", "Jugando con %%"},
    {&uv::str_keyboard, "Keyboard+Mouse", "Teclado"},
};

}  // namespace

void vtl_Object_obj_mp_setup_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    vtl_Object_obj_par_title_Create_0(self, other);
    for (const SetupTexts& t : kTexts) Var(self, *t.variable) = Lang(t.english, t.spanish);
    Var(self, uv::button_glyph_x) = Spanish() ? 37 : 35;
    Var(self, uv::text_2) = GetVar(self, uv::str_players_arent_ready);
    Var(self, uv::text) = "";
    Var(self, uv::gp_sprite) = res::spr_glyphs_generic;
    RValue result;
    CallScript(vtl_Script_scr_dialog_stop, self, other, result);
    const double prev = Global(uv::prev_room);
    if (!Equal(prev, res::rm_level_select) && !Equal(prev, res::rm_mission_select)) {
        if (Spanish())
            hud::PlaySound(self, other, res::snd_es_co_op, false, "snd_es_co_op");
        else
            hud::PlaySound(self, other, res::snd_en_co_op, false, "snd_en_co_op");
    }
    Var(self, bv::score) = 0;
}

void vtl_Object_obj_mp_setup_Step_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    frame.SetLine(1);
    int32_t xb = 0, ps = 0;
    const int64_t pads = Whole(GlobalVar(uv::gamepad_devices));
    for (int32_t i = 0; i < pads; ++i) {
        if (ScriptIsSet(vtl_Script_gp_is_ps, self, other, Real(i)))
            ++ps;
        else if (ScriptIsSet(vtl_Script_gp_is_xb, self, other, Real(i)))
            ++xb;
        if (!Equal(Global(uv::gp_2), i) && Released(self, other, i, uv::gp_face3_2))
            Toggle(uv::gp_1, i);
        else if (!Equal(Global(uv::gp_1), i) && Released(self, other, i, uv::gp_face4_2))
            Toggle(uv::gp_2, i);
    }
    frame.SetLine(2);
    Var(self, uv::gp_sprite) = xb == 0 && ps == 0 ? res::spr_glyphs_generic
                               : xb >= ps         ? res::spr_glyphs_xb
                                                  : res::spr_glyphs_ps;
    frame.SetLine(3);
    const int32_t key = Equal(Get(self, bv::os_type), kAndroid) ? kAndroidJoinKey : kJoinKey;
    RValue pressed;
    CallScript(vtl_Script_keyboard_check_pressed_2, self, other, pressed, Real(-1), Real(key));
    if (IsSet(pressed)) {
        if (Equal(Global(uv::gp_1), kNoDevice))
            GlobalVar(uv::gp_1) = kKeyboard;
        else if (Equal(Global(uv::gp_1), kKeyboard))
            GlobalVar(uv::gp_1) = kNoDevice;
    }
    frame.SetLine(4);
    const bool first = !Equal(Global(uv::gp_1), kNoDevice);
    const bool second = !Equal(Global(uv::gp_2), kNoDevice);
    if (first && second) {
        Var(self, uv::text_2) = "";
        // The start button becomes the selection in the step it is enabled.
        if (IsSet(VarOf(self, other, res::obj_btn_mp_start, uv::btn_disabled))) {
            ForEach(self, other, res::obj_par_button, [](CInstance* button) {
                Var(button, bv::image_index) = 0;
                return true;
            });
            SetVarOf(self, other, res::obj_btn_mp_start, bv::image_index, Real(1));
        }
        SetVarOf(self, other, res::obj_btn_mp_start, uv::btn_disabled, Real(0));
        return;
    }
    if (!first && !second)
        Var(self, uv::text_2) = GetVar(self, uv::str_players_arent_ready);
    else
        Var(self, uv::text_2) =
            Text(Fill(GetVar(self, uv::str_player_isnt_ready), first ? "2" : "1"));
    SetVarOf(self, other, res::obj_btn_mp_start, uv::btn_disabled, Real(1));
}

void vtl_Object_obj_mp_setup_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    const double centre = Get(self, bv::room_width) / 2;
    Var(self, bv::x) = centre - 120;
    Var(self, bv::y) = Global(uv::overscan_v) + 100;
    vtl_Object_obj_par_title_Draw_0(self, other);
    RValue result;
    CallScript(vtl_Script_scr_set_mp_setup_text, self, other, result);
    Call(bf::draw_set_font, self, other, res::fnt_text);
    SetAlign(self, other, 1, 0);
    TextBlock(self, other, centre, Get(self, bv::y) + 200, GetVar(self, uv::text_2));
    Call(bf::draw_set_halign, self, other, 0);
    TextBlock(self, other, Get(self, bv::x), Get(self, bv::y), GetVar(self, uv::text));
}

// The players' headings and glyphs, and the text block beside the glyphs:
// a 17-pixel line grid from y whose six-blank gaps the glyphs fill. A
// claimed pad no longer connected is dropped here first.
RValue* vtl_Script_scr_set_mp_setup_text(CInstance* self, CInstance* other, RValue* result, int,
                                         RValue**) {
    StackTraceScope frame(__func__);
    std::string text;
    for (const CompiledVariableRef* player : {&uv::gp_1, &uv::gp_2})
        if (Above(Global(*player), -1) && !PadPresent(self, other, *player))
            GlobalVar(*player) = kNoDevice;
    Call(bf::draw_set_font, self, other, res::fnt_heading);
    Call(bf::draw_set_halign, self, other, 0);
    const double padGlyphs = Get(self, uv::gp_sprite);
    const std::string cancel = TextOf(GetVar(self, uv::str_play_cancel));

    text += "#";
    if (Equal(Global(uv::gp_1), kNoDevice)) {
        Heading(self, other, 5, Fill(GetVar(self, uv::str_player_not_ready), "1"));
        text += TextOf(GetVar(self, uv::str_play_with_gp)) + "#";
        Glyph(self, other, padGlyphs, kFace3Glyph, 17);
        text += TextOf(GetVar(self, uv::str_play_with_kb)) + "#";
        Glyph(self, other, res::spr_glyphs_keyboard, kJoinKeyGlyph, 36);
        text += "#";
    } else {
        Heading(self, other, 5, Fill(GetVar(self, uv::str_player_ready), "1"));
        if (Above(Global(uv::gp_1), -1) && PadPresent(self, other, uv::gp_1)) {
            text += Fill(GetVar(self, uv::str_playing_with), PadName(self, other, uv::gp_1)) + "#" +
                    cancel + "##";
            Glyph(self, other, padGlyphs, kFace3Glyph, 36);
        } else {
            text +=
                Fill(GetVar(self, uv::str_playing_with), TextOf(GetVar(self, uv::str_keyboard))) +
                "#" + cancel + "##";
            Glyph(self, other, res::spr_glyphs_keyboard, kJoinKeyGlyph, 36);
        }
    }

    text += "#";
    if (Equal(Global(uv::gp_2), kNoDevice)) {
        Heading(self, other, 75, Fill(GetVar(self, uv::str_player_not_ready), "2"));
        Glyph(self, other, padGlyphs, kFace4Glyph, 86);
        text += TextOf(GetVar(self, uv::str_play_with_gp)) + "#";
        text += "##";
    } else {
        Heading(self, other, 75, Fill(GetVar(self, uv::str_player_ready), "2"));
        if (PadPresent(self, other, uv::gp_2)) {
            Glyph(self, other, padGlyphs, kFace4Glyph, 102);
            text += Fill(GetVar(self, uv::str_playing_with), PadName(self, other, uv::gp_2)) + "#" +
                    cancel + "##";
        } else {
            GlobalVar(uv::gp_2) = kNoDevice;
        }
    }
    Var(self, uv::text) = Text(text);
    *result = Real(0);
    return result;
}
