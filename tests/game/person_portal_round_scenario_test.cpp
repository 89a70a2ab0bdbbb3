// The automatic player's person profile (level_driver.h) in an arena where
// nothing comes: with no enemy known it goes from portal to portal, not
// waiting by the nearest one for a wave that something elsewhere holds up.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "tests/game/level_driver.h"

namespace {

// Near enough to a portal to count as having gone to it (the full profile
// stops 350 from the nearest).
constexpr double kAtPortal = 300;
constexpr int kBudget = 2000;

class PersonPortalRoundScenario : public LevelDriver {
protected:
    PersonPortalRoundScenario() { profile = Profile::kPerson; }

    // Holds the arena empty: no wave running, the intermission's countdown
    // and the mother's alarm stopped, so that no zombie comes.
    void HoldTheWaves() {
        SetGlobal("wave_started", 0);
        for (CInstance* hud : Instances("obj_hud")) SetVar(hud, "alarm", RValue::Real(-1), 0);
        if (CInstance* p = PlayerOne()) SetVar(p, "alarm", RValue::Real(-1), 0);
    }
};

TEST_F(PersonPortalRoundScenario, WithNothingInSightItGoesFromPortalToPortal) {
    EnterLevel("rm_onslaught_desert", 1, 5, 0);
    std::set<int32_t> visited;
    for (int i = 0; i < kBudget && visited.size() < 3; ++i) {
        HoldTheWaves();
        Drive();
        ASSERT_TRUE(Instances("obj_par_enemy").empty()) << "step " << i;
        CInstance* p = PlayerOne();
        for (CInstance* portal : Instances("obj_spawner"))
            if (std::hypot(Real(portal, "x") - Real(p, "x"), Real(portal, "y") - Real(p, "y")) <
                kAtPortal)
                visited.insert(portal->i_id);
    }
    EXPECT_GE(visited.size(), 3u) << Trace();
}

}  // namespace
