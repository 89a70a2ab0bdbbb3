// The ranged and crawling zombies on the harness: the 90/91-step spit and
// web cycles, the projectile each throws, the stop within 30 in clear sight
// (walking on behind a wall), and the crawler's retargeting in defence.
#include <cmath>
#include <string>
#include <vector>

#include "tests/game/zombies/zombie_fixture.h"

namespace {

class SpittingZombieTest : public ZombieFixture {
protected:
    // The steps (1-based) in which the sound started, over n steps.
    std::vector<int> SoundSteps(int sound, int n) {
        std::vector<int> at;
        for (int k = 1; k <= n; ++k) {
            HarnessAnswers.calls.clear();
            Step(1);
            if (Sounds(sound) > 0) at.push_back(k);
        }
        return at;
    }
};

// Ready 90 steps after creation, also unalerted; an alerted zombie with a
// target within 110 spits in the next step and then every 91 steps.
TEST_F(SpittingZombieTest, RangedSpitCycle) {
    Player(20, 20);
    CInstance* idle = Create("obj_zombie_ranged", 600, 600);
    SetVar(idle, "range_x_right", RValue::Real(1));
    SetVar(idle, "range_y_bottom", RValue::Real(1));
    Step(89);
    EXPECT_EQ(Real(idle, "can_shoot"), 0);
    Step(1);
    EXPECT_EQ(Real(idle, "can_shoot"), 1);
    EXPECT_EQ(Count("obj_blood"), 0u);

    Fresh(0);
    Player(300, 300);
    CInstance* z = Create("obj_zombie_ranged", 380, 300);
    SetVar(z, "attack", RValue::Real(1));
    EXPECT_EQ(SoundSteps(kSoundSquish, 200), (std::vector<int>{91, 182}));
}

// A ready zombie throws only while attacking (the ranged zombie's attack
// above 0.5, the crawler's whole part at least 1) and with its target's box
// less than 110 from its own.
TEST_F(SpittingZombieTest, ThrowOnlyAttackingAndWithin110) {
    const struct {
        const char* kind;
        int sound;
    } kinds[] = {{"obj_zombie_ranged", kSoundSquish}, {"obj_zombie_crawling", kSoundWeb}};
    const struct {
        double attack;
        float gap;
        bool ranged, crawler;
    } cases[] = {{0, 50, false, false},
                 {1, 100, true, true},
                 {1, 120, false, false},
                 {0.7, 50, true, false}};
    for (const auto& k : kinds) {
        for (const auto& c : cases) {
            Fresh(0);
            CInstance* p = Player(300, 300);
            CInstance* z = Create(k.kind, 300, 300);
            const double half = (Real(p, "bbox_right") - Real(p, "bbox_left") +
                                 Real(z, "bbox_right") - Real(z, "bbox_left")) /
                                2;
            SetVar(z, "x", RValue::Real(300 + c.gap + half));
            SetVar(z, "attack", RValue::Real(c.attack));
            SetVar(z, "can_shoot", RValue::Real(1));
            SetVar(z, "shoot_alarm", RValue::Real(0));
            SetVar(z, "direction", RValue::Real(200));
            Step(1);
            const bool want = std::string(k.kind) == "obj_zombie_ranged" ? c.ranged : c.crawler;
            EXPECT_EQ(Sounds(k.sound), want ? 1 : 0) << k.kind << " " << c.attack << " " << c.gap;
            // Thrown along the facing the zombie had before it stepped.
            CInstance* thrown = First(k.sound == kSoundWeb ? "obj_web" : "obj_blood");
            if (want && thrown) {
                EXPECT_NEAR(Real(thrown, "direction"), 200, 1e-3) << k.kind;
            }
        }
    }
}

TEST_F(SpittingZombieTest, TheSpitFliesAlongTheFacing) {
    Player(300, 300);
    CInstance* z = Create("obj_zombie_ranged", 380, 300);
    SetVar(z, "attack", RValue::Real(1));
    SetVar(z, "can_shoot", RValue::Real(1));
    SetVar(z, "direction", RValue::Real(180));  // facing the player: it walks on so
    Step(1);
    ASSERT_EQ(Count("obj_blood"), 1u);
    CInstance* blood = First("obj_blood");
    EXPECT_EQ(Real(blood, "my_damage"), 2);
    EXPECT_NEAR(Real(blood, "old_speed"), 6.5, 1e-6);
    EXPECT_NEAR(Real(blood, "direction"), Real(z, "direction"), 1e-3);
    EXPECT_EQ(Real(z, "shoot_alarm"), 90);
}

// Within 30 in clear sight the zombie halts and faces its target; behind a
// wall, or with 33 and more between the boxes, it walks on.
TEST_F(SpittingZombieTest, StopWithin30InClearSight) {
    for (const char* kind : {"obj_zombie_ranged", "obj_zombie_crawling"}) {
        for (bool wall : {false, true}) {
            Fresh(0);
            Player(300, 345);
            CInstance* z = Create(kind, 300, 300);  // boxes about 17 apart
            SetVar(z, "attack", RValue::Real(1));
            SetVar(z, "direction", RValue::Real(0));
            if (wall) Create("obj_block", 300, 322);
            Step(1);
            EXPECT_EQ(Real(z, "too_close"), wall ? 0 : 1) << kind << " " << wall;
            if (!wall) {
                // Facing the player from where its first step took it.
                const double toward = std::atan2(Real(z, "y") - 345, 300 - Real(z, "x"));
                EXPECT_NEAR(Real(z, "direction"), std::fmod(toward * 180 / M_PI + 360, 360), 1e-3)
                    << kind;
            }
        }
        Fresh(0);
        CInstance* p = Player(300, 300);
        CInstance* z = Create(kind, 300, 300);
        const double half = (Real(p, "bbox_bottom") - Real(p, "bbox_top") + Real(z, "bbox_bottom") -
                             Real(z, "bbox_top")) /
                            2;
        SetVar(z, "y", RValue::Real(300 - 35 - half));  // a step of about 1.5 leaves 33.5
        SetVar(z, "attack", RValue::Real(1));
        Step(1);
        EXPECT_EQ(Real(z, "too_close"), 0) << kind;
    }
}

TEST_F(SpittingZombieTest, CrawlerWebCycle) {
    Player(300, 300);
    CInstance* z = Create("obj_zombie_crawling", 380, 300);
    SetVar(z, "attack", RValue::Real(1));
    std::vector<int> webs = SoundSteps(kSoundWeb, 91);
    EXPECT_EQ(webs, std::vector<int>{91});
    ASSERT_GE(Count("obj_web"), 1u);
    CInstance* web = First("obj_web");
    EXPECT_NEAR(Real(web, "old_speed"), 6.5, 1e-6);
    EXPECT_EQ(SoundSteps(kSoundWeb, 91), std::vector<int>{91});
}

// A mission crawler that is not alerted throws nothing, yet reloads.
TEST_F(SpittingZombieTest, UnalertedCrawlerHoldsItsWeb) {
    Player(300, 300);
    CInstance* z = Create("obj_zombie_crawling", 380, 300);
    SetVar(z, "range_x_right", RValue::Real(1));
    SetVar(z, "range_y_bottom", RValue::Real(1));
    EXPECT_TRUE(SoundSteps(kSoundWeb, 120).empty());
    EXPECT_EQ(Real(z, "can_shoot"), 1);
    EXPECT_EQ(Real(z, "image_speed"), 0);
}

// In defence the ranged zombie keeps the crate as its target and halts
// within 30 of it in clear sight, facing it (the crate's own invisible wall,
// which hides its centre, taken away).
TEST_F(SpittingZombieTest, RangedHaltsAtTheCrateInDefence) {
    Fresh(2);
    Create("obj_supples", 300, 345);
    for (CInstance* wall : Instances("obj_invisible_wall")) Destroy(wall);
    Player(900, 100);
    CInstance* z = Create("obj_zombie_ranged", 300, 300);
    SetVar(z, "finished_spawning", RValue::Real(1));
    for (CInstance* a : Instances("obj_zombie_spawned")) Destroy(a);
    SetVar(z, "direction", RValue::Real(0));
    Step(1);
    EXPECT_EQ(Real(z, "player"), 17);
    EXPECT_EQ(Real(z, "too_close"), 1);
    const double toward = std::atan2(Real(z, "y") - 345, 300 - Real(z, "x"));
    EXPECT_NEAR(Real(z, "direction"), std::fmod(toward * 180 / M_PI + 360, 360), 1e-3);
}

// In defence the crawler aims at the crate for its first end step only.
TEST_F(SpittingZombieTest, CrawlerLeavesTheCrateInDefence) {
    Fresh(2);
    Create("obj_supples", 300, 700);
    CInstance* p = Player(300, 100);
    CInstance* crawler = Create("obj_zombie_crawling", 300, 400);
    CInstance* walker = Create("obj_zombie", 330, 400);
    EXPECT_EQ(Real(crawler, "player"), 17);
    Step(1);
    EXPECT_EQ(Real(crawler, "player"), Real(p, "id"));
    EXPECT_EQ(Real(walker, "player"), 17);
}

}  // namespace
