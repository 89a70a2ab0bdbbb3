// The end-of-level screen in rm_gameover: the first completion of a mission
// records its time and marks, an equal arena score writes nothing while a
// higher one is recorded, a co-op game with two saves judges each save by
// its own best, and the retry exists only after a failed mission.
#include <gtest/gtest.h>

#include <string>

#include "engine/script/compiled_calls.h"
#include "game/game_names.h"
#include "game/game_values.h"
#include "tests/game/game_harness.h"
#include "tests/game/save_area_files.h"

namespace {

class ResultsTest : public GameHarness {
protected:
    void SetUp() override {
        GameHarness::SetUp();
        SetGlobal("user", 1);
        SetGlobal("user_p2", -1);
        SetGlobal("coop", 0);
        SetGlobal("survival_mode", 0);
        SetGlobal("mission_complete", 0);
        SetGlobal("player_died", 0);
        SetGlobal("supplies_destroyed", 0);
        SetGlobal("not_hit", 0);
        SetGlobal("difficulty", 0);
        SetGlobal("level_time", 0);
    }
    double Room() const { return Real(First("obj_score_control"), "room"); }
    std::string Save(int n) const {
        return ReadSaveText(files->save.File("Valmorth_Tessrift_Save_" + std::to_string(n)));
    }
    void SetScore(double score) {
        SetVar(First("obj_score_control"), "score", RValue::Real(score));
    }
    void SetCell(const char* table, int row, int level, double value) {
        SetGlobal(table, RValue::Real(value), static_cast<int32_t>(At(row, level)));
    }
    double Cell(const char* table, int row, int level) const {
        return GlobalReal(table, static_cast<int32_t>(At(row, level)));
    }
    static bool Has(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    }
};

TEST_F(ResultsTest, TheFirstCompletionRecordsTheTimeAndTheMark) {
    SetGlobal("game_mode", 0);
    SetGlobal("map", 3);
    SetGlobal("difficulty", 2);
    SetGlobal("mission_complete", 1);
    SetGlobal("level_time", 75);
    SetCell("best_times", 0, 3, -1);
    SetCell("mcompleteH", 0, 3, 0);
    GotoRoom("rm_gameover");
    CInstance* screen = First("obj_mnu_dead");
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(Real(screen, "is_new_best_time"), 1);
    EXPECT_EQ(Cell("best_times", 0, 3), 75);
    EXPECT_EQ(Cell("mcompleteH", 0, 3), 1);
    const std::string save = Save(1);
    EXPECT_TRUE(Has(save, "[BestTime]\r\n13=\"75\"")) << save;
    EXPECT_TRUE(Has(save, "[MissionsCompleteHard]\r\n13=\"1\"")) << save;
    EXPECT_EQ(Var(screen, "menu_title").pString->Text(), std::string("Mission Complete!"));
    EXPECT_EQ(Var(screen, "str_your_time").pString->Text(), std::string("Mission Time: 01:15"));

    // A slower second run keeps the best.
    SetGlobal("level_time", 90);
    GotoRoom("rm_gameover");
    EXPECT_EQ(Real(First("obj_mnu_dead"), "is_new_best_time"), 0);
    EXPECT_EQ(Cell("best_times", 0, 3), 75);
    EXPECT_TRUE(Has(Save(1), "13=\"75\"")) << Save(1);
}

TEST_F(ResultsTest, AnEqualScoreWritesNothingAndAHigherOneIsRecorded) {
    SetGlobal("game_mode", 1);
    SetGlobal("map", 2);
    SetCell("oscore", 0, 2, 500);
    SetScore(500);
    GotoRoom("rm_gameover");
    EXPECT_EQ(Real(First("obj_mnu_dead"), "is_new_score"), 0);
    EXPECT_EQ(ReadFileBytes(files->save.File("Valmorth_Tessrift_Save_1")), "");
    SetScore(501);
    GotoRoom("rm_gameover");
    EXPECT_EQ(Real(First("obj_mnu_dead"), "is_new_score"), 1);
    EXPECT_EQ(Cell("oscore", 0, 2), 501);
    EXPECT_EQ(Save(1), "[OnslaughtScores]\r\n12=\"501\"\r\n");
}

// Each save gets the score only when it beats that save's own best; the
// completion mark goes into both.
TEST_F(ResultsTest, CoopWithTwoSavesWritesBothFiles) {
    WriteSaveText(files->save.File("Valmorth_Tessrift_Save_2"),
                  "[DefenseScores]\r\n24=\"400\"\r\n");
    SetGlobal("game_mode", 2);
    SetGlobal("coop", 1);
    SetGlobal("user_p2", 2);
    SetGlobal("map", 4);
    SetGlobal("mission_complete", 1);
    SetCell("dscore", 1, 4, 0);
    SetScore(300);
    GotoRoom("rm_gameover");
    const std::string first = Save(1), second = Save(2);
    EXPECT_TRUE(Has(first, "[DefenseScores]\r\n24=\"300\"")) << first;
    EXPECT_TRUE(Has(first, "[DefenseComplete]\r\n24=\"1\"")) << first;
    EXPECT_TRUE(Has(second, "24=\"400\"")) << second;
    EXPECT_FALSE(Has(second, "\"300\"")) << second;
    EXPECT_TRUE(Has(second, "[DefenseComplete]\r\n24=\"1\"")) << second;
    EXPECT_EQ(Cell("dcomplete", 1, 4), 1);
}

// In co-op with two saves player 2's time is judged by player 2's own save
// alone: player 1's turn has already put this run's time into best_times.
TEST_F(ResultsTest, PlayerTwosBestTimeIsJudgedByItsOwnSave) {
    const struct {
        const char* stored;  // player 2's BestTime line, "" for none
        bool written;
    } cases[] = {{"", true}, {"21=\"70\"\r\n", true}, {"21=\"50\"\r\n", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        WriteSaveText(files->save.File("Valmorth_Tessrift_Save_2"),
                      std::string("[BestTime]\r\n") + c.stored);
        SetGlobal("game_mode", 0);
        SetGlobal("coop", 1);
        SetGlobal("user_p2", 2);
        SetGlobal("map", 1);
        SetGlobal("mission_complete", 1);
        SetGlobal("level_time", 60);
        SetCell("best_times", 1, 1, -1);
        GotoRoom("rm_gameover");
        EXPECT_EQ(Real(First("obj_mnu_dead"), "is_new_best_time"), 1);
        EXPECT_EQ(Cell("best_times", 1, 1), 60);
        EXPECT_TRUE(Has(Save(1), "21=\"60\"")) << Save(1);
        EXPECT_EQ(Has(Save(2), "21=\"60\""), c.written) << Save(2);
    }
}

// Survival keeps its best in survival_score under "SurvivalScores" (the
// onslaught table stays as it was) and earns no completion mark.
TEST_F(ResultsTest, SurvivalRecordsItsScoreButNoMark) {
    SetGlobal("game_mode", 1);
    SetGlobal("survival_mode", 1);
    SetGlobal("map", 5);
    SetGlobal("mission_complete", 1);
    SetGlobal("survival_score", RValue::Real(100), 0);
    SetCell("oscore", 0, 5, 400);
    SetCell("ocomplete", 0, 5, 0);
    SetScore(900);
    GotoRoom("rm_gameover");
    EXPECT_EQ(Real(First("obj_mnu_dead"), "is_new_score"), 1);
    EXPECT_EQ(GlobalReal("survival_score", 0), 900);
    EXPECT_EQ(Cell("oscore", 0, 5), 400);
    EXPECT_EQ(Cell("ocomplete", 0, 5), 0);
    EXPECT_EQ(Save(1), "[SurvivalScores]\r\n15=\"900\"\r\n");
}

// A first finish without damage: the mark is written and set in memory,
// while the screen's already_not_hit keeps the mark from before.
TEST_F(ResultsTest, AFirstFinishWithoutDamageIsNotShownAsAlreadyReceived) {
    SetGlobal("game_mode", 0);
    SetGlobal("map", 3);
    SetGlobal("mission_complete", 1);
    SetGlobal("not_hit", 1);
    SetCell("not_hit_levels", 0, 3, 0);
    GotoRoom("rm_gameover");
    EXPECT_EQ(Real(First("obj_mnu_dead"), "already_not_hit"), 0);
    EXPECT_EQ(Cell("not_hit_levels", 0, 3), 1);
    EXPECT_TRUE(Has(Save(1), "[NotHit]\r\n13=\"1\"")) << Save(1);
}

// The heading: a death first, then the goal (the mission's or the
// objective's), then the supplies, else the level was aborted.
TEST_F(ResultsTest, TheHeadingFollowsTheResultInItsOrder) {
    const struct {
        double mode, died, complete, supplies;
        const char* heading;
    } cases[] = {{0, 1, 1, 0, "You're Dead!"},
                 {0, 0, 1, 1, "Mission Complete!"},
                 {2, 0, 1, 1, "Objective Complete!"},
                 {2, 0, 0, 1, "Your Supplies are Destroyed!"},
                 {1, 0, 0, 0, "Mission Aborted!"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.heading);
        SetGlobal("game_mode", c.mode);
        SetGlobal("map", 2);
        SetGlobal("player_died", c.died);
        SetGlobal("mission_complete", c.complete);
        SetGlobal("supplies_destroyed", c.supplies);
        GotoRoom("rm_gameover");
        EXPECT_STREQ(Var(First("obj_mnu_dead"), "menu_title").pString->Text(), c.heading);
    }
}

// The Exit button of the results: missions go back to the mission select,
// survival to the main menu, the other arenas to the level select.
TEST_F(ResultsTest, ExitGoesBackByMode) {
    struct Case {
        double mode, survival;
        int32_t room;
    };
    const Case cases[] = {{0, 0, res::rm_mission_select},
                          {1, 0, res::rm_level_select},
                          {2, 0, res::rm_level_select},
                          {1, 1, res::rm_main_menu},
                          {2, 1, res::rm_main_menu}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " survival " << c.survival);
        SetGlobal("game_mode", c.mode);
        SetGlobal("survival_mode", c.survival);
        SetGlobal("mission_complete", 1);
        SetGlobal("map", 2);
        GotoRoom("rm_gameover");
        CInstance* exit = First("obj_btn_back");
        ASSERT_NE(exit, nullptr);
        RValue r;
        CallBuiltin(bf::event_user, exit, exit, r, RValue::Real(0));
        Step(1);
        EXPECT_EQ(Room(), c.room);
    }
}

TEST_F(ResultsTest, RetryOnlyAfterAFailedMission) {
    struct Case {
        double mode, complete;
        bool retry;
    };
    for (const Case c : {Case{0, 0, true}, Case{0, 1, false}, Case{1, 0, false}}) {
        SetGlobal("game_mode", c.mode);
        SetGlobal("mission_complete", c.complete);
        SetGlobal("map", 9);
        GotoRoom("rm_gameover");
        EXPECT_EQ(Instances("obj_btn_retry").size(), c.retry ? 1u : 0u) << c.mode << c.complete;
    }
    SetGlobal("game_mode", 0);
    SetGlobal("mission_complete", 0);
    GotoRoom("rm_gameover");
    SetScore(77);
    CInstance* retry = First("obj_btn_retry");
    ASSERT_NE(retry, nullptr);
    RValue r;
    CallBuiltin(bf::event_user, retry, retry, r, RValue::Real(0));
    Step(1);
    EXPECT_EQ(Room(), 23);
    EXPECT_EQ(Real(First("obj_score_control"), "score"), 0);
}

}  // namespace
