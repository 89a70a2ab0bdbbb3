// The automatic player (level_driver.h) through every mission on Easy
// Street, alone: each is won (the results screen says "Mission Complete!")
// within a fixed budget of steps in two layouts. The arenas are driven in
// arena_drive_scenario_test.cpp.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/game/level_driver.h"

namespace {

struct Level {
    const char* room;
    int map;
    // The layouts the driver wins today in every build (the builds round a
    // little differently, so a close run can go either way), from 0 and 5 (one from each half of
    // the ten); a mission it wins in neither is listed with none, run by
    // nothing, until its map or the driver lets it through.
    std::vector<int> layouts;
};

const Level kMissions[] = {
    {"rm_mission_facility", 1, {0, 5}},   {"rm_mission_snow", 2, {0, 5}},
    {"rm_mission_jungle", 3, {0, 5}},     {"rm_mission_office", 4, {0, 5}},
    {"rm_mission_desert", 5, {0, 5}},     {"rm_mission_farm", 6, {0, 5}},
    {"rm_mission_labs", 7, {0, 5}},       {"rm_mission_beach", 8, {0, 5}},
    {"rm_mission_facility_2", 9, {0, 5}}, {"rm_mission_snow_2", 10, {0, 5}},
    {"rm_mission_jungle_2", 11, {0, 5}},  {"rm_mission_office_2", 12, {0, 5}},
    {"rm_mission_desert_2", 13, {0, 5}},  {"rm_mission_farm_2", 14, {0, 5}},
    {"rm_mission_labs_2", 15, {0, 5}},    {"rm_mission_beach_2", 16, {0, 5}}};
constexpr int kMissionBudget = 9000;
constexpr int kHealBudget = 1500;

class LevelDriveScenario : public LevelDriver {
protected:
    // The missions first to last (1 to 16) in the layouts listed for them.
    void DriveMissions(int first, int last) {
        // LEVEL_DRIVE="room:0,3,5 room ..." drives only those rooms in those
        // layouts (all ten when none is given), for trying a map by hand.
        const char* only = std::getenv("LEVEL_DRIVE");
        for (int m = first; m <= last; ++m) {
            const Level& level = kMissions[m - 1];
            std::vector<int> layouts = level.layouts;
            if (only) {
                const std::string want = std::string(" ") + only + " ";
                const size_t at = want.find(std::string(" ") + level.room);
                const char next =
                    at == std::string::npos ? 0 : want[at + 1 + std::strlen(level.room)];
                if (next != ' ' && next != ':') continue;
                layouts.clear();
                if (next == ' ') {
                    for (int k = 0; k <= 9; ++k) layouts.push_back(k);
                } else {
                    const char* digits = want.c_str() + at + 2 + std::strlen(level.room);
                    for (; std::isdigit(*digits) || *digits == ','; ++digits)
                        if (std::isdigit(*digits)) layouts.push_back(*digits - '0');
                }
            }
            if (layouts.empty()) std::printf("%s: not driven yet\n", level.room);
            for (int layout : layouts) {
                SCOPED_TRACE(std::string(level.room) + " layout " + std::to_string(layout));
                EnterLevel(level.room, 0, level.map, layout);
                const int at = DriveToResults(kMissionBudget);
                std::printf("%s layout %d: %s at step %d (%s)\n", level.room, layout,
                            ResultsTitle().c_str(), at, Trace().c_str());
                EXPECT_EQ(ResultsTitle(), "Mission Complete!") << Trace();
            }
        }
    }
};

// A suite each, so that the test runner can run them side by side.
class FirstMissionsDriveScenario : public LevelDriveScenario {};
class SecondMissionsDriveScenario : public LevelDriveScenario {};

TEST_F(FirstMissionsDriveScenario, EachIsWon) {
    DriveMissions(1, 8);
}

TEST_F(SecondMissionsDriveScenario, EachIsWon) {
    DriveMissions(9, 16);
}

// The jungle mission starts its player on 20 health: on every difficulty
// the driver (which makes for a health pack first while hurt) heals before
// anything brings it down.
TEST_F(LevelDriveScenario, TheWoundedJungleStartHealsOnEveryDifficulty) {
    for (int difficulty = 0; difficulty <= 3; ++difficulty) {
        SCOPED_TRACE("difficulty " + std::to_string(difficulty));
        EnterLevel("rm_mission_jungle", 0, 3, 0, difficulty);
        int healed = -1;
        for (int i = 0; i < kHealBudget && healed < 0 && !PlayerDead(); ++i) {
            Drive();
            CInstance* p = PlayerOne();
            if (p && Real(p, "health") > 20) healed = i;
        }
        std::printf("rm_mission_jungle difficulty %d: healed at step %d (%s)\n", difficulty, healed,
                    Trace().c_str());
        EXPECT_GE(healed, 0) << Trace();
    }
}

}  // namespace
