// Runner options for headless and CI runs, given on the same command line as
// the game's options but spelt with two dashes:
//   --video=sdl|egl|null      video back end
//   --audio=sdl|wav:FILE|null audio output (wav: mixed into FILE)
//   --clock=real|virtual      virtual: one frame of time per tick, no sleeping
//   --max-steps=N             stop after N game steps (N >= 0)
//   --seed=N                  seed of the random generator (an int32)
//   --screenshot=STEP:FILE.png  save the frame drawn at step STEP (repeatable)
//   --draw-only-shots         fill only the frames --screenshot saves
//   --input=FILE              scripted input, by step
//   --room=NAME               after the first step, go to room NAME
//   --global=NAME=VALUE       set a game global as --room's room starts
//                             (a number, else text; repeatable)
//   --no-splash               no splash screen
//   --list-builtins           print the built-in table the data file gets, and stop
//   --help, --version         print the options or the version and stop
// Every value is checked: a bad one is reported, never guessed. The options
// leave the single-dash options (ProcessCommandLine) alone; "-headless" keeps
// its own meaning and selects no back end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/audio_out.h"
#include "platform/video/video.h"

enum class ClockKind { Real, Virtual };

struct ScreenshotRequest {
    int64_t step = 0;
    std::string file;
};

// A game global set by --global: VALUE is a number when all of it reads as
// one, else text.
struct ScenarioGlobal {
    std::string name;
    bool isText = false;
    double number = 0.0;
    std::string text;
};

struct RunnerOptions {
    VideoBackendKind video = VideoBackendKind::Sdl;
    AudioOutKind audio = AudioOutKind::Sdl;
    std::string audioFile;  // the file of --audio=wav:FILE
    ClockKind clock = ClockKind::Real;
    std::optional<int64_t> maxSteps;
    std::optional<int32_t> seed;
    std::vector<ScreenshotRequest> screenshots;  // in command-line order
    std::string inputFile;                       // empty: live input
    std::string room;                            // --room; empty: none
    std::vector<ScenarioGlobal> globals;         // --global, in command-line order
    bool noSplash = false;
    bool drawOnlyShots = false;
    bool help = false;
    bool version = false;
    bool listBuiltins = false;
};

// Reads every token that starts with "--" into options (a repeated option
// replaces the earlier value; --screenshot adds one). Each unknown option or
// bad value adds one message to errors, naming the token. True when there
// were none.
bool RunnerOptions_Parse(const std::vector<std::string>& tokens, RunnerOptions* options,
                         std::vector<std::string>* errors);
// The same for a whole command line (tokens as ProcessCommandLine reads them).
bool RunnerOptions_ParseLine(const char* commandLine, RunnerOptions* options,
                             std::vector<std::string>* errors);
