// The automatic player's person profile (level_driver.h) with one zombie
// known that it cannot walk to: the beach's pen of blocks, whose gap on the
// east (32 units) the routes' margin closes. It goes round to where a shot
// reaches through the gap and kills it, rather than stand where it saw it.
#include <gtest/gtest.h>

#include "engine/run/instance_commands.h"
#include "engine/runtime/instance.h"
#include "tests/game/level_driver.h"

namespace {

// The middle of the pen's inside (its blocks, 32 units square, stand round
// 96 x 64 units).
constexpr float kPenX = 304, kPenY = 1600;
// Where the player is put: north-west of the pen, the zombie within the
// mini-map's reach and no line of fire to it.
constexpr double kPenStartX = 173, kPenStartY = 1480;
constexpr int kPenBudget = 3000;
// The rifle's weapon code.
constexpr int kRifle = 3;

class PersonPenScenario : public LevelDriver {
protected:
    PersonPenScenario() { profile = Profile::kPerson; }
};

TEST_F(PersonPenScenario, AZombieItCannotWalkToIsShotThroughTheGap) {
    seed = 3;
    EnterLevel("rm_mission_beach", 0, 8, 0);
    // A zombie in the pen, alone: the others are taken away.
    for (CInstance* e : Instances("obj_par_enemy")) Command_InstanceDestroy(e);
    CInstance* penned = Create("obj_zombie", kPenX, kPenY);
    ASSERT_NE(penned, nullptr);
    const int32_t id = penned->i_id;
    CInstance* p = PlayerOne();
    SetVar(p, "x", RValue::Real(kPenStartX));
    SetVar(p, "y", RValue::Real(kPenStartY));
    // The rifle in hand: nothing better to look for.
    SetVar(p, "pistol", RValue::Real(1), kRifle);
    SetVar(p, "pistol", RValue::Real(kRifle), 0);
    // The zombie is held where it stands, as one pressed into the pen's
    // corner by its walk towards the player stays: it never comes out.
    bool alive = true;
    for (int i = 0; i < kPenBudget && alive && !PlayerDead(); ++i) {
        SetVar(penned, "x", RValue::Real(kPenX));
        SetVar(penned, "y", RValue::Real(kPenY));
        Drive();
        alive = false;
        for (CInstance* e : Instances("obj_par_enemy")) alive |= e->i_id == id;
    }
    EXPECT_FALSE(alive) << Trace();
    EXPECT_FALSE(PlayerDead()) << Trace();
}

}  // namespace
