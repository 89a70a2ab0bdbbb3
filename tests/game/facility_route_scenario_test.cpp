// A 3,000-step mission run along a scripted route: player 1 walks down into
// the facility's first band of range boxes. The log shows every zombie of
// that band (codes 886-891, 945-947) waking, and none of the bands the route
// never reaches (760-804: 897-901; 896-1344: 937-941).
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
    for (int code : {886, 887, 888, 889, 890, 891, 945, 946, 947})
        EXPECT_TRUE(codes.count(code)) << code;
    for (int code : {897, 898, 899, 900, 901, 937, 938, 939, 940, 941})
        EXPECT_FALSE(codes.count(code)) << code;
}

}  // namespace
