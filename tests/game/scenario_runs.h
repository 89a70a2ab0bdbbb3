// A runner scenario played twice with the same game options (room, globals,
// seed, input, data file): drawn off-screen only up to its last screenshot,
// with only the frames it saves filled (--draw-only-shots), and played to its
// end without video for its log, its mix and its saves. The runner plays the
// same game with and without video: the drawn run's log is the played run's
// up to the drawn run's end (DrawnRunDiverges checks it), and its frames are
// those of the played game.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

class ScopedRunnerSaveArea;

namespace scenario {

struct Screenshot {
    int step;
    std::string file;
};

struct RunResult {
    int status = -1;
    std::string out;  // standard output and standard error
};

struct DrawnAndPlayed {
    RunResult drawn;   // --video=egl --draw-only-shots --audio=null, stopped at the last shot
    RunResult played;  // --video=null, stopped after maxSteps
};

// Both runs on the virtual clock without the splash, at once. game holds the
// options both take, played the played run's own (its --audio); neither
// holds --video, --max-steps or --screenshot. The played run uses the save
// area, the drawn run a copy of it as it was before the runs, so that what
// the drawn run stores at its end is seen by neither.
DrawnAndPlayed PlayDrawnAndPlayed(const std::vector<std::string>& game,
                                  const std::vector<Screenshot>& shots,
                                  const std::vector<std::string>& played, int maxSteps,
                                  const ScopedRunnerSaveArea& saves);

// Empty when every line the drawn run logged before it stopped, but for the
// runner's echo of its command line and its screenshot notes, is the played
// run's line in the same place; else the first line that is not, with its
// counterpart.
std::string DrawnRunDiverges(const DrawnAndPlayed& runs);

// Both runs ended with status 0 and their logs agree; else which did not,
// with its output.
testing::AssertionResult RanAsOneGame(const DrawnAndPlayed& runs);

}  // namespace scenario
