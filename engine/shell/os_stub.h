// Stand-ins for the OS-function module and the gamepad layer of the
// application shell, replaced when they are built in this folder. No
// achievement cache, gamepad back end or deferred script call exists yet, so
// most calls do nothing.
#pragma once

// Per-frame OS service (achievement cache, pause-event bookkeeping).
void OSFunctions_Tick();
// Shutdown of the OS-function module (writes the achievement cache).
void OSFunctions_Quit();
// Game restart: the connected gamepads are announced again.
void GamePadRestart();
// Start of the asynchronous phase: script calls queued by other threads run.
void RunDeferredScriptCalls();
// The cached game directory is computed again on its next use (shutdown).
void GameDirectory_Invalidate();
// Built-in families of the "Shaders.." and "Zeko.." steps.
void InitPushFunctions();
void RegisterOSFunctions();
void InitWin8Functions();
