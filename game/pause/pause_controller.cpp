// obj_pause, the pause controller every level room holds. The level starts
// paused on its start-up screen (user event 2 from the create event) and
// the first release of a pause key or of a pad's start or select button
// starts it. The end step is three exclusive parts: the level end (once a
// result flag is set: 59 steps of fade, the room change in the 60th), else
// the pause toggle, else -- in play only -- the pause on focus loss and on a
// lost pad. Pausing deactivates nothing: the objects of play read `pause`.
#include "engine/script/stack_trace.h"
#include "engine/script/with_iterator.h"
#include "game/input/pad_tables.h"
#include "game/pause/pause_support.h"

using namespace pausing;

namespace {

constexpr double kFadeStep = 0.017;
constexpr double kColumnTop = 200, kNotHitRise = 20, kJukeboxRise = 40;
constexpr double kJukeboxRow = 40, kRow = 40;
constexpr double kAllMissions = 16;
constexpr double kJoystickInset = 85;
constexpr int32_t kPauseKeys[] = {27, 8, 19, 77, 80};  // Escape, Backspace, Pause, M, P

struct Voice {
    int32_t sound;
    const char* name;
};
// The result lines that play on into the end-of-level room when the fade
// ends, tested in this order. Only these three Spanish lines are looked at:
// their English counterparts and the first two game-over lines of either
// language stop with every other sound.
constexpr Voice kResultLines[] = {
    {res::snd_es_gameover_3, "snd_es_gameover_3"},
    {res::snd_es_mission_complete, "snd_es_mission_complete"},
    {res::snd_es_objective_complete, "snd_es_objective_complete"},
};

bool Truncated(const RValue& value) {
    return Whole(value) >= 1;
}

bool ScriptTrue(RValue* (*script)(CInstance*, CInstance*, RValue*, int, RValue**), CInstance* self,
                CInstance* other, const RValue& a, const RValue& b) {
    RValue result;
    return IsSet(CallScript(script, self, other, result, a, b));
}

void Script(RValue* (*script)(CInstance*, CInstance*, RValue*, int, RValue**), CInstance* self,
            CInstance* other) {
    RValue result;
    CallScript(script, self, other, result);
}

bool LevelOver() {
    return Truncated(GlobalVar(uv::mission_complete)) || Truncated(GlobalVar(uv::player_died)) ||
           Truncated(GlobalVar(uv::supplies_destroyed));
}

void LevelEnd(CInstance* self, CInstance* other) {
    const double fade = Get(self, uv::my_fade);
    if (Below(fade, 1)) {
        Var(self, uv::my_fade) = fade + kFadeStep;
    } else {
        bool keep = false;
        for (const Voice& line : kResultLines)
            keep = keep || ScriptTrue(vtl_Script_audio_is_playing_2, self, other, Real(line.sound),
                                      RValue::Text(line.name));
        RValue result;
        if (!keep) {
            CallScript(vtl_Script_audio_stop_all_2, self, other, result);
        } else {
            CallScript(vtl_Script_scr_stop_music, self, other, result);
            CallScript(vtl_Script_audio_stop_sound_2, self, other, result,
                       Real(res::snd_heart_beat), RValue::Text("snd_heart_beat"));
        }
        GotoRoom(self, other, res::rm_gameover);
    }
    const double now = Get(self, uv::my_fade);
    if (Above(now, 1)) Var(self, uv::my_fade) = 1;
}

// Pads first, from gamepad_devices down to slot 0 (a slot the remapping
// left without a table answers nothing), then the keys in their order.
bool ToggleRequested(CInstance* self, CInstance* other) {
    for (int32_t slot = static_cast<int32_t>(Global(uv::gamepad_devices)); slot >= 0; --slot) {
        for (const CompiledVariableRef* table : {&uv::gp_start_2, &uv::gp_select_2}) {
            if (!ScriptTrue(vtl_Script_gamepad_button_check_released_2, self, other, Real(slot),
                            PadTableCode(*table, slot)))
                continue;
            GlobalVar(uv::latest_gp) = slot;
            return true;
        }
    }
    for (int32_t key : kPauseKeys)
        if (ScriptTrue(vtl_Script_keyboard_check_released_2, self, other, Real(-1), Real(key)))
            return true;
    return false;
}

bool PadConnected(CInstance* self, CInstance* other, const RValue& slot) {
    RValue result;
    return IsSet(CallScript(vtl_Script_gamepad_is_connected_2, self, other, result, slot));
}

void LostPad(CInstance* self, CInstance* other, const char* english, const char* spanish) {
    Var(self, uv::str_input_disconnect) = Lang(english, spanish);
    UserEvent(self, other, 2);
}

// A pad is reported once: in the first tested step in which a pad that
// counted as connected in the last one is gone; player 2's first.
void WatchPads(CInstance* self, CInstance* other) {
    if (IsSet(GlobalVar(uv::coop))) {
        const bool c2 = PadConnected(self, other, GlobalVar(uv::gp_2));
        const bool p1Pad = Above(Global(uv::gp_1), -1);
        const bool c1 = p1Pad && PadConnected(self, other, GlobalVar(uv::gp_1));
        if (!c2 && Truncated(GetVar(self, uv::gp_2_was_connected))) {
            LostPad(self, other, "Player 2's gamepad was disconnected.",
                    "El gamepad del jugador 2 fue desconectado.");
        } else if (p1Pad && !c1 && Truncated(GetVar(self, uv::gp_1_was_connected))) {
            LostPad(self, other, "Player 1's gamepad was disconnected.",
                    "El gamepad del jugador 1 fue desconectado.");
        }
        Var(self, uv::gp_2_was_connected) = c2 ? 1 : 0;
        Var(self, uv::gp_1_was_connected) = c1 ? 1 : 0;
        return;
    }
    const bool pad = Equal(Global(uv::input_mode), gamesupport::kInputGamepad);
    const bool c1 = pad && PadConnected(self, other, GlobalVar(uv::latest_gp));
    if (pad && !c1 && Truncated(GetVar(self, uv::gp_1_was_connected)))
        LostPad(self, other, "Player 1's gamepad was disconnected.",
                "El gamepad del jugador 1 fue desconectado.");
    Var(self, uv::gp_1_was_connected) = c1 ? 1 : 0;
}

RValue CreateButton(CInstance* self, CInstance* other, double x, double y, int32_t object) {
    RValue id;
    CallBuiltin(bf::instance_create, self, other, id, Real(x), Real(y), Real(object));
    return id;
}

}  // namespace

void vtl_Object_obj_pause_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    GlobalVar(uv::pause) = 0;
    Var(self, uv::my_fade) = 0;
    Var(self, uv::already_not_hit) = LevelTable(uv::not_hit_levels);
    Var(self, uv::jukebox_unlocked) = 0;
    Var(self, uv::str_input_disconnect) = "";
    Var(self, uv::gp_2_was_connected) = 0;
    Var(self, uv::gp_1_was_connected) = 0;
    Script(vtl_Script_scr_get_objective_string, self, other);
    PauseTexts_Level(self, other);
    Var(self, uv::view_controls) = 0;
    Var(self, uv::view_help) = 0;
    Script(vtl_Script_scr_strings_for_controls_list, self, other);
    Var(self, uv::startup_screen) = 1;
    Script(vtl_Script_scr_get_map_string, self, other);
    PauseTexts_Title(self, other);
    bool complete = false;
    for (const CompiledVariableRef* table :
         {&uv::mcompleteE, &uv::mcompleteN, &uv::mcompleteH, &uv::mcompleteVH})
        if (!complete && LevelTable(*table) > 0.5) complete = true;
    Var(self, uv::level_already_complete) = complete ? 1 : 0;
    UserEvent(self, other, 2);
}

void vtl_Object_obj_pause_Step_2(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    if (LevelOver()) {
        LevelEnd(self, other);
        return;
    }
    if (ToggleRequested(self, other)) {
        UserEvent(self, other, IsSet(GlobalVar(uv::pause)) ? 0 : 2);
        return;
    }
    if (IsSet(GlobalVar(uv::pause))) return;
    if (Call(bf::os_is_paused, self, other) > 0.5) UserEvent(self, other, 2);
    WatchPads(self, other);
}

// Resume, or with a page open, back to the menu through the resume button.
void vtl_Object_obj_pause_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    if (Truncated(GetVar(self, uv::view_controls)) || Truncated(GetVar(self, uv::view_help))) {
        CInstance* it_self = self;
        CInstance* it_other = other;
        for (WithStatement with(it_self, it_other, res::obj_btn_resume); with.More(); with.Next())
            UserEvent(it_self, it_other, 0);
        return;
    }
    if (!IsSet(GlobalVar(uv::option_floating_joys))) {
        // player1 holds an instance id; any other value designates none.
        const int32_t player = static_cast<int32_t>(Global(uv::player1));
        const double w = Num(Var(self, bv::view_wview, 0).Get());
        const double h = Num(Var(self, bv::view_hview, 0).Get());
        if (player >= INSTANCE_ID_FIRST)
            ForEach(self, other, player, [&](CInstance* p) {
                Var(p, uv::mx) = kJoystickInset;
                Var(p, uv::my) = h - kJoystickInset;
                Var(p, uv::sx) = w - kJoystickInset;
                Var(p, uv::sy) = h - kJoystickInset;
                return true;
            });
    }
    Var(self, uv::str_input_disconnect) = "";
    GlobalVar(uv::pause) = 0;
    SetAll(self, other, res::obj_hud, bv::visible, Real(1));
    Call(bf::instance_destroy, self, other, res::obj_par_button);
    RValue result;
    if (!IsSet(GetVar(self, uv::startup_screen)))
        CallScript(vtl_Script_audio_resume_all_2, self, other, result);
    Var(self, uv::startup_screen) = 0;
}

// Quit: everything silent, the level counted as aborted.
void vtl_Object_obj_pause_Other_11(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    RValue result;
    CallScript(vtl_Script_audio_stop_all_2, self, other, result);
    GlobalVar(uv::player_died) = 0;
    GlobalVar(uv::supplies_destroyed) = 0;
    GotoRoom(self, other, res::rm_gameover);
}

// Pause: the HUD hidden and the menu's column built. The jukebox takes a
// row once all sixteen missions are done, never on the start-up screen.
void vtl_Object_obj_pause_Other_12(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    GlobalVar(uv::pause) = 1;
    SetAll(self, other, res::obj_hud, bv::visible, Real(0));
    const bool startup = Truncated(GetVar(self, uv::startup_screen));
    const double jukebox =
        startup || Below(Global(uv::total_missions_complete), kAllMissions) ? 0 : kJukeboxRow;
    Var(self, uv::jukebox_unlocked) = jukebox;
    const bool missions = Equal(Global(uv::game_mode), 0);
    double y = kColumnTop;
    if (missions && !(IsSet(GetVar(self, uv::startup_screen)) &&
                      !Truncated(GetVar(self, uv::level_already_complete)))) {
        if (IsSet(GetVar(self, uv::already_not_hit))) y -= kNotHitRise;
        if (jukebox > 0.5) y -= kJukeboxRise;
    }
    const double x = Num(Var(self, bv::view_wview, 0).Get()) * (1 + Global(uv::coop)) / 2;

    const RValue id = CreateButton(self, other, x, y, res::obj_btn_resume);
    {
        CInstance* it_self = self;
        CInstance* it_other = other;
        for (WithStatement with(it_self, it_other, static_cast<int32_t>(Num(id))); with.More();
             with.Next())
            Script(vtl_Script_scr_select_by_default, it_self, it_other);
    }
    if (jukebox > 0.5) CreateButton(self, other, x, y + kRow, res::obj_btn_jukebox);
    CreateButton(self, other, x, y + kRow + jukebox, res::obj_btn_help);
    CreateButton(self, other, x, y + 2 * kRow + jukebox, res::obj_btn_controls);
    if (!IsSet(GetVar(self, uv::startup_screen)))
        CreateButton(self, other, x, y + 3 * kRow + jukebox, res::obj_btn_quit);
    RValue result;
    if (!IsSet(GetVar(self, uv::startup_screen)))
        CallScript(vtl_Script_audio_pause_all_2, self, other, result);
    SetAll(self, other, res::obj_par_button, bv::visible, Real(0));
    if (missions) PauseTexts_PlayTime(self, other);
}
