// Bullets on the harness: a hit's damage, red mark and turret bar, the
// bars' limit, one-shot, penetration through crates and enemies but not
// walls or closed doors, crates breaking on the fifth hit, and a bullet
// holding still through a pause.
#include <gtest/gtest.h>

#include <string>

#include "engine/runtime/instance.h"
#include "game/game_names.h"
#include "tests/game/game_harness.h"
#include "tests/game/harness_answers.h"

namespace {

class BulletsTest : public GameHarness {
protected:
    void SetUp() override {
        GameHarness::SetUp();
        Fresh();
    }
    // An empty room with a HUD: one turret unlocked, the bars at 0.
    void Fresh() {
        GotoRoom(kBlankRoom);
        SetGlobal("pause", 0);
        SetGlobal("penetration", 0);
        SetGlobal("one_shot", 0);
        SetGlobal("turret_bar_multiplier", 1.5);
        hud = Create("obj_hud", 0, 0);
        ASSERT_NE(hud, nullptr);
        SetVar(hud, "turret", RValue::Real(1));
        for (const char* bar : {"pistol", "ak", "smg", "shotgun"})
            SetVar(hud, bar, RValue::Real(0));
    }
    void TearDown() override {
        EXPECT_EQ(Errors(), "");
        GameHarness::TearDown();
    }
    // A standing bullet (speed 0) flying right, over whatever is at (x, y).
    CInstance* Bullet(const char* object, float x, float y) {
        CInstance* b = Create(object, x, y);
        EXPECT_NE(b, nullptr);
        SetVar(b, "speed", RValue::Real(0));
        SetVar(b, "_speed", RValue::Real(0));
        return b;
    }
    // Enemies and solids without their own events yet: a sprite for a mask.
    CInstance* Thing(const char* object, float x, float y) {
        CInstance* t = Create(object, x, y);
        EXPECT_NE(t, nullptr);
        SetVar(t, "sprite_index", RValue::Real(res::spr_2));
        return t;
    }
    CInstance* hud = nullptr;
};

// One hit of each bullet: damage, red mark, the bar it feeds, the bullet gone.
TEST_F(BulletsTest, AHitDamagesMarksAndFeedsItsBar) {
    const struct {
        const char* object;
        double forSmg;
        double damage;
        const char* bar;
        double grows;
    } cases[] = {
        {"obj_pistol_bullet", 0, 5, "pistol", 0.334 * 1.5},
        {"obj_bullet", 0, 6, "ak", 0.4 * 1.5},
        {"obj_bullet", 1, 6, "smg", 0.4 * 1.5},
        {"obj_shotgut_bullet", 0, 12, "shotgun", 0.8 * 1.5},
    };
    for (const auto& c : cases) {
        Fresh();
        CInstance* zombie = Thing("obj_zombie", 300, 300);
        SetVar(zombie, "hp", RValue::Real(40));
        SetVar(zombie, "color", RValue::Real(16777215));
        CInstance* b = Bullet(c.object, 300, 300);
        SetVar(b, "for_smg", RValue::Real(c.forSmg));
        const double before = Real(hud, c.bar);
        Step(1);
        EXPECT_EQ(Real(zombie, "hp"), 40 - c.damage) << c.object;
        EXPECT_EQ(Real(zombie, "color"), 255) << c.object;
        EXPECT_NEAR(Real(hud, c.bar) - before, c.grows, 1e-9) << c.bar;
        EXPECT_TRUE(Instances(c.object).empty()) << c.object;
    }
}

// What a bullet's create event sets: the pistol and rifle bullets fly at
// 20, a pellet at 18 + random(4); each is drawn twice as long; the rifle
// bullet starts as the rifle's (for_smg 0).
TEST_F(BulletsTest, EachBulletsSpeedAndScale) {
    const struct {
        const char* object;
        double speed;
    } cases[] = {{"obj_pistol_bullet", 20}, {"obj_bullet", 20}, {"obj_shotgut_bullet", 21.5}};
    for (const auto& c : cases) {
        HarnessAnswers.forcedRandom = {3.5};
        CInstance* b = Create(c.object, 100, 100);
        HarnessAnswers.forcedRandom.clear();
        ASSERT_NE(b, nullptr) << c.object;
        EXPECT_EQ(Real(b, "speed"), c.speed) << c.object;
        EXPECT_EQ(Real(b, "image_xscale"), 2) << c.object;
        if (std::string(c.object) == "obj_bullet") {
            EXPECT_EQ(Real(b, "for_smg"), 0);
        }
    }
}

// A bullet is drawn with the alpha-test reference lowered to 1 and put back
// to 128, at 16 - depth above the ground, its first sub-image stretched and
// turned as the instance.
TEST_F(BulletsTest, TheDrawing) {
    HarnessAnswers_RecordRendering();
    CInstance* b = Bullet("obj_pistol_bullet", 120, 80);
    SetVar(b, "depth", RValue::Real(-4));
    SetVar(b, "image_angle", RValue::Real(30));
    HarnessAnswers.calls.clear();
    vtl_Object_obj_pistol_bullet_Draw_0(b, b);
    const std::vector<std::string> refs = HarnessAnswers_Calls("draw_set_alpha_test_ref_value ");
    EXPECT_EQ(refs, (std::vector<std::string>{"draw_set_alpha_test_ref_value 1",
                                              "draw_set_alpha_test_ref_value 128"}));
    EXPECT_EQ(HarnessAnswers_Calls("d3d_transform_set_translation "),
              std::vector<std::string>{"d3d_transform_set_translation 120 80 20"});
    const std::vector<std::string> sprites = HarnessAnswers_Calls("draw_sprite_ext ");
    ASSERT_EQ(sprites.size(), 1u);
    EXPECT_NE(sprites[0].find(" 0 0 0 2 1 30 16777215 1"), std::string::npos) << sprites[0];
}

// Paused, a penetrating bullet standing in an enemy still takes its damage
// and feeds its bar in every step (the damage does not wait for the game),
// while the hit's red mark waits: the enemy stays white.
TEST_F(BulletsTest, APenetratingBulletInAnEnemyHurtsItWhilePaused) {
    SetGlobal("penetration", 1);
    CInstance* zombie = Thing("obj_zombie", 300, 300);
    SetVar(zombie, "hp", RValue::Real(40));
    SetVar(zombie, "color", RValue::Real(16777215));
    Bullet("obj_pistol_bullet", 300, 300);
    SetGlobal("pause", 1);
    Step(2);
    EXPECT_EQ(Real(zombie, "hp"), 30);
    EXPECT_NEAR(Real(hud, "pistol"), 2 * 0.334 * 1.5, 1e-9);
    EXPECT_EQ(Real(zombie, "color"), 16777215);
    EXPECT_EQ(Instances("obj_pistol_bullet").size(), 1u);
}

// A bullet touching an exploding zombie's hit box hits the box's master:
// the zombie is marked red and takes the damage.
TEST_F(BulletsTest, AHitOnAHitBoxLandsOnItsZombie) {
    CInstance* zombie = Create("obj_zombie_explosive", 300, 300);
    ASSERT_NE(zombie, nullptr);
    ASSERT_EQ(Instances("obj_zombie_explosive_hit_box").size(), 1u);
    CInstance* box = Instances("obj_zombie_explosive_hit_box")[0];
    SetVar(zombie, "hp", RValue::Real(40));
    SetVar(zombie, "color", RValue::Real(16777215));
    CInstance* b = Bullet("obj_bullet", 900, 600);
    vtl_Object_obj_bullet_Collision_168(b, zombie);  // the body itself is not hit
    EXPECT_EQ(Real(zombie, "hp"), 40);
    EXPECT_EQ(Real(zombie, "color"), 16777215);
    ASSERT_EQ(Instances("obj_bullet").size(), 1u);
    vtl_Object_obj_bullet_Collision_30(b, box);
    EXPECT_EQ(Real(zombie, "color"), 255);
    EXPECT_EQ(Real(zombie, "hp"), 40 - 6);
}

TEST_F(BulletsTest, OneShotAndTheBarLimit) {
    SetGlobal("one_shot", 1);
    CInstance* zombie = Thing("obj_zombie", 300, 300);
    SetVar(zombie, "hp", RValue::Real(40));
    Bullet("obj_pistol_bullet", 300, 300);
    Step(1);
    EXPECT_EQ(Real(zombie, "hp"), -6);
    EXPECT_NEAR(Real(hud, "pistol"), 2.75 * 1.5, 1e-9);
    SetVar(hud, "turret", RValue::Real(4));
    Bullet("obj_pistol_bullet", 300, 300);
    Step(1);
    EXPECT_NEAR(Real(hud, "pistol"), 2.75 * 1.5, 1e-9);  // all unlocked: no growth
}

// Penetration passes crates and enemies, not walls or closed doors; an open
// door (d = 1) passes every bullet.
TEST_F(BulletsTest, PenetrationAndDoors) {
    const struct {
        const char* object;
        double penetration, doorD;
        bool survives;
    } cases[] = {
        {"obj_crate", 1, 0, true},  {"obj_crate", 0, 0, false}, {"obj_zombie", 1, 0, true},
        {"obj_block", 1, 0, false}, {"obj_door", 1, 0, false},
    };
    for (const auto& c : cases) {
        Fresh();
        SetGlobal("penetration", c.penetration);
        CInstance* t = Thing(c.object, 300, 300);
        SetVar(t, "hp", RValue::Real(40));
        SetVar(t, "d", RValue::Real(c.doorD));
        Bullet("obj_bullet", 300, 300);
        Step(1);
        EXPECT_EQ(!Instances("obj_bullet").empty(), c.survives)
            << c.object << " " << c.penetration << " " << c.doorD;
    }
}

// A door open by one step passes a bullet (the door's own step would set
// its opening from the players around, so the contact is made directly).
TEST_F(BulletsTest, AnOpenDoorPasses) {
    for (double d : {1.0, 0.0}) {
        Fresh();
        CInstance* door = Thing("obj_door", 300, 300);
        SetVar(door, "d", RValue::Real(d));
        CInstance* b = Bullet("obj_bullet", 300, 300);
        vtl_Object_obj_par_player_attacks_Collision_48(b, door);
        EXPECT_EQ(Instances("obj_bullet").size(), d > 0 ? 1u : 0u) << d;
    }
}

TEST_F(BulletsTest, TheCrateBreaksOnTheFifthHit) {
    CInstance* crate = Thing("obj_crate", 300, 300);
    SetVar(crate, "hp", RValue::Real(5));
    HarnessAnswers.calls.clear();
    for (int hit = 1; hit <= 5; ++hit) {
        ASSERT_TRUE(Instances("obj_crate_broken").empty()) << hit;
        Bullet("obj_pistol_bullet", 310, 305);  // off the crate's centre
        Step(1);
    }
    EXPECT_TRUE(Instances("obj_crate").empty());
    ASSERT_EQ(Instances("obj_crate_broken").size(), 1u);
    EXPECT_EQ(Real(Instances("obj_crate_broken")[0], "x"), 300);
    EXPECT_EQ(Real(Instances("obj_crate_broken")[0], "y"), 300);
    int crates = 0;
    for (const std::string& c : HarnessAnswers.calls)
        crates += c.rfind("audio_play_sound 64 ", 0) == 0;
    EXPECT_EQ(crates, 1);
}

// Bullets as the game makes them, with nothing set by hand: the player holds
// fire with the pistols, aiming right. The upper bullet (10 units above the
// aim line) meets a zombie, the lower one a wall block, each through the
// engine's collision phase with the masks of the object definitions.
TEST_F(BulletsTest, FiredBulletsMeetAZombieAndAWallThroughTheCollisionPhase) {
    SetGlobal("coop", 0);
    SetGlobal("game_mode", 0);
    SetGlobal("input_mode", 3);
    HarnessAnswers.mouseX = 1280;  // the aim stays at 0
    HarnessAnswers.mouseY = 360;
    CInstance* player = Create("obj_player", 640, 360);
    SetVar(player, "player", RValue::Real(1));
    SetVar(player, "alarm", RValue::Real(-1), 2);  // no music
    SetVar(player, "pistol", RValue::Real(1), 1);
    SetVar(player, "pistol", RValue::Real(1), 0);
    // The zombie's box spans y 324..356 (above the aim line at 360), the
    // block's 364..428 (below it).
    CInstance* zombie = Create("obj_zombie", 800, 340);
    SetVar(zombie, "color", RValue::Real(16777215));
    // At full health and with its range box away from the player, the
    // mission zombie stands idle until hit.
    const double full = Real(zombie, "hp");
    SetVar(zombie, "range_x_right", RValue::Real(1));
    SetVar(zombie, "range_y_bottom", RValue::Real(1));
    CInstance* block = Create("obj_block", 960, 364);
    ASSERT_GE(Real(zombie, "sprite_index"), 0);
    ASSERT_GE(Real(block, "sprite_index"), 0);
    Input("1 mouse down left\n2 mouse up left\n");
    Step(1);
    ASSERT_EQ(Instances("obj_pistol_bullet").size(), 2u);
    for (CInstance* b : Instances("obj_pistol_bullet")) EXPECT_GE(Real(b, "sprite_index"), 0);
    // The red mark lasts until the zombie's next begin step.
    bool marked = false;
    for (int k = 0; k < 20; ++k) {
        Step(1);
        marked = marked || Real(zombie, "color") == 255;
    }
    EXPECT_EQ(Real(zombie, "hp"), full - 5);  // one bullet, not both
    EXPECT_TRUE(marked);
    EXPECT_NEAR(Real(hud, "pistol"), 0.334 * 1.5, 1e-9);
    EXPECT_TRUE(Instances("obj_pistol_bullet").empty());
    EXPECT_EQ(Instances("obj_block").size(), 1u);
}

// Paused, a bullet stands; after the pause it flies on at its old speed.
TEST_F(BulletsTest, ABulletHoldsThroughAPause) {
    CInstance* b = Create("obj_bullet", 100, 100);
    SetVar(b, "direction", RValue::Real(0));
    Step(1);
    const double x = Real(b, "x");
    SetGlobal("pause", 1);
    Step(3);
    EXPECT_EQ(Real(b, "speed"), 0);
    EXPECT_NEAR(Real(b, "x"), x, 1e-4);  // the step event stops it before the move
    SetGlobal("pause", 0);
    Step(2);
    EXPECT_EQ(Real(b, "speed"), 20);
}

}  // namespace
