// The runner's start-up and shutdown, as the application shell drives them:
//   RunnerStartup          banner, command line, memory manager, every
//                          module initialised, then start-up phase 1 (the
//                          data file read and its header scanned, the window)
//   (the shell shows its splash)
//   Runner_StartupPhase    phase 2: graphics, input, then LoadAndStartGame
//   Runner_Tick            every frame while the game runs (main_tick.h)
//   ShutdownGame           once the running flag is clear: everything freed
//                          and the command line of a restart prepared
// A restart runs RunnerStartup again with the restart command line.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/run/command_line.h"
#include "engine/script/compiled_link.h"

// --- What the shell hands the runner before RunnerStartup -------------------
// The compiled game whose link record the data file is loaded with.
void Runner_SetCompiledGame(CompiledGame_GetLinkFn getLink);
// The process arguments (argv[0] is the program) the command line is built
// from; copies are kept.
void Runner_SetProcessArguments(int argc, const char* const* argv);
// The game file the shell located ("" when the command line names it).
void Runner_SetShellGamePath(const std::string& path);
// A fixed seed for the random generator instead of the start-up time.
void Runner_SetSeed(std::optional<int32_t> seed);
std::optional<int32_t> Runner_Seed();
// Forgets everything the shell handed over and the command line (the state of
// a fresh process).
void Runner_ResetHost();

// The command line RunnerStartup parses: built from the process arguments
// when none exists yet, replaced by a restart.
const std::string& Runner_CommandLine();

// --- Start-up ---------------------------------------------------------------
// False when phase 1 could not read the data file.
bool RunnerStartup();
// Every module before the data file is read; always true.
bool InitAllSubsystems();
// The first call after RunnerStartup's runs phase 1, the next phase 2. False
// when the phase stopped early (no data file, graphics failed) or the game
// could not be loaded and started.
bool Runner_StartupPhase();
// Registers every built-in family in its fixed order, each announced by its
// label on the debug console ("HighScore..", "Game.." ... "Zeko..", "Fini").
// Called by the data file's header scan.
void InitVTLFunctions();
// The platform's message pump; empty on this platform.
void ProcessMessages();

// --- Another game launched by the running game --------------------------------
// Recorded by the launch built-in; the main tick then stops the game and the
// shutdown prepares the command line that starts it.
void Runner_RequestLaunch(const LaunchRequest& request);
const LaunchRequest* Runner_PendingLaunch();

// --- Shutdown ----------------------------------------------------------------
// Ends the game when the running flag is clear, frees every module, and
// prepares a restart (a launched game, or the -exit game) or the quit.
void ShutdownGame();
// After ShutdownGame: whether the shell starts the runner again.
bool Runner_RestartRequested();
