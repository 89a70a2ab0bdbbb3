// A game data file as the runner meets it: a benchmark's own game written to
// a data file in the temporary folder (or the packed game, packed_game.h),
// started through the runner's own start-up on the virtual clock, so the main
// tick never sleeps.
#pragma once

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/engine_modules.h"
#include "engine/run/frame_loop.h"
#include "engine/run/runner_startup.h"
#include "engine/runtime/platform_services.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/compiled_link.h"
#include "platform/clock.h"
#include "tools/writer/data_file.h"

// Writes the game as a new file $TMPDIR/<name>-XXXXXX.ios (/tmp without
// TMPDIR; the X's made unique, so that runs side by side never share a file)
// and returns the path; a write that fails ends the program.
inline std::string RunnerGame_Write(const vtwriter::DataFile& file, const std::string& name) {
    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + name + "-XXXXXX.ios";
    const int made = mkstemps(path.data(), 4);
    if (made < 0) {
        std::fprintf(stderr, "cannot make a file like %s\n", path.c_str());
        std::exit(1);
    }
    close(made);
    std::string error;
    if (!file.WriteTo(path, &error)) {
        std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), error.c_str());
        std::exit(1);
    }
    return path;
}

// Starts the game at path as main() does, program naming the command line's
// first argument; true once the frame loop runs.
inline bool RunnerGame_Start(RunnerConfig& config, const char* program, const std::string& path,
                             void (*getLink)(CompiledGameLink*)) {
    Engine_SetClock(std::make_unique<VirtualClock>());
    config.getLink = getLink;
    config.modules = Engine_Modules();
    config.arguments = {program, "-game", path};
    return RunnerStartup(config) && Runner_StartupPhase(config) && FrameLoop.running;
}

// Ends the game RunnerGame_Start started, puts the system clock back, leaves
// a fresh engine and removes the data file.
inline void RunnerGame_Stop(RunnerConfig& config, const std::string& path) {
    FrameLoop.running = false;
    ShutdownGame(config);
    Engine_SetClock(nullptr);
    Modules_Reset(config.modules);
    std::remove(path.c_str());
}

// The table position of a registered built-in; a name the table lacks ends
// the program.
inline int32_t RunnerGame_BuiltinIndex(const char* name) {
    int32_t index = -1;
    if (!FindBuiltinFunction(name, &index)) {
        std::fprintf(stderr, "%s is not registered\n", name);
        std::exit(1);
    }
    return index;
}
