// A defence run on the harness, in the defence arena's skeleton room with
// what its design will add placed by the test: the supply crate with its
// invisible wall, a pickup spawner, and two harmful things held against the
// wall's sides (as zombies stopped there). The player stands still: the
// crate's health falls 0.13 a step per contact, the smash sounds follow
// their schedule, the first power-up comes 76 to 105 steps in, and the level
// is lost once; the crate's label and bar are drawn while it stands.
#include <string>
#include <vector>

#include "tests/game/play_fixture.h"

namespace {

class DefenceRunTest : public PlayFixture {
protected:
    void SetUp() override {
        PlayFixture::SetUp();
        SetGlobal("game_mode", 2);
        GotoRoom("rm_defence_facility");
        StartPlay();
        // The designed room's crate (with its wall), portals and spawner go:
        // the run places its own.
        Clear({"obj_supples", "obj_invisible_wall", "obj_pickup_spawner", "obj_spawner",
               "obj_par_powerup", "obj_par_gun_pickup", "obj_health"});
        Step(1);
        SetGlobal("pause", 0);
        SetGlobal("draw_distance", 2000);
        HarnessAnswers.calls.clear();
    }
};

TEST_F(DefenceRunTest, TheCrateFallsAndTheLevelIsLostOnce) {
    CInstance* p = First("obj_player");
    ASSERT_NE(p, nullptr);
    const float cx = static_cast<float>(Real(p, "x") + 200), cy = static_cast<float>(Real(p, "y"));
    CInstance* crate = Create("obj_supples", cx, cy);
    HarnessAnswers.forcedRandom = {10};  // the spawner's wait: 10 steps
    Create("obj_pickup_spawner", cx, cy + 150);
    CInstance* wall = First("obj_invisible_wall");
    ASSERT_NE(wall, nullptr);
    // Harmful things just outside the wall on its left and right.
    for (double side : {-1.0, 1.0}) {
        CInstance* h = Thing("obj_par_harmful", 0, 0);
        const double reach = Real(h, "x") - Real(h, "bbox_left");
        const double edge =
            side < 0 ? Real(wall, "bbox_left") - 1 - reach : Real(wall, "bbox_right") + 1 + reach;
        SetVar(h, "x", RValue::Real(edge));
        SetVar(h, "y", RValue::Real(cy));
    }
    std::vector<double> hp;
    int powerupStep = -1, lostStep = -1;
    for (int s = 1; s <= 5000 && lostStep < 0; ++s) {
        Step(1);
        if (s == 50) vtl_Object_obj_supples_Draw_0(crate, crate);
        if (s % 100 == 0) hp.push_back(Real(crate, "hp"));
        if (powerupStep < 0 && Count("obj_par_powerup") > 0) powerupStep = s;
        if (GlobalReal("supplies_destroyed") > 0.5) lostStep = s;
    }
    // 0.26 a step from 100: at most 0 after 385 steps, lost in the next.
    EXPECT_EQ(lostStep, 386);
    ASSERT_GE(hp.size(), 3u);
    EXPECT_NEAR(hp[0], 100 - 0.26 * 100, 1e-9);
    EXPECT_NEAR(hp[2], 100 - 0.26 * 300, 1e-9);
    EXPECT_EQ(powerupStep, 85);  // the wait of 10, then 75
    EXPECT_EQ(GlobalReal("pause"), 1);
    Step(50);
    EXPECT_EQ(Sounds(res::snd_en_gameover_1), 1);
    // The smash sounds: the first contact, then one per band of 10 (the last
    // at 1.33).
    const int smashes = Sounds(res::snd_supplies_smash) + Sounds(res::snd_supplies_smash_2) +
                        Sounds(res::snd_supplies_smash_3);
    EXPECT_EQ(smashes, 11);
    // Its draw after step 50: the label's shadows and text, the bar at the
    // hp then.
    EXPECT_EQ(HarnessAnswers_Calls("draw_text_transformed_colour ").size(), 2u);
    EXPECT_EQ(HarnessAnswers_Calls("draw_text_transformed ").size(), 1u);
    const std::vector<std::string> bars = HarnessAnswers_Calls("draw_healthbar ");
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0].rfind("draw_healthbar -32 -4 32 4 87", 0), 0u) << bars[0];
}

}  // namespace
