// The zombie portal and the spawn animation on the harness: the pass
// cadence per portal and player, the 60 < d < 600 window, the cap of basic
// zombies, the kinds by forced randoms, one exploding zombie at a time, the
// silence outside a wave and past 400 kills, and the hold of a new zombie
// until its animation has played once.
#include <cmath>
#include <initializer_list>
#include <vector>

#include "tests/game/zombies/zombie_fixture.h"

namespace {

class PortalTest : public ZombieFixture {
protected:
    // An onslaught wave running. The HUD's speed follows the kills: 100
    // kills hold it at 4.25, which leaves the cap open for these tests; 0
    // kills keep it at 1 (a cap of 3).
    void Wave(double kills = 100) {
        Fresh(1);
        SetGlobal("wave_started", 1);
        SetScore(kills);
    }
    // The exploding zombie a pass would otherwise make first, made in a
    // mission so it takes no randoms.
    void ExplodingZombieAlready() {
        SetGlobal("game_mode", 0);
        Create("obj_zombie_explosive", 2000, 2000);
        SetGlobal("game_mode", 1);
    }
    size_t Spawned() const {
        return Count("obj_zombie") + Count("obj_zombie_ranged") + Count("obj_zombie_crawling");
    }
    // The steps (1-based) in which zombies appeared, over n steps.
    std::vector<int> PassSteps(int n) {
        std::vector<int> passes;
        for (int k = 1; k <= n; ++k) {
            const size_t before = Spawned();
            Step(1);
            if (Spawned() > before) passes.push_back(k);
        }
        return passes;
    }
};

TEST_F(PortalTest, CadencePerPlayer) {
    Wave();
    Create("obj_spawner", 300, 300);
    Player(500, 300);
    EXPECT_EQ(PassSteps(15), (std::vector<int>{5, 10, 15}));

    Wave();
    Create("obj_spawner", 300, 300);
    Player(500, 300);
    Player(500, 340);
    EXPECT_EQ(PassSteps(10), (std::vector<int>{3, 5, 8, 10}));
}

// A pass skips a portal within 60 of the nearest player or 600 and more
// from it; the counter goes round all the same.
TEST_F(PortalTest, DistanceWindow) {
    const struct {
        float distance;  // between centres; the boxes are about 28 wide
        size_t spawned;
    } cases[] = {{75, 0}, {150, 1}, {620, 1}, {700, 0}};
    for (const auto& c : cases) {
        Wave();
        ExplodingZombieAlready();
        CInstance* portal = Create("obj_spawner", 300, 300);
        Player(300 + c.distance, 300);
        Step(5);
        EXPECT_EQ(Spawned(), c.spawned) << c.distance;
        EXPECT_EQ(Real(portal, "r"), 0) << c.distance;
    }
}

// The window's ends are open: a gap between the boxes of exactly 60 is too
// near.
TEST_F(PortalTest, DistanceWindowEnds) {
    for (float gap : {60.0f, 61.0f}) {
        Wave();
        ExplodingZombieAlready();
        CInstance* portal = Create("obj_spawner", 300, 300);
        CInstance* p = Player(300, 300);
        SetVar(p, "x", RValue::Real(300 + gap + Real(portal, "bbox_right") - Real(p, "bbox_left")));
        ASSERT_EQ(Real(p, "bbox_left") - Real(portal, "bbox_right"), gap);
        Step(5);
        EXPECT_EQ(Spawned(), gap > 60 ? 1u : 0u) << gap;
    }
}

// Below zombie_speed + 2 basic zombies a pass adds one at every portal, so
// it may pass the cap by one per portal.
TEST_F(PortalTest, CapOfBasicZombies) {
    const struct {
        int walkers, portals;
        size_t after;
    } cases[] = {{3, 1, 3}, {2, 1, 3}, {2, 2, 4}};
    for (const auto& c : cases) {
        Wave(0);
        ExplodingZombieAlready();
        SetGlobal("game_mode", 0);
        for (int k = 0; k < c.walkers; ++k) Create("obj_zombie", 2000, 2000 + 40.0f * k);
        SetGlobal("game_mode", 1);
        for (int k = 0; k < c.portals; ++k) Create("obj_spawner", 300, 300 + 40.0f * k);
        Player(500, 300);
        // Each portal of the first pass makes a walking zombie.
        for (int k = 0; k < c.portals; ++k) Force({5, 5, 25, 25, 0, 0, 0});
        Step(5);
        EXPECT_EQ(Count("obj_zombie"), c.after) << c.walkers << " " << c.portals;
    }
}

TEST_F(PortalTest, KindsByForcedRandoms) {
    const struct {
        std::initializer_list<double> rolls;
        const char* kind;
    } cases[] = {{{1.49}, "obj_zombie_ranged"},
                 {{1.5, 2.49}, "obj_zombie_crawling"},
                 {{1.5, 2.5}, "obj_zombie"},
                 {{9.9, 9.9}, "obj_zombie"}};
    for (const auto& c : cases) {
        Wave();
        ExplodingZombieAlready();
        Create("obj_spawner", 300, 300);
        Player(500, 300);
        Force(c.rolls);
        Force({10, 40, 0, 0, 0});  // x - 15, y + 15; the zombie's own randoms
        Step(5);
        ASSERT_EQ(Spawned(), 1u) << c.kind;
        CInstance* z = First(c.kind);
        ASSERT_NE(z, nullptr) << c.kind;
        EXPECT_EQ(Real(z, "x"), 285);
        EXPECT_EQ(Real(z, "y"), 315);
    }
}

TEST_F(PortalTest, OneExplodingZombieAtATime) {
    Wave();
    Create("obj_spawner", 300, 300);
    Create("obj_spawner", 300, 400);
    Player(500, 350);
    Step(3);  // two portals: the first pass in the third step
    EXPECT_EQ(Count("obj_zombie_explosive"), 1u);
    EXPECT_EQ(Spawned(), 2u);
    EXPECT_EQ(Count("obj_zombie_explosive_hit_box"), 1u);
    Step(2);
    EXPECT_EQ(Count("obj_zombie_explosive"), 1u);
    EXPECT_EQ(Spawned(), 4u);
}

// Outside a wave the counter stands; past 400 kills only survival spawns.
TEST_F(PortalTest, SilentOutsideAWaveAndPast400) {
    Wave();
    CInstance* portal = Create("obj_spawner", 300, 300);
    Player(500, 300);
    Step(3);
    SetGlobal("wave_started", 0);
    Step(10);
    EXPECT_EQ(Real(portal, "r"), 3);
    EXPECT_EQ(Spawned(), 0u);
    SetGlobal("wave_started", 1);
    Step(2);
    EXPECT_EQ(Spawned(), 1u);

    const struct {
        double score, survival;
        size_t spawned;
    } cases[] = {{399, 0, 1}, {400, 0, 0}, {400, 1, 1}, {400, 0.7, 0}, {999999, 1, 0}};
    for (const auto& c : cases) {
        Wave();
        SetScore(c.score);
        SetGlobal("survival_mode", c.survival);
        ExplodingZombieAlready();
        Create("obj_spawner", 300, 300);
        Player(500, 300);
        Step(5);
        EXPECT_EQ(Spawned(), c.spawned) << c.score << " " << c.survival;
    }
}

// The animation holds its zombie still, at 0.6 growing to 1, until its
// sprite has played once; then the zombie walks.
TEST_F(PortalTest, SpawnAnimationHoldsUntilItsEnd) {
    Fresh(1);
    SetScore(150);
    Player(600, 300);
    CInstance* z = Create("obj_zombie", 300, 300);
    int released = 0;
    for (int k = 1; k <= 40 && !released; ++k) {
        Step(1);
        if (Count("obj_zombie_spawned") == 0) {
            released = k;
            break;
        }
        EXPECT_EQ(Real(z, "finished_spawning"), 0) << k;
        EXPECT_EQ(Real(z, "x"), 300) << k;
    }
    // Four frames: the first step at the default speed 1, then 0.2 a step.
    EXPECT_GE(released, 15);
    EXPECT_LE(released, 21);
    EXPECT_EQ(Real(z, "finished_spawning"), 1);
    EXPECT_NEAR(Real(z, "image_xscale"), 1, 1e-6);
    Step(2);  // released with a random heading: it walks, whichever way first
    EXPECT_GT(std::hypot(Real(z, "x") - 300, Real(z, "y") - 300), 1);
}

// While it holds its master the animation plays at 0.2, in white, keeps the
// master's flag at 0, its speed at 0 and turns it at random every step;
// paused, it stands; a master released otherwise ends it in its next step.
TEST_F(PortalTest, SpawnAnimationHold) {
    Fresh(1);
    Player(600, 300);
    CInstance* z = Create("obj_zombie", 300, 300);
    CInstance* animation = First("obj_zombie_spawned");
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(Real(animation, "color"), 16777215);
    std::vector<double> headings;
    for (int k = 0; k < 4; ++k) {
        SetVar(z, "finished_spawning", RValue::Real(0.4));
        SetVar(z, "speed", RValue::Real(3));
        Step(1);
        EXPECT_NEAR(Real(animation, "image_speed"), 0.2, 1e-6);
        EXPECT_EQ(Real(z, "finished_spawning"), 0);
        EXPECT_EQ(Real(z, "speed"), 0);
        EXPECT_EQ(Real(z, "x"), 300);
        headings.push_back(Real(z, "direction"));
    }
    EXPECT_FALSE(headings[0] == headings[1] && headings[1] == headings[2] &&
                 headings[2] == headings[3]);
    SetGlobal("pause", 1);
    Step(1);  // the animation phase ran before the step stopped it
    const double frame = Real(animation, "image_index");
    Step(2);
    EXPECT_EQ(Real(animation, "image_speed"), 0);
    EXPECT_EQ(Real(animation, "image_index"), frame);
    SetGlobal("pause", 0);
    SetVar(z, "finished_spawning", RValue::Real(1));
    Step(1);
    EXPECT_EQ(Count("obj_zombie_spawned"), 0u);
}

// A master that dies while held leaves its animation to play out.
TEST_F(PortalTest, AnimationOutlivesItsMaster) {
    Fresh(1);
    Player(600, 300);
    CInstance* z = Create("obj_zombie", 300, 300);
    Step(2);
    Destroy(z);
    Step(30);
    EXPECT_EQ(Count("obj_zombie_spawned"), 0u);
}

// Paused, or with the wave flag's whole part 0, the counter stands.
TEST_F(PortalTest, CounterStandsPausedOrBelowAWholeWaveFlag) {
    for (double pause : {1.0, 0.0}) {
        Wave();
        SetGlobal("wave_started", pause > 0 ? 1 : 0.7);
        SetGlobal("pause", pause);
        CInstance* portal = Create("obj_spawner", 300, 300);
        Player(500, 300);
        Step(7);
        EXPECT_EQ(Real(portal, "r"), 0) << pause;
        EXPECT_EQ(Spawned(), 0u) << pause;
    }
}

TEST_F(PortalTest, NoPlayersNothingHappens) {
    Wave();
    CInstance* portal = Create("obj_spawner", 300, 300);
    Step(20);
    EXPECT_EQ(Real(portal, "r"), 0);
    EXPECT_EQ(Spawned() + Count("obj_zombie_explosive"), 0u);
}

}  // namespace

namespace {

// At 74 kills one zombie shot by a real bullet ends the wave once: one gong,
// a 390-step intermission in which the portals spawn nothing, then the next
// wave and the portals again.
TEST_F(PortalTest, TheSeventyFifthKillStartsTheIntermission) {
    Wave(74);
    Player(200, 300);
    CInstance* z = Create("obj_zombie", 400, 300);
    SetVar(z, "hp", RValue::Real(1));
    CInstance* bullet = Create("obj_pistol_bullet", 330, 300);
    SetVar(bullet, "direction", RValue::Real(0));
    HarnessAnswers.calls.clear();
    int steps = 0;
    while (Score() < 75 && steps < 20) {
        Step(1);
        ++steps;
    }
    ASSERT_EQ(Score(), 75);
    EXPECT_EQ(GlobalReal("wave_started"), 0);
    CInstance* portal = Create("obj_spawner", 300, 500);
    int waited = 0;
    while (GlobalReal("wave_started") < 0.5 && waited < 500) {
        Step(1);
        ++waited;
        ASSERT_EQ(Spawned() + Count("obj_zombie_explosive"), 0u) << waited;
    }
    EXPECT_GE(waited, 389);
    EXPECT_LE(waited, 391);
    EXPECT_EQ(Sounds(res::snd_gong), 1);
    // The counter stood through the intermission and goes on in the step
    // the new wave starts (the HUD's alarm runs before the portals' steps).
    EXPECT_EQ(Real(portal, "r"), 1);
    Step(3);
    EXPECT_EQ(Spawned(), 0u);
    Step(1);
    EXPECT_EQ(Spawned(), 1u);
    EXPECT_EQ(Sounds(res::snd_gong), 1);
}

}  // namespace
