// Runner switches that the command line sets and the loader reads (stand-in
// until the command-line parser is built in this folder): "-game",
// "-inawindow", "-headless", "-debug", "-trace", "-steam", "-noaudio".
#pragma once

#include <string>

struct RunnerSwitches {
    std::string gameFile;    // "-game": the data file named on the command line
    bool inAWindow = false;  // "-inawindow": clears the header's full-screen bit and option
    bool headless = false;   // "-headless": no default game file lookup, no dialogs
    bool debug = false;      // "-debug", and options.ini "Debug"
    bool trace = false;      // "-trace", and options.ini "Trace"
    bool steam = false;      // "-steam": external library calls off
    bool noAudio = false;    // "-noaudio": sound engine off again
};

RunnerSwitches& Runner_Switches();
// Back to the defaults above.
void Runner_ResetSwitches();
