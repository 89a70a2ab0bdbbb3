// The check that a scenario's drawn run and its played run are one game: the
// drawn run's log, up to where it stopped, is the played run's.
#include <gtest/gtest.h>

#include <string>

#include "tests/game/scenario_runs.h"

namespace {

struct LogCase {
    const char* name;
    const char* drawn;
    const char* played;
    const char* diverges;  // DrawnRunDiverges, "" when the runs agree
};

const LogCase kLogs[] = {
    {"a prefix", "A\nB\nStopped after 5 steps in room r (--max-steps)\nsaved\n",
     "A\nB\nC\nStopped after 9 steps in room r (--max-steps)\n", ""},
    {"options and screenshots aside",
     "CommandLine: --video=egl\nProcessing command line --video=egl\nA\n"
     "Screenshot of step 2 saved to f.png\nB\nStopped after 2 steps\n",
     "CommandLine: --video=null\nProcessing command line --video=null\nA\nB\nC\n", ""},
    {"another line", "A\nB\nStopped after 2 steps\n", "A\nX\nC\n", "drawn: B\nplayed: X"},
    {"the played run ended first", "A\nB\nStopped after 2 steps\n", "A\n",
     "drawn: B\nplayed: (ended)"},
    {"the drawn run never stopped", "A\nFATAL error\n", "A\nFATAL error\nB\n",
     "the drawn run did not stop at its last screenshot"},
};

TEST(ScenarioRunsTest, TheDrawnRunsLogIsThePlayedRunsUpToItsStop) {
    for (const LogCase& c : kLogs) {
        SCOPED_TRACE(c.name);
        scenario::DrawnAndPlayed runs;
        runs.drawn.out = c.drawn;
        runs.played.out = c.played;
        EXPECT_EQ(scenario::DrawnRunDiverges(runs), c.diverges);
    }
}

// A run that failed, or two runs of two games, are reported with the log
// that shows it.
TEST(ScenarioRunsTest, RunsThatFailedOrDivergedAreNotOneGame) {
    scenario::DrawnAndPlayed runs;
    runs.drawn = {0, "A\nStopped after 1 steps\n"};
    runs.played = {0, "A\nB\n"};
    EXPECT_TRUE(scenario::RanAsOneGame(runs));
    runs.played.status = 3;
    EXPECT_EQ(std::string(scenario::RanAsOneGame(runs).message()),
              "the played run ended with status 3\nA\nB\n");
    runs.drawn = {1, "FATAL"};
    EXPECT_EQ(std::string(scenario::RanAsOneGame(runs).message()),
              "the drawn run ended with status 1\nFATAL");
    runs.drawn = {0, "X\nStopped after 1 steps\n"};
    runs.played.status = 0;
    EXPECT_EQ(std::string(scenario::RanAsOneGame(runs).message()),
              "the runs are two games:\ndrawn: X\nplayed: A");
}

}  // namespace
