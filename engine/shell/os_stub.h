// Stand-ins for the parts of the application shell not built yet: the
// deferred script calls of the asynchronous layer, the cached game directory
// and two built-in families of the second built-in library. Each is replaced
// by the module named beside it.
#pragma once

// Start of the asynchronous phase: script calls queued by other threads run
// (the asynchronous operations).
void RunDeferredScriptCalls();
// The cached game directory is computed again on its next use (shutdown).
void GameDirectory_Invalidate();
// Built-in families of the "Shaders.." and "Zeko.." steps (the push and
// Windows 8 families of the second built-in library).
void InitPushFunctions();
void InitWin8Functions();
