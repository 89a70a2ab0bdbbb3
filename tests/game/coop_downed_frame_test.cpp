// A downed player in co-op, drawn off-screen: in the facility mission with
// both players standing on its tiled floor, player 2 goes down. In player
// 2's view (the right half) the "Revive" caption in red and the grey bar of
// its health must show above it, over the floor and anything else drawn in
// the level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "engine/runtime/instance.h"
#include "tests/game/game_harness.h"
#include "tests/game/scenario_shots.h"

namespace {

using scenario::Shot;

class CoopDownedFrameTest : public GameHarness {
protected:
    CoopDownedFrameTest() { offscreen = true; }
};

TEST_F(CoopDownedFrameTest, ADownedPlayerShowsTheReviveCaptionAndBar) {
    ReleaseLevelModels();
    SetGlobal("game_mode", 0);
    SetGlobal("coop", 1);
    SetGlobal("gp_1", -2);
    SetGlobal("gp_2", 0);
    SetGlobal("input_mode", 3);
    SetGlobal("weather", 0);
    SetGlobal("weatherSelected", 0);
    GotoRoom("rm_mission_facility");
    StartPlay();
    std::vector<CInstance*> players = Instances("obj_player");
    ASSERT_EQ(players.size(), 2u);
    if (Real(players[0], "id") == GlobalReal("player2")) std::swap(players[0], players[1]);
    // Down as the begin step leaves a player whose health fell below 0; the
    // zombies are sent away so that none stands over the caption.
    for (CInstance* z : Instances("obj_par_enemy")) {
        SetVar(z, "x", RValue::Real(-5000));
        SetVar(z, "y", RValue::Real(-5000));
    }
    SetGlobal("health2", -1);
    Step(2);
    ASSERT_EQ(Real(players[1], "down"), 1);
    Shot shot;
    shot.rgba = Screen(&shot.w, &shot.h);
    ASSERT_EQ(shot.w, 1280);

    // Player 2 stands in the middle of the right half; the caption and bar
    // lie 32 units up its screen, turned by its aim.
    int red = 0, grey = 0;
    for (int y = 250; y < 470; ++y)
        for (int x = 850; x < 1070; ++x) {
            const uint8_t* p = shot.At(x, y);
            red += p[0] > 170 && p[1] < 70 && p[2] < 70;
            grey +=
                std::abs(p[0] - 128) < 8 && std::abs(p[1] - 128) < 8 && std::abs(p[2] - 128) < 8;
        }
    EXPECT_GT(red, 20) << "no caption";
    EXPECT_GT(grey, 300) << "no health bar";
}

}  // namespace
