// The settings room with a fresh save area: the value buttons wrap at both
// ends and each change is in slot 1's file at once, the volumes reach their
// gains, the switches flip their flags (full screen the window too), the
// captions read as the player sees them, the column closes up without a
// touch screen and follows one that appears, and the save folder line is
// shortened in its middle when the screen is too narrow for it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/script/builtin_functions.h"
#include "engine/script/compiled_calls.h"
#include "engine/support/save_area.h"
#include "game/game_names.h"
#include "tests/common/builtin_call.h"
#include "tests/game/game_harness.h"
#include "tests/game/harness_answers.h"
#include "tests/game/menus/caption_recorder.h"
#include "tests/game/save_area_files.h"

namespace {

std::vector<double> g_fullScreenCalls;
void RecordSettingsFullScreen(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    g_fullScreenCalls.push_back(ValueToReal(&args[0]));
    HarnessAnswers.fullScreen = ValueToReal(&args[0]) > 0.5;
    result = RValue::Real(0);
}

class SettingsScreenTest : public GameHarness {
protected:
    void SetUp() override {
        GameHarness::SetUp();
        RecordMenuCaptions();
        ReplaceBuiltinFunction("window_set_fullscreen", RecordSettingsFullScreen);
        g_fullScreenCalls.clear();
        SetGlobal("user", 1);
        SetGlobal("is_spanish", 0);
    }
    std::string Slot() const { return files->save.File("Valmorth_Tessrift_Save_1"); }
    static void Event(CInstance* button, int n) {
        ASSERT_NE(button, nullptr);
        RValue r;
        CallBuiltin(bf::event_user, button, button, r, RValue::Real(n));
    }
    double Y(const char* object) const {
        CInstance* i = First(object);
        return i ? Real(i, "y") : -1;
    }
};

struct StepCase {
    const char* object;
    const char* global;
    double from;
    int event;  // 0 up, 1 down
    double to;
    const char* saved;
};

// Each case from a fresh save: the new value in memory and as the only
// key of the slot's file.
TEST_F(SettingsScreenTest, ValuesWrapAtBothEndsAndAreSavedAtOnce) {
    const StepCase cases[] = {
        {"obj_btn_op_turn_speed", "turn_speed", 4.5, 0, 2.5, "Turn=\"2.50\""},
        {"obj_btn_op_turn_speed", "turn_speed", 2.5, 1, 4.5, "Turn=\"4.50\""},
        {"obj_btn_op_turn_speed", "turn_speed", 3, 0, 3.5, "Turn=\"3.50\""},
        {"obj_btn_op_turn_speed", "turn_speed", 7, 0, 2.5, "Turn=\"2.50\""},
        {"obj_btn_op_turn_speed", "turn_speed", 7, 1, 6.5, "Turn=\"6.50\""},
        {"obj_btn_op_sound_effects", "op_effects_volume", 1, 0, 0, "Effects=\"0\""},
        {"obj_btn_op_sound_effects", "op_effects_volume", 0, 1, 1, "Effects=\"1\""},
        {"obj_btn_op_music", "op_music_volume", 0.9, 0, 0.95, "Music=\"0.95\""},
        {"obj_btn_op_music", "op_music_volume", 0.05, 1, 0, "Music=\"0\""},
        {"obj_btn_op_voice", "op_voice_volume", 0.8, 1, 0.75, "Voice=\"0.75\""},
        {"obj_btn_op_voice", "op_voice_volume", 1, 0, 0, "Voice=\"0\""},
    };
    GotoRoom("rm_settings");
    for (const StepCase& c : cases) {
        WriteSaveText(Slot(), "");
        SetGlobal(c.global, c.from);
        Event(First(c.object), c.event);
        EXPECT_NEAR(GlobalReal(c.global), c.to, 1e-9) << c.object << " from " << c.from;
        EXPECT_EQ(ReadSaveText(Slot()), std::string("[Options]\r\n") + c.saved + "\r\n")
            << c.object << " from " << c.from;
    }
}

// 0.05 down reaches 0 (the 0.04 threshold), the next step down wraps to 1;
// twenty steps up from 0 reach 1 through the sums' rounding, and one more
// wraps to 0.
TEST_F(SettingsScreenTest, AVolumeRunsThroughItsTwentyOneValues) {
    GotoRoom("rm_settings");
    CInstance* music = First("obj_btn_op_music");
    SetGlobal("op_music_volume", 0.05);
    Event(music, 1);
    EXPECT_NEAR(GlobalReal("op_music_volume"), 0, 1e-9);
    Event(music, 1);
    EXPECT_EQ(GlobalReal("op_music_volume"), 1);
    SetGlobal("op_music_volume", 0);
    for (int k = 1; k <= 20; ++k) {
        Event(music, 0);
        ASSERT_NEAR(GlobalReal("op_music_volume"), 0.05 * k, 1e-9) << k;
    }
    Event(music, 0);
    EXPECT_EQ(GlobalReal("op_music_volume"), 0);
}

// The volume's own gain script runs with the new value; the turn speed has
// none.
TEST_F(SettingsScreenTest, VolumesReachTheirSoundsAtOnce) {
    GotoRoom("rm_settings");
    TakeAudioCalls("audio_sound_gain");
    SetGlobal("op_music_volume", 0.5);
    Event(First("obj_btn_op_music"), 0);
    const std::vector<std::string> music = TakeAudioCalls("audio_sound_gain");
    ASSERT_EQ(music.size(), 9u);
    EXPECT_EQ(music[0], "45 0.55 0 \"snd_heart_beat\"");
    SetGlobal("op_voice_volume", 0.5);
    Event(First("obj_btn_op_voice"), 1);
    const std::vector<std::string> voice = TakeAudioCalls("audio_sound_gain");
    ASSERT_EQ(voice.size(), 45u);
    EXPECT_NE(voice[0].find(" 0.45 0 \"snd_en_"), std::string::npos) << voice[0];
    SetGlobal("op_effects_volume", 1);
    Event(First("obj_btn_op_sound_effects"), 0);
    const std::vector<std::string> effects = TakeAudioCalls("audio_sound_gain");
    ASSERT_EQ(effects.size(), 31u);
    EXPECT_EQ(effects[0], "71 0 0 \"snd_squish\"");
    Event(First("obj_btn_op_turn_speed"), 0);
    EXPECT_TRUE(TakeAudioCalls("audio_sound_gain").empty());
}

struct SwitchCase {
    const char* object;
    const char* global;
    const char* key;
};

// Off to on to off, each written; only full screen touches the window.
TEST_F(SettingsScreenTest, EachSwitchFlipsItsFlagAndIsSaved) {
    SetGlobal("has_touch", 1);  // the touch-joystick switch is there
    GotoRoom("rm_settings");
    const SwitchCase cases[] = {{"obj_btn_op_controls", "option_floating_joys", "TouchJoys"},
                                {"obj_btn_op_invert_camera", "option_invert", "Invert"},
                                {"obj_btn_op_fullscreen", "window_fullscreen", "Fullscreen"}};
    for (const SwitchCase& c : cases) {
        WriteSaveText(Slot(), "");
        SetGlobal(c.global, 0);
        for (const double expected : {1.0, 0.0}) {
            Event(First(c.object), 0);
            EXPECT_EQ(GlobalReal(c.global), expected) << c.object;
            const std::string value = expected > 0 ? "1" : "0";
            EXPECT_EQ(ReadSaveText(Slot()),
                      std::string("[Options]\r\n") + c.key + "=\"" + value + "\"\r\n")
                << c.object;
        }
    }
    EXPECT_EQ(g_fullScreenCalls, (std::vector<double>{1, 0}));
}

// As drawn: the half steps shortened to one decimal, whole numbers without
// decimals, the default marker within the comparison's epsilon, percentages
// and the switch captions, in both languages.
TEST_F(SettingsScreenTest, CaptionsReadAsThePlayerSeesThem) {
    SetGlobal("has_touch", 1);
    GotoRoom("rm_settings");
    CInstance* turn = First("obj_btn_op_turn_speed");
    const auto turnText = [&](double v) {
        SetGlobal("turn_speed", v);
        return DrawnCaption(vtl_Object_obj_btn_op_turn_speed_Draw_0, turn);
    };
    EXPECT_EQ(turnText(3.5), "Turn Speed#3.5 (Default)");
    EXPECT_EQ(turnText(4), "Turn Speed#4");
    EXPECT_EQ(turnText(2.5), "Turn Speed#2.5");
    CInstance* effects = First("obj_btn_op_sound_effects");
    SetGlobal("op_effects_volume", 0.7);
    Event(effects, 0);
    Event(effects, 1);
    EXPECT_EQ(DrawnCaption(vtl_Object_obj_btn_op_sound_effects_Draw_0, effects),
              "Effects Volume#70% (Default)");
    SetGlobal("op_effects_volume", 1);
    Event(effects, 0);
    EXPECT_EQ(DrawnCaption(vtl_Object_obj_btn_op_sound_effects_Draw_0, effects),
              "Effects Volume#0%");
    Event(effects, 1);
    EXPECT_EQ(DrawnCaption(vtl_Object_obj_btn_op_sound_effects_Draw_0, effects),
              "Effects Volume#100%");
    SetGlobal("window_fullscreen", 1);
    EXPECT_EQ(DrawnCaption(vtl_Object_obj_btn_op_fullscreen_Draw_0, First("obj_btn_op_fullscreen")),
              "Fullscreen#On");
    // The volume caption sits 2 above the button at 0.9 of text_scale.
    const std::vector<std::string> drawn =
        DrawnCaptions(vtl_Object_obj_btn_op_sound_effects_Draw_0, effects);
    ASSERT_EQ(drawn.size(), 1u);
    const double x = Real(effects, "x"), y = Real(effects, "y");
    char place[64];
    std::snprintf(place, sizeof place, "caption %g %g '", x, y - 2);
    EXPECT_EQ(drawn[0].rfind(place, 0), 0u) << drawn[0];
    EXPECT_EQ(drawn[0].substr(drawn[0].rfind(' ') + 1), "0.45");

    SetGlobal("is_spanish", 1);
    GotoRoom("rm_settings");
    turn = First("obj_btn_op_turn_speed");
    EXPECT_EQ(turnText(3.5), "Rapidez de vuelta#3,5 (Defecto)");
    SetGlobal("option_invert", 0);
    EXPECT_EQ(
        DrawnCaption(vtl_Object_obj_btn_op_invert_camera_Draw_0, First("obj_btn_op_invert_camera")),
        "Invertir vuelta#Apagado");
    SetGlobal("option_floating_joys", 1);
    EXPECT_EQ(DrawnCaption(vtl_Object_obj_btn_op_controls_Draw_0, First("obj_btn_op_controls")),
              "Joysticks táctiles#Flotante");
}

// Without a touch screen the switch is gone and the column above it is one
// row (40) higher; a touch screen that appears restarts the room with it.
TEST_F(SettingsScreenTest, TheTouchSwitchFollowsTheTouchScreen) {
    SetGlobal("has_touch", 0);
    GotoRoom("rm_settings");
    EXPECT_EQ(First("obj_btn_op_controls"), nullptr);
    EXPECT_EQ(Y("obj_btn_op_turn_speed"), 140);
    EXPECT_EQ(Y("obj_btn_op_fullscreen"), 340);
    EXPECT_EQ(Y("obj_btn_op_save_name"), 380);
    SetGlobal("has_touch", 1);
    GotoRoom("rm_settings");
    EXPECT_EQ(Y("obj_btn_op_controls"), 140);
    EXPECT_EQ(Y("obj_btn_op_turn_speed"), 180);
    EXPECT_EQ(Y("obj_btn_op_save_name"), 420);
    // The screen's step notices the change (the controller keeps has_touch
    // as the desktop reports it: none).
    SetGlobal("has_touch", 0);
    Step(1);
    EXPECT_EQ(First("obj_btn_op_controls"), nullptr);
    EXPECT_EQ(Y("obj_btn_op_turn_speed"), 140);
}

// A window that cannot go full screen (macOS 10.6.8) has no switch; the
// export button, already in the room though not yet created, moves up a
// row, and the rename button takes that place.
TEST_F(SettingsScreenTest, NoFullScreenSwitchWhereTheWindowCannotGoFullScreen) {
    HarnessAnswers.osVersion = 167796744;
    SetGlobal("has_touch", 1);
    GotoRoom("rm_settings");
    EXPECT_EQ(First("obj_btn_op_fullscreen"), nullptr);
    EXPECT_EQ(Y("obj_btn_op_save_name"), 380);
    EXPECT_EQ(Y("obj_btn_op_invert_camera"), 340);
    HarnessAnswers.osVersion = 167833600;
    GotoRoom("rm_settings");
    EXPECT_NE(First("obj_btn_op_fullscreen"), nullptr);
}

// The save line names the whole save folder; on a screen too narrow for it
// the path loses characters from its middle, "…" in their place, and fits.
TEST_F(SettingsScreenTest, TheSaveFolderLineIsShortenedInItsMiddle) {
    SetGlobal("has_touch", 1);
    GotoRoom("rm_settings");
    CInstance* screen = First("obj_mnu_settings");
    const RValue id = Var(screen, "game_save_id");
    ASSERT_EQ(id.Kind(), VALUE_STRING);
    const std::string folder = id.pString->Text();
    const std::string caption = "Save File Location: ";
    const auto line = [&] {
        for (const std::string& call : DrawnCaptions(vtl_Object_obj_mnu_settings_Draw_0, screen))
            if (call.find(caption) != std::string::npos) {
                return CaptionText(call);
            }
        return std::string("none");
    };
    const auto width = [&](const std::string& text) {
        RValue w;
        CallBuiltin(bf::draw_set_font, screen, screen, w, RValue::Real(2));
        CallBuiltin(bf::string_width, screen, screen, w, RValue::Text(text.c_str()));
        return ValueToReal(&w) * 0.5;
    };
    SetGlobal("overscan_h", 7);
    const double full = width(caption + folder);
    ASSERT_GT(full, 60);
    SetVar(screen, "room_width", RValue::Real(full + 14 + 1));
    EXPECT_EQ(line(), caption + folder);
    SetVar(screen, "room_width", RValue::Real(full + 14 - 20));
    const std::string shortened = line();
    const size_t cut = shortened.find("…");
    ASSERT_NE(cut, std::string::npos) << shortened;
    EXPECT_EQ(shortened.rfind(caption + folder.substr(0, cut - caption.size()), 0), 0u);
    const std::string tail = shortened.substr(cut + std::string("…").size());
    EXPECT_FALSE(tail.empty());
    EXPECT_EQ(folder.substr(folder.size() - tail.size()), tail);
    EXPECT_LE(width(shortened), full - 20);
    // No more is cut than needed: a few characters, not the whole path.
    EXPECT_GT(shortened.size() + 10, caption.size() + folder.size()) << shortened;
}

// A "#" in the folder's path is shown as itself (escaped from the legacy
// line break), not as a second line.
TEST_F(SettingsScreenTest, AHashInTheSaveFolderIsShownAsItself) {
    SetGlobal("has_touch", 1);
    GotoRoom("rm_settings");
    CInstance* screen = First("obj_mnu_settings");
    SetVar(screen, "room_width", RValue::Real(4000));
    SaveArea_SetDirectory((files->save.Path() + "/old#saves").c_str());
    std::string shown = "none";
    for (const std::string& call : DrawnCaptions(vtl_Object_obj_mnu_settings_Draw_0, screen))
        if (call.find("Save File Location: ") != std::string::npos) shown = CaptionText(call);
    SaveArea_SetDirectory(files->save.Path().c_str());
    EXPECT_NE(shown.find("/old\\#saves/"), std::string::npos) << shown;
}

// By keys alone: the turn speed is selected first on a desktop; Right steps
// it up, Down moves to the effects volume, Left steps that down; both are in
// the save at once.
TEST_F(SettingsScreenTest, KeysStepTheSelectedOption) {
    SetGlobal("turn_speed", 3.5);
    SetGlobal("op_effects_volume", 0.7);
    SetGlobal("input_mode", 0);
    GotoRoom("rm_settings");
    Step(5);
    EXPECT_EQ(Real(First("obj_btn_op_turn_speed"), "image_index"), 1);
    for (const char* key : {"right", "down", "left"}) {
        Input(std::string("1 key down ") + key + "\n2 key up " + key + "\n");
        Step(2);
    }
    EXPECT_EQ(GlobalReal("turn_speed"), 4);
    EXPECT_NEAR(GlobalReal("op_effects_volume"), 0.65, 1e-9);
    const std::string saved = ReadSaveText(Slot());
    EXPECT_NE(saved.find("Turn=\"4\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("Effects=\"0.65\""), std::string::npos) << saved;
}

// A first start (no save anywhere): the settings' full-screen switch reads
// as the window is, whether the window opened in full screen or not.
class FirstStartFullScreenTest : public GameHarness {
protected:
    void BeforeStart() override { HarnessAnswers.fullScreen = windowFull; }
    bool windowFull = false;
};

TEST_F(FirstStartFullScreenTest, TheSwitchReadsAsTheWindowIs) {
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "full screen window" : "windowed");
        if (full) {
            TearDown();
            windowFull = true;
            SetUp();
        }
        RecordMenuCaptions();
        Step(2);
        GotoRoom("rm_settings");
        const bool window = CallBuiltin("window_get_fullscreen").val > 0.5;
        EXPECT_EQ(window, full);
        EXPECT_EQ(DrawnCaption(vtl_Object_obj_btn_op_fullscreen_Draw_0,
                               First("obj_btn_op_fullscreen")),
                  window ? "Fullscreen#On" : "Fullscreen#Off");
    }
}

}  // namespace
