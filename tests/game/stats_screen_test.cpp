// The statistics screen from a save: the missions' percentage at its edges
// (one mark of 112 shows 1 %, 111 show 99 %) and the choice of hint by the
// progress; the awards screen's icons by the earned flags.
#include <gtest/gtest.h>

#include <cstdio>

#include <string>
#include <vector>

#include "engine/script/builtin_functions.h"
#include "game/game_names.h"
#include "game/game_values.h"
#include "tests/game/game_harness.h"
#include "tests/game/harness_answers.h"
#include "tests/game/save_area_files.h"

namespace {

// Texts are logged with their words and place: "stats text 'words' x y".
void RecordStatsText(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    HarnessAnswers.calls.push_back(
        std::string("stats text '") +
        (args[2].Kind() == VALUE_STRING ? args[2].pString->Text() : "?") + "' " +
        std::to_string(Num(args[0])) + " " + std::to_string(Num(args[1])));
    result = RValue::Real(0);
}

class StatsScreenTest : public GameHarness {
protected:
    // A save with the first `marks` mission marks alone (difficulties,
    // golden skulls, no damage; no time marks) and `arenas` arenas of each
    // kind done.
    void SetUp() override {
        GameHarness::SetUp();
        ReplaceBuiltinFunction("draw_text_transformed", RecordStatsText);
    }
    void WriteProgress(int marks, int missions, int arenas) {
        const char* sections[] = {"MissionsCompleteEasy",
                                  "MissionsCompleteNormal",
                                  "MissionsCompleteHard",
                                  "MissionsCompleteVeryHard",
                                  "GoldSkull",
                                  "NotHit"};
        std::string ini;
        int left = marks;
        for (const char* section : sections) {
            ini += std::string("[") + section + "]\r\n";
            for (int m = 1; m <= 16; ++m) {
                const bool set = left > 0 || (section == sections[0] && m <= missions);
                if (left > 0) --left;
                if (set) ini += std::string("1").append(std::to_string(m)) + "=\"1\"\r\n";
            }
        }
        ini += "[OnslaughtComplete]\r\n";
        for (int m = 1; m <= arenas; ++m)
            ini.append("1").append(std::to_string(m)).append("=\"1\"\r\n");
        ini += "[DefenseComplete]\r\n";
        for (int m = 1; m <= arenas; ++m)
            ini += std::string("1").append(std::to_string(m)) + "=\"1\"\r\n";
        WriteSaveText(files->save.File("Valmorth_Tessrift_Save_1"), ini);
        SetGlobal("user", 1);
    }
    // The texts of one drawn frame of the screen.
    std::string Frame() {
        GotoRoom("rm_stats");
        CInstance* screen = First("obj_mnu_stats");
        EXPECT_NE(screen, nullptr);
        HarnessAnswers.calls.clear();
        vtl_Object_obj_mnu_stats_Draw_0(screen, screen);
        std::string all;
        for (const std::string& call : HarnessAnswers_Calls("stats text ")) all += call + "\n";
        return all;
    }
    static bool Has(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    }
};

TEST_F(StatsScreenTest, AnyProgressShowsAtLeastOnePercentAndNearlyAllNinetyNine) {
    struct Case {
        int marks;
        const char* shown;
    };
    for (const Case c : {Case{0, "'0%'"}, Case{1, "'1%'"}, Case{96, "'85%'"}}) {
        WriteProgress(c.marks, 0, 0);
        const std::string frame = Frame();
        EXPECT_TRUE(Has(frame, c.shown)) << c.marks << "\n" << frame;
    }
    // 111 of 112: 96 flags and 15 time marks.
    WriteProgress(96, 0, 0);
    GotoRoom("rm_stats");
    CInstance* screen = First("obj_mnu_stats");
    SetVar(screen, "mcompletion", RValue::Real(111), 0);
    HarnessAnswers.calls.clear();
    vtl_Object_obj_mnu_stats_Draw_0(screen, screen);
    std::string frame;
    for (const std::string& call : HarnessAnswers_Calls("stats text ")) frame += call;
    EXPECT_TRUE(Has(frame, "'99%'")) << frame;
}

TEST_F(StatsScreenTest, TheHintFollowsTheProgress) {
    WriteProgress(0, 15, 8);
    std::string frame = Frame();
    EXPECT_TRUE(Has(frame, "Jukebox")) << frame;
    EXPECT_FALSE(Has(frame, "Survival:")) << frame;
    WriteProgress(0, 16, 7);
    frame = Frame();
    EXPECT_FALSE(Has(frame, "Jukebox")) << frame;
    EXPECT_TRUE(Has(frame, "big bonus")) << frame;
    WriteProgress(0, 16, 8);
    frame = Frame();
    EXPECT_FALSE(Has(frame, "big bonus")) << frame;
    EXPECT_TRUE(Has(frame, "concept art")) << frame;
    EXPECT_TRUE(Has(frame, "Survival:")) << frame;
}

// Everything done and every golden skull found: the concept art stands left
// of the figures, which move 130 to the right for it.
TEST_F(StatsScreenTest, TheConceptArtMovesTheFiguresRight) {
    WriteProgress(80, 16, 8);
    const std::string frame = Frame();
    const double r = Real(First("obj_mnu_stats"), "room_width") / 2;
    const double y0 = GlobalReal("overscan_v") + 36;
    EXPECT_FALSE(Has(frame, "concept art")) << frame;
    EXPECT_TRUE(Has(
        frame, "'Awards:' " + std::to_string(r - 120 + 130) + " " + std::to_string(y0 + 20 * 11.5)))
        << frame;
    const std::vector<std::string> art = HarnessAnswers_Calls("draw_background_stretched 34 ");
    ASSERT_EQ(art.size(), 1u);
    double x = 0, y = 0;
    ASSERT_EQ(std::sscanf(art[0].c_str(), "draw_background_stretched 34 %lf %lf", &x, &y), 2)
        << art[0];
    EXPECT_DOUBLE_EQ(x, r - 250);
    EXPECT_DOUBLE_EQ(y, y0 + 80);
}

// Award 5 earned: its icon in its own colours, the other eight black; the
// names are drawn either way. Row n stands at 60 + 40 (n - 1), the icon one
// pixel lower, 200 left of the centre.
TEST_F(StatsScreenTest, OnlyEarnedAwardsShowTheirColours) {
    for (int k = 1; k <= 9; ++k) SetGlobal("award", RValue::Real(k == 5 ? 1 : 0), k);
    SetGlobal("is_spanish", 1);
    GotoRoom("rm_awards");
    CInstance* screen = First("obj_mnu_awards");
    ASSERT_NE(screen, nullptr);
    HarnessAnswers.calls.clear();
    vtl_Object_obj_mnu_awards_Draw_0(screen, screen);
    const std::vector<std::string> icons = HarnessAnswers_Calls("draw_sprite_ext 13 ");
    ASSERT_EQ(icons.size(), 9u);
    for (size_t k = 0; k < 9; ++k) {
        const bool white = icons[k].find(" 16777215 ") != std::string::npos;
        EXPECT_EQ(white, k == 4) << icons[k];
        double x = 0, y = 0;
        ASSERT_EQ(std::sscanf(icons[k].c_str(), "draw_sprite_ext 13 0 %lf %lf", &x, &y), 2)
            << icons[k];
        EXPECT_DOUBLE_EQ(x, Real(screen, "room_width") / 2 - 200) << k;
        EXPECT_DOUBLE_EQ(y, 60 + 40 * static_cast<double>(k) + 1) << k;
    }
    std::string texts;
    for (const std::string& call : HarnessAnswers_Calls("stats text ")) texts += call + "\n";
    EXPECT_TRUE(Has(texts, "'F.U.N.'")) << texts;
    EXPECT_TRUE(Has(texts, "'Zombiño'")) << texts;
}

}  // namespace
