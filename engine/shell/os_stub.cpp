#include "engine/shell/os_stub.h"

#include "engine/data/runner_load.h"

void OSFunctions_Tick() {}
void OSFunctions_Quit() {}
void GamePadRestart() {}
void RunDeferredScriptCalls() {}
void GameDirectory_Invalidate() {
    // working_directory is derived from the game directory.
    ResetWorkingDirectory();
}
void InitPushFunctions() {}
void RegisterOSFunctions() {}
void InitWin8Functions() {}
