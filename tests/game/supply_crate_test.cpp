// The supply crate on the harness: 0.13 per harmful contact a step, the
// smash sounds at first contact and then in the bands near multiples of
// 10, the under-attack flag, blood ending on it, the level lost once at
// hp <= 0, the pause, its invisible wall (smaller than its own mask, so a
// zombie held at the wall still hurts it) and its label and bar.
#include <string>
#include <vector>

#include "tests/game/play_fixture.h"

namespace {

constexpr float kX = 1000, kY = 1000;

class SupplyCrateTest : public PlayFixture {
protected:
    void SetUp() override {
        PlayFixture::SetUp();
        crate = Create("obj_supples", kX, kY);
        ASSERT_NE(crate, nullptr);
        HarnessAnswers.calls.clear();
    }
    // Something harmful over the crate: the harmful parent itself, with a
    // mask and no events of its own.
    CInstance* Harm(float dx = 0) { return Thing("obj_par_harmful", kX + dx, kY); }
    int Smashes() const {
        return Sounds(res::snd_supplies_smash) + Sounds(res::snd_supplies_smash_2) +
               Sounds(res::snd_supplies_smash_3);
    }
    void Remove(CInstance* instance) {
        RValue r;
        CallBuiltin(bf::instance_destroy, instance, instance, r);
    }
    CInstance* crate = nullptr;
};

TEST_F(SupplyCrateTest, Creation) {
    EXPECT_EQ(Real(crate, "hp"), 100);
    EXPECT_EQ(Real(crate, "damaged"), 0);
    EXPECT_EQ(Real(crate, "image_speed"), 0);
    EXPECT_EQ(Real(crate, "color"), 16777215);
    EXPECT_EQ(Var(crate, "str_defend").pString->m_Text, std::string("Defend"));
    SetGlobal("is_spanish", 1);
    CInstance* other = Create("obj_supples", 100, 100);
    EXPECT_EQ(Var(other, "str_defend").pString->m_Text, std::string("Defende"));
}

// One harmful thing for 100 steps takes 13; two take 0.26 a step. The flag
// is up exactly in the steps with contact.
TEST_F(SupplyCrateTest, ContactDamageAndTheUnderAttackFlag) {
    CInstance* harm = Harm();
    Step(100);
    EXPECT_NEAR(Real(crate, "hp"), 87, 1e-9);
    EXPECT_EQ(GlobalReal("supplies_under_attack"), 1);
    Harm(5);
    Step(10);
    EXPECT_NEAR(Real(crate, "hp"), 87 - 2.6, 1e-9);
    for (CInstance* h : Instances("obj_par_harmful")) Remove(h);
    (void)harm;
    Step(1);
    EXPECT_EQ(GlobalReal("supplies_under_attack"), 0);
    EXPECT_NEAR(Real(crate, "hp"), 84.4, 1e-9);
}

// Continuous contact from full health: a sound at the first step (damaged
// was 0), then in the first steps below 91.4, 81.4, 71.4 ...; never two
// within 3 health. last_sound is first read only after that first sound.
TEST_F(SupplyCrateTest, TheSmashSchedule) {
    Harm();
    std::vector<int> steps;
    for (int s = 1; s <= 700; ++s) {
        const int before = Smashes();
        Step(1);
        if (Smashes() > before) steps.push_back(s);
    }
    EXPECT_EQ(steps, (std::vector<int>{1, 67, 144, 221, 297, 374, 451, 528, 605, 682}));
}

// The three smash sounds by a forced irandom; last_sound is the hp at the
// sound.
TEST_F(SupplyCrateTest, TheSmashSoundsByTheDraw) {
    const int sounds[] = {res::snd_supplies_smash, res::snd_supplies_smash_2,
                          res::snd_supplies_smash_3};
    for (int n = 0; n < 3; ++n) {
        CInstance* c = Create("obj_supples", 3000.0f + 200 * n, 3000);
        CInstance* h = Thing("obj_par_harmful", 3000.0f + 200 * n, 3000);
        HarnessAnswers.forcedIrandom = {static_cast<double>(n)};
        HarnessAnswers.calls.clear();
        vtl_Object_obj_supples_Collision_170(c, h);
        EXPECT_EQ(Sounds(sounds[n]), 1) << n;
        EXPECT_NEAR(Real(c, "last_sound"), 99.87, 1e-9);
        EXPECT_EQ(Real(c, "damaged"), 2);
    }
}

// Contact resuming after one step without contact plays a sound at once:
// damaged has counted down from 2 to 0.
TEST_F(SupplyCrateTest, ContactResumingAfterAStepWithout) {
    CInstance* h = Harm();
    Step(3);
    EXPECT_EQ(Smashes(), 1);
    SetVar(h, "x", RValue::Real(kX + 500));
    Step(1);
    EXPECT_EQ(Real(crate, "damaged"), 1);
    SetVar(h, "x", RValue::Real(kX));
    Step(1);
    EXPECT_EQ(Smashes(), 2);
}

// A blood projectile is destroyed on its first step of contact: 0.13 once.
TEST_F(SupplyCrateTest, BloodEndsOnTheCrate) {
    CInstance* blood = Thing("obj_blood", kX, kY);
    vtl_Object_obj_supples_Collision_170(crate, blood);
    EXPECT_TRUE(Instances("obj_blood").empty());
    Step(2);
    EXPECT_NEAR(Real(crate, "hp"), 99.87, 1e-9);
}

// At hp <= 0 the next unpaused begin step loses the level once: the result
// flags, the pause and the first game-over line. hp at exactly 0 loses too.
TEST_F(SupplyCrateTest, TheLevelIsLostOnce) {
    for (double hp : {0.05, 0.13}) {
        Fresh();
        crate = Create("obj_supples", kX, kY);
        SetGlobal("player_died", 1);
        SetGlobal("mission_complete", 1);
        SetVar(crate, "hp", RValue::Real(hp));
        CInstance* h = Harm();
        Step(1);
        EXPECT_EQ(GlobalReal("pause"), 0);
        Remove(h);
        Step(1);
        EXPECT_EQ(GlobalReal("supplies_destroyed"), 1) << hp;
        EXPECT_EQ(GlobalReal("player_died"), 0);
        EXPECT_EQ(GlobalReal("mission_complete"), 0);
        EXPECT_EQ(GlobalReal("pause"), 1);
        Step(5);
        EXPECT_EQ(Sounds(res::snd_en_gameover_1), 1) << hp;
    }
    Fresh();
    crate = Create("obj_supples", kX, kY);
    SetVar(crate, "hp", RValue::Real(0));
    SetGlobal("is_spanish", 1);
    Step(1);
    EXPECT_EQ(Sounds(res::snd_es_gameover_1), 1);
}

// Paused: no damage, no sound, damaged not counted down.
TEST_F(SupplyCrateTest, ThePauseHoldsTheCrate) {
    Harm();
    Step(1);
    SetGlobal("pause", 1);
    Step(10);
    EXPECT_NEAR(Real(crate, "hp"), 99.87, 1e-9);
    EXPECT_EQ(Real(crate, "damaged"), 2);
    EXPECT_EQ(Smashes(), 1);
}

// The wall: an invisible solid 1.25 times its 32-unit sprite, centred on the
// crate (40 units across); the crate's mask is 48 across, so a harmful
// thing lying against the wall's side still touches the crate.
TEST_F(SupplyCrateTest, TheInvisibleWallLiesInsideTheCratesMask) {
    const std::vector<CInstance*> walls = Instances("obj_invisible_wall");
    ASSERT_EQ(walls.size(), 1u);
    CInstance* wall = walls[0];
    EXPECT_EQ(Real(wall, "image_xscale"), 1.25);
    EXPECT_EQ(Real(wall, "x"), kX - 20);
    EXPECT_EQ(Real(wall, "y"), kY - 20);
    EXPECT_EQ(Real(wall, "bbox_left"), kX - 20);
    EXPECT_EQ(Real(wall, "bbox_right"), kX + 19);
    EXPECT_EQ(Real(wall, "solid"), 1);
    EXPECT_EQ(Real(wall, "visible"), 0);
    EXPECT_LT(Real(crate, "bbox_left"), Real(wall, "bbox_left"));
    EXPECT_GT(Real(crate, "bbox_right"), Real(wall, "bbox_right"));
    // A zombie whose box ends one unit outside the wall.
    CInstance* zombie = Thing("obj_zombie", 0, 0);
    // Full size (an arena zombie starts at 0.6 and grows while it spawns).
    SetVar(zombie, "image_xscale", RValue::Real(1));
    SetVar(zombie, "image_yscale", RValue::Real(1));
    const double reach = Real(zombie, "x") - Real(zombie, "bbox_left");
    SetVar(zombie, "x", RValue::Real(Real(wall, "bbox_right") + 1 + reach));
    SetVar(zombie, "y", RValue::Real(kY));
    RValue wallHit, crateHit;
    const RValue zx = Var(zombie, "x"), zy = Var(zombie, "y");
    CallBuiltin(bf::place_meeting, zombie, zombie, wallHit, zx, zy,
                RValue::Real(res::obj_invisible_wall));
    CallBuiltin(bf::place_meeting, zombie, zombie, crateHit, zx, zy,
                RValue::Real(res::obj_supples));
    EXPECT_EQ(wallHit.val, 0);
    EXPECT_EQ(crateHit.val, 1);
    SetVar(zombie, "hp", RValue::Real(100));
    Step(1);
    EXPECT_NEAR(Real(crate, "hp"), 99.87, 1e-9);
}

// The label (two shadows, then the text), the bar of hp and the three
// layers of sprite 37.
TEST_F(SupplyCrateTest, Drawing) {
    SetVar(crate, "hp", RValue::Real(64));
    SetVar(crate, "direction", RValue::Real(10));
    vtl_Object_obj_supples_Draw_0(crate, crate);
    const std::vector<std::string> shadows = HarnessAnswers_Calls("draw_text_transformed_colour ");
    ASSERT_EQ(shadows.size(), 2u);
    // (The recorder logs a text argument as 0; the text is str_defend.)
    EXPECT_EQ(shadows[0], "draw_text_transformed_colour 0.75 -18.75 0 0.4 0.4 0 0 0 0 0 0.8");
    EXPECT_EQ(shadows[1], "draw_text_transformed_colour -0.75 -18.75 0 0.4 0.4 0 0 0 0 0 0.8");
    EXPECT_EQ(HarnessAnswers_Calls("draw_text_transformed "),
              (std::vector<std::string>{"draw_text_transformed 0 -19 0 0.4 0.4 0"}));
    const std::vector<std::string> bar = HarnessAnswers_Calls("draw_healthbar ");
    ASSERT_EQ(bar.size(), 1u);
    EXPECT_EQ(bar[0].rfind("draw_healthbar -32 -4 32 4 64 8421504 255 32768 0 1", 0), 0u) << bar[0];
    const std::vector<std::string> layers = HarnessAnswers_Calls("draw_sprite_ext ");
    ASSERT_EQ(layers.size(), 3u);
    EXPECT_EQ(layers[0].rfind("draw_sprite_ext 37 0 0 0 1 1 10 ", 0), 0u) << layers[0];
    EXPECT_EQ(layers[1].rfind("draw_sprite_ext 37 0 0 0 1 1 190 ", 0), 0u) << layers[1];
    EXPECT_EQ(layers[2].rfind("draw_sprite_ext 37 1 0 0 1 1 10 ", 0), 0u) << layers[2];
}

}  // namespace
