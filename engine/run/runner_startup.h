// The runner's start-up and shutdown, as the application shell drives them:
//   RunnerStartup          banner, command line, memory manager, every
//                          module's start-up step, then start-up phase 1 (the
//                          data file read and its header scanned, the window)
//   (the shell shows its splash)
//   Runner_StartupPhase    phase 2: graphics, input, then LoadAndStartGame
//   Runner_Tick            every frame while the game runs (main_tick.h)
//   ShutdownGame           once the running flag is clear: every module's
//                          shutdown step, and the command line of a restart
// A restart (the shell's, shell_restart.h) starts the next game on a fresh
// engine (Modules_Reset), keeping only what a restart carries: the restart
// command line, the process's command-line options (the way back -exit among
// them), whether another game launched it and the first data file it returns
// to, the log's routing, the process's step count and status, and the
// window's records; then RunnerStartup runs again with that command line.
//
// What a start-up needs is handed in as a RunnerConfig; the runner keeps only
// its own progress (the phase, the command line of the next start, a launch).
//
// Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/runtime/command_line.h"
#include "engine/script/compiled_link.h"

// One row of the engine's module table: the module's name, the step that
// gives the modules below it what they ask of it (run once per process,
// before anything else), its start-up and shutdown steps, the records it
// keeps its state in (their names in the code, space-separated; "" for a
// module without state of its own) and its reset, which puts those records
// back as a fresh process has them. Start-up steps run in table order,
// shutdown steps too; any step may be empty.
struct EngineModule {
    const char* name;
    void (*install)();
    void (*init)();
    void (*free)();
    const char* state;
    void (*reset)();
};
using EngineModules = std::span<const EngineModule>;

void Modules_Install(EngineModules modules);
void Modules_Init(EngineModules modules);
void Modules_Free(EngineModules modules);
// A fresh engine, as a new process has it: every shutdown step, then every
// reset, each in table order. The shutdown steps come first, in their own
// order, because they release what records point at (a surface's texture, a
// room's instances); each reset then only puts its own records back, so the
// resets need no order among themselves. Run when a game has ended (the
// runner program's end) and before a test starts one; what Modules_Install
// hooked up is kept.
void Modules_Reset(EngineModules modules);

// What the runner program hands the runner for a start-up.
struct RunnerConfig {
    // The compiled game whose link record the data file is loaded with.
    CompiledGame_GetLinkFn getLink = nullptr;
    // The engine's module table.
    EngineModules modules;
    // The process arguments (argv[0] first) the command line is built from.
    std::vector<std::string> arguments;
    // The game file the shell located ("" when the command line names it).
    std::string shellGamePath;
    // A fixed seed for the random generator instead of the start-up time.
    std::optional<int32_t> seed;
};

// --- Start-up ---------------------------------------------------------------
// False when the command line refused an option (each reason on the log) or
// phase 1 could not read the data file.
bool RunnerStartup(const RunnerConfig& config);
// The first call after RunnerStartup's runs phase 1, the next phase 2. False
// when the phase stopped early (no data file, graphics failed) or the game
// could not be loaded and started.
bool Runner_StartupPhase(const RunnerConfig& config);
// The platform's message pump; empty on this platform.
void ProcessMessages();
// The release-mode switch: checks stores the checks-enabled setting and binds
// the ds grid accessors and the vertex writers to their validating forms
// (true) or their fast ones (false).
void Runner_SetReleaseMode(bool checks);
// The grid accessors live with the built-ins, which fill this in.
struct CReleaseModeHooks {
    void (*bindGridAccessors)(bool checking) = nullptr;
    void (*bindVertexWriters)(bool checking) = nullptr;
};
extern CReleaseModeHooks ReleaseModeHooks;

// --- Another game launched by the running game --------------------------------
// Recorded by the launch built-in; the main tick then stops the game and the
// shutdown prepares the command line that starts it.
void Runner_RequestLaunch(const LaunchRequest& request);
const LaunchRequest* Runner_PendingLaunch();

// --- Shutdown ----------------------------------------------------------------
// Ends the game when the running flag is clear, runs every module's shutdown
// step, and prepares a restart (a launched game, or the -exit game) or the quit.
void ShutdownGame(const RunnerConfig& config);
// After ShutdownGame: whether the shell starts the runner again.
bool Runner_RestartRequested();
// The restart ShutdownGame prepared: the command line the next start-up
// parses, and whether a restart was asked for. The shell's restart carries it
// over the fresh engine it starts the next game on; the mark stays set while
// that game runs, so that closing its window shuts it down and takes its way
// back (-exit) instead of quitting.
struct RunnerRestart {
    std::string commandLine;
    bool requested = false;
};
RunnerRestart Runner_Restart();
void Runner_SetRestart(const RunnerRestart& restart);
// Forgets the runner's progress and command line (the state of a fresh
// process).
void Runner_Reset();
