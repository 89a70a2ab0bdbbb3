// Zombies facing what should not be there: a target destroyed or down, no
// player at all, no supply crate in defence, a zombie started inside a
// solid. None of it reads a missing instance or raises an error (the
// fixture checks the error log after every test).
#include <cmath>

#include "tests/game/zombies/zombie_fixture.h"

namespace {

class ZombieBadInputTest : public ZombieFixture {
protected:
    CInstance* Released(const char* kind, float x, float y) {
        CInstance* z = Create(kind, x, y);
        SetVar(z, "finished_spawning", RValue::Real(1));
        for (CInstance* a : Instances("obj_zombie_spawned")) Destroy(a);
        return z;
    }
};

// Its player gone, each kind stands and targets nobody.
TEST_F(ZombieBadInputTest, TargetDestroyed) {
    for (const char* kind :
         {"obj_zombie", "obj_zombie_ranged", "obj_zombie_crawling", "obj_zombie_explosive"}) {
        Fresh(1);
        SetScore(200);
        CInstance* p = Player(600, 300);
        CInstance* z = Released(kind, 300, 300);
        SetVar(z, "direction", RValue::Real(0));
        Step(2);
        EXPECT_GT(Real(z, "x"), 300) << kind;
        Destroy(p);
        Step(1);
        const double x = Real(z, "x"), y = Real(z, "y");
        Step(5);
        EXPECT_EQ(Real(z, "player"), -4) << kind;
        EXPECT_EQ(Real(z, "x"), x) << kind;
        EXPECT_EQ(Real(z, "y"), y) << kind;
    }
}

// Without a supply crate a defence zombie waits.
TEST_F(ZombieBadInputTest, DefenceWithoutACrate) {
    Fresh(2);
    Player(600, 300);
    CInstance* z = Released("obj_zombie", 300, 300);
    Step(5);
    EXPECT_EQ(Real(z, "player"), 17);
    EXPECT_EQ(Real(z, "x"), 300);
}

// A downed nearest player hands over to player 1, a downed player 1 to
// player 2 (the last row: player 2 nearest and down).
TEST_F(ZombieBadInputTest, DownedTargetsAreLeft) {
    const struct {
        double down1, down2;
        float secondX;
        bool secondTargeted;
    } cases[] = {{0, 0, 900, false}, {1, 0, 900, true}, {1, 1, 900, true}, {0, 1, 300, false}};
    for (const auto& c : cases) {
        Fresh(0);
        CInstance* first = Player(c.secondX < 500 ? 900 : 300, 340);
        CInstance* second = Create("obj_player", c.secondX, 340);
        SetVar(second, "player", RValue::Real(2));
        SetGlobal("player2", Real(second, "id"));
        SetVar(first, "down", RValue::Real(c.down1));
        SetVar(second, "down", RValue::Real(c.down2));
        CInstance* z = Create("obj_zombie", 300, 300);
        // The end step alone: the players' own steps keep `down` in line
        // with their health.
        vtl_Object_obj_zombie_Step_2(z, z);
        EXPECT_EQ(Real(z, "player"), Real(c.secondTargeted ? second : first, "id"))
            << c.down1 << " " << c.down2;
    }
}

// No player in the room: a missing player 1 is in nobody's range box.
TEST_F(ZombieBadInputTest, NoPlayerAlertsNobody) {
    SetGlobal("player1", -4);
    CInstance* z = Create("obj_zombie", 300, 300);
    Step(3);
    EXPECT_EQ(Real(z, "attack"), 0);
    EXPECT_EQ(Real(z, "player"), -4);
}

// Started inside a wall, the zombie never moves more than one step length
// a step.
TEST_F(ZombieBadInputTest, StartedInsideASolid) {
    Fresh(1);
    SetScore(200);
    Player(700, 330);
    Create("obj_block", 300, 330);
    CInstance* z = Released("obj_zombie", 300, 330);
    for (int k = 0; k < 30; ++k) {
        const double x = Real(z, "x"), y = Real(z, "y");
        Step(1);
        EXPECT_LE(std::hypot(Real(z, "x") - x, Real(z, "y") - y), StepLength() + 1e-4) << k;
    }
}

}  // namespace
