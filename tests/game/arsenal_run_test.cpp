// An arsenal run on the harness, in the onslaught arena's skeleton room
// with the five weapon pickups placed by the test: the player is put on
// each pickup in turn and fires it with the left button held. Each pickup
// arms and selects its weapon (the saw with its blade beside the body), and
// each weapon fires its own pattern with its own sound.
#include <iterator>
#include <string>
#include <vector>

#include "tests/common/build_paths.h"
#include "tests/game/play_fixture.h"

namespace {

class ArsenalRunTest : public PlayFixture {
public:
    // Played on the sample board: every floor kind and prop round a player at
    // (640, 360) in rm_onslaught_facility of the test game.
    ArsenalRunTest() { gameFile = vttest::BoardGameFile(); }
protected:
    void SetUp() override {
        PlayFixture::SetUp();
        SetGlobal("game_mode", 1);
        GotoRoom("rm_onslaught_facility");
        StartPlay();
        // The designed arena's own pickups, portals and spawner go: the run
        // places its own.
        Clear({"obj_pickup_spawner", "obj_spawner", "obj_par_powerup", "obj_par_gun_pickup",
               "obj_health"});
        Step(1);
        SetGlobal("pause", 0);
        SetGlobal("input_mode", 3);
        player = First("obj_player");
        ASSERT_NE(player, nullptr);
        SetVar(player, "alarm", RValue::Real(-1), 0);  // no mother zombie
        SetVar(player, "alarm", RValue::Real(-1), 2);  // no music
        HarnessAnswers.mouseX = 1280;                  // aiming right
        HarnessAnswers.mouseY = 360;
        HarnessAnswers.calls.clear();
    }
};

TEST_F(ArsenalRunTest, EachPickupArmsItsWeaponWhichFires) {
    const struct {
        const char* pickup;
        int weapon;
        const char* bullet;  // nullptr: the saw
        size_t firstVolley;
        int sound, otherSound;  // the SMG plays one of two
    } cases[] = {
        {"obj_pistols", 1, "obj_pistol_bullet", 2, res::snd_gun, -1},
        {"obj_ak", 3, "obj_bullet", 1, 55, -1},
        {"obj_shot_gun", 4, "obj_shotgut_bullet", 6, 56, -1},
        {"obj_smg", 5, "obj_bullet", 1, 60, 61},
        {"obj_saw", 2, nullptr, 0, res::snd_saw, -1},
    };
    const double x0 = Real(player, "x"), y0 = Real(player, "y");
    std::vector<CInstance*> pickups;
    for (size_t k = 0; k < std::size(cases); ++k)
        pickups.push_back(Create(cases[k].pickup, static_cast<float>(x0 + 200 + 150 * k),
                                 static_cast<float>(y0 + 300)));
    for (size_t k = 0; k < std::size(cases); ++k) {
        const auto& c = cases[k];
        for (const char* b : {"obj_pistol_bullet", "obj_bullet", "obj_shotgut_bullet"})
            for (CInstance* i : Instances(b)) {
                RValue r;
                CallBuiltin(bf::instance_destroy, i, i, r);
            }
        HarnessAnswers.calls.clear();
        SetVar(player, "x", RValue::Real(Real(pickups[k], "x")));
        SetVar(player, "y", RValue::Real(Real(pickups[k], "y")));
        Step(1);
        EXPECT_EQ(Count(c.pickup), 0u) << c.pickup;
        EXPECT_EQ(Real(player, "pistol", 0), c.weapon) << c.pickup;
        EXPECT_EQ(Sounds(res::snd_pickup), 1) << c.pickup;
        // Back to the start, away from the pickups and the room's walls,
        // then the button held for a step.
        SetVar(player, "x", RValue::Real(x0));
        SetVar(player, "y", RValue::Real(y0));
        Input("1 mouse down left\n2 mouse up left\n");
        Step(2);
        if (c.bullet) {
            EXPECT_GE(Count(c.bullet), c.firstVolley) << c.pickup;
        } else {
            ASSERT_EQ(Count("obj_blade"), 1u);
            EXPECT_EQ(Real(player, "got_saw"), Real(First("obj_blade"), "id"));
        }
        EXPECT_GE(Sounds(c.sound) + Sounds(c.otherSound), 1) << c.pickup;
        Step(40);  // the gun ready again (the shotgun's wait is the longest)
    }
    for (int w = 1; w <= 5; ++w) EXPECT_EQ(Real(player, "pistol", w), 1) << w;
}

}  // namespace
