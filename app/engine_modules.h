// The engine's module table: every module's install, start-up and shutdown
// steps, in the one order the runner runs them (engine/run/runner_startup.h).
// This is where the modules meet: the table names every module, so it lives
// above them all, beside the runner program.
#pragma once

#include "engine/run/runner_startup.h"

EngineModules Engine_Modules();

// Runs every module's install step: each module above another gives it what
// it asks for (hooks, loaders, roots). Once per process, before anything else
// runs; the runner program and the tests' main call it.
void Engine_InstallHooks();
