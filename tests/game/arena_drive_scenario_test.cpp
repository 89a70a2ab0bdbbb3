// The automatic player (level_driver.h) in every arena on Easy Street,
// alone: each onslaught arena is survived through its first three waves and
// each defence arena's supply crate still stands after 2,000 steps. Every
// arena is a test case of its own, so each drive starts from a freshly
// loaded game and none inherits what an earlier drive left behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/game/level_driver.h"

namespace {

const char* const kMaps[] = {"facility", "snow", "jungle", "office",
                             "desert",   "farm", "labs",   "beach"};

// The third wave ends at 225 kills.
constexpr double kThreeWaves = 225;
constexpr int kArenaBudget = 20000;
constexpr int kDefenceSteps = 2000;

// The map number (1 to 8) is the parameter.
class ArenaDrive : public LevelDriver, public testing::WithParamInterface<int> {
protected:
    std::string Room(const char* mode) const {
        return std::string("rm_") + mode + "_" + kMaps[GetParam() - 1];
    }
};

class OnslaughtDriveScenario : public ArenaDrive {};
class DefenceDriveScenario : public ArenaDrive {};

TEST_P(OnslaughtDriveScenario, ThreeWavesAreSurvived) {
    const std::string room = Room("onslaught");
    EnterLevel(room.c_str(), 1, GetParam(), 0);
    int at = -1;
    for (int i = 0; i < kArenaBudget && !PlayerDead(); ++i) {
        if (GlobalReal("score") >= kThreeWaves) {
            at = i;
            break;
        }
        Drive();
    }
    std::printf("%s: %g kills, %s at step %d (%s)\n", room.c_str(), GlobalReal("score"),
                PlayerDead() ? "dead" : "alive", at, Trace().c_str());
    EXPECT_FALSE(PlayerDead()) << Trace();
    EXPECT_GE(at, 0) << Trace();
}

TEST_P(DefenceDriveScenario, TheCrateStandsFor2000Steps) {
    const std::string room = Room("defence");
    EnterLevel(room.c_str(), 2, GetParam(), 0);
    ASSERT_NE(First("obj_supples"), nullptr) << room << " has no supply crate";
    int i = 0;
    for (; i < kDefenceSteps && GlobalReal("supplies_destroyed") < 0.5 && !PlayerDead(); ++i)
        Drive();
    std::printf("%s: %d steps, %g kills, crate %s (%s)\n", room.c_str(), i, GlobalReal("score"),
                GlobalReal("supplies_destroyed") > 0.5 ? "destroyed" : "standing", Trace().c_str());
    EXPECT_EQ(i, kDefenceSteps) << Trace();
    EXPECT_LT(GlobalReal("supplies_destroyed"), 0.5);
    EXPECT_FALSE(PlayerDead());
}

std::string MapName(const testing::TestParamInfo<int>& info) {
    return kMaps[info.param - 1];
}

INSTANTIATE_TEST_SUITE_P(Arenas, OnslaughtDriveScenario, testing::Range(1, 9), MapName);
INSTANTIATE_TEST_SUITE_P(Arenas, DefenceDriveScenario, testing::Range(1, 9), MapName);

}  // namespace
