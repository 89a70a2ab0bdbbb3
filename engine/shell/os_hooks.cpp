// OS-function and gamepad calls of the frame loop (stand-in).
#include "engine/shell/os_hooks.h"

#include "engine/script/builtin_variables.h"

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
