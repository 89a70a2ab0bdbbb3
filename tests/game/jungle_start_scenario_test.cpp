// The jungle mission starts its players wounded, on 20 health (the player's
// creation code in the room), and the HUD tells them to find health while a
// health pack lies in the room. In every layout the room must therefore put
// a health pack where the wounded player sees it from the start: without
// one the player starts under the low-health tint with nothing to heal it,
// and on The Grinder (damage taken x 2.517) the first zombie to reach it
// kills it within eight steps of contact.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/game/game_harness.h"
#include "tests/game/harness_answers.h"

namespace {

// What the level camera shows round player 1 at 1280 x 720: the view is
// 480 units high, 1280 / 720 of that wide.
constexpr double kHalfViewWidth = 480.0 * 1280 / 720 / 2, kHalfViewHeight = 240;

// Labelled a scenario with the drives: it holds the rooms' content.
class JungleStartScenario : public GameHarness {};

TEST_F(JungleStartScenario, EveryLayoutShowsAHealthPackFromTheWoundedStart) {
    for (int layout = 0; layout <= 9; ++layout) {
        SCOPED_TRACE("layout " + std::to_string(layout));
        SetGlobal("game_mode", 0);
        SetGlobal("map", 3);
        SetGlobal("coop", 0);
        SetGlobal("difficulty", 3);
        HarnessAnswers.forcedIrandom = {static_cast<double>(layout)};
        GotoRoom("rm_mission_jungle");
        HarnessAnswers.forcedIrandom.clear();
        ASSERT_EQ(GlobalReal("room_randomizer"), layout);
        CInstance* player = First("obj_player");
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(Real(player, "health"), 20);
        const double px = Real(player, "x"), py = Real(player, "y");
        int seen = 0;
        for (CInstance* pack : Instances("obj_health"))
            seen += std::abs(Real(pack, "x") - px) < kHalfViewWidth &&
                    std::abs(Real(pack, "y") - py) < kHalfViewHeight;
        EXPECT_GE(seen, 1) << "no health pack in view of the start at (" << px << ", " << py << ")";
    }
}

}  // namespace
