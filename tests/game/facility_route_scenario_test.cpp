// A 3,000-step mission run along a scripted route: player 1 walks down the
// facility's start hall. The log shows the two zombies of the band the start
// lies in (1444-1632: codes 925, 926) and the two of the band the walk enters
// (1638-1892: 927, 928) waking, and none of the bands of the other halls:
// the first two fights wake two zombies each.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "tests/common/build_paths.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_dir.h"
#include "tests/game/save_area_files.h"

namespace {

TEST(FacilityRouteScenario, TheRouteWakesTheZombiesOfTheBoxesItEnters) {
    ScopedRunnerSaveArea saves;
    std::string out;
    const std::string script =
        std::string(vttest::SourceDir()) + "/tests/game/scenarios/10-facility-route.txt";
    ASSERT_EQ(
        RunProgram(vttest::RunnerProgram(),
                   {"--video=null", "--clock=virtual", "--no-splash", "--audio=null",
                    "--room=rm_mission_facility", "--global=game_mode=0", "--global=weather=0",
                    "--max-steps=3000", "--seed=1", "--input=" + script},
                   &out),
        0)
        << out;
    EXPECT_EQ(out.find("FATAL"), std::string::npos) << out;
    // Placed instance N is stored with the id 100000 + N.
    const std::regex woken(R"(Zombie 100(\d\d\d) woken at)");
    std::set<int> codes;
    for (std::sregex_iterator it(out.begin(), out.end(), woken), end; it != end; ++it)
        codes.insert(std::stoi((*it)[1].str()));
    EXPECT_EQ(codes, (std::set<int>{925, 926, 927, 928}));
}

}  // namespace
