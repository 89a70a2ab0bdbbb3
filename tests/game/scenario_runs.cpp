/*
 * Runs the same scenario in two runner processes at once, one drawing screenshots and one playing
 * on to its full step count, and then judges from their logs whether both were the same game.
 * PlayDrawnAndPlayed builds the two argument lists and fills in a status and an output for each
 * process. RanAsOneGame looks at the statuses first and only then has DrawnRunDiverges compare the
 * filtered logs line by line.
 */
#include "tests/game/scenario_runs.h"

#include <algorithm>
#include <filesystem>
#include <future>
#include <sstream>

#include "tests/common/build_paths.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_dir.h"
#include "tests/game/save_area_files.h"

namespace scenario {

namespace {

// The lines of a log that belong to the game's play: the runner's echo of
// its options and its screenshot notes differ between the two runs.
std::vector<std::string> PlayLines(const std::string& out) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        // rfind with position 0 matches only at the start of the line. Dropping these lines from
        // both logs keeps the rest at equal indices, which the comparison by position needs.
        if (line.rfind("CommandLine:", 0) == 0 || line.rfind("Processing command line", 0) == 0 ||
            line.rfind("Screenshot of step ", 0) == 0)
            continue;
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

DrawnAndPlayed PlayDrawnAndPlayed(const std::vector<std::string>& game,
                                  const std::vector<Screenshot>& shots,
                                  const std::vector<std::string>& played, int maxSteps,
                                  const ScopedRunnerSaveArea& saves) {
    std::vector<std::string> drawnArgs = {"--video=egl", "--clock=virtual", "--no-splash",
                                          "--draw-only-shots", "--audio=null"};
    drawnArgs.insert(drawnArgs.end(), game.begin(), game.end());
    // The shots may come in any order, since the highest step sets the drawn run's length: steps
    // 60, 25 and 505 give --max-steps=505.
    int last = 0;
    for (const Screenshot& shot : shots) {
        drawnArgs.push_back("--screenshot=" + std::to_string(shot.step) + ":" + shot.file);
        last = std::max(last, shot.step);
    }
    drawnArgs.push_back("--max-steps=" + std::to_string(last));

    std::vector<std::string> playedArgs = {"--video=null", "--clock=virtual", "--no-splash"};
    playedArgs.insert(playedArgs.end(), game.begin(), game.end());
    playedArgs.insert(playedArgs.end(), played.begin(), played.end());
    playedArgs.push_back("--max-steps=" + std::to_string(maxSteps));

    // The drawn run stores its saves when it stops: into a copy of the area.
    const TempDir drawnHome;
    // The copy has to be complete before either process starts, because the played run works in
    // the original area.
    std::filesystem::copy(saves.Home(), drawnHome.Path(), std::filesystem::copy_options::recursive);

    DrawnAndPlayed runs;
    // The task holds references to locals. They are declared before the future, so if the played
    // run throws, the future's destructor waits for the task before they go. Each thread writes
    // only its own half of runs.
    std::future<void> drawn = std::async(std::launch::async, [&] {
        runs.drawn.status = RunProgram(vttest::RunnerProgram(), drawnArgs, &runs.drawn.out,
                                       {"XDG_DATA_HOME=" + drawnHome.Path()});
    });
    runs.played.status = RunProgram(vttest::RunnerProgram(), playedArgs, &runs.played.out,
                                    {"XDG_DATA_HOME=" + saves.Home()});
    drawn.get();
    return runs;
}

std::string DrawnRunDiverges(const DrawnAndPlayed& runs) {
    const std::vector<std::string> drawn = PlayLines(runs.drawn.out);
    const std::vector<std::string> played = PlayLines(runs.played.out);
    for (size_t k = 0; k < drawn.size(); ++k) {
        // Tested before the played log's length and text, because the runs stop at different steps
        // and their stop lines may differ. Reaching it means that all the lines before it agreed.
        if (drawn[k].rfind("Stopped after ", 0) == 0) return "";
        if (k >= played.size()) return "drawn: " + drawn[k] + "\nplayed: (ended)";
        if (drawn[k] != played[k]) return "drawn: " + drawn[k] + "\nplayed: " + played[k];
    }
    // An empty drawn log ends up here too, so a run that printed nothing does not count as
    // agreeing.
    return "the drawn run did not stop at its last screenshot";
}

testing::AssertionResult RanAsOneGame(const DrawnAndPlayed& runs) {
    // RunResult starts with status -1, so a result that was never filled in fails here.
    if (runs.drawn.status != 0)
        return testing::AssertionFailure()
               << "the drawn run ended with status " << runs.drawn.status << "\n"
               << runs.drawn.out;
    if (runs.played.status != 0)
        return testing::AssertionFailure()
               << "the played run ended with status " << runs.played.status << "\n"
               << runs.played.out;
    const std::string diverges = DrawnRunDiverges(runs);
    if (!diverges.empty())
        return testing::AssertionFailure() << "the runs are two games:\n" << diverges;
    return testing::AssertionSuccess();
}

}  // namespace scenario
