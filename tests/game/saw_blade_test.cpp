// The saw blade on the harness: where it stands, ten steps of contact, the
// squish rhythm, and a wall between the enemy and the holder.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/runtime/instance.h"
#include "engine/script/compiled_calls.h"
#include "game/game_names.h"
#include "tests/game/game_harness.h"
#include "tests/game/harness_answers.h"

namespace {

class SawBladeTest : public GameHarness {
protected:
    void SetUp() override {
        GameHarness::SetUp();
        GotoRoom(kBlankRoom);
        SetGlobal("coop", 0);
        // Onslaught: a mission without zombies would be won, and paused,
        // at the first step.
        SetGlobal("game_mode", 1);
        SetGlobal("pause", 0);
        SetGlobal("one_shot", 0);
        SetGlobal("turret_bar_multiplier", 1.5);
        SetGlobal("input_mode", 3);
        HarnessAnswers.mouseX = 1280;  // the aim stays at 0
        HarnessAnswers.mouseY = 360;
        hud = Create("obj_hud", 0, 0);
        SetVar(hud, "turret", RValue::Real(1));
        SetVar(hud, "saw", RValue::Real(0));
        player = Create("obj_player", 300, 300);
        SetVar(player, "player", RValue::Real(1));
        SetVar(player, "alarm", RValue::Real(-1), 2);
        SetVar(player, "pistol", RValue::Real(1), 2);
        RValue r;
        CallScript(vtl_Script_scr_next_weapon, player, player, r);
        ASSERT_EQ(Instances("obj_blade").size(), 1u);
        blade = Instances("obj_blade")[0];
    }
    void TearDown() override {
        EXPECT_EQ(Errors(), "");
        GameHarness::TearDown();
    }
    CInstance* Zombie(float x, float y) {
        CInstance* z = Create("obj_zombie", x, y);
        SetVar(z, "sprite_index", RValue::Real(res::spr_2));
        SetVar(z, "hp", RValue::Real(100));
        return z;
    }
    CInstance* hud = nullptr;
    CInstance* player = nullptr;
    CInstance* blade = nullptr;
};

TEST_F(SawBladeTest, StandsAtTheAimMinusThirteenDegrees) {
    SetVar(player, "direction_aim", RValue::Real(0));
    Step(1);
    const double a = -13 * M_PI / 180;
    EXPECT_NEAR(Real(blade, "x"), Real(player, "x") + 42 * std::cos(a), 1e-3);
    EXPECT_NEAR(Real(blade, "y"), Real(player, "y") - 42 * std::sin(a), 1e-3);
}

// A blade that player 2 holds follows player 2 only in co-op; alone, the
// instance global.player2 names is no player of the game and the blade
// keeps its place.
TEST_F(SawBladeTest, ABladeFollowsPlayerTwoOnlyInCoop) {
    SetGlobal("user_p2", -1);
    CInstance* second = Create("obj_player", 600, 500);
    ASSERT_NE(second, nullptr);
    SetVar(second, "player", RValue::Real(2));
    SetVar(second, "alarm", RValue::Real(-1), 2);
    SetVar(second, "pistol", RValue::Real(2), 0);
    SetVar(second, "direction_aim", RValue::Real(0));
    SetGlobal("player2", Real(second, "id"));
    SetVar(second, "got_saw", RValue::Real(Real(blade, "id")));
    SetVar(player, "got_saw", RValue::Real(0));
    SetVar(blade, "x", RValue::Real(50));
    SetVar(blade, "y", RValue::Real(60));
    Step(1);
    EXPECT_EQ(Real(blade, "x"), 50);
    EXPECT_EQ(Real(blade, "y"), 60);
    SetGlobal("coop", 1);
    Step(1);
    const double a = -13 * M_PI / 180;
    EXPECT_NEAR(Real(blade, "x"), Real(second, "x") + 42 * std::cos(a), 1e-3);
    EXPECT_NEAR(Real(blade, "y"), Real(second, "y") - 42 * std::sin(a), 1e-3);
    EXPECT_EQ(Real(blade, "player"), 2);
    SetGlobal("coop", 0);
}

// Ten steps of contact: 24 hp, the bar + 10 x 0.125 x 1.5, squish at
// contact steps 1, 5 and 9. The zombie is kept red, as a zombie's own
// begin step would set it white again each step.
TEST_F(SawBladeTest, TenContactStepsAndTheSquishRhythm) {
    Step(1);
    CInstance* z =
        Zombie(static_cast<float>(Real(blade, "x")), static_cast<float>(Real(blade, "y")));
    HarnessAnswers.calls.clear();
    std::vector<int> squishes;
    for (int s = 1; s <= 10; ++s) {
        const size_t before = HarnessAnswers.calls.size();
        Step(1);
        for (size_t k = before; k < HarnessAnswers.calls.size(); ++k)
            if (HarnessAnswers.calls[k].rfind("audio_play_sound 71 ", 0) == 0)
                squishes.push_back(s);
    }
    EXPECT_NEAR(Real(z, "hp"), 100 - 24, 1e-9);
    EXPECT_NEAR(Real(hud, "saw"), 1.25 * 1.5, 1e-9);
    EXPECT_EQ(squishes, (std::vector<int>{1, 5, 9}));
}

TEST_F(SawBladeTest, OneShotLeavesMinusThreePointFour) {
    SetGlobal("one_shot", 1);
    Step(1);
    CInstance* z =
        Zombie(static_cast<float>(Real(blade, "x")), static_cast<float>(Real(blade, "y")));
    Step(1);
    EXPECT_NEAR(Real(z, "hp"), -3.4, 1e-9);
}

// A wall between the enemy and the holder: no hit.
TEST_F(SawBladeTest, AWallInTheLineOfSightBlocksTheHit) {
    Step(1);
    const float bx = static_cast<float>(Real(blade, "x")),
                by = static_cast<float>(Real(blade, "y"));
    CInstance* z = Zombie(bx, by);
    // Put the player behind a wall that the line from the zombie crosses.
    SetVar(player, "x", RValue::Real(bx + 200));
    SetVar(player, "y", RValue::Real(by));
    CInstance* wall = Create("obj_block", bx + 100, by);
    SetVar(wall, "sprite_index", RValue::Real(res::spr_2));
    // The blade stays where it is while the holder aims away from it.
    SetVar(player, "got_saw", RValue::Real(Real(blade, "id")));
    vtl_Object_obj_blade_Collision_168(blade, z);
    EXPECT_EQ(Real(z, "hp"), 100);
}

// The hit counts (the enemy marked red) only when no solid stands between
// the enemy and the blade's own holder, player 1 or player 2 by the blade's
// `player`. With one-shot kills on every counted hit squishes.
TEST_F(SawBladeTest, TheLineOfSightRunsToTheBladesOwnHolder) {
    CInstance* second = Create("obj_player", 500, 700);  // in clear sight below
    ASSERT_NE(second, nullptr);
    SetVar(second, "alarm", RValue::Real(-1), 2);
    SetGlobal("player1", Real(player, "id"));
    SetGlobal("player2", Real(second, "id"));
    SetVar(player, "x", RValue::Real(700));  // behind a wall on the right
    SetVar(player, "y", RValue::Real(500));
    CInstance* wall = Create("obj_block", 600, 500);
    SetVar(wall, "sprite_index", RValue::Real(res::spr_2));
    CInstance* z = Zombie(500, 500);
    SetVar(blade, "my_other", RValue::Real(Real(z, "id")));
    for (const double holder : {1.0, 2.0}) {
        SetVar(blade, "player", RValue::Real(holder));
        SetVar(z, "color", RValue::Real(16777215));
        vtl_Object_obj_par_player_attacks_Other_11(blade, blade);
        EXPECT_EQ(Real(z, "color"), holder == 2 ? 255 : 16777215) << holder;
    }
    SetGlobal("one_shot", 1);
    SetVar(blade, "sound_timer", RValue::Real(0));
    HarnessAnswers.calls.clear();
    for (int k = 0; k < 3; ++k) vtl_Object_obj_par_player_attacks_Other_11(blade, blade);
    EXPECT_EQ(HarnessAnswers_Calls("audio_play_sound 71 ").size(), 3u);
    EXPECT_EQ(Real(z, "hp"), -1);
}

// Walls, closed doors and crates never end the blade: a crate it touches
// loses 1 hp a contact, and the blade spins on.
TEST_F(SawBladeTest, SolidsAndDoorsNeverStopTheBlade) {
    SetGlobal("penetration", 0);
    CInstance* wall = Create("obj_block", 900, 900);
    CInstance* door = Create("obj_door", 1000, 900);
    CInstance* crate = Create("obj_crate", 1100, 900);
    ASSERT_EQ(Real(door, "d"), 0);
    const double hp = Real(crate, "hp");
    vtl_Object_obj_par_player_attacks_Collision_173(blade, wall);
    EXPECT_FALSE(blade->i_marked);
    vtl_Object_obj_par_player_attacks_Collision_48(blade, door);
    EXPECT_FALSE(blade->i_marked);
    vtl_Object_obj_par_player_attacks_Collision_173(blade, crate);
    EXPECT_FALSE(blade->i_marked);
    EXPECT_EQ(Real(crate, "hp"), hp - 1);
}

// A holder destroyed while it holds the saw (a player removed by a room's
// code) leaves no blade spinning on its own: the blade goes in the same
// step's end step, and the looping sound stops with the last blade only.
TEST_F(SawBladeTest, ABladeWhoseHolderIsDestroyedGoesTheSameStep) {
    CInstance* other = Create("obj_player", 600, 600);
    SetVar(other, "pistol", RValue::Real(1), 2);
    RValue r;
    CallScript(vtl_Script_scr_next_weapon, other, other, r);
    ASSERT_EQ(Instances("obj_blade").size(), 2u);
    Step(1);
    const auto stops = [] {
        int n = 0;
        for (const std::string& c : HarnessAnswers.calls)
            n += c.rfind("audio_stop_sound 54", 0) == 0;
        return n;
    };
    HarnessAnswers.calls.clear();
    CallBuiltin(bf::instance_destroy, player, player, r);
    Step(1);
    ASSERT_EQ(Instances("obj_blade").size(), 1u);
    EXPECT_EQ(Real(Instances("obj_blade")[0], "id"), Real(other, "got_saw"));
    EXPECT_EQ(stops(), 0);
    CallBuiltin(bf::instance_destroy, other, other, r);
    Step(1);
    EXPECT_TRUE(Instances("obj_blade").empty());
    EXPECT_EQ(stops(), 1);
}

}  // namespace
