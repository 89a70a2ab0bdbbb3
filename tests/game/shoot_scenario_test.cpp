// The shooting scenario (scenarios/06-shoot.txt) played on the harness in
// rm_onslaught_facility, alone and in co-op with player 2 on pad 0. The
// players are given the pistols as the weapon pick-up gives them (on every
// player). What the run must show: the walk into the wall blocks sliding
// along their face, the pointer turning the aim, a pair of bullets with one
// shot sound every 5 steps of held fire, leaving both sides of the body.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "engine/runtime/instance.h"
#include "tests/common/build_paths.h"
#include "tests/game/game_harness.h"
#include "tests/game/harness_answers.h"
#include "tests/game/save_area_files.h"

namespace {

constexpr int kShotSound = 57;  // snd_gun
constexpr int kCountedSteps = 95;

class ShootScenarioTest : public GameHarness {
public:
    // Played on the sample board: every floor kind and prop round a player at
    // (640, 360) in rm_onslaught_facility of the test game.
    ShootScenarioTest() { gameFile = vttest::BoardGameFile(); }
protected:
    void TearDown() override {
        EXPECT_EQ(Errors(), "");
        GameHarness::TearDown();
    }
    void Enter(bool coop) {
        SetGlobal("coop", coop ? 1 : 0);
        SetGlobal("gp_1", -2);
        SetGlobal("gp_2", 0);
        SetGlobal("game_mode", 1);
        SetGlobal("input_mode", 3);
        SetGlobal("pause", 0);
        GotoRoom("rm_onslaught_facility");
        players = Instances("obj_player");
        ASSERT_EQ(players.size(), coop ? 2u : 1u);
        if (coop && Real(players[0], "id") == GlobalReal("player2"))
            std::swap(players[0], players[1]);
        for (CInstance* p : players) {
            SetVar(p, "pistol", RValue::Real(1), 1);
            SetVar(p, "pistol", RValue::Real(1), 0);
        }
        Input(ReadFileBytes(std::string(vttest::SourceDir()) + "/tests/game/scenarios/" +
                            (coop ? "06-shoot-coop.txt" : "06-shoot.txt")));
    }
    // One step: the new bullets, each given to the nearer player, and the
    // shot sounds of the step. Counted while player 1 is still well short of
    // the blocks (up to step 95): a bullet fired point-blank at a wall goes
    // in the step it is made, unseen.
    void StepCounting() {
        HarnessAnswers.calls.clear();
        Step(1);
        if (steps > kCountedSteps) return;
        for (const std::string& c : HarnessAnswers.calls)
            sounds += c.rfind("audio_play_sound " + std::to_string(kShotSound) + " ", 0) == 0;
        for (CInstance* b : Instances("obj_pistol_bullet")) {
            if (!seen.insert(Real(b, "id")).second) continue;
            size_t nearest = 0;
            double best = 1e9;
            for (size_t k = 0; k < players.size(); ++k) {
                const double d = std::hypot(Real(b, "x") - Real(players[k], "x"),
                                            Real(b, "y") - Real(players[k], "y"));
                if (d < best) best = d, nearest = k;
            }
            ++bullets[nearest];
            newest.push_back(b);
        }
    }
    std::vector<CInstance*> players;
    std::set<double> seen;
    std::map<size_t, int> bullets;
    std::vector<CInstance*> newest;
    int sounds = 0;
};

TEST_F(ShootScenarioTest, OnePlayerSlidesAlongTheWallTurnsAndFiresPairs) {
    Enter(false);
    CInstance* p = players[0];
    double x160 = 0, y160 = 0;
    bool pairSeen = false;
    for (int s = 1; s <= 300; ++s) {
        newest.clear();
        StepCounting();
        if (s == 160) x160 = Real(p, "x"), y160 = Real(p, "y");
        if (s == 185) {
            // Blocked on the right, S still moves it down the blocks' face.
            EXPECT_NEAR(Real(p, "x"), x160, 2);
            EXPECT_GT(Real(p, "y") - y160, 40);
            EXPECT_LT(Real(p, "x"), 1168);
        }
        if (s >= 80 && !pairSeen && newest.size() == 2) {
            pairSeen = true;
            // The first pair from step 80: one bullet each side of the aim line.
            const double a = Real(newest[0], "y") - Real(p, "y"),
                         b = Real(newest[1], "y") - Real(p, "y");
            EXPECT_NEAR(std::min(a, b), -10, 1);
            EXPECT_NEAR(std::max(a, b), 10, 1);
            for (CInstance* n : newest) EXPECT_GT(Real(n, "x"), Real(p, "x"));
        }
        if (s == 210) {
            EXPECT_NEAR(Real(p, "direction_aim"), 90, 1e-6);
        }
        if (s == 250) {
            EXPECT_NEAR(Real(p, "direction_aim"), 180, 1e-6);
        }
    }
    EXPECT_TRUE(pairSeen);
    // Held from step 20: shots at 20, 25, ... 95.
    EXPECT_EQ(sounds, 16);
    EXPECT_EQ(bullets[0], 2 * sounds);
}

TEST_F(ShootScenarioTest, TwoPlayersFireOnePadPlayerTwo) {
    Enter(true);
    const double x2 = Real(players[1], "x"), y2 = Real(players[1], "y");
    for (int s = 1; s <= 300; ++s) StepCounting();
    // Player 2's stick walked it; its trigger fired from step 30, player 1's
    // button from step 20.
    EXPECT_GT(std::hypot(Real(players[1], "x") - x2, Real(players[1], "y") - y2), 40);
    EXPECT_EQ(bullets[0], 2 * 16);
    EXPECT_EQ(bullets[1], 2 * 14);
    EXPECT_EQ(sounds, 16 + 14);
}

}  // namespace
