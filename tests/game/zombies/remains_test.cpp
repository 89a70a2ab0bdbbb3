// What zombies leave and throw, on the harness: the corpse's facing, its
// lift over a raised wood floor and its 320-step life; the drops' lifetime,
// growth, end on a solid and their hold across a pause.
#include "tests/game/zombies/zombie_fixture.h"

namespace {

// In an arena: a mission room without zombies is a level won, and paused.
class RemainsTest : public ZombieFixture {
protected:
    void SetUp() override {
        ZombieFixture::SetUp();
        Fresh(1);
    }
};

TEST_F(RemainsTest, CorpseFacesTheNearestPlayer) {
    const struct {
        float px, py;
        double angle;
    } cases[] = {{500, 300, 0}, {300, 100, 90}, {100, 300, 180}};
    for (const auto& c : cases) {
        Fresh(1);
        Player(c.px, c.py);
        CInstance* corpse = Create("obj_dead_zombie", 300, 300);
        EXPECT_NEAR(Real(corpse, "image_angle"), c.angle, 1e-4) << c.px << "," << c.py;
        EXPECT_EQ(Real(corpse, "color"), 16777215);
        EXPECT_EQ(Real(corpse, "fade_alarm"), 300);
    }
}

// Only a wood floor whose z is above 0 lifts the corpse to 1.5 + random(1).
TEST_F(RemainsTest, RaisedWoodFloorLiftsTheCorpse) {
    const struct {
        bool floor;
        double floorZ;
        double z;
    } cases[] = {{false, 0, 1.9}, {true, 0, 1.9}, {true, 4, 2.0}};
    for (const auto& c : cases) {
        Fresh(1);
        if (c.floor) {
            CInstance* tile = Create("obj_wood_floor", 300, 300);
            SetVar(tile, "z", RValue::Real(c.floorZ));
        }
        Force({1.9, 0.5});
        CInstance* corpse = Create("obj_dead_zombie", 300, 300);
        EXPECT_NEAR(Real(corpse, "z"), c.z, 1e-9) << c.floor << " " << c.floorZ;
    }
}

// Fading from unpaused step 300, gone in step 320; paused steps do not count.
TEST_F(RemainsTest, CorpseLivesFor320UnpausedSteps) {
    CInstance* corpse = Create("obj_dead_zombie", 300, 300);
    Step(100);
    SetGlobal("pause", 1);
    Step(50);
    EXPECT_EQ(Real(corpse, "fade_alarm"), 200);
    SetGlobal("pause", 0);
    Step(199);
    EXPECT_EQ(Real(corpse, "image_alpha"), 1);
    Step(1);
    EXPECT_NEAR(Real(corpse, "image_alpha"), 0.95, 1e-6);
    Step(19);
    ASSERT_EQ(Count("obj_dead_zombie"), 1u);
    Step(1);
    EXPECT_EQ(Count("obj_dead_zombie"), 0u);
}

// round(random(6)) + 17 steps of life; full size from the 14th step.
TEST_F(RemainsTest, DropLifetimeAndGrowth) {
    const struct {
        const char* object;
        double roll;
        int life;
    } cases[] = {{"obj_blood", 0, 17}, {"obj_blood", 6, 23}, {"obj_web", 2.6, 20}};
    for (const auto& c : cases) {
        Fresh(1);
        Force({c.roll, 90, 0});  // life, heading (up, away from everything), speed 1.7
        CInstance* drop = Create(c.object, 300, 800);
        for (int k = 1; k < c.life; ++k) {
            Step(1);
            ASSERT_EQ(Count(c.object), 1u) << c.object << " step " << k;
            const double scale = k >= 14 ? 1 : 0.3 + 0.05 * k;
            EXPECT_NEAR(Real(drop, "image_xscale"), scale, 1e-6) << k;
        }
        EXPECT_NEAR(Real(drop, "image_xscale"), 1, 1e-6);
        Step(1);
        EXPECT_EQ(Count(c.object), 0u) << c.object;
    }
    Fresh(1);
    EXPECT_EQ(Real(Create("obj_blood", 300, 300), "my_damage"), 0.8);
}

// Paused, a drop hangs still with its lifetime held; unpaused, it flies on
// at the speed it had.
TEST_F(RemainsTest, DropHoldsAcrossAPause) {
    Force({0, 90, 0.3});  // 17 steps, flying up at 2.0
    CInstance* drop = Create("obj_web", 300, 800);
    Step(5);
    const double speed = Real(drop, "speed");
    SetGlobal("pause", 1);
    Step(1);
    const double y = Real(drop, "y");
    Step(10);
    EXPECT_EQ(Real(drop, "speed"), 0);
    EXPECT_EQ(Real(drop, "y"), y);
    SetGlobal("pause", 0);
    Step(1);
    EXPECT_NEAR(Real(drop, "speed"), speed, 1e-6);  // as it ended the step before the pause
    Step(10);
    ASSERT_EQ(Count("obj_web"), 1u);
    Step(1);
    EXPECT_EQ(Count("obj_web"), 0u);  // 17 unpaused steps
}

TEST_F(RemainsTest, DropEndsOnASolid) {
    for (const char* object : {"obj_blood", "obj_web"}) {
        Fresh(1);
        Force({6, 0, 0});  // flying right into the block
        Create(object, 300, 300);
        Create("obj_block", 330, 300);
        Step(10);
        EXPECT_EQ(Count(object), 0u) << object;
    }
}

// A drop flies the way its sprite points, at 1.7 up to 2.3, slowing by 0.05
// a step, and keeps the speed it last had.
TEST_F(RemainsTest, DropFlightAndFriction) {
    for (int k = 0; k < 40; ++k) {
        CInstance* drop = Create(k % 2 ? "obj_web" : "obj_blood", 300, 800);
        EXPECT_EQ(Real(drop, "direction"), Real(drop, "image_angle"));
        EXPECT_GE(Real(drop, "speed"), 1.7 - 1e-6);
        EXPECT_LT(Real(drop, "speed"), 2.3 + 1e-6);
        Destroy(drop);
    }
    Force({6, 90, 0.3});  // flying up at 2.0
    CInstance* drop = Create("obj_blood", 300, 800);
    EXPECT_NEAR(Real(drop, "friction"), 0.05, 1e-6);
    for (int k = 1; k <= 5; ++k) {
        Step(1);
        EXPECT_NEAR(Real(drop, "speed"), 2.0 - 0.05 * k, 1e-6) << k;
        // Kept in the step event, before this step's friction.
        EXPECT_NEAR(Real(drop, "old_speed"), 2.0 - 0.05 * (k - 1), 1e-6) << k;
    }
}

}  // namespace
