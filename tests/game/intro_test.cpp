// obj_intro on a fresh save area: the first start goes to the language
// screen, a stored language plays the company line and a track, skipping is
// refused until can_skip and taken by every skip input after it, and the
// title follows at step 168 without input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "tests/game/game_harness.h"
#include "tests/game/harness_answers.h"
#include "tests/game/save_area_files.h"

namespace {

constexpr int kIntroRoom = 0, kLanguageRoom = 1, kTitleRoom = 2;

class IntroTest : public GameHarness {
protected:
    void BeforeStart() override {
        HarnessAnswers.calls.clear();
        played.clear();
        if (!settings.empty()) WriteSaveText(files->save.File("Valmorth_Tessrift_Temp"), settings);
        if (!slot.empty()) WriteSaveText(files->save.File("Valmorth_Tessrift_Save_2"), slot);
    }
    void TearDown() override {
        EXPECT_EQ(Errors(), "");
        GameHarness::TearDown();
    }
    double Room() const { return Real(First("obj_score_control"), "room"); }
    // The sounds started since the last look, kept in order.
    std::vector<std::string> Played() {
        for (const std::string& call : TakeAudioCalls("audio_play_sound")) played.push_back(call);
        return played;
    }
    std::vector<std::string> played;
    std::string settings, slot;
};

TEST_F(IntroTest, AFirstStartGoesToTheLanguageScreen) {
    EXPECT_EQ(GlobalReal("is_spanish"), -1);
    EXPECT_EQ(GlobalReal("user"), 0);
    EXPECT_EQ(GlobalReal("op_music_volume"), 0.9);
    Step(1);
    EXPECT_EQ(Room(), kIntroRoom);
    Step(1);
    EXPECT_EQ(Room(), kLanguageRoom);
    EXPECT_EQ(Played(), std::vector<std::string>{});
    EXPECT_EQ(ReadFileBytes(files->save.File("Valmorth_Tessrift_Temp")), "");
}

class SpanishIntroTest : public IntroTest {
protected:
    void BeforeStart() override {
        settings = "[Other]\r\nLang=\"1\"\r\nLastSave=\"2\"\r\n";
        slot = "[Options]\r\nMusic=\"0.3\"\r\nVoice=\"1\"\r\n";
        IntroTest::BeforeStart();
    }
    void SetUp() override {
        IntroTest::SetUp();
        // The per-slot button tables as the remapping fills them.
        const struct {
            const char* table;
            double code;
        } codes[] = {{"gp_face1_2", kPadFace1},
                     {"gp_face2_2", kPadFace2},
                     {"gp_select_2", kPadSelect},
                     {"gp_start_2", kPadStart}};
        for (const auto& c : codes)
            for (int s = 0; s < 4; ++s) SetGlobal(c.table, RValue::Real(c.code), s);
        for (int s = 0; s < 2; ++s) HarnessAnswers.pads[s].connected = true;
    }
};

TEST_F(SpanishIntroTest, TheSlotAndLanguageAreLoadedAndTheLineAndTrackPlay) {
    EXPECT_EQ(GlobalReal("is_spanish"), 1);
    EXPECT_EQ(GlobalReal("user"), 2);
    EXPECT_EQ(GlobalReal("op_music_volume"), 0.3);
    EXPECT_EQ(GlobalReal("op_voice_volume"), 1);
    EXPECT_EQ(GlobalReal("op_effects_volume"), 0.7);
    bool musicGain = false;
    for (const std::string& call : HarnessAnswers.calls)
        musicGain = musicGain || call == "audio_sound_gain 46 0.3 0";
    EXPECT_TRUE(musicGain);
    Step(1);
    EXPECT_EQ(Played(), std::vector<std::string>{});
    Step(1);
    const std::vector<std::string> played = Played();
    ASSERT_EQ(played.size(), 2u);
    EXPECT_EQ(played[0], "37 1 0 \"snd_es_company\"");
    EXPECT_NE(played[1].find(" 1 1 \"snd_music_"), std::string::npos) << played[1];
    EXPECT_EQ(Real(First("obj_intro"), "visible"), 1);
    Step(200);
    EXPECT_EQ(Room(), kTitleRoom);
}

// A released input at step 161 is refused (and not remembered); the title
// comes at step 168.
TEST_F(SpanishIntroTest, SkipIsRefusedBeforeStep162) {
    Input("160 key down #13\n161 key up #13\n");
    Step(161);
    EXPECT_EQ(Room(), kIntroRoom);
    EXPECT_EQ(GlobalReal("input_mode"), 0);  // set even when refused
    Step(6);
    EXPECT_EQ(Room(), kIntroRoom);
    Step(1);
    EXPECT_EQ(Room(), kTitleRoom);
    EXPECT_EQ(Played().back(), "28 1 0 \"snd_en_game_intro\"");
}

TEST_F(SpanishIntroTest, EverySkipInputIsTakenAtStep162) {
    struct Row {
        const char* what;
        std::string script;
        int pad;
        const char* table;  // the pad's button: the code this table holds for it
    };
    const Row rows[] = {{"Enter", "161 key down #13\n162 key up #13\n", -1, ""},
                        {"Space", "161 key down #32\n162 key up #32\n", -1, ""},
                        {"Z", "161 key down #90\n162 key up #90\n", -1, ""},
                        {"X", "161 key down #88\n162 key up #88\n", -1, ""},
                        {"Backspace", "161 key down #8\n162 key up #8\n", -1, ""},
                        {"Escape", "161 key down #27\n162 key up #27\n", -1, ""},
                        {"left button", "161 mouse down left\n162 mouse up left\n", -1, ""},
                        {"right button", "161 mouse down right\n162 mouse up right\n", -1, ""},
                        {"face 1", "", 0, "gp_face1_2"},
                        {"face 2", "", 1, "gp_face2_2"},
                        {"start", "", 1, "gp_start_2"},
                        {"select", "", 0, "gp_select_2"}};
    bool first = true;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        if (!first) {
            TearDown();
            SetUp();
        }
        first = false;
        Input(r.script);
        Step(160);
        const int button = r.pad >= 0 ? static_cast<int>(GlobalReal(r.table, r.pad)) : 0;
        if (r.pad >= 0) HarnessAnswers.pads[r.pad].down.insert(button);
        Step(1);
        if (r.pad >= 0) HarnessAnswers.pads[r.pad].down.erase(button);
        EXPECT_EQ(Room(), kIntroRoom);
        Step(1);
        EXPECT_EQ(Room(), kTitleRoom);
        EXPECT_EQ(Played().back(), "28 1 0 \"snd_en_game_intro\"");
    }
}

class EnglishIntroTest : public IntroTest {
protected:
    void BeforeStart() override {
        settings = "[Other]\r\nLang=\"0\"\r\n";
        IntroTest::BeforeStart();
    }
};

TEST_F(EnglishIntroTest, TheEnglishLineAndSkipFromStep132) {
    EXPECT_EQ(GlobalReal("user"), 0);
    Input("131 key down #32\n132 key up #32\n");
    Step(2);
    EXPECT_EQ(Played().at(0), "34 1 0 \"snd_en_company\"");
    Step(129);
    EXPECT_EQ(Room(), kIntroRoom);
    Step(1);
    EXPECT_EQ(Room(), kTitleRoom);
}

// The cover: opaque at the start, clear after 84 steps, back from step 160.
TEST_F(EnglishIntroTest, TheFadeTimeline) {
    CInstance* intro = First("obj_intro");
    EXPECT_EQ(Real(intro, "shade_alpha"), 1);
    Step(1);
    EXPECT_NEAR(Real(intro, "shade_alpha"), 0.988, 1e-9);
    Step(83);
    EXPECT_EQ(Real(intro, "shade_alpha"), 0);
    Step(75);
    EXPECT_EQ(Real(intro, "shade_alpha"), 0);
    Step(1);
    EXPECT_NEAR(Real(intro, "shade_alpha"), 0.2, 1e-9);  // alarm 0 then the first +0.1
    EXPECT_EQ(Real(intro, "room_width"), 1280);
    EXPECT_EQ(Real(intro, "x"), 640);
}

// The room follows the window each step; a window of zero size (minimised)
// keeps the last room size.
TEST_F(EnglishIntroTest, TheRoomFollowsTheWindow) {
    CInstance* intro = First("obj_intro");
    HarnessAnswers.windowWidth = 1000;
    Step(1);
    EXPECT_EQ(Real(intro, "room_width"), 1000);
    EXPECT_EQ(Real(intro, "x"), 500);
    HarnessAnswers.windowWidth = 0;
    Step(1);
    EXPECT_EQ(Real(intro, "room_width"), 1000);
    EXPECT_EQ(Real(intro, "x"), 500);
}

// The backdrop covers the window with 2 to spare on each side, but never
// wider than 1.9 : 1 nor narrower than 1.333 : 1; the logo takes a third of
// the window's smaller side (691 wide).
TEST_F(EnglishIntroTest, TheBackdropKeepsItsProportions) {
    CInstance* intro = First("obj_intro");
    const struct {
        double w, h, backW, backH;
    } rows[] = {
        {1280, 720, 1284, 724}, {2000, 500, 500 * 1.9 + 4, 504}, {600, 800, 604, 600 / 1.333 + 4}};
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.w) + " x " + std::to_string(r.h));
        HarnessAnswers.windowWidth = r.w;
        HarnessAnswers.windowHeight = r.h;
        Step(1);
        EXPECT_DOUBLE_EQ(Real(intro, "_back_w"), r.backW);
        EXPECT_DOUBLE_EQ(Real(intro, "_back_h"), r.backH);
        EXPECT_NEAR(Real(intro, "image_xscale"), std::min(r.w, r.h) / 3 / 691, 1e-6);
        EXPECT_EQ(Real(intro, "y"), r.h / 2);
    }
}

// The logo as a 1280 x 720 window shows it at step 120: the plate's red
// spans at least 400 pixels (a third of the window's width), centred.
class IntroFrameTest : public EnglishIntroTest {
protected:
    IntroFrameTest() { offscreen = true; }
};

TEST_F(IntroFrameTest, TheLogoStandsAThirdOfTheWindowWide) {
    Step(120);
    int32_t w = 0, h = 0;
    const std::vector<uint8_t> rgba = Screen(&w, &h);
    ASSERT_EQ(w, 1280);
    ASSERT_EQ(h, 720);
    int left = w, right = -1;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
            if (p[0] > 150 && p[1] < 60 && p[2] < 60) {
                left = std::min(left, static_cast<int>(x));
                right = std::max(right, static_cast<int>(x));
            }
        }
    EXPECT_GE(right - left + 1, 400);
    EXPECT_NEAR((left + right) / 2.0, 640, 3);
}

// Damaged settings send the player to the language choice.
class DamagedSettingsTest : public IntroTest {
protected:
    void BeforeStart() override {
        IntroTest::BeforeStart();
        std::ofstream(files->save.File("Valmorth_Tessrift_Temp"), std::ios::binary)
            << "\x01\x02 garbage";
    }
};

TEST_F(DamagedSettingsTest, GoToTheLanguageChoice) {
    EXPECT_EQ(GlobalReal("is_spanish"), -1);
    Step(2);
    EXPECT_EQ(Room(), kLanguageRoom);
}

}  // namespace
