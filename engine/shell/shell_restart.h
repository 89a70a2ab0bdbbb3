// The runner's restart, as the shell drives it (a game launched by another,
// or the way back -exit): the next game starts on a fresh engine, as in a
// process of its own, keeping only what belongs to the process rather than
// to the game that ended.
#pragma once

#include "engine/run/runner_startup.h"

// After ShutdownGame prepared a restart and before RunnerStartup runs again:
// Modules_Reset over the module table, with what a restart carries put back
// (shell_restart.cpp says what and why).
void Shell_RestartOnFreshEngine(EngineModules modules);
