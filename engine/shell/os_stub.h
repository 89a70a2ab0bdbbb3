// Stand-ins for the parts of the application shell not built yet: the
// deferred script calls of the asynchronous layer and the cached game
// directory. Each is replaced by the module named beside it.
#pragma once

// Start of the asynchronous phase: script calls queued by other threads run
// (the asynchronous operations).
void RunDeferredScriptCalls();
// The cached game directory is computed again on its next use (shutdown).
void GameDirectory_Invalidate();
