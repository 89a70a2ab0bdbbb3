// The pause controller in an arena (never won for want of zombies): the
// start-up screen and its first Escape, the pause toggle and its menu, the
// pause on focus loss and on a lost pad, the level-end fade and the quit.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/builtins/common/typed_forms.h"
#include "engine/room/room_table.h"
#include "engine/runtime/value_conversions.h"
#include "engine/script/compiled_calls.h"
#include "game/game_names.h"
#include "tests/common/build_paths.h"
#include "tests/game/game_harness.h"
#include "tests/game/harness_answers.h"

namespace {

class PauseControllerTest : public GameHarness {
public:
    // Played on the sample board: every floor kind and prop round a player at
    // (640, 360) in rm_onslaught_facility of the test game.
    PauseControllerTest() { gameFile = vttest::BoardGameFile(); }

protected:
    void SetUp() override {
        GameHarness::SetUp();
        for (const char* g : {"coop", "input_mode", "weather", "weatherSelected", "is_spanish"})
            SetGlobal(g, 0);
        SetGlobal("game_mode", 1);
        SetGlobal("gp_1", -1);
        SetGlobal("gp_2", -1);
        GotoRoom("rm_onslaught_facility");
        pause = First("obj_pause");
        ASSERT_NE(pause, nullptr);
    }
    size_t Count(const char* object) const { return Instances(object).size(); }
    std::string Text(CInstance* instance, const char* name) const {
        const RValue value = Var(instance, name);
        return value.Kind() == VALUE_STRING ? std::string(value.pString->m_Text) : "?";
    }
    // A key pressed in one step and released in the next.
    void Tap(const std::string& key) {
        Input("1 key down " + key + "\n2 key up " + key + "\n");
        Step(2);
    }
    void Press(const char* button) {
        CInstance* b = First(button);
        ASSERT_NE(b, nullptr) << button;
        event_user_direct(b, b, 0);
    }
    double Room() const { return Real(First("obj_score_control"), "room"); }
    bool Paused() const { return GlobalReal("pause") > 0.5; }

    CInstance* pause = nullptr;
};

TEST_F(PauseControllerTest, ALevelStartsPausedAndTheFirstEscapeReleaseStartsIt) {
    SetGlobal("total_missions_complete", 16);
    EXPECT_TRUE(Paused());
    EXPECT_EQ(Real(pause, "startup_screen"), 1);
    EXPECT_EQ(Count("obj_btn_resume"), 1u);
    EXPECT_EQ(Count("obj_btn_help"), 1u);
    EXPECT_EQ(Count("obj_btn_controls"), 1u);
    EXPECT_EQ(Count("obj_btn_quit"), 0u);
    EXPECT_EQ(Count("obj_btn_jukebox"), 0u);
    EXPECT_EQ(Text(First("obj_btn_resume"), "my_text"), "Start");
    EXPECT_EQ(Real(First("obj_btn_resume"), "visible"), 0);
    EXPECT_EQ(Real(First("obj_hud"), "visible"), 0);
    EXPECT_TRUE(HarnessAnswers_Calls("audio_pause_all").empty());

    Input("1 key down escape\n2 key up escape\n");
    Step(1);
    EXPECT_TRUE(Paused()) << "the press alone";
    Step(1);
    EXPECT_FALSE(Paused());
    EXPECT_EQ(Real(pause, "startup_screen"), 0);
    EXPECT_EQ(Count("obj_par_button"), 0u);
    EXPECT_EQ(Real(First("obj_hud"), "visible"), 1);
    EXPECT_TRUE(HarnessAnswers_Calls("audio_resume_all").empty()) << "nothing was paused";

    // The next pause offers the jukebox and quit, and pauses every sound.
    Tap("p");
    EXPECT_TRUE(Paused());
    EXPECT_EQ(Count("obj_btn_jukebox"), 1u);
    EXPECT_EQ(Count("obj_btn_quit"), 1u);
    EXPECT_EQ(Text(First("obj_btn_resume"), "my_text"), "Resume");
    EXPECT_EQ(HarnessAnswers_Calls("audio_pause_all").size(), 1u);
    Tap("backspace");
    EXPECT_FALSE(Paused());
    EXPECT_EQ(HarnessAnswers_Calls("audio_resume_all").size(), 1u);
}

// Resuming with fixed touch sticks puts player 1's two sticks back at their
// corners; floating sticks stay where they were.
TEST_F(PauseControllerTest, ResumingPutsFixedSticksAtTheirCorners) {
    CInstance* player = First("obj_player");
    ASSERT_NE(player, nullptr);
    SetGlobal("player1", Real(player, "id"));
    const double w = Real(pause, "view_wview", 0), h = Real(pause, "view_hview", 0);
    for (const double floating : {1.0, 0.0}) {
        SCOPED_TRACE(floating);
        SetGlobal("option_floating_joys", floating);
        for (const char* v : {"mx", "my", "sx", "sy"}) SetVar(player, v, RValue::Real(7));
        vtl_Object_obj_pause_Other_10(pause, pause);
        const bool fixed = floating == 0;
        EXPECT_EQ(Real(player, "mx"), fixed ? 85 : 7);
        EXPECT_EQ(Real(player, "my"), fixed ? h - 85 : 7);
        EXPECT_EQ(Real(player, "sx"), fixed ? w - 85 : 7);
        EXPECT_EQ(Real(player, "sy"), fixed ? h - 85 : 7);
        vtl_Object_obj_pause_Other_12(pause, pause);
    }
}

// Each pause key, and a pad's start or select button, toggles the pause on
// its release; a pad that does records itself as the last one used.
TEST_F(PauseControllerTest, EveryPauseKeyAndPadButtonToggles) {
    HarnessAnswers.pads[0].connected = true;
    HarnessAnswers.pads[1].connected = true;
    SetGlobal("gamepad_devices", 2);
    const struct {
        const char* what;
        const char* key;  // key code, or "" for a pad
        int pad;
        const char* table;  // the pad's button: the code this table holds for it
    } rows[] = {{"Escape", "#27", -1, ""},
                {"Backspace", "#8", -1, ""},
                {"Pause", "#19", -1, ""},
                {"M", "#77", -1, ""},
                {"P", "#80", -1, ""},
                {"start", "", 1, "gp_start_2"},
                {"select", "", 0, "gp_select_2"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        for (const bool before : {true, false}) {
            ASSERT_EQ(Paused(), before);
            SetGlobal("latest_gp", -1);
            if (r.pad < 0) {
                Input(std::string("1 key down ") + r.key + "\n2 key up " + r.key + "\n");
                Step(2);
            } else {
                const int32_t button = static_cast<int32_t>(GlobalReal(r.table, r.pad));
                HarnessAnswers.pads[r.pad].down.insert(button);
                Step(1);
                HarnessAnswers.pads[r.pad].down.erase(button);
                Step(1);
            }
            EXPECT_EQ(Paused(), !before);
            EXPECT_EQ(GlobalReal("latest_gp"), r.pad);
        }
    }
}

TEST_F(PauseControllerTest, FocusLossPausesOnlyInPlay) {
    StartPlay();
    Step(1);
    EXPECT_FALSE(Paused());
    HarnessAnswers.pausedNextStep = true;
    Step(1);
    EXPECT_TRUE(Paused());
    EXPECT_EQ(Count("obj_btn_quit"), 1u);
    // Lost again while paused: the menu stays as it is.
    HarnessAnswers.pausedNextStep = true;
    Step(2);
    EXPECT_EQ(Count("obj_par_button"), 4u);
}

struct PadCase {
    const char* name;
    bool coop;
    std::vector<int> unplugged;
    const char* message;
};

class LostPadTest : public PauseControllerTest, public testing::WithParamInterface<PadCase> {};

TEST_P(LostPadTest, APadUnpluggedInPlayPausesWithItsMessageOnce) {
    const PadCase& c = GetParam();
    HarnessAnswers.pads[0].connected = true;
    HarnessAnswers.pads[1].connected = true;
    SetGlobal("coop", c.coop ? 1 : 0);
    SetGlobal("gp_1", 0);
    SetGlobal("gp_2", c.coop ? 1 : -1);
    StartPlay();
    SetGlobal("input_mode", 1);
    SetGlobal("latest_gp", 0);
    Step(2);
    ASSERT_FALSE(Paused());
    for (int pad : c.unplugged) HarnessAnswers.pads[pad].connected = false;
    Step(1);
    EXPECT_TRUE(Paused());
    EXPECT_EQ(Text(pause, "str_input_disconnect"), c.message);
    StartPlay();
    EXPECT_EQ(Text(pause, "str_input_disconnect"), "");
    SetGlobal("input_mode", 1);
    Step(3);
    EXPECT_FALSE(Paused()) << "reported once";
}

const PadCase kPadCases[] = {
    {"alone", false, {0}, "Player 1's gamepad was disconnected."},
    {"coop_second", true, {1}, "Player 2's gamepad was disconnected."},
    {"coop_first", true, {0}, "Player 1's gamepad was disconnected."},
    {"coop_both", true, {0, 1}, "Player 2's gamepad was disconnected."},
};
INSTANTIATE_TEST_SUITE_P(Pads, LostPadTest, testing::ValuesIn(kPadCases),
                         [](const testing::TestParamInfo<PadCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(PauseControllerTest, TheLevelEndFadesFiftyNineStepsAndLeavesInTheSixtieth) {
    StartPlay();
    const double level = Room();
    SetGlobal("player_died", 1);
    for (int step = 1; step <= 59; ++step) {
        // Focus loss and the pause keys do nothing while the level ends.
        if (step == 10) HarnessAnswers.pausedNextStep = true;
        if (step == 20) Input("1 key down escape\n2 key up escape\n");
        Step(1);
        ASSERT_EQ(Room(), level) << step;
    }
    EXPECT_FALSE(Paused());
    EXPECT_EQ(Count("obj_par_button"), 0u);
    EXPECT_EQ(Real(pause, "my_fade"), 1);
    Step(1);
    EXPECT_EQ(Room(), Room_Find("rm_gameover"));
    EXPECT_EQ(GlobalReal("player_died"), 1);
}

struct EndSoundCase {
    const char* name;
    int playing;  // sound index playing at the room change, -1 none
    bool kept;
};

class LevelEndSoundTest : public PauseControllerTest,
                          public testing::WithParamInterface<EndSoundCase> {};

// At the room change a playing Spanish third game-over line or result line
// plays on into the end-of-level room (only the music and the heart beat
// stop); otherwise, the English lines included, every sound stops.
TEST_P(LevelEndSoundTest, OnlyASpanishResultLinePlaysOn) {
    const EndSoundCase& c = GetParam();
    StartPlay();
    SetGlobal("mission_complete", 1);
    Step(59);
    HarnessAnswers.playing.clear();
    if (c.playing >= 0) HarnessAnswers.playing.insert(c.playing);
    HarnessAnswers.calls.clear();
    Step(1);
    EXPECT_EQ(Room(), Room_Find("rm_gameover"));
    const std::vector<std::string> stops = HarnessAnswers_Calls("audio_stop_sound");
    if (c.kept) {
        EXPECT_NE(std::find(stops.begin(), stops.end(), "audio_stop_sound 45"), stops.end());
        EXPECT_TRUE(HarnessAnswers_Calls("audio_stop_all").empty());
    } else {
        EXPECT_EQ(HarnessAnswers_Calls("audio_stop_all").size(), 1u);
    }
}

const EndSoundCase kEndSounds[] = {
    {"nothing", -1, false},
    {"es_gameover_3", 27, true},
    {"es_mission_complete", 43, true},
    {"es_objective_complete", 44, true},
    {"en_gameover_3", 21, false},
    {"en_mission_complete", 35, false},
    {"en_objective_complete", 36, false},
    {"en_gameover_1", 19, false},
    {"es_gameover_2", 26, false},
};
INSTANTIATE_TEST_SUITE_P(Lines, LevelEndSoundTest, testing::ValuesIn(kEndSounds),
                         [](const testing::TestParamInfo<EndSoundCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(PauseControllerTest, QuitClearsTheLossAndLeavesAtTheEndOfTheStep) {
    StartPlay();
    Tap("escape");
    ASSERT_TRUE(Paused());
    SetGlobal("player_died", 1);
    SetGlobal("supplies_destroyed", 1);
    HarnessAnswers.calls.clear();
    Press("obj_btn_quit");
    EXPECT_EQ(GlobalReal("player_died"), 0);
    EXPECT_EQ(GlobalReal("supplies_destroyed"), 0);
    EXPECT_EQ(HarnessAnswers_Calls("audio_stop_all").size(), 1u);
    Step(1);
    EXPECT_EQ(Room(), Room_Find("rm_gameover"));
}

struct PageCase {
    const char* button;
    const char* flag;
};

class PauseMenuPageTest : public PauseControllerTest,
                          public testing::WithParamInterface<PageCase> {};

TEST_P(PauseMenuPageTest, APageOpensClosesAndReselectsItsButtonOneStepLater) {
    const PageCase& c = GetParam();
    StartPlay();
    SetVar(pause, "str_input_disconnect", RValue::Text("lost"));
    Tap("escape");
    ASSERT_TRUE(Paused());
    Press(c.button);
    EXPECT_EQ(Real(pause, c.flag), 1);
    EXPECT_EQ(Text(pause, "str_input_disconnect"), "");
    for (const char* other : {"obj_btn_help", "obj_btn_controls", "obj_btn_quit"})
        EXPECT_EQ(Real(First(other), "btn_disabled"), 1) << other;
    CInstance* resume = First("obj_btn_resume");
    EXPECT_EQ(Text(resume, "my_text"), "Back");
    EXPECT_EQ(Real(resume, "image_index"), 1) << "keyboard: Back is selected";
    EXPECT_EQ(Real(First(c.button), "image_index"), 0);

    Press("obj_btn_resume");
    EXPECT_TRUE(Paused());
    EXPECT_EQ(Real(pause, c.flag), 0);
    EXPECT_EQ(Text(resume, "my_text"), "Resume");
    for (const char* other : {"obj_btn_help", "obj_btn_controls", "obj_btn_quit"})
        EXPECT_EQ(Real(First(other), "btn_disabled"), 0) << other;
    EXPECT_EQ(Real(First(c.button), "image_index"), 0);
    Step(1);
    EXPECT_EQ(Real(First(c.button), "image_index"), 1);
    EXPECT_EQ(Real(resume, "image_index"), 0);

    // A pause key on an open page closes it; the next one resumes.
    Press(c.button);
    Tap("escape");
    EXPECT_TRUE(Paused());
    EXPECT_EQ(Real(pause, c.flag), 0);
    Tap("escape");
    EXPECT_FALSE(Paused());
}

// With the keyboard or a pad, opening a page moves the selection to "Back";
// with the mouse or by touch it stays where it was.
TEST_F(PauseControllerTest, OnlyKeysAndPadsMoveTheSelectionToBack) {
    StartPlay();
    Tap("escape");
    ASSERT_TRUE(Paused());
    for (const double mode : {0.0, 1.0, 2.0, 3.0}) {
        SCOPED_TRACE(mode);
        SetGlobal("input_mode", mode);
        CInstance* help = First("obj_btn_help");
        CInstance* resume = First("obj_btn_resume");
        SetVar(help, "image_index", RValue::Real(1));
        SetVar(resume, "image_index", RValue::Real(0));
        Press("obj_btn_help");
        const bool moves = mode < 2;
        EXPECT_EQ(Real(help, "image_index"), moves ? 0 : 1);
        EXPECT_EQ(Real(resume, "image_index"), moves ? 1 : 0);
        Press("obj_btn_resume");
    }
}

const PageCase kPages[] = {{"obj_btn_help", "view_help"}, {"obj_btn_controls", "view_controls"}};
INSTANTIATE_TEST_SUITE_P(Pages, PauseMenuPageTest, testing::ValuesIn(kPages),
                         [](const testing::TestParamInfo<PageCase>& info) {
                             return std::string(info.param.flag);
                         });

// With the music volume at 0 every track's gain is 0: the jukebox knocks,
// stops the music and starts another track, and sets no gain of its own.
TEST_F(PauseControllerTest, TheJukeboxAtMusicVolumeZeroChangesTheTrackSilently) {
    SetGlobal("total_missions_complete", 16);
    SetGlobal("previous_music", 3);
    StartPlay();
    Tap("escape");
    HarnessAnswers.calls.clear();
    RValue r;
    CallScript(vtl_Script_scr_set_music_gain, pause, pause, r, RValue::Real(0));
    const std::vector<std::string> gains = HarnessAnswers_Calls("audio_sound_gain");
    HarnessAnswers.calls.clear();
    Press("obj_btn_jukebox");
    const std::vector<std::string> played = HarnessAnswers_Calls("audio_play_sound");
    ASSERT_EQ(played.size(), 2u);
    EXPECT_EQ(played[0].rfind("audio_play_sound 84 ", 0), 0u) << played[0];
    EXPECT_EQ(HarnessAnswers_Calls("audio_stop_sound").size(), 8u);
    EXPECT_NE(GlobalReal("previous_music"), 3);
    EXPECT_EQ(played[1].rfind(
                  "audio_play_sound " +
                      std::to_string(45 + static_cast<int>(GlobalReal("previous_music"))) + " ",
                  0),
              0u)
        << played[1];
    EXPECT_TRUE(HarnessAnswers_Calls("audio_sound_gain").empty());
    const std::string track = std::to_string(45 + static_cast<int>(GlobalReal("previous_music")));
    EXPECT_NE(std::find(gains.begin(), gains.end(), "audio_sound_gain " + track + " 0 0"),
              gains.end());
}

}  // namespace
