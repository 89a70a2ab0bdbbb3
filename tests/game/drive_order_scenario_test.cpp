// The automatic player (level_driver.h) plays a mission the same whatever
// was driven before it in the process: the course of a drive (where the
// player stands, its health and the kills, step by step) is the same as
// the first drive of a game and after a drive of another room that leaves
// the harness's step count at the other parity, so that no count of the harness's steps and nothing
// an earlier game left steers it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/game/level_driver.h"

namespace {

struct Course {
    std::vector<std::string> steps;
    std::string results;
};

class DriveOrderScenario : public LevelDriver {
protected:
    Course Drive(const char* room, int map, int budget) {
        Course course;
        EnterLevel(room, 0, map, 0);
        for (int i = 0; i < budget && !First("obj_mnu_dead"); ++i) {
            LevelDriver::Drive();
            CInstance* p = PlayerOne();
            course.steps.push_back(p ? std::to_string(std::lround(Real(p, "x") * 100)) + " " +
                                           std::to_string(std::lround(Real(p, "y") * 100)) + " " +
                                           std::to_string(std::lround(Real(p, "health") * 100)) +
                                           " " + std::to_string(std::lround(GlobalReal("score")))
                                     : "none");
        }
        course.results = ResultsTitle();
        return course;
    }
};

TEST_F(DriveOrderScenario, AMissionGoesTheSameAfterAnotherDrive) {
    const int64_t first = steps;
    const Course alone = Drive("rm_mission_office_2", 12, 9000);
    // Another room, shooting and side-stepping, for as many steps as starts
    // the next drive at a harness step of the other parity.
    Drive("rm_mission_facility", 1, 1000);
    if ((steps - first) % 2 == 0) Step(1);
    const Course after = Drive("rm_mission_office_2", 12, 9000);
    EXPECT_EQ(alone.results, after.results);
    for (size_t i = 0; i < std::min(alone.steps.size(), after.steps.size()); ++i)
        ASSERT_EQ(alone.steps[i], after.steps[i]) << "at step " << i + 1;
    EXPECT_EQ(alone.steps.size(), after.steps.size());
}

}  // namespace
