// The gamepad tables and small scripts on the packed game: which pad family
// a description names (and the HUD's glyph sprite that follows), the last
// connected slot, the per-slot control tables the controller rewrites every
// other step, the wrappers' arguments and the display and platform scripts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/runtime/instance.h"
#include "engine/runtime/value_conversions.h"
#include "engine/script/compiled_calls.h"
#include "game/game_names.h"
#include "game/game_values.h"
#include "tests/game/game_harness.h"
#include "tests/game/harness_answers.h"

namespace {

class PadScriptsTest : public GameHarness {
protected:
    void SetUp() override {
        GameHarness::SetUp();
        GotoRoom(kBlankRoom);
        self = First("obj_score_control");
        ASSERT_NE(self, nullptr);
    }
    void TearDown() override {
        EXPECT_EQ(Errors(), "");
        GameHarness::TearDown();
    }
    template <typename... Args>
    RValue Call(CompiledScriptFn script, const Args&... args) {
        RValue result;
        CallScript(script, self, self, result, args...);
        return result;
    }
    static std::string Text(const RValue& v) {
        return v.Kind() == VALUE_STRING && v.pString ? v.pString->Text() : "<not text>";
    }
    CInstance* self = nullptr;
};

RValue PadN(double v) {
    return RValue::Real(v);
}
RValue PadS(const char* t) {
    return RValue::Text(t);
}

TEST_F(PadScriptsTest, PadFamiliesFromTheDescription) {
    const struct {
        const char* description;
        int axes, buttons;
        double ps, xb, sprite;
    } cases[] = {
        {"PS4", 6, 16, 0, 0, 18},  // neither "ps4 " nor " ps3"
        {"Sony PLAYSTATION(R)3 Controller", 4, 16, 1, 0, 21},
        {"my ps3 pad", 4, 16, 1, 0, 21},
        {"Wireless Controller", 62, 16, 1, 0, 21},
        {"WIRELESS CONTROLLER", 64, 14, 1, 0, 21},
        {"Wireless Controller", 62, 14, 0, 0, 18},
        {"Xbox 360 Controller", 6, 15, 0, 1, 20},
        {"X-Box One pad", 6, 15, 0, 1, 20},
        {"NVIDIA Controller v01.04", 6, 15, 0, 1, 20},
        {"DualShock xbox", 6, 15, 1, 1, 21},  // both: PlayStation first
        {"", 6, 15, 0, 0, 18},
        {"Generic USB Joystick", 4, 12, 0, 0, 18},
        {"Sony Wireless Controller", 4, 16, 1, 0, 21},
        {"Sony pad", 4, 16, 0, 0, 18},
        {"pad ps3", 4, 16, 1, 0, 21},  // " ps3" at the end
        {"PS1 pad", 4, 16, 1, 0, 21},
        {"ps2 pad", 4, 16, 1, 0, 21},
        {"ps4 pad", 4, 16, 1, 0, 21},
        {"ps5 pad", 4, 16, 1, 0, 21},
        {"ps5", 4, 16, 0, 0, 18},
        {"X360 pad", 6, 15, 0, 1, 20},
    };
    HarnessPad& pad = HarnessAnswers.pads[1];
    pad.connected = true;
    for (const auto& c : cases) {
        pad.description = c.description;
        pad.axisCount = c.axes;
        pad.buttonCount = c.buttons;
        EXPECT_EQ(Num(Call(vtl_Script_gp_is_ps, PadN(1))), c.ps) << c.description;
        EXPECT_EQ(Num(Call(vtl_Script_gp_is_xb, PadN(1))), c.xb) << c.description;
        Call(vtl_Script_scr_set_gamepad_sprite, PadN(1), PadN(1));
        EXPECT_EQ(GlobalReal("gp_sprites", 1), c.sprite) << c.description;
    }
    // A very long description is only searched.
    pad.description = std::string(100000, 'q');
    EXPECT_EQ(Num(Call(vtl_Script_gp_is_xb, PadN(1))), 0);
    // Slot -1 and an unconnected slot read no description.
    pad.description = "xbox";
    EXPECT_EQ(Num(Call(vtl_Script_gp_is_xb, PadN(-1))), 0);
    Call(vtl_Script_scr_set_gamepad_sprite, PadN(0), PadN(3));
    EXPECT_EQ(GlobalReal("gp_sprites", 0), 18);
}

// A bare "Wireless Controller" is a PlayStation pad by its axis and button
// counts, which differ between Windows and macOS; elsewhere it is not one.
TEST_F(PadScriptsTest, AWirelessControllerByItsCountsOnEachSystem) {
    const struct {
        double os;
        int axes, buttons;
        double ps;
    } cases[] = {
        {0, 6, 19, 1}, {0, 6, 18, 0}, {0, 7, 19, 0}, {0, 62, 16, 0}, {0, 64, 14, 0},
        {1, 6, 19, 0}, {1, 62, 16, 1}, {1, 64, 14, 1}, {4, 62, 16, 0}, {4, 6, 19, 0},
    };
    HarnessPad& pad = HarnessAnswers.pads[0];
    pad.connected = true;
    pad.description = "Wireless Controller";
    for (const auto& c : cases) {
        HarnessAnswers.osType = c.os;
        pad.axisCount = c.axes;
        pad.buttonCount = c.buttons;
        EXPECT_EQ(Num(Call(vtl_Script_gp_is_ps, PadN(0))), c.ps)
            << c.os << " " << c.axes << " " << c.buttons;
    }
}

// Without gamepad support no slot is the last one, no pad has a family, and
// the tables keep the standard codes with no threshold set.
TEST_F(PadScriptsTest, WithoutGamepadSupport) {
    HarnessAnswers.padSupported = false;
    HarnessAnswers.pads[0].connected = true;
    HarnessAnswers.pads[1].connected = true;
    HarnessAnswers.pads[0].description = "DualShock 4";
    HarnessAnswers.pads[1].description = "Xbox One";
    EXPECT_EQ(Num(Call(vtl_Script_scr_gamepad_last)), -1);
    EXPECT_EQ(Num(Call(vtl_Script_gp_is_ps, PadN(0))), 0);
    EXPECT_EQ(Num(Call(vtl_Script_gp_is_xb, PadN(1))), 0);
    SetGlobal("gamepad_devices", 1);
    HarnessAnswers.calls.clear();
    Call(vtl_Script_scr_remap_gamepads);
    EXPECT_TRUE(HarnessAnswers_Calls("gamepad_set_button_threshold").empty());
    for (int slot = 0; slot <= 1; ++slot) EXPECT_EQ(GlobalReal("gp_select_2", slot), 32777);
}

TEST_F(PadScriptsTest, TheCleanNameOfAnXInputPad) {
    HarnessAnswers.pads[0].connected = true;
    HarnessAnswers.pads[0].description = "  Xbox 360 Controller (XInput STANDARD GAMEPAD)  ";
    EXPECT_EQ(Text(Call(vtl_Script_scr_clean_controller_name, PadN(0))), "XInput Gamepad");
}

// The walk up the slots: every empty slot extends it by one, up to 32.
TEST_F(PadScriptsTest, TheLastConnectedSlot) {
    const struct {
        int slots;
        std::vector<int> connected;
        double last;
    } cases[] = {{4, {}, 0}, {4, {0, 2}, 2}, {4, {3}, 3}, {0, {}, -1}, {12, {11}, 11}, {1, {}, 0}};
    for (const auto& c : cases) {
        HarnessAnswers.padSlots = c.slots;
        for (HarnessPad& p : HarnessAnswers.pads) p.connected = false;
        for (int s : c.connected) HarnessAnswers.pads[s].connected = true;
        EXPECT_EQ(Num(Call(vtl_Script_scr_gamepad_last)), c.last) << c.slots;
    }
}

// Every table but select holds its control's standard code.
const struct {
    const char* table;
    double code;
} kStandardTables[] = {
    {"gp_face1_2", 32769},      {"gp_face2_2", 32770},     {"gp_face3_2", 32771},
    {"gp_face4_2", 32772},      {"gp_padd_2", 32782},      {"gp_padu_2", 32781},
    {"gp_padl_2", 32783},       {"gp_padr_2", 32784},      {"gp_shoulderl_2", 32773},
    {"gp_shoulderlb_2", 32775}, {"gp_shoulderr_2", 32774}, {"gp_shoulderrb_2", 32776},
    {"gp_start_2", 32778},      {"gp_axislh_2", 32785},    {"gp_axislv_2", 32786},
    {"gp_axisrh_2", 32787},     {"gp_axisrv_2", 32788}};

// The controller counts the pads and rewrites the tables on every other
// end step: slots 0 .. gamepad_devices, select as raw button 16, threshold
// 0.11 on each.
TEST_F(PadScriptsTest, TheRemapCoversSlotsUpToTheDeviceCount) {
    const struct {
        std::vector<int> connected;
        double devices;
    } cases[] = {{{}, 1}, {{0, 2}, 3}};
    for (const auto& c : cases) {
        for (HarnessPad& p : HarnessAnswers.pads) p.connected = false;
        for (int s : c.connected) HarnessAnswers.pads[s].connected = true;
        for (int slot = 0; slot < 6; ++slot) SetGlobal("gp_select_2", RValue::Real(-1), slot);
        HarnessAnswers.calls.clear();
        Step(2);
        ASSERT_EQ(GlobalReal("gamepad_devices"), c.devices);
        const auto thresholds = HarnessAnswers_Calls("gamepad_set_button_threshold");
        ASSERT_EQ(thresholds.size(), static_cast<size_t>(c.devices + 1));
        for (int slot = 0; slot <= c.devices; ++slot) {
            EXPECT_EQ(thresholds[slot],
                      "gamepad_set_button_threshold " + std::to_string(slot) + " 0.11");
            EXPECT_EQ(GlobalReal("gp_select_2", slot), 16) << slot;
            for (const auto& [table, code] : kStandardTables)
                EXPECT_EQ(GlobalReal(table, slot), code) << table << " " << slot;
        }
        EXPECT_EQ(GlobalReal("gp_select_2", c.devices + 1), -1);
    }
}

TEST_F(PadScriptsTest, TrimAndNumberText) {
    const struct {
        const char* in;
        const char* out;
    } trims[] = {{"   a  ", "a"}, {"", ""}, {"     ", ""}, {"\tb ", "\tb"}, {" c\n", "c\n"}};
    for (const auto& t : trims)
        EXPECT_EQ(Text(Call(vtl_Script_string_trim, PadS(t.in))), t.out) << '"' << t.in << '"';
    const struct {
        double spanish, value;
        const char* out;
    } numbers[] = {
        {1, 2.5, "2,50"}, {0, 2.5, "2.50"}, {1, 12, "12"}, {1, 123456789012.25, "123456789012,25"}};
    for (const auto& n : numbers) {
        SetGlobal("is_spanish", n.spanish);
        EXPECT_EQ(Text(Call(vtl_Script_format_number, PadN(n.value))), n.out) << n.value;
    }
}

TEST_F(PadScriptsTest, WrappersPassTheirArguments) {
    HarnessAnswers.calls.clear();
    Call(vtl_Script_audio_play_sound_2, PadN(3), PadN(10), PadN(0), PadS("snd_other"));
    Call(vtl_Script_audio_sound_gain_id_2, PadN(7), PadN(0.5));
    Call(vtl_Script_audio_stop_sound_2, PadN(3), PadS("snd_shot"));
    const std::vector<std::string> expected = {"audio_play_sound 3 10 0",
                                               "audio_sound_gain 7 0.5 0", "audio_stop_sound 3"};
    EXPECT_EQ(HarnessAnswers_Calls("audio_"), expected);
    Input("1 key down up\n");
    Step(1);
    EXPECT_EQ(Num(Call(vtl_Script_keyboard_check_2, PadN(-1), PadN(38))), 1);
    EXPECT_EQ(Num(Call(vtl_Script_keyboard_check_2, PadN(5), PadN(38))), 1);
    EXPECT_EQ(Num(Call(vtl_Script_keyboard_check_2, PadN(-1), PadN(40))), 0);
    EXPECT_EQ(Num(Call(vtl_Script_keyboard_get_count_2)), 1);
    EXPECT_EQ(Num(Call(vtl_Script_keyboard_get_id_2)), -1);
    EXPECT_EQ(Text(Call(vtl_Script_keyboard_get_description_2)), "");
}

// Shadowed text: two black copies at alpha 0.8 one unit below, the left one
// first, then the text; the bordered bar: a black rectangle one
// pixel larger, then the bar without its own border one unit along z. The
// controls page: labels left of x, controls right, at half scale in font 2.
// (Texts log as numbers.)
TEST_F(PadScriptsTest, DisplayScriptsDrawWhatTheyWrap) {
    HarnessAnswers.calls.clear();
    Call(vtl_Script_draw_text_transformed_2, PadN(10), PadN(20), PadS("hi"), PadN(2), PadN(3),
         PadN(45));
    Call(vtl_Script_draw_healthbar_2, PadN(1), PadN(2), PadN(30), PadN(8), PadN(50), PadN(0),
         PadN(255), PadN(65280), PadN(0), PadN(1), PadN(1));
    Call(vtl_Script_draw_healthbar_2, PadN(1), PadN(2), PadN(30), PadN(8), PadN(50), PadN(0),
         PadN(255), PadN(65280), PadN(0), PadN(1), PadN(0));
    Call(vtl_Script_scr_strings_for_controls_list);
    Call(vtl_Script_scr_c_key_1, PadN(100), PadN(50));
    const std::vector<std::string> expected = {
        "draw_text_transformed_colour 9 21 0 2 3 45 0 0 0 0 0.8",
        "draw_text_transformed_colour 11 21 0 2 3 45 0 0 0 0 0.8",
        "draw_text_transformed 10 20 0 2 3 45",
        "draw_rectangle_colour 0 1 31 9 0 0 0 0 0",
        "d3d_transform_add_translation 0 0 1",
        "draw_healthbar 1 2 30 8 50 0 255 65280 0 1 0",
        "d3d_transform_add_translation 0 0 -1",
        "d3d_transform_add_translation 0 0 1",
        "draw_healthbar 1 2 30 8 50 0 255 65280 0 1 0",
        "d3d_transform_add_translation 0 0 -1",
        "draw_set_font 2",
        "draw_text_ext_transformed 18 50 0 27 1000 0.5 0.5 0",
        "draw_text_ext_transformed 182 50 0 27 1000 0.5 0.5 0"};
    std::vector<std::string> drawn;
    for (const std::string& c : HarnessAnswers.calls)
        if (c.rfind("draw_", 0) == 0 || c.rfind("d3d_transform_add", 0) == 0) drawn.push_back(c);
    EXPECT_EQ(drawn, expected);
    // Each page draws its own two columns (numbers stand for the texts here,
    // as the recorder logs a text argument as 0).
    const struct {
        const char* variable;
        double marker;
    } columns[] = {{"str_mouse_controls_1", 5},
                   {"str_mouse_controls_2", 6},
                   {"str_gamepad_controls_1", 7},
                   {"str_gamepad_controls_2", 8}};
    for (const auto& c : columns) SetVar(self, c.variable, RValue::Real(c.marker));
    HarnessAnswers.calls.clear();
    Call(vtl_Script_scr_c_key_1, PadN(100), PadN(50));
    Call(vtl_Script_scr_c_gamepad, PadN(200), PadN(60));
    EXPECT_EQ(HarnessAnswers_Calls("draw_text_ext_transformed"),
              (std::vector<std::string>{"draw_text_ext_transformed 18 50 5 27 1000 0.5 0.5 0",
                                        "draw_text_ext_transformed 182 50 6 27 1000 0.5 0.5 0",
                                        "draw_text_ext_transformed 118 60 7 27 1000 0.5 0.5 0",
                                        "draw_text_ext_transformed 282 60 8 27 1000 0.5 0.5 0"}));
}

// The runner reports the desktop platform it was written for.
TEST_F(PadScriptsTest, PlatformQuestions) {
    EXPECT_EQ(Num(Call(vtl_Script_device_can_quit_game)), 1);
    EXPECT_EQ(Num(Call(vtl_Script_scr_is_windowed_os)), 1);
    EXPECT_EQ(Num(Call(vtl_Script_device_has_touchscreen)), 0);
    SetGlobal("touch_or_mouse", 1);
    Call(vtl_Script_scr_set_input_mode_touch_or_mouse);
    EXPECT_EQ(GlobalReal("input_mode"), 2);
    SetGlobal("touch_or_mouse", 2);
    Call(vtl_Script_scr_set_input_mode_touch_or_mouse);
    EXPECT_EQ(GlobalReal("input_mode"), 3);
}

TEST_F(PadScriptsTest, ControlsTextsInBothLanguages) {
    SetGlobal("is_spanish", 1);
    Call(vtl_Script_scr_strings_for_controls_list);
    EXPECT_EQ(Text(Var(self, "str_keyboard_mouse")), "Controles de teclado+rat\u00f3n");
    EXPECT_NE(Text(Var(self, "str_gamepad_controls_1")).find("Cambliar armas:"), std::string::npos);
    SetGlobal("is_spanish", 0);
    Call(vtl_Script_scr_strings_for_controls_list);
    EXPECT_EQ(Text(Var(self, "str_gamepad_controls_2")),
              "L2 or R2#Y#X#A#Arrows or L/R#Left Joystick#Right Joystick#Start or Select");
    EXPECT_EQ(Text(Var(self, "str_touchscreen")), "Touchscreen Controls");
    // Each controls column has a line per label, but the keyboard's pause
    // keys take three lines in English and two in Spanish.
    const struct {
        const char *labels, *controls;
        size_t extraEnglish, extraSpanish;
    } kColumns[] = {{"str_mouse_controls_1", "str_mouse_controls_2", 2, 1},
                    {"str_gamepad_controls_1", "str_gamepad_controls_2", 0, 0},
                    {"str_touch_controls_1", "str_touch_controls_2", 0, 0}};
    auto lines = [](const std::string& text) {
        return static_cast<size_t>(std::count(text.begin(), text.end(), '#')) + 1;
    };
    for (const int spanish : {0, 1}) {
        SetGlobal("is_spanish", spanish);
        Call(vtl_Script_scr_strings_for_controls_list);
        for (const auto& c : kColumns) {
            const size_t labels = lines(Text(Var(self, c.labels)));
            EXPECT_GE(labels, 7u) << c.labels;
            EXPECT_EQ(lines(Text(Var(self, c.controls))),
                      labels + (spanish ? c.extraSpanish : c.extraEnglish))
                << c.controls << " " << spanish;
        }
    }
}

}  // namespace
