// The exploding, bomb and mother zombies on the harness: the hit box as the
// only way in, the burst near a target in clear sight (also idle) and its
// kill, the bomb's tremble and burst, the mother's path per room, start
// point, births and their limits, and its death.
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
        {400, false, 0, 77, 0, false, 0}, {600, false, 0, 0.5, 0, true, 1},
        {600, false, 0, -99, 1, true, 0},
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
    }
}

TEST_F(BurstingZombieTest, BombShakesAndBursts) {
    const struct {
        float centres;  // the boxes are about 28 wide
        double shake;
        bool bursts;
    } cases[] = {{100, 0, false}, {80, 1, false}, {50, 1, true}};
    for (const auto& c : cases) {
        Fresh(0);
        Player(300 + c.centres, 300);
        CInstance* bomb = Create("obj_zombie_bomb", 300, 300);
        const double before = KillsRecorded();
        Step(1);
        EXPECT_EQ(Count("obj_zombie_bomb"), c.bursts ? 0u : 1u) << c.centres;
        if (!c.bursts) {
            EXPECT_EQ(Real(bomb, "shake"), c.shake) << c.centres;
        } else {
            EXPECT_EQ(Count("obj_blood"), 15u);
            EXPECT_EQ(KillsRecorded() - before, 1);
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

    Fresh(1);
    mother = Create("obj_mother_zombie", 50, 60);
    EXPECT_EQ(Real(mother, "path_index"), -1);
    Step(3);
    EXPECT_EQ(Real(mother, "x"), 50);
    EXPECT_EQ(Real(mother, "y"), 60);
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

// Three babies per moment, released at 0.85; none on a solid or from 400
// kills outside survival.
TEST_F(BurstingZombieTest, MotherBirths) {
    const struct {
        bool solid;
        double score, survival;
        size_t babies;
    } cases[] = {{false, 0, 0, 3}, {true, 0, 0, 0}, {false, 400, 0, 0}, {false, 400, 1, 3}};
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
