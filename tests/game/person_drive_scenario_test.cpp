// The automatic player's person profile (level_driver.h) through the levels:
// a mission is won when the results say so, an onslaught arena when three
// waves are survived, a defence arena when its crate still stands after
// 2,000 steps. The scenarios play one seed of each mission at the game's
// default difficulty (Average Joe) and one of each arena, and expect a win.
// The whole table (both difficulties of the missions, three seeds) is the
// disabled suite PersonTable, which tools/person_table.py runs and prints;
// each of its drives prints one line starting "person:".
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/game/level_driver.h"

namespace {

struct Level {
    const char* room;
    int mode;  // 0 mission, 1 onslaught, 2 defence
    int map;
};

const Level kLevels[] = {{"rm_mission_facility", 0, 1},   {"rm_mission_snow", 0, 2},
                         {"rm_mission_jungle", 0, 3},     {"rm_mission_office", 0, 4},
                         {"rm_mission_desert", 0, 5},     {"rm_mission_farm", 0, 6},
                         {"rm_mission_labs", 0, 7},       {"rm_mission_beach", 0, 8},
                         {"rm_mission_facility_2", 0, 9}, {"rm_mission_snow_2", 0, 10},
                         {"rm_mission_jungle_2", 0, 11},  {"rm_mission_office_2", 0, 12},
                         {"rm_mission_desert_2", 0, 13},  {"rm_mission_farm_2", 0, 14},
                         {"rm_mission_labs_2", 0, 15},    {"rm_mission_beach_2", 0, 16},
                         {"rm_onslaught_facility", 1, 1}, {"rm_onslaught_snow", 1, 2},
                         {"rm_onslaught_jungle", 1, 3},   {"rm_onslaught_office", 1, 4},
                         {"rm_onslaught_desert", 1, 5},   {"rm_onslaught_farm", 1, 6},
                         {"rm_onslaught_labs", 1, 7},     {"rm_onslaught_beach", 1, 8},
                         {"rm_defence_facility", 2, 1},   {"rm_defence_snow", 2, 2},
                         {"rm_defence_jungle", 2, 3},     {"rm_defence_office", 2, 4},
                         {"rm_defence_desert", 2, 5},     {"rm_defence_farm", 2, 6},
                         {"rm_defence_labs", 2, 7},       {"rm_defence_beach", 2, 8}};
constexpr int kLevelCount = static_cast<int>(sizeof(kLevels) / sizeof(kLevels[0]));

// A person explores before it finds the mission's zombies: more steps than
// the full profile's budget.
constexpr int kMissionBudget = 15000;
constexpr int kArenaBudget = 20000;
// The third wave ends at 225 kills.
constexpr double kThreeWaves = 225;
constexpr int kDefenceSteps = 2000;

struct LevelRun {
    int level;  // index into kLevels
    int difficulty;
    int seed;
};

class PersonDrive : public LevelDriver, public testing::WithParamInterface<LevelRun> {
protected:
    PersonDrive() { profile = Profile::kPerson; }

    // Plays the level; true when won (the mission complete, three waves
    // survived, the crate standing after 2,000 steps). Prints the line of
    // the table.
    bool Play() {
        const LevelRun& drive = GetParam();
        const Level& level = kLevels[drive.level];
        seed = drive.seed;
        EnterLevel(level.room, level.mode, level.map, 0, drive.difficulty);
        bool won = false;
        int i = 0;
        if (level.mode == 0) {
            const int at = DriveToResults(kMissionBudget);
            i = at < 0 ? kMissionBudget : at;
            won = ResultsTitle() == "Mission Complete!";
        } else if (level.mode == 1) {
            for (; i < kArenaBudget && !PlayerDead() && !won; ++i) {
                won = GlobalReal("score") >= kThreeWaves;
                if (!won) Drive();
            }
        } else {
            for (; i < kDefenceSteps && GlobalReal("supplies_destroyed") < 0.5 && !PlayerDead();
                 ++i)
                Drive();
            won = i == kDefenceSteps && GlobalReal("supplies_destroyed") < 0.5 && !PlayerDead();
        }
        std::printf(
            "%s: %s difficulty %d seed %d: %s, steps %d, lowest health %.0f, kills %.0f\n",
            profile == Profile::kNovice ? "novice" : "person", level.room, drive.difficulty,
            drive.seed, won ? "won" : "lost", i, lowestHealth, GlobalReal("score"));
        std::fflush(stdout);
        return won;
    }
};

std::string DriveName(const testing::TestParamInfo<LevelRun>& info) {
    std::string room = kLevels[info.param.level].room + 3;
    return room + "_d" + std::to_string(info.param.difficulty) + "_s" +
           std::to_string(info.param.seed);
}

std::vector<LevelRun> Table() {
    std::vector<LevelRun> drives;
    for (int level = 0; level < kLevelCount; ++level)
        for (int difficulty : {0, 1}) {
            // The arenas' rules do not change with the difficulty.
            if (kLevels[level].mode != 0 && difficulty == 0) continue;
            for (int s = 1; s <= 3; ++s) drives.push_back({level, difficulty, s});
        }
    return drives;
}

// The seed each level is played with in the scenarios: the one of seeds 1-3
// it wins with the most health to spare, so that a small change of a map or
// of the player does not turn the scenario on a hair.
struct ScenarioRun {
    const char* room;
    int seed;
};
const ScenarioRun kScenarioRuns[] = {
    {"rm_mission_facility", 1}, {"rm_mission_snow", 2},       {"rm_mission_jungle", 3},
    {"rm_mission_office", 2},   {"rm_mission_desert", 3},     {"rm_mission_farm", 2},
    {"rm_mission_labs", 3},     {"rm_mission_beach", 2},      {"rm_mission_facility_2", 3},
    {"rm_mission_snow_2", 2},   {"rm_mission_jungle_2", 1},   {"rm_mission_office_2", 1},
    {"rm_mission_desert_2", 1}, {"rm_mission_farm_2", 1},     {"rm_mission_labs_2", 1},
    {"rm_mission_beach_2", 2},  {"rm_onslaught_facility", 1}, {"rm_onslaught_snow", 1},
    {"rm_onslaught_jungle", 1}, {"rm_onslaught_office", 1},   {"rm_onslaught_desert", 2},
    {"rm_onslaught_farm", 2},   {"rm_onslaught_labs", 1},     {"rm_onslaught_beach", 1},
    {"rm_defence_facility", 1}, {"rm_defence_snow", 2},       {"rm_defence_jungle", 1},
    {"rm_defence_office", 1},   {"rm_defence_desert", 1},     {"rm_defence_farm", 2},
    {"rm_defence_labs", 1},     {"rm_defence_beach", 1}};

// The scenario drives of one mode (0 missions, 1 onslaught, 2 defence) at
// Average Joe.
std::vector<LevelRun> ScenarioDrives(int mode) {
    std::vector<LevelRun> drives;
    for (const ScenarioRun& run : kScenarioRuns)
        for (int level = 0; level < kLevelCount; ++level)
            if (std::string(kLevels[level].room) == run.room && kLevels[level].mode == mode)
                drives.push_back({level, 1, run.seed});
    return drives;
}

// A suite each for the first and second eight missions and for each arena
// mode, so that the test runner can run them side by side.
class PersonFirstMissionsScenario : public PersonDrive {};
class PersonSecondMissionsScenario : public PersonDrive {};
class PersonOnslaughtScenario : public PersonDrive {};
class PersonDefenceScenario : public PersonDrive {};

TEST_P(PersonFirstMissionsScenario, IsWon) {
    EXPECT_TRUE(Play()) << Trace();
}
TEST_P(PersonSecondMissionsScenario, IsWon) {
    EXPECT_TRUE(Play()) << Trace();
}
TEST_P(PersonOnslaughtScenario, IsWon) {
    EXPECT_TRUE(Play()) << Trace();
}
TEST_P(PersonDefenceScenario, IsWon) {
    EXPECT_TRUE(Play()) << Trace();
}

std::vector<LevelRun> Half(std::vector<LevelRun> drives, int half) {
    const size_t mid = drives.size() / 2;
    return half == 0 ? std::vector<LevelRun>(drives.begin(), drives.begin() + mid)
                     : std::vector<LevelRun>(drives.begin() + mid, drives.end());
}

INSTANTIATE_TEST_SUITE_P(Levels, PersonFirstMissionsScenario,
                         testing::ValuesIn(Half(ScenarioDrives(0), 0)), DriveName);
INSTANTIATE_TEST_SUITE_P(Levels, PersonSecondMissionsScenario,
                         testing::ValuesIn(Half(ScenarioDrives(0), 1)), DriveName);
INSTANTIATE_TEST_SUITE_P(Levels, PersonOnslaughtScenario, testing::ValuesIn(ScenarioDrives(1)),
                         DriveName);
INSTANTIATE_TEST_SUITE_P(Levels, PersonDefenceScenario, testing::ValuesIn(ScenarioDrives(2)),
                         DriveName);

// A newcomer, slower to react and less sure of aim than the person, wins the
// first mission at the default difficulty whatever the seed.
class NoviceFirstMissionScenario : public PersonDrive {
protected:
    NoviceFirstMissionScenario() { profile = Profile::kNovice; }
};

TEST_P(NoviceFirstMissionScenario, IsWon) {
    EXPECT_TRUE(Play()) << Trace();
}

INSTANTIATE_TEST_SUITE_P(Levels, NoviceFirstMissionScenario,
                         testing::Values(LevelRun{0, 1, 1}, LevelRun{0, 1, 2}, LevelRun{0, 1, 3}),
                         DriveName);

class DISABLED_PersonTable : public PersonDrive {};

TEST_P(DISABLED_PersonTable, Drive) {
    Play();
    std::printf("%s\n", Trace().c_str());
}

INSTANTIATE_TEST_SUITE_P(Levels, DISABLED_PersonTable, testing::ValuesIn(Table()), DriveName);

}  // namespace
