// The walking zombie on the harness: start values per mode, the mission
// alert (range box, damage, one ring within 96), the sway, the arena charge,
// separation, death and its kill, the slowing, fire, and a chase around a
// wall.
#include <algorithm>
#include <cmath>

#include "tests/game/zombies/zombie_fixture.h"

namespace {

class WalkingZombieTest : public ZombieFixture {};

TEST_F(WalkingZombieTest, StartValuesPerMode) {
    SetGlobal("map", 4);
    CInstance* mission = Create("obj_zombie", 300, 300);
    EXPECT_EQ(Real(mission, "hp"), 83);
    EXPECT_EQ(Real(mission, "attack"), 0);
    EXPECT_EQ(Real(mission, "finished_spawning"), 1);
    EXPECT_EQ(Real(mission, "range_x_right"), Real(mission, "room_width"));
    EXPECT_EQ(Real(mission, "range_y_bottom"), Real(mission, "room_height"));
    EXPECT_EQ(Count("obj_zombie_spawned"), 0u);

    Fresh(1);
    SetScore(40);
    SetVar(hud, "zombie_speed", RValue::Real(3));
    CInstance* arena = Create("obj_zombie", 300, 300);
    EXPECT_EQ(Real(arena, "hp"), 70);
    EXPECT_EQ(Real(arena, "attack"), 1);
    EXPECT_EQ(Real(arena, "finished_spawning"), 0);
    EXPECT_NEAR(Real(arena, "image_speed"), 0.4, 1e-6);  // single precision
    EXPECT_NEAR(Real(arena, "image_xscale"), 0.6, 1e-6);
    ASSERT_EQ(Count("obj_zombie_spawned"), 1u);
    EXPECT_EQ(Real(First("obj_zombie_spawned"), "master"), Real(arena, "id"));
    // The exploding zombie of an arena starts at 50 whatever the kills.
    CInstance* exploding = Create("obj_zombie_explosive", 500, 300);
    EXPECT_EQ(Real(exploding, "hp"), 50);
    // A ranged zombie counts its target 1024 away until it first measures.
    EXPECT_EQ(Real(Create("obj_zombie_ranged", 700, 300), "dis_to_player"), 1024);
}

// zombie_sprite by ceil(random(3)) = 3, 2, anything else, for each kind
// (the exploding zombie draws its z first).
TEST_F(WalkingZombieTest, SpriteByThirds) {
    const struct {
        const char* kind;
        double sprites[3];
        bool zFirst;
    } kinds[] = {{"obj_zombie", {64, 63, 61}, false},
                 {"obj_zombie_ranged", {60, 59, 58}, false},
                 {"obj_zombie_crawling", {72, 73, 74}, false},
                 {"obj_zombie_explosive", {67, 66, 65}, true}};
    const struct {
        double roll;
        int sprite;
    } cases[] = {{2.5, 0}, {1.5, 1}, {0.5, 2}, {0, 2}};
    for (const auto& k : kinds) {
        for (const auto& c : cases) {
            if (k.zFirst) {
                Force({0, 0.25, c.roll});  // direction, z, sprite
            } else {
                Force({0, c.roll, 0.25});  // direction, sprite, z
            }
            CInstance* z = Create(k.kind, 300, 300);
            EXPECT_EQ(Real(z, "zombie_sprite"), k.sprites[c.sprite]) << k.kind << " " << c.roll;
            EXPECT_EQ(Real(z, "z"), 0.25) << k.kind;
            HarnessAnswers.forcedRandom.clear();
        }
    }
}

// The range box holds its edges; a player one unit outside alerts nothing.
TEST_F(WalkingZombieTest, RangeBoxAlertsInclusive) {
    const struct {
        float px, py;
        double attack;
    } cases[] = {{200, 200, 1}, {100, 150, 1}, {201, 150, 0}, {150, 99, 0}};
    for (const auto& c : cases) {
        Fresh(0);
        Player(c.px, c.py);
        CInstance* z = Create("obj_zombie", 600, 600);
        for (const char* v : {"range_x_left", "range_y_top"}) SetVar(z, v, RValue::Real(100));
        for (const char* v : {"range_x_right", "range_y_bottom"}) SetVar(z, v, RValue::Real(200));
        Step(1);
        EXPECT_EQ(Real(z, "attack"), c.attack) << c.px << "," << c.py;
    }
}

// A hurt zombie alerts itself and every zombie within 96; those do not pass
// the alert on.
TEST_F(WalkingZombieTest, DamageAlertsOneRing) {
    Player(20, 20);
    CInstance* hurt = Create("obj_zombie", 400, 400);
    CInstance* near = Create("obj_zombie", 520, 400);  // gap about 92
    CInstance* far = Create("obj_zombie", 640, 400);   // 92 from near, 212 from hurt
    for (CInstance* z : {hurt, near, far}) {
        SetVar(z, "range_x_right", RValue::Real(1));
        SetVar(z, "range_y_bottom", RValue::Real(1));
    }
    SetVar(hurt, "hp", RValue::Real(Real(hurt, "hp") - 0.5));
    for (CInstance* z : {hurt, near}) SetVar(z, "wiggle", RValue::Real(3));
    Step(1);
    EXPECT_EQ(Real(hurt, "attack"), 1);
    EXPECT_EQ(Real(near, "attack"), 1);
    EXPECT_EQ(Real(far, "attack"), 0);
    // Alerted, a zombie stops swaying at once.
    EXPECT_EQ(Real(hurt, "wiggle"), 0);
    EXPECT_EQ(Real(near, "wiggle"), 0);
    Step(2);
    EXPECT_EQ(Real(far, "attack"), 0);
}

// An idle zombie sways between -5.05 and 5.05 degrees, one swing in 404
// steps.
TEST_F(WalkingZombieTest, IdleSway) {
    Player(20, 20);
    CInstance* z = Create("obj_zombie", 600, 600);
    SetVar(z, "range_x_right", RValue::Real(1));
    SetVar(z, "range_y_bottom", RValue::Real(1));
    std::vector<double> wiggle;
    for (int k = 0; k < 900; ++k) {
        Step(1);
        wiggle.push_back(Real(z, "wiggle"));
    }
    EXPECT_NEAR(*std::max_element(wiggle.begin(), wiggle.end()), 5.05, 1e-9);
    EXPECT_NEAR(*std::min_element(wiggle.begin(), wiggle.end()), -5.05, 1e-9);
    for (size_t k = 0; k + 404 < wiggle.size(); k += 37)
        EXPECT_NEAR(wiggle[k + 404], wiggle[k], 1e-9) << k;
    EXPECT_NE(wiggle[202], wiggle[0]);
    EXPECT_NEAR(wiggle[0], 0.05, 1e-12);  // the sway starts to the left
    EXPECT_EQ(Real(z, "x"), 600);
}

// Before 150 kills an arena zombie charges only within 150 of its target;
// from 150 on it keeps what it had.
TEST_F(WalkingZombieTest, ArenaChargeWithin150) {
    const struct {
        double score;
        float gap;
        double attackBefore, attack;
    } cases[] = {{0, 140, 0, 1}, {0, 160, 1, 0}, {150, 160, 1, 1}, {150, 140, 0, 0}};
    for (const auto& c : cases) {
        Fresh(1);
        SetScore(c.score);
        CInstance* p = Player(100, 500);
        CInstance* z = Create("obj_zombie", 100, 500);
        // Boxes about 28 wide: centre distance = gap + the two half widths.
        const double half = (Real(p, "bbox_right") - Real(p, "bbox_left") + Real(z, "bbox_right") -
                             Real(z, "bbox_left")) /
                            2;
        SetVar(z, "x", RValue::Real(100 + c.gap + half));
        SetVar(z, "attack", RValue::Real(c.attackBefore));
        Step(1);
        EXPECT_EQ(Real(z, "attack"), c.attack) << c.score << " " << c.gap;
    }
}

// Of two overlapping zombies the higher id steps back, and only from one
// that moved on both axes.
TEST_F(WalkingZombieTest, Separation) {
    const struct {
        bool selfHigher;
        float dx, dy;
        bool back;
    } cases[] = {
        {true, 1, 1, true}, {true, 1, 0, false}, {true, 0, 1, false}, {false, 1, 1, false}};
    for (const auto& c : cases) {
        CInstance* low = Create("obj_zombie", 300, 300);
        CInstance* high = Create("obj_zombie", 302, 302);
        CInstance* self = c.selfHigher ? high : low;
        CInstance* other = c.selfHigher ? low : high;
        SetVar(self, "xprevious", RValue::Real(290));
        SetVar(self, "yprevious", RValue::Real(291));
        SetVar(other, "xprevious", RValue::Real(Real(other, "x") - c.dx));
        SetVar(other, "yprevious", RValue::Real(Real(other, "y") - c.dy));
        const double x = Real(self, "x");
        vtl_Object_obj_zombie_Collision_25(self, other);
        EXPECT_EQ(Real(self, "x"), c.back ? 290 : x);
        Destroy(low);
        Destroy(high);
    }
}

// Death below 0: a corpse, a record unless bomb-marked, score + 1, the wave
// end. A bombed zombie hit again before its begin step still records nothing.
TEST_F(WalkingZombieTest, DeathRecordsTheKillUnlessBombMarked) {
    const struct {
        double hp;
        double marked;
        int64_t records;
        bool dies;
    } cases[] = {{0, 0, 0, false}, {-0.1, 0, 1, true}, {-99, 1, 0, true}, {-104, 1, 0, true}};
    for (const auto& c : cases) {
        Fresh(0);
        SetScore(10);
        const double before = KillsRecorded();
        CInstance* z = Create("obj_zombie", 300, 300);
        SetVar(z, "attack", RValue::Real(1));
        SetVar(z, "hp", RValue::Real(c.hp));
        SetVar(z, "bomb_marked", RValue::Real(c.marked));
        Step(1);
        EXPECT_EQ(Count("obj_zombie"), c.dies ? 0u : 1u) << c.hp;
        EXPECT_EQ(Count("obj_dead_zombie"), c.dies ? 1u : 0u) << c.hp;
        if (c.dies) {
            EXPECT_EQ(Real(First("obj_dead_zombie"), "x"), 300);
            EXPECT_EQ(Real(First("obj_dead_zombie"), "y"), 300);
        }
        EXPECT_EQ(Score(), c.dies ? 11 : 10) << c.hp;
        EXPECT_EQ(KillsRecorded() - before, c.records) << c.hp;
    }
}

// The kill that brings the score to 75 ends the running wave: the score is
// raised before the wave-end test reads it.
TEST_F(WalkingZombieTest, TheSeventyFifthKillEndsTheWave) {
    for (double score : {73.0, 74.0}) {
        Fresh(1);
        SetScore(score);
        SetGlobal("wave_started", 1);
        CInstance* z = Create("obj_zombie", 300, 300);
        SetVar(z, "hp", RValue::Real(-1));
        Step(1);
        EXPECT_EQ(Score(), score + 1);
        EXPECT_EQ(GlobalReal("wave_started"), score == 74 ? 0 : 1) << score;
    }
}

// The slowing ray's 2.7: two begin steps at 1/3.7 of the step, then full.
TEST_F(WalkingZombieTest, SlowedForTwoBeginSteps) {
    Fresh(1);
    SetScore(150);  // charging at any distance
    Player(900, 300);
    CInstance* z = Create("obj_zombie", 100, 300);
    SetVar(z, "finished_spawning", RValue::Real(1));
    for (CInstance* a : Instances("obj_zombie_spawned")) Destroy(a);
    SetVar(z, "direction", RValue::Real(0));  // already facing the player
    Step(3);  // the HUD's speed settles at the 4.25 it holds from 150 kills
    SetVar(z, "slow", RValue::Real(2.7));
    SetVar(z, "alarm", RValue::Real(2), 1);
    // attack + zombie_speed / 2.
    const double slowed[] = {3.7, 3.7, 1, 1};
    for (double by : slowed) {
        const double x = Real(z, "x");
        Step(1);
        EXPECT_NEAR(Real(z, "x") - x, StepLength() / by, 1e-4);
    }
    EXPECT_EQ(Real(z, "slow"), 0);
}

// Fire burns 0.3 a step and marks red, also while paused.
TEST_F(WalkingZombieTest, FireBurnsWhilePaused) {
    CInstance* z = Create("obj_zombie", 300, 300);
    SetGlobal("pause", 1);
    vtl_Object_obj_par_zombie_Collision_37(z, z);
    EXPECT_NEAR(Real(z, "hp"), 77 - 0.3, 1e-12);
    EXPECT_EQ(Real(z, "color"), 255);
}

// In co-op player 2 inside the range box alerts a zombie too; outside co-op
// player 2 is not looked at. The crawler takes co-op from the flag's whole
// part, the other kinds from the flag above 0.5.
TEST_F(WalkingZombieTest, PlayerTwoAlertsInCoop) {
    const struct {
        const char* kind;
        void (*endStep)(CInstance*, CInstance*);
        double coop, attack;
    } cases[] = {
        {"obj_zombie", vtl_Object_obj_zombie_Step_2, 0, 0},
        {"obj_zombie", vtl_Object_obj_zombie_Step_2, 1, 1},
        {"obj_zombie", vtl_Object_obj_zombie_Step_2, 0.7, 1},
        {"obj_zombie_ranged", vtl_Object_obj_zombie_ranged_Step_2, 0.7, 1},
        {"obj_zombie_explosive", vtl_Object_obj_zombie_explosive_Step_2, 0.7, 1},
        {"obj_zombie_crawling", vtl_Object_obj_zombie_crawling_Step_2, 1, 1},
        {"obj_zombie_crawling", vtl_Object_obj_zombie_crawling_Step_2, 0.7, 0},
    };
    for (const auto& c : cases) {
        Fresh(0);
        SetGlobal("coop", c.coop);
        Player(900, 900);
        CInstance* second = Create("obj_player", 150, 150);
        SetVar(second, "player", RValue::Real(2));
        SetGlobal("player2", Real(second, "id"));
        CInstance* z = Create(c.kind, 600, 600);
        for (const char* v : {"range_x_left", "range_y_top"}) SetVar(z, v, RValue::Real(100));
        for (const char* v : {"range_x_right", "range_y_bottom"}) SetVar(z, v, RValue::Real(200));
        c.endStep(z, z);
        EXPECT_EQ(Real(z, "attack"), c.attack) << c.kind << " " << c.coop;
    }
}

// Within 12 of its target (centres) the zombie stands, and keeps standing in
// the next begin step; in defence it never stops for the crate.
TEST_F(WalkingZombieTest, StopsWithin12ExceptInDefence) {
    const struct {
        double mode;
        float gap;
        double close;
    } cases[] = {{1, 8, 1}, {1, 15, 0}, {2, 8, 0}};
    for (const auto& c : cases) {
        Fresh(c.mode);
        SetScore(200);
        if (c.mode == 2) {
            Create("obj_supples", 300, 300);
            Player(900, 900);
        } else {
            Player(300, 300);
        }
        CInstance* z = Create("obj_zombie", 300 + c.gap, 300);
        SetVar(z, "finished_spawning", RValue::Real(1));
        for (CInstance* a : Instances("obj_zombie_spawned")) Destroy(a);
        vtl_Object_obj_zombie_Step_2(z, z);
        EXPECT_EQ(Real(z, "too_close"), c.close) << c.mode << " " << c.gap;
        if (c.close > 0) {
            Step(1);
            EXPECT_EQ(Real(z, "x"), 300 + c.gap);
        }
    }
}

// A chase around a wall: the zombie reaches the player (within 12, where
// it stops) in a bounded number of steps.
TEST_F(WalkingZombieTest, ChasesAroundAWall) {
    Fresh(1);
    SetScore(200);  // always charging
    CInstance* p = Player(700, 330);
    Wall(432, 216, 8);  // x 416..447, y 200..455
    CInstance* z = Create("obj_zombie", 200, 330);
    SetVar(z, "finished_spawning", RValue::Real(1));
    for (CInstance* a : Instances("obj_zombie_spawned")) Destroy(a);
    int steps = 0;
    while (Real(z, "too_close") < 0.5 && steps < 1000) {
        Step(1);
        ++steps;
        ASSERT_FALSE(Real(z, "x") >= 416 && Real(z, "x") < 448 && Real(z, "y") >= 200 &&
                     Real(z, "y") < 456)
            << "inside the wall at step " << steps;
    }
    EXPECT_LT(steps, 700);
    EXPECT_LT(std::hypot(Real(z, "x") - Real(p, "x"), Real(z, "y") - Real(p, "y")), 12);
}

}  // namespace
