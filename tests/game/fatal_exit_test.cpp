// A fatal runtime error in the packed game ends the runner with status 1:
// the exit tears the engine down while its streaming threads run and its
// sprites hold texture values, and neither may hang the exit nor crash it.
// The mission select entered straight from the command line, before any
// slot filled the progress tables its locks read, gives such an error.
#include <gtest/gtest.h>

#include <string>

#include "tests/common/build_paths.h"
#include "tests/common/run_program.h"
#include "tests/game/save_area_files.h"
#include "tests/game/scenario_shots.h"

namespace {

TEST(FatalExit, AFatalErrorEndsTheRunWithStatusOne) {
    ScopedRunnerSaveArea saves;
    std::string out;
    EXPECT_EQ(RunProgram(vttest::RunnerProgram(),
                         scenario::Offscreen(
                             {"--audio=null", "--room=rm_mission_select", "--max-steps=60"}),
                         &out),
              1)
        << out;
    EXPECT_NE(out.find("FATAL ERROR"), std::string::npos) << out;
    EXPECT_EQ(out.find("Stopped after"), std::string::npos) << out;
}

}  // namespace
