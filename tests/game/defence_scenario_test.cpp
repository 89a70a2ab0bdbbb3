// The defence scenario: player 1 stands still in rm_defence_facility while
// the portals' zombies reach the supply crate. The log shows the crate's hp
// falling with each smash and the level lost exactly once.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tests/common/build_paths.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_dir.h"
#include "tests/game/save_area_files.h"
#include "tests/game/scenario_shots.h"

namespace {

TEST(DefenceScenario, TheCrateFallsSmashBySmashAndTheLevelIsLostOnce) {
    TempDir dir;
    ScopedRunnerSaveArea saves;
    std::string out;
    const std::string script =
        std::string(vttest::SourceDir()) + "/tests/game/scenarios/09-defence.txt";
    ASSERT_EQ(
        RunProgram(vttest::RunnerProgram(),
                   {"--video=null", "--clock=virtual", "--no-splash", "--audio=null",
                    "--room=rm_defence_facility", "--global=game_mode=2", "--global=weather=0",
                    "--max-steps=5000", "--seed=3", "--input=" + script},
                   &out),
        0)
        << out;
    EXPECT_EQ(out.find("FATAL"), std::string::npos) << out;

    const std::regex smash(R"(Supply crate smashed: hp (-?[\d.]+))");
    int smashes = 0;
    double last = 1e9;
    for (std::sregex_iterator it(out.begin(), out.end(), smash), end; it != end; ++it, ++smashes) {
        const double hp = std::stod((*it)[1].str());
        EXPECT_LT(hp, last);
        last = hp;
    }
    EXPECT_GE(smashes, 3);
    size_t lost = 0;
    for (size_t at = out.find("Supply crate destroyed: level lost"); at != std::string::npos;
         at = out.find("Supply crate destroyed: level lost", at + 1))
        ++lost;
    EXPECT_EQ(lost, 1u) << out;
}

}  // namespace
