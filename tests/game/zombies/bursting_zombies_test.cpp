// The exploding, bomb and mother zombies on the harness: the hit box as the
// only way in, the burst near a target in clear sight (also idle) and its
// kill, the bomb's tremble and burst, the mother's path per room, start
// point, births and their limits, and its death.
#include <cmath>
#include <vector>

#include "tests/common/build_paths.h"
#include "tests/game/zombies/zombie_fixture.h"

namespace {

class BurstingZombieTest : public ZombieFixture {
public:
    // Played on the sample board: every floor kind and prop round a player at
    // (640, 360) in rm_onslaught_facility of the test game.
    BurstingZombieTest() { gameFile = vttest::BoardGameFile(); }
protected:
    CInstance* StandingBullet(float x, float y) {
        CInstance* b = Create("obj_pistol_bullet", x, y);
        SetVar(b, "speed", RValue::Real(0));
        SetVar(b, "_speed", RValue::Real(0));
        SetVar(b, "sprite_index", RValue::Real(2));  // a mask (the bullet has none yet)
        SetGlobal("turret_bar_multiplier", 1);
        return b;
    }
};

// A bullet on the zombie hurts it once, through the box; with the box
// elsewhere it passes the zombie by.
TEST_F(BurstingZombieTest, ExplodingZombieIsHitThroughItsBox) {
    CInstance* z = Create("obj_zombie_explosive", 300, 300);
    ASSERT_EQ(Count("obj_zombie_explosive_hit_box"), 1u);
    CInstance* box = First("obj_zombie_explosive_hit_box");
    EXPECT_EQ(Real(box, "master"), Real(z, "id"));
    EXPECT_EQ(Real(z, "my_mask"), Real(box, "id"));
    EXPECT_NEAR(Real(box, "image_xscale"), 0.85, 1e-6);  // the box's own size until it follows
    EXPECT_NEAR(Real(box, "image_yscale"), 0.85, 1e-6);
    StandingBullet(300, 300);
    Step(1);
    EXPECT_EQ(Real(z, "hp"), 77 - 5);

    Fresh(0);  // an idle zombie leaves its box where it is
    z = Create("obj_zombie_explosive", 300, 300);
    SetVar(First("obj_zombie_explosive_hit_box"), "x", RValue::Real(900));
    StandingBullet(300, 300);
    Step(1);
    EXPECT_EQ(Real(z, "hp"), 77);
}

// Within 28 in clear sight (idle or not) or killed, it bursts into 15 drops;
// bomb-marked, without a squish or a record.
TEST_F(BurstingZombieTest, ExplodingZombieBursts) {
    const struct {
        float playerX;
        bool wall;
        double attack, hp, marked;
        bool bursts;
        int records;
    } cases[] = {
        {345, false, 0, 77, 0, true, 1},  {345, true, 1, 77, 0, false, 0},
        {400, false, 0, 77, 0, false, 0}, {360, false, 0, 77, 0, false, 0},
        {600, false, 0, 0.5, 0, true, 1}, {600, false, 0, -99, 1, true, 0},
    };
    for (const auto& c : cases) {
        Fresh(0);
        SetScore(7);
        Player(c.playerX, 300);
        CInstance* z = Create("obj_zombie_explosive", 300, 300);
        SetVar(z, "attack", RValue::Real(c.attack));
        SetVar(z, "hp", RValue::Real(c.hp));
        SetVar(z, "bomb_marked", RValue::Real(c.marked));
        SetVar(z, "direction", RValue::Real(0));
        if (c.wall) Create("obj_block", 322, 300);
        HarnessAnswers.calls.clear();
        const double before = KillsRecorded();
        Step(1);
        const bool burst = Count("obj_zombie_explosive") == 0;
        EXPECT_EQ(burst, c.bursts) << c.playerX << " " << c.hp;
        EXPECT_EQ(Count("obj_zombie_explosive_hit_box"), burst ? 0u : 1u);
        EXPECT_EQ(Count("obj_blood"), burst ? 15u : 0u) << c.playerX << " " << c.hp;
        EXPECT_EQ(Sounds(kSoundSquish), c.records) << c.playerX << " " << c.hp;
        EXPECT_EQ(KillsRecorded() - before, c.records) << c.playerX << " " << c.hp;
        EXPECT_EQ(Score(), burst ? 8 : 7);
        for (CInstance* drop : Instances("obj_blood")) {  // made in the end step, not moved yet
            EXPECT_EQ(Real(drop, "x"), 300);
            EXPECT_EQ(Real(drop, "y"), 300);
        }
    }
}

// Arena-made, it is held by two spawn animations (on a mother by none);
// walking, it drags its box along with its place, turn and scales; in
// defence it goes for the crate.
TEST_F(BurstingZombieTest, ExplodingZombieAnimationsBoxAndTarget) {
    Fresh(1);
    Player(900, 300);
    CInstance* z = Create("obj_zombie_explosive", 300, 300);
    std::vector<CInstance*> animations = Instances("obj_zombie_spawned");
    ASSERT_EQ(animations.size(), 2u);
    for (CInstance* a : animations) EXPECT_EQ(Real(a, "master"), Real(z, "id"));

    Fresh(0);
    Player(600, 300);
    z = Create("obj_zombie_explosive", 300, 300);
    SetVar(z, "attack", RValue::Real(1));
    SetVar(z, "image_angle", RValue::Real(33));
    SetVar(z, "image_xscale", RValue::Real(0.7));
    SetVar(z, "image_yscale", RValue::Real(0.6));
    Step(1);
    CInstance* box = First("obj_zombie_explosive_hit_box");
    ASSERT_NE(box, nullptr);
    EXPECT_GT(std::hypot(Real(z, "x") - 300, Real(z, "y") - 300), 0.5) << Real(z, "x");
    for (const char* v : {"x", "y", "image_angle", "image_xscale", "image_yscale"})
        EXPECT_EQ(Real(box, v), Real(z, v)) << v;

    Fresh(2);
    Create("obj_supples", 300, 700);
    Player(300, 100);
    z = Create("obj_zombie_explosive", 300, 400);
    Step(1);
    EXPECT_EQ(Real(z, "player"), 17);
}

// It trembles below 60 and bursts below 30 in clear sight (gaps between the
// boxes), or killed below 1; paused, it does neither.
TEST_F(BurstingZombieTest, BombShakesAndBursts) {
    const struct {
        float gap;
        bool wall;
        double hp, pause, shake;
        bool bursts;
        double marked = 0;
    } cases[] = {{72, false, 75, 0, 0, false},  {62, false, 75, 0, 0, false},
                 {52, false, 75, 0, 1, false},  {22, false, 75, 0, 1, true},
                 {22, true, 75, 0, 1, false},   {72, false, 0.5, 0, 0, true},
                 {22, false, 75, 1, 0, false},  {72, false, -99, 0, 0, true, 1}};
    for (const auto& c : cases) {
        Fresh(0);
        SetScore(3);
        CInstance* p = Player(300, 300);
        CInstance* bomb = Create("obj_zombie_bomb", 300, 300);
        const double half = (Real(p, "bbox_right") - Real(p, "bbox_left") +
                             Real(bomb, "bbox_right") - Real(bomb, "bbox_left")) /
                            2;
        SetVar(p, "x", RValue::Real(300 + c.gap + half));
        EXPECT_EQ(Real(bomb, "hp"), 75);
        SetVar(bomb, "hp", RValue::Real(c.hp));
        SetVar(bomb, "bomb_marked", RValue::Real(c.marked));
        if (c.wall) Create("obj_block", 300 + (c.gap + half) / 2, 300);
        SetGlobal("pause", c.pause);
        const double before = KillsRecorded();
        HarnessAnswers.calls.clear();
        Step(1);
        EXPECT_EQ(Count("obj_zombie_bomb"), c.bursts ? 0u : 1u) << c.gap << " " << c.hp;
        if (!c.bursts) {
            EXPECT_EQ(Real(bomb, "shake"), c.shake) << c.gap;
        } else {
            // Bomb-marked: the burst, the score, but no squish and no record.
            EXPECT_EQ(Count("obj_blood"), 15u);
            EXPECT_EQ(KillsRecorded() - before, c.marked > 0 ? 0 : 1) << c.hp;
            EXPECT_EQ(Sounds(kSoundSquish), c.marked > 0 ? 0 : 1) << c.hp;
            EXPECT_EQ(Score(), 4);
        }
    }
}

// The mother's path by room; without one it stays where it was made.
TEST_F(BurstingZombieTest, MotherPathPerRoom) {
    Fresh(1, "rm_onslaught_facility");
    CInstance* mother = Create("obj_mother_zombie", 0, 0);
    EXPECT_EQ(Real(mother, "path_index"), 0);
    EXPECT_EQ(Real(mother, "x"), 160);  // moved onto the path's first point
    Step(3);
    EXPECT_NE(Real(mother, "x"), 160);
    // The path loops: from its end the mother starts again from the start.
    SetVar(mother, "path_position", RValue::Real(0.9999));
    Step(2);
    EXPECT_EQ(Real(mother, "path_index"), 0);
    EXPECT_LT(Real(mother, "path_position"), 0.5);
    EXPECT_EQ(Real(mother, "path_speed"), 2);

    // Without a path the samples are all the point (-1, -1): a player within
    // 300 of it leaves the last sample's position, and the mother stays.
    Fresh(1);
    Player(100, 100);
    mother = Create("obj_mother_zombie", 50, 60);
    EXPECT_EQ(Real(mother, "path_index"), -1);
    EXPECT_NEAR(Real(mother, "path_position"), 0.95, 1e-6);
    Step(3);
    EXPECT_EQ(Real(mother, "x"), 50);
    EXPECT_EQ(Real(mother, "y"), 60);
}

// Created, the mother walks its path at 2, animates at 1 and runs its
// looping timeline at 0.1 a step; paused, all three stand and it does not
// die; unpaused, they go on.
TEST_F(BurstingZombieTest, MotherPausesPathAnimationAndTimeline) {
    Fresh(1, "rm_onslaught_facility");
    CInstance* mother = Create("obj_mother_zombie", 0, 0);
    EXPECT_EQ(Real(mother, "timeline_index"), 0);
    EXPECT_NEAR(Real(mother, "timeline_speed"), 0.1, 1e-6);
    EXPECT_EQ(Real(mother, "timeline_running"), 1);
    EXPECT_EQ(Real(mother, "timeline_loop"), 1);
    Step(10);
    EXPECT_NEAR(Real(mother, "timeline_position"), 1, 1e-6);
    const struct {
        double pause, path, image, timeline;
    } phases[] = {{0, 2, 1, 0.1}, {1, 0, 0, 0}, {0, 2, 1, 0.1}};
    for (const auto& p : phases) {
        SetGlobal("pause", p.pause);
        SetVar(mother, "hp", RValue::Real(p.pause > 0 ? -1 : 600));
        SetVar(mother, "color", RValue::Real(255));
        Step(1);
        ASSERT_EQ(Count("obj_mother_zombie"), 1u) << p.pause;
        EXPECT_NEAR(Real(mother, "path_speed"), p.path, 1e-6) << p.pause;
        EXPECT_NEAR(Real(mother, "image_speed"), p.image, 1e-6) << p.pause;
        EXPECT_NEAR(Real(mother, "timeline_speed"), p.timeline, 1e-6) << p.pause;
    }
}

// Of the 20 samples of the path within 300 of a player the last wins.
TEST_F(BurstingZombieTest, MotherStartsNearAPlayer) {
    const struct {
        float px, py;
        double position;
    } cases[] = {{160, 160, 0.95}, {800, 800, 0}, {800, 160, 0.15}};
    for (const auto& c : cases) {
        Fresh(1, "rm_onslaught_facility");
        CInstance* p = First("obj_player");
        ASSERT_NE(p, nullptr);
        SetVar(p, "x", RValue::Real(c.px));
        SetVar(p, "y", RValue::Real(c.py));
        CInstance* mother = Create("obj_mother_zombie", 0, 0);
        EXPECT_NEAR(Real(mother, "path_position"), c.position, 1e-6) << c.px << "," << c.py;
    }
}

// Three babies per moment, released at 0.85; none on a solid, from 400
// kills outside survival (the survival flag's whole part counts) or from
// 999999 in it.
TEST_F(BurstingZombieTest, MotherBirths) {
    const struct {
        bool solid;
        double score, survival;
        size_t babies;
    } cases[] = {{false, 0, 0, 3},   {true, 0, 0, 0},        {false, 400, 0, 0},
                 {false, 400, 1, 3}, {false, 400, 0.7, 0},   {false, 999998, 1, 3},
                 {false, 999999, 1, 0}};
    for (const auto& c : cases) {
        Fresh(1);
        SetScore(c.score);
        SetGlobal("survival_mode", c.survival);
        Player(900, 900);
        CInstance* mother = Create("obj_mother_zombie", 300, 300);
        if (c.solid) Create("obj_block", 300, 300);
        Timeline_tml_babyzombie_spawn_2(mother, mother);
        ASSERT_EQ(Count("obj_zombie_explosive"), c.babies) << c.solid << " " << c.score;
        EXPECT_EQ(Real(mother, "babies_spawned"), c.babies);
        for (CInstance* baby : Instances("obj_zombie_explosive")) {
            EXPECT_EQ(Real(baby, "finished_spawning"), 1);
            EXPECT_NEAR(Real(baby, "image_xscale"), 0.85, 1e-6);
            EXPECT_EQ(Real(baby, "x"), 300);
        }
        // On the mother: released at once, so its one animation ends.
        Step(1);
        EXPECT_EQ(Count("obj_zombie_spawned"), 0u);
    }
    // Each of the timeline's four moments gives birth alike.
    for (void (*moment)(CInstance*, CInstance*) :
         {Timeline_tml_babyzombie_spawn_0, Timeline_tml_babyzombie_spawn_1,
          Timeline_tml_babyzombie_spawn_2, Timeline_tml_babyzombie_spawn_3}) {
        Fresh(1);
        CInstance* mother = Create("obj_mother_zombie", 300, 300);
        moment(mother, mother);
        EXPECT_EQ(Count("obj_zombie_explosive"), 3u);
        EXPECT_EQ(Real(mother, "babies_spawned"), 3);
    }
}

// Its health: 600 and 300 more for every hundred kills, fractions counted.
TEST_F(BurstingZombieTest, MotherHealthGrowsWithTheScore) {
    const struct {
        double score, hp;
    } cases[] = {{0, 600}, {100, 900}, {150, 1050}, {1000, 3600}};
    for (const auto& c : cases) {
        Fresh(1);
        SetScore(c.score);
        CInstance* mother = Create("obj_mother_zombie", 300, 300);
        EXPECT_DOUBLE_EQ(Real(mother, "hp"), c.hp) << c.score;
    }
}

// More than 24 babies end the timeline for good.
TEST_F(BurstingZombieTest, MotherStopsAfter24) {
    for (double born : {24.0, 25.0}) {
        Fresh(1);
        Player(900, 900);
        CInstance* mother = Create("obj_mother_zombie", 300, 300);
        SetVar(mother, "babies_spawned", RValue::Real(born));
        Step(1);
        EXPECT_EQ(Real(mother, "timeline_index"), born > 24 ? -1 : 0) << born;
    }
}

// Its death re-arms player 1's alarm 0 and leaves corpse sprite 69 facing
// its own direction - 90.
TEST_F(BurstingZombieTest, MotherDeath) {
    for (double marked : {0.0, 1.0}) {
        Fresh(1);
        CInstance* p = Player(900, 900);
        SetVar(p, "alarm", RValue::Real(77), 0);
        CInstance* mother = Create("obj_mother_zombie", 300, 300);
        SetVar(mother, "direction", RValue::Real(120));
        SetVar(mother, "hp", RValue::Real(marked > 0 ? -99 : -1));
        SetVar(mother, "bomb_marked", RValue::Real(marked));
        const double before = KillsRecorded();
        Step(1);
        EXPECT_EQ(Count("obj_mother_zombie"), 0u);
        EXPECT_EQ(Real(p, "alarm", 0), 5400 - 1);  // counted once in the alarm phase
        ASSERT_EQ(Count("obj_dead_zombie"), 1u);
        CInstance* corpse = First("obj_dead_zombie");
        EXPECT_EQ(Real(corpse, "sprite_index"), 69);
        EXPECT_NEAR(Real(corpse, "image_angle"), 30, 1e-4);
        EXPECT_EQ(KillsRecorded() - before, marked > 0 ? 0 : 1);
        EXPECT_EQ(Score(), 1);
    }
}

}  // namespace
