// Solid props on the harness: their collision boxes follow their models'
// footprints, so a walking player stops at a prop's edge and a chasing
// zombie's potential step takes it round the prop instead of through it.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/game/zombies/zombie_fixture.h"

namespace {

class PropSolidsTest : public ZombieFixture {
protected:
    // The prop's box in room units: left, top, right, bottom.
    struct PropBox {
        double left, top, right, bottom;
    };
    PropBox BoxOf(CInstance* i) const {
        return {Real(i, "bbox_left"), Real(i, "bbox_top"), Real(i, "bbox_right"),
                Real(i, "bbox_bottom")};
    }
};

// The props a player meets most, each with its footprint's half extents
// across and along the room's x axis (the model's, to the nearest unit).
struct SolidProp {
    const char* object;
    double halfWidth, halfHeight;
};
const SolidProp kSolidProps[] = {
    {"obj_car", 40, 20},     {"obj_metal_crate", 16, 16}, {"obj_crate", 16, 16},
    {"obj_tractor", 45, 25}, {"obj_bales", 31, 13},       {"obj_couch", 32, 14},
};

// Walking right at 5 units a step into a prop whose left edge is at 260:
// the player stops with its own box just short of that edge, on its line.
TEST_F(PropSolidsTest, APlayerWalkingIntoAPropStopsAtItsEdge) {
    for (const SolidProp& c : kSolidProps) {
        SCOPED_TRACE(c.object);
        Fresh(1);
        CInstance* prop = Create(c.object, static_cast<float>(260 + c.halfWidth), 300);
        ASSERT_NE(prop, nullptr);
        const PropBox box = BoxOf(prop);
        EXPECT_NEAR(box.left, 260, 1);
        EXPECT_NEAR(box.right - box.left, 2 * c.halfWidth, 2);
        EXPECT_NEAR(box.bottom - box.top, 2 * c.halfHeight, 2);
        CInstance* p = Player(200, 300);
        Input("1 key down d\n30 key up d\n");
        Step(40);
        EXPECT_LT(Real(p, "bbox_right"), box.left);
        EXPECT_GT(Real(p, "bbox_right"), box.left - 6);
        EXPECT_EQ(Real(p, "y"), 300);
        Destroy(p);
        Destroy(prop);
    }
}

// A zombie with the player straight behind a prop: its potential steps take
// it round the prop, never into its box, and it reaches the player.
TEST_F(PropSolidsTest, AChasingZombieStepsRoundAProp) {
    for (const SolidProp& c : kSolidProps) {
        SCOPED_TRACE(c.object);
        Fresh(1);
        SetScore(200);  // always charging
        CInstance* prop = Create(c.object, 450, 330);
        const PropBox box = BoxOf(prop);
        CInstance* p = Player(700, 330);
        CInstance* z = Create("obj_zombie", 200, 330);
        SetVar(z, "finished_spawning", RValue::Real(1));
        for (CInstance* a : Instances("obj_zombie_spawned")) Destroy(a);
        int steps = 0;
        while (Real(z, "too_close") < 0.5 && steps < 1000) {
            Step(1);
            ++steps;
            const double x = Real(z, "x"), y = Real(z, "y");
            ASSERT_FALSE(x >= box.left && x <= box.right && y >= box.top && y <= box.bottom)
                << "inside the prop at step " << steps;
        }
        EXPECT_LT(steps, 700);
        EXPECT_LT(std::hypot(Real(z, "x") - Real(p, "x"), Real(z, "y") - Real(p, "y")), 12);
        Destroy(z);
        Destroy(p);
        Destroy(prop);
    }
}

}  // namespace
